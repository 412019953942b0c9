#pragma once
// The kinds of stock documents and what tells them apart: the number each
// entry window draws, the grid style of its lines, which way its lines move
// stock, the 方式 text its header carries and the key its approval flow is
// bound under. Every entry window, the save and the approval side read this
// one table.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// 库单信息.单据类型 and 库房明细.单据类型.
enum class DocumentKind {
    OtherReceipt = 1,
    OtherIssue = 2,
    Assembly = 3,
    Requisition = 4,
    Transfer = 5,
    Stocktake = 6,
    PurchaseReceipt = 7,
    SalesReturn = 8,
    SalesIssue = 9,
    PurchaseReturn = 10,
    ProductionReceipt = 11,
    MaterialIssue = 12,
    GoodsCollection = 13,
    LossReport = 14,
};

// 库单信息.状态.
enum class DocumentState {
    Unprocessed = 0,      // waiting for approval; stock not posted
    Processed = 1,        // posted (saved without approval, or approved)
    Rejected = 2,         // never posted
    Reversed = 3,         // processed and then reversed by 单据反冲; listed with 1
};

// How the party of a document was chosen: among the staff (its number goes
// to 库单信息.申请人) or among the partners (to 供应商编号). Taken from the
// pick that filled the party box, not from the menu item chosen before it.
enum class ReceiverKind { Unset = 0, Employee = 1, Partner = 2 };

// How the entry window's lines look: the issue style carries the batch
// (发票号) and the stock on hand it was picked with; the receipt style does not.
enum class LineStyle { Receipt, Issue, Requisition };

// Which way a kind's lines move stock.
enum class StockEffect {
    In,        // into 仓库编号
    Out,       // out of 仓库编号
    OutAndIn,  // out of 仓库编号 and into 收货仓编号 (transfer, collection)
    Assembly,  // materials out, products in, one warehouse
    Counted,   // losses out, gains in (stocktake)
    None,      // requisitions have tables of their own
};

// The key a document's approval flow is looked up under.
enum class FlowKey {
    Operation,  // the number of the chosen 操作方式 (kinds 1 and 2)
    Kind,       // the kind's own code
    Never,      // never waits for approval (stocktake, loss report)
};

struct DocumentKindInfo {
    DocumentKind kind;
    const char* name;            // 单据类型.名称
    const char* windowName;      // the entry window's registered name
    const char* windowTitle;     // its title
    const char* titleLabel;      // the caption of its title label
    const char* warehouseLabel;  // the caption beside its warehouse box; "" when it has none
    const char* prefix;          // number prefix
    const char* sequenceKey;     // number series key (生成尾号)
    const char* method;          // 库单信息.方式; "" when the chosen 操作方式 gives it
    LineStyle style;
    StockEffect effect;
    FlowKey flowKey;
};

// The row of the kind.
const DocumentKindInfo& DocumentKindInfoOf(DocumentKind kind);
// The row of the code 1..14; nullptr for any other.
const DocumentKindInfo* FindDocumentKind(int code);

inline int KindCode(DocumentKind kind) { return static_cast<int>(kind); }

// The grid headers of the entry windows; columns are addressed by position.
inline const QString kReceiptLineHeader = QStringLiteral("行号|编号|名称|规格|单位|数量|单价|金额|摘要");
inline const QString kIssueLineHeader = QStringLiteral("行号|编号|名称|规格|单位|数量|单价|金额|发票号|摘要|库存数量");
inline const QString kRequisitionLineHeader = QStringLiteral("行号|编号|名称|规格|单位|数量|单价|摘要");

// A new number for a document of the kind: prefix + date as "yyMMdd" + a
// three-digit tail of the kind's series, one that no document has yet
// (申领单据 for requisitions, 库单信息 for the others). nullopt when the
// series or the look-up fails, with the reason in gConnection's
// firstErrorText().
std::optional<QString> DrawDocumentNumber(DocumentKind kind, const QDate& date);

// The rights of which any one lets a user enter a document of the kind:
// the right the warehouse main window asks for, and for kinds 1 and 2 also
// the one the asset edition asks for (29, 30). None for the requisition,
// which moves no stock.
QStringList EntryRightsOf(DocumentKind kind);
// Whether the logged-in user holds one of the kind's entry rights; a
// refusal shows the permission message. A window that moves stock asks it
// when it is made, whoever opened it, and again when it saves.
bool MayEnterDocument(DocumentKind kind);
