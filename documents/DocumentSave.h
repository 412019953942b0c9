#pragma once
// Saving a new stock document: its header into 库单信息 and its lines into
// 库房明细 in one transaction, and, when no approval applies, every line
// posted to stock (更新库存) in the same transaction. The entry windows
// gather what they show into a DocumentDraft and hand it here; the kinds
// differ only by the table in DocumentKinds.

#include "core/Flows.h"
#include "core/WriteResult.h"
#include "documents/DocumentKinds.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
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

// Who saves: the handler (经手人), the company the lines are booked under
// (店面编号) and the person the approval flow is looked up for.
struct DocumentAuthor {
    FlowUser user;    // employee, department, position
    QString company;  // company 编号
};
// The logged-in user (gCurrentUser).
DocumentAuthor CurrentDocumentAuthor();

// What a store or a posting came to: stored when committed (StoreDocument),
// or written when every line is posted in the caller's transaction
// (PostStoredDocument); the message is the kind's success text, or the text
// of the refusal or failing step.
struct DocumentSaveResult : WriteResult {
    bool pending = false;  // stored with 状态 0, waiting for approval; stock untouched
};

// The refusal of a draft before anything is stored, or an empty text: the
// kind's incomplete message when a required field or every line is
// missing, or a message naming the line whose goods have no name (spaces
// only: such a line would end the lines stored), whose quantity is not a
// positive number or whose price is not a number (the entry windows refuse
// such a cell with the same words), or a figure (a line's quantity, price or
// amount, the cash paid, 记账) past what the database keeps. So every line
// shown is stored, as it is shown.
QString CheckDocumentDraft(const DocumentDraft& draft, const DocumentAuthor& author, const SqlDialect& dialect);

// The refusal of a document's lines, given by their goods names in grid
// order, when one has no name (spaces only count as none): the lines
// stored end at such a line, so that every line after it would be lost.
// "第N行的物品没有名称，请先在物品信息中填写名称！" for the first one (N from
// 1); an empty text when every line has a name. Every save of lines
// (entry and review) refuses with it before anything is written.
QString NamelessLineRefusal(const QStringList& names);

// Refuses a document naming a partner (its 供应商编号) that is no partner
// of 供应商信息 (a partner group, or gone): "所选合作伙伴无效，请重新选择！";
// passed when it is a partner or the number is empty. Inside a transaction
// the partner is held against its delete (LockRows, RowLock::KeyShare):
// saves for one partner do not wait for each other.
Check HoldDocumentPartner(ConnectionObject& connection, const QString& partner);
// The words a failure of that check is shown under.
inline const QString kPartnerLookupFailed = QStringLiteral("读取合作伙伴信息出错！");
// The words a stored document that could not be read is shown under.
inline const QString kDocumentReadFailed = QStringLiteral("读取单据信息出错！");
// The same for the partner of a draft (the supplier, or a party chosen
// among the partners).
Check CheckDocumentPartner(ConnectionObject& connection, const DocumentDraft& draft);

// The transaction of a save, without any message box: the checks of
// CheckDocumentDraft and CheckDocumentPartner, the server time, the
// approval flow, the header and the lines and, when no approval
// applies, the posting of every line, all in one transaction on the
// connection (which must have none open). The lines are stored in their
// order and posted in the order of their batches (StockPosting.h); a
// document posted at once holds its batches (HoldStockKeys) before it
// stores its header, so that desks saving to the same batches queue there,
// once, while saves for the same partner of other batches go on. Any
// failure rolls everything back and returns the failing step's message,
// followed by the server's text where there is one; a transaction that met
// another desk's locks (a deadlock, a busy database) is run again first.
DocumentSaveResult StoreDocument(ConnectionObject& connection, const DocumentDraft& draft,
                                 const DocumentAuthor& author);

// Posts the stored 库房明细 rows of a document by its kind's rule, in the
// order of their batches, in the caller's transaction (which rolls back on
// failure), its batches held first (HoldStockKeys): a negative row OUT of
// its warehouse and batch, a positive row IN (a production receipt's rows
// under the empty batch, their 发票号 holding the production date). The
// header's 状态 is the caller's to set. Written when every line is posted
// (the caller's commit decides); on failure the message is the
// approval's: the failing step with the goods name, or the short batch; a
// line whose goods item is missing fails.
DocumentSaveResult PostStoredDocument(ConnectionObject& connection, const QString& number);
