#pragma once
// The SQL of the partner window and editor. Partners (级别 1) and their
// groups (级别 0) share 供应商信息 and its number series.

#include "core/WriteResult.h"
#include "masterdata/RowGone.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>
#include <QVariantList>

// The partner list: every partner, or those directly in one group.
QString PartnerListSql(bool ofGroup);
// The groups as the tree reads them (编号, 上级, 名称).
QString PartnerGroupTreeSql();
// The groups as the editor's choice lists them (编号, 名称).
QString PartnerGroupComboSql();

// One partner's fields as the editor shows them.
struct PartnerRecord {
    QString name, shortName, phone, mobile, fax, contact, bankAccount, taxNumber, address, remark, bank, orgCode;
    QString group;  // the group's 编号, "-1" for none
};

// The partner of that number; none when there is none.
Lookup<PartnerRecord> LoadPartner(ConnectionObject& connection, const QString& code);

// What a partner save came to: its number and name as stored.
struct PartnerSaveResult : AddResult {
    QString name;
};

// Stores the editor's fields, empty texts as NULL, in one transaction run
// again after a clash with another desk. With an empty code a new partner
// is added under its name trimmed (refused when that is empty) and a number
// drawn from the series 供应商信息 ("15" and four digits); otherwise the
// partner of that code is changed, its name as typed, and exactly one row
// must change: a partner that is not there any more is refused
// (kPartnerGoneMessage).
PartnerSaveResult SavePartner(ConnectionObject& connection, const QString& code, const PartnerRecord& partner);

// What adding a partner group came to: its number once stored.
using PartnerGroupAddResult = AddResult;

// The group writes, each in one transaction run again after a clash with
// another desk; nothing is said when stored. Adding draws the group's
// number from the series 供应商信息 and puts it under parent ("0": at the
// top). A rename or delete of a group that is not there any more is
// refused (RowGoneMessage). Not stored, the message is "添加分类出错了:", "修改分类出错了:"
// or "删除分类出错了:" with the reason under it; a reply lost with the
// commit names the group (name) to check.
PartnerGroupAddResult AddPartnerGroup(ConnectionObject& connection, const QString& name, const QString& parent);
WriteResult RenamePartnerGroup(ConnectionObject& connection, const QString& code, const QString& name);
WriteResult DeletePartnerGroup(ConnectionObject& connection, const QString& code, const QString& name);

inline const QString kPartnerInUseMessage = QStringLiteral("该合作伙伴已被单据使用，不能删除！");
// Refused (kPartnerInUseMessage) when a document names the partner.
Check PartnerInUse(ConnectionObject& connection, const QString& code);
// Said when the partner a change or delete is for is not there any more
// (another desk deleted it, or made it a group).
inline const QString kPartnerGoneMessage = RowGoneMessage(kPartnerRow);
// Deletes the partner (named name) in one transaction, run again after a
// clash with another desk: its row is locked first and PartnerInUse asked
// under that lock (kPartnerInUseMessage when a document names it); a
// partner not there any more is refused (kPartnerGoneMessage). Not stored
// unless exactly one partner row went.
WriteResult DeletePartner(ConnectionObject& connection, const QString& code, const QString& name);
