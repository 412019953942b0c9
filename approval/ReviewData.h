#pragma once
// The SQL of the review windows: the header and lines of a stored document
// as each kind shows them, the approver tokens of the step it waits at, and
// the corrections an editable purchase or sales review writes inside the
// approval transaction.

#include "core/WriteResult.h"
#include "documents/DocumentKinds.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QString>

#include <vector>

// The header of a document as the review windows show it. Fields a kind's
// header does not carry stay empty.
struct ReviewHeader {
    QString number;
    QString handler;          // 经手人's name
    QString warehouse;        // 仓库编号 (the source warehouse of transfers and collections)
    QString warehouseName;
    QString targetWarehouse;  // 收货仓编号
    QString targetWarehouseName;
    QString supplier;         // the partner's name (kinds 1, 7)
    QString supplierCode;     // 供应商编号 (kind 7)
    QString party;            // the party shown: 收货方, 退货方, 供货方 or 领料方
    QString applicant;        // the receiving employee (kind 9)
    QString applicantCode;
    QString partner;          // the partner receiving (kind 9)
    QString partnerCode;
    QString method;           // 方式
    QString invoice;          // 发票号
    QString original;         // 原单号
    QString remark;
    QString cash;             // 现付金额 (kinds 7, 9)
    QDate date;               // 用户时间
    int state = -1;           // 状态 (kinds 7, 9)
};

// The header of the document of the kind; none when no document has the
// number.
Lookup<ReviewHeader> LoadReviewHeader(ConnectionObject& connection, DocumentKind kind, const QString& number);

// Which lines of a document a grid shows.
enum class ReviewLinePart {
    All,        // every line; transfers and collections: the source warehouse's
    Materials,  // assembly: the lines leaving (数量 < 0), shown positive
    Products,   // assembly: the lines entering (数量 > 0)
};

// Opens the lines of the document as the kind's grid shows them, in the
// order they were stored: receipt kinds 编号, 名称, 规格, 单位, 数量, 单价,
// 金额, 摘要 (the purchase receipt then 原有数量); issue kinds 编号, 名称,
// 规格, 单位, 数量 (positive), 单价, 金额, 发票号, 摘要. sourceWarehouse
// picks the rows of transfers and collections.
bool OpenReviewLines(RecordsetObject& lines, DocumentKind kind, const QString& number,
                     const QString& sourceWarehouse = QString(), ReviewLinePart part = ReviewLinePart::All);

// The approver tokens of the step the document waits at (库单信息.流程);
// none for a missing document.
Lookup<QString> LoadDocumentFlow(ConnectionObject& connection, const QString& number);

// 库单信息.状态 of the document as it is now; none when no document has the
// number.
Lookup<int> LoadDocumentState(ConnectionObject& connection, const QString& number);

// Whether the document's 流程 (LoadDocumentFlow) holds the token,
// case-sensitive: found with the answer, *flow set to the 流程 read; none
// for a missing document. Only a found true lets its lines be corrected.
Lookup<bool> FlowContainsToken(ConnectionObject& connection, const QString& number, const QString& token,
                               QString* flow = nullptr);

// The token that lets a step's approvers correct the lines of the kind
// ("{1*}" purchase receipts, "{9*}" sales issues); empty for other kinds.
QString EditTokenOf(DocumentKind kind);

// One corrected line as the grid holds it.
struct ReviewLine {
    QString goods;
    QString name;
    QString quantity;  // as typed, positive
    QString price;
    QString note;      // 摘要
    QString batch;     // 发票号 (sales issue)
};

// The corrections of an editable review: the header values chosen and
// every line of the grid.
struct ReviewCorrection {
    DocumentKind kind = DocumentKind::PurchaseReceipt;  // 7 or 9
    QString number;
    QString loadedFlow;  // 流程 as the window read it: the step whose approvers may edit
    QString warehouse;   // "-1" when none is chosen
    QString supplier;    // 供应商编号: the purchase's supplier, or the sales partner
    QString applicant;   // 申请人: the sales employee
    QString invoice;     // the purchase document's 发票号, carried by its lines
    QString remark;
    QString cash;        // 现付金额 as typed
    std::vector<ReviewLine> lines;
};

// The refusal of the corrections before any transaction, or an empty text:
// the kind's completeness message when the number, the warehouse, every
// line or (sales) the receiver is missing; the entry save's message naming
// the first line whose goods have no name (NamelessLineRefusal); the entry
// save's message naming the line whose 数量 is not a number above 0 or whose
// 单价 is not a number at or above 0 (the window refuses such a cell with
// the same words), or a figure past what the database keeps.
QString CheckReviewCorrection(const ReviewCorrection& correction, const SqlDialect& dialect);

// Writes the corrections inside the caller's transaction: refuses, before
// any statement, what CheckReviewCorrection refuses; then locks the
// document; unless it still waits in state 0 at the step loaded, and that
// step lets its approvers edit the kind, refuses as an approval that is no
// longer waiting. Then the header (仓库编号, 供应商编号, 申请人 for sales, 备注,
// 现付金额, 记账 = Σ 数量 × 单价 − 现付金额) and the lines replaced, each value
// bound (an empty text as NULL). The lines stay booked under the company
// they were saved for, whoever approves: a line keeps the 店面编号 of the
// stored line of its goods (and batch), a new line takes that of the
// document's first stored line (of its handler when it has none; with
// neither it is refused). Written when all went through (the caller's
// transaction decides whether it is stored); otherwise the refusal (a
// document no longer waiting as Refusal::NotWaiting) or failure to show.
WriteResult WriteReviewCorrection(ConnectionObject& connection, const ReviewCorrection& correction);

// The refusal of an approval that is not waiting for the user.
inline const QString kNotWaitingMessage = QStringLiteral("该单据已被审核，无需再审！");
