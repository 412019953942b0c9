#pragma once
// Saving a new stock document: its header into 库单信息 and its lines into
// 库房明细 in one transaction, and, when no approval applies, every line
// posted to stock (更新库存) in the same transaction. The entry windows
// gather what they show into a DocumentDraft and hand it here; the kinds
// differ only by the table in DocumentKinds.

#include "documents/DocumentKinds.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QString>

#include <vector>

// One grid line as the window shows it (texts as typed).
struct DocumentLine {
    QString goods;     // 商品信息.编号
    QString name;      // 名称; a line without one ends the document
    QString quantity;  // 数量
    QString price;     // 单价
    QString batch;     // 发票号 (the stock batch; issue-style lines)
    QString note;      // 摘要
};

// What an entry window holds when 保存 is pressed.
struct DocumentDraft {
    DocumentKind kind = DocumentKind::OtherIssue;
    QString number;                  // Edit_单号
    QString warehouse;               // item data of CB_仓库; "-1" when none is chosen
    QString targetWarehouse;         // CB_收货仓 (transfer, collection); "-1" when none
    QString party;                   // number of the party (the party box's code, CB_供应商's item data)
    ReceiverKind partyKind = ReceiverKind::Unset;
    QString operationKey;            // item data of CB_方式 (kinds 1 and 2); "-1" when none
    QString operationName;           // its text
    QString remark;                  // Edit_备注
    QDate date;                      // Time_日期
    QDate productionDate;            // Time_生产日期 (production receipt)
    QString cash;                    // Edit_现金付款
    QString account;                 // Edit_记账
    QString invoice;                 // Edit_发票号 (kinds 1 and 7)
    QString original;                // Edit_原单号 (kinds 8 and 10)
    std::vector<DocumentLine> lines;     // the lines; an assembly's materials
    std::vector<DocumentLine> products;  // an assembly's products
};

// The whole save behind an entry window's 保存: the completeness check,
// the question, the transaction, the kind's messages and the remembered
// document date. True when the document was stored (the window then
// closes); false when it was refused, declined or failed (the window stays
// as it is, with its number).
bool RunDocumentSave(const DocumentDraft& draft);
