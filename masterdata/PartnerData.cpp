/*
 * Builds the SQL texts and the reads and writes for partners and partner groups, which share the
 * table 供应商信息 and are told apart by 级别. LoadPartner reads one row through LookUpRow. SavePartner
 * takes one of two paths: with a code it runs WriteRowChange, and with no code it runs
 * AddNumberedRow. Group writes use the same helpers and the same kPartnerSeries. DeletePartner
 * checks for referencing documents through PartnerInUse, then locks the row inside
 * WriteInTransaction and checks again. The value order built by fieldValues must match the
 * placeholder order of the UPDATE and INSERT statements.
 */
#include "masterdata/PartnerData.h"

#include "core/DataAccess.h"
#include "masterdata/MasterDataSql.h"
#include "masterdata/ReferenceChecks.h"

namespace {
// Gives the thirteen values in the order of the UPDATE's SET list and of the INSERT's columns
// after 编号. SavePartner appends the code for the UPDATE and puts the drawn number in front for the
// INSERT, so reordering these values breaks both statements.
QVariantList fieldValues(const PartnerRecord& p)
{
    return {TextOrNull(p.name),      TextOrNull(p.shortName), TextOrNull(p.phone),   TextOrNull(p.mobile),
            TextOrNull(p.fax),       TextOrNull(p.contact),   TextOrNull(p.bankAccount), TextOrNull(p.taxNumber),
            TextOrNull(p.address),   TextOrNull(p.remark),    TextOrNull(p.bank),    TextOrNull(p.orgCode),
            TextOrNull(p.group)};
}

// Partners and their groups draw their numbers from one series.
const NumberSeries kPartnerSeries{QStringLiteral("供应商信息"), QStringLiteral("15"), 4, QStringLiteral("供应商信息")};

}  // namespace

QString PartnerListSql(bool ofGroup)
{
    // PartnerWindow reads 编号 and 名称 through cell(0) and cell(1), so these two columns must stay
    // first. The grid also hides the 编号 column by its header.
    QString sql = QStringLiteral("SELECT 编号, 名称, 联系人, 手机, 电话, 传真, 银行帐号, 地址, 备注 FROM 供应商信息 WHERE 级别 = 1");
    // This adds one placeholder, so the caller must bind exactly one value, the group's 编号, as
    // listPartners does.
    if (ofGroup)
        sql += QStringLiteral(" AND 上级 = ?");
    // The ordering is appended last so that it follows the optional group filter.
    return sql + QStringLiteral(" ORDER BY ID");
}

QString PartnerGroupTreeSql()
{
    return QStringLiteral("SELECT 编号, 上级, 名称 FROM 供应商信息 WHERE 级别 = 0 ORDER BY ID");
}

QString PartnerGroupComboSql()
{
    return QStringLiteral("SELECT 编号, 名称 FROM 供应商信息 WHERE 级别 = 0 ORDER BY ID");
}

Lookup<PartnerRecord> LoadPartner(ConnectionObject& connection, const QString& code)
{
    // The columns are in the same order as the fields array below, because rs.text(i) maps by
    // position. The 级别 = 1 filter means a group's number finds no partner.
    return LookUpRow(connection, QStringLiteral("SELECT 名称, 简称, 电话, 手机, 传真, 联系人, 银行帐号, 税号, 地址, 备注, 开户银行, 代码证, 上级 "
                                                "FROM 供应商信息 WHERE 编号 = ? AND 级别 = 1"),
                     {code}, [&](RecordsetObject& rs) {
        PartnerRecord p;
        QString* fields[] = {&p.name, &p.shortName, &p.phone,  &p.mobile, &p.fax,     &p.contact, &p.bankAccount,
                             &p.taxNumber, &p.address, &p.remark, &p.bank, &p.orgCode, &p.group};
        // 13 is the length of fields. Adding a field means changing the SELECT, this array and
        // this count together.
        for (int i = 0; i < 13; ++i)
            *fields[i] = rs.text(i);
        return p;
    });
}

PartnerSaveResult SavePartner(ConnectionObject& connection, const QString& code, const PartnerRecord& partner)
{
    PartnerSaveResult result;
    result.code = code;
    result.name = partner.name;
    // The values use the name as typed. The update path stores it that way, and the insert path
    // replaces slot 0 with the trimmed name.
    QVariantList values = fieldValues(partner);
    if (!code.isEmpty()) {
        // The code goes last to bind WHERE 编号 = ?. The static_cast below overwrites only the
        // WriteResult part of result, so the code and name set above stay.
        values << code;
        // Not there: another desk deleted it, or made it a group.
        static_cast<WriteResult&>(result) = WriteRowChange(
            connection,
            QStringLiteral("UPDATE 供应商信息 SET 名称 = ?, 简称 = ?, 电话 = ?, 手机 = ?, 传真 = ?, 联系人 = ?, 银行帐号 = ?, "
                           "税号 = ?, 地址 = ?, 备注 = ?, 开户银行 = ?, 代码证 = ?, 上级 = ? WHERE 编号 = ? AND 级别 = 1"),
            values, kPartnerGoneMessage,
            {.failed = QStringLiteral("更新供应商信息失败！请重试。"), .toCheck = RecordToCheck(partner.name),
             .tone = WriteResult::Tone::Warning, .withReason = false});
        // On this path result.code is the code that was passed in, and result.name is the name as
        // typed.
        return result;
    }
    // New partners are stored under the trimmed name: "  ab  " becomes "ab". A name of only spaces
    // becomes empty and is refused before any SQL runs.
    result.name = partner.name.trimmed();
    if (result.name.isEmpty()) {
        result.refuse(QStringLiteral("请填写供应商名称！"));
        return result;
    }
    // Slot 0 of values is 名称, the first placeholder after the number.
    values[0] = result.name;
    // AddNumberedRow draws a number from kPartnerSeries and passes it to the lambda. The
    // assignment fills only the AddResult part of result, keeping the trimmed name.
    static_cast<AddResult&>(result) = AddNumberedRow(
        connection, kPartnerSeries,
        [&](const QString& number) {
            // The number is put in front of the thirteen values, and 级别 is written as the literal
            // 1.
            return connection.execute(
                QStringLiteral("INSERT INTO 供应商信息(编号, 名称, 简称, 电话, 手机, 传真, 联系人, 银行帐号, 税号, 地址, "
                               "备注, 开户银行, 代码证, 上级, 级别) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                QVariantList{number} + values);
        },
        {.failed = QStringLiteral("添加供应商信息失败！请重试。"), .toCheck = RecordToCheck(result.name),
         .tone = WriteResult::Tone::Warning, .withReason = false});
    // The success text is set only after a stored add. The update path sets no text here.
    if (result.stored)
        result.message = QStringLiteral("添加供应商信息成功。");
    return result;
}

// A group row fills only 编号, 名称, 上级 and 级别 0. Its number comes from the same series as the
// partners.
PartnerGroupAddResult AddPartnerGroup(ConnectionObject& connection, const QString& name, const QString& parent)
{
    return AddNumberedRow(
        connection, kPartnerSeries,
        [&](const QString& code) {
            return connection.execute(
                QStringLiteral("INSERT INTO 供应商信息(编号, 名称, 上级, 级别) VALUES (?, ?, ?, 0)"), {code, name, parent});
        },
        {.failed = QStringLiteral("添加分类出错了:\r\n"), .toCheck = RecordToCheck(name)});
}

WriteResult RenamePartnerGroup(ConnectionObject& connection, const QString& code, const QString& name)
{
    const QString failed = QStringLiteral("修改分类出错了:\r\n");
    // The 级别 = 0 filter makes a partner's code match no row, so the rename is reported with
    // RowGoneMessage.
    return WriteRowChange(connection, QStringLiteral("UPDATE 供应商信息 SET 名称 = ? WHERE 编号 = ? AND 级别 = 0"),
                          {name, code}, RowGoneMessage(kPartnerGroupRow),
                          {.failed = failed, .toCheck = RecordToCheck(name)});
}

WriteResult DeletePartnerGroup(ConnectionObject& connection, const QString& code, const QString& name)
{
    const QString failed = QStringLiteral("删除分类出错了:\r\n");
    // The 级别 = 0 filter stops this statement from deleting a partner that has the same code.
    return WriteRowChange(connection, QStringLiteral("DELETE FROM 供应商信息 WHERE 编号 = ? AND 级别 = 0"), {code},
                          RowGoneMessage(kPartnerGroupRow), {.failed = failed, .toCheck = RecordToCheck(name)});
}

Check PartnerInUse(ConnectionObject& connection, const QString& code)
{
    // Only 库单信息.供应商编号 is checked. AnyReference skips that table when it does not exist, which
    // counts as unused.
    const Lookup<bool> used = AnyReference(connection, {{QStringLiteral("库单信息"), QStringLiteral("供应商编号")}}, code);
    // A failed look-up is passed on as carried rather than as passed, so the caller sees the
    // failure.
    if (!used.isFound())
        return Check::carried(used);
    return used.value() ? Check::refused(kPartnerInUseMessage) : Check::passed();
}

WriteResult DeletePartner(ConnectionObject& connection, const QString& code, const QString& name)
{
    // The same prefix opens both a refusal and a failure message.
    const QString failed = QStringLiteral("删除合作伙伴出错了:\r\n");
    // A partner documents name is refused before its lock is asked for:
    // saves for it hold it one after another (a shared lock), and a delete
    // waiting for that lock would wait as long as they keep coming, only to
    // be refused then. (A failed look-up leaves it to the check under lock.)
    if (const Check used = PartnerInUse(connection, code); used.isRefused())
        return WriteResult::refused(failed + used.words());
    return WriteInTransaction(connection, {.failed = failed, .toCheck = RecordToCheck(name)}, [&](WriteResult& result) {
        // Held first: a document saved for it by another desk (which holds
        // it too) is then either seen below or refused; gone, another desk
        // deleted it or made it a group.
        if (!result.heed(LockRows(connection, QStringLiteral("供应商信息"), {code}, RowLock::Update,
                                  RowsGone::refused(kPartnerGoneMessage), QStringLiteral("级别 = 1"))))
            return false;
        // The check is asked again under the lock, because a document may have been saved between
        // the first check and the lock.
        const Check used = PartnerInUse(connection, code);
        if (used.isRefused())
            return result.refuse(failed + used.words());
        // A failed look-up under the lock stops the delete through heed. ChangeOneRow then
        // requires the delete to touch one row, and otherwise it reports kPartnerGoneMessage.
        return result.heed(used) &&
               ChangeOneRow(connection, QStringLiteral("DELETE FROM 供应商信息 WHERE 编号 = ? AND 级别 = 1"), {code},
                            result, kPartnerGoneMessage);
    });
}
