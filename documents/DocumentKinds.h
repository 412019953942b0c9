#pragma once
// The kinds of stock documents and what tells them apart: the rights that
// let a user enter one, the number each entry window draws, the grid style
// of its lines, which way its lines move stock, the 方式 text its header
// carries, the key its approval flow is bound under, the texts its save
// speaks, the controls its entry and review windows show and the window it
// is reviewed in. The main windows, every entry window, the save, the
// review windows and their openers read this one table, so a new kind is
// one row.

#include "platform/data/Lookup.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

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

// The texts a kind's save shows. A line or posting text is followed by the
// goods name (and "'出错！" for the lines); "Out" texts belong to the rows
// that leave a warehouse, "In" texts to those that enter one.
struct DocumentSaveTexts {
    const char* incomplete;
    const char* confirm;
    const char* headerFailed;
    const char* lineOutFailed;
    const char* lineInFailed;
    const char* postOutFailed;
    const char* postInFailed;
    const char* success;
    const char* pending;  // success with approval
    // The approval's text for a failed entering row; null: postInFailed.
    const char* approvalPostInFailed = nullptr;
};

// Whom a kind's document names as its party.
enum class PartyChoice {
    None,
    SupplierList,    // a partner chosen in the supplier list (CB_供应商)
    SupplierPicker,  // a partner chosen in the partner picker
    Receiver,        // an employee or a partner, chosen from the receiver menu
};

// The field a kind's header shows beside Label_附加.
enum class HeaderExtra {
    None,
    Method,          // CB_方式, the chosen 操作方式 (the kinds whose flow key is the operation)
    SourceDocument,  // Edit_原单号, whose lines may be looked up
    ProductionDate,  // Time_生产日期
};

// What the review window of a kind shows beyond the entry window's texts.
struct ReviewLayout {
    const char* windowName = "";     // its registered name; "" when the kind has none
    const char* partyBox = "";       // the control beside Label_对方; "" for none
    const char* hiddenColumn = "";   // the header of the lines column it hides; "" for none
    bool moneyFormat = true;         // 单价 and 金额 with two decimals
    bool approvesOnSave = false;     // 审核 is the 保存 button (captioned 审核)
    bool warehouseEnabled = false;   // CB_仓库 may be opened
    bool dateEnabled = true;         // Time_日期 may be changed
    const char* editToken = "";      // the step token that lets its approvers correct the lines
};

struct DocumentKindInfo {
    DocumentKind kind;
    const char* name;            // 单据类型.名称
    const char* windowName;      // the entry window's registered name
    // The right the warehouse edition's menus and page buttons ask before
    // they open the entry window, and the one the asset edition's menu and
    // tool bar ask where it is another ("": the same). A user who holds
    // either may enter a document of the kind (MayEnterDocument).
    const char* entryRight = "";
    const char* assetEntryRight = "";
    const char* windowTitle;     // its title (the review window's too)
    const char* titleLabel;      // the caption of its title label (the review window's too)
    const char* warehouseLabel;  // the caption beside its warehouse box; "" when it has none
    const char* prefix;          // number prefix
    const char* sequenceKey;     // number series key (生成尾号)
    const char* method;          // 库单信息.方式; "" when the chosen 操作方式 gives it
    LineStyle style;
    StockEffect effect;
    FlowKey flowKey;
    // The save's texts; null for the kinds saved elsewhere (requisition, stocktake).
    const DocumentSaveTexts* save = nullptr;
    PartyChoice party = PartyChoice::None;
    const char* partyBox = "";     // the entry control beside Label_对方 (party or receiving warehouse); "" for none
    const char* partyLabel = "";   // the caption of Label_对方, in entry and review
    HeaderExtra extra = HeaderExtra::None;
    bool invoice = false;          // the header carries a document-wide invoice number (发票号)
    const char* numberLabel = "";  // the caption of Label_单号; "" keeps the form's
    bool moneyFormat = true;       // the entry lines show 单价 and 金额 as money
    bool remembersDate = true;     // a new document starts on the remembered document date
    bool savesDate = true;         // a stored document's date is remembered
    bool takesPreload = false;     // an entry window may be pre-filled from stored documents
    bool pickAddsToLine = true;    // a goods item picked again adds to its line
    bool pickTakesNote = true;     // a picked item's note goes to the line
    // The message when goods are added before a warehouse is chosen (issue style); "" for none.
    const char* noWarehouseMessage = "";
    // The report template its lines print with, and the title it prints; "" prints the grid.
    const char* reportFile = "";
    const char* reportTitle = "";
    ReviewLayout review = {};
    // Its approval: the phrase of the system-log line (followed by the
    // number; null: no line) and the text shown when the approval fails
    // (null: the kind's name followed by "审核出错！请联系管理员").
    const char* approvalLogPhrase = nullptr;
    const char* approvalFailed = nullptr;
};

// The row of the kind.
const DocumentKindInfo& DocumentKindInfoOf(DocumentKind kind);
// The row of the code 1..14; nullptr for any other.
const DocumentKindInfo* FindDocumentKind(int code);
// Every row, in the order of the codes.
std::span<const DocumentKindInfo> DocumentKindTable();
// Whether the kind's document is entered in the one window of lines that
// move stock one way or between two warehouses (StockEntryWindow).
bool UsesStockEntryWindow(const DocumentKindInfo& info);

inline int KindCode(DocumentKind kind) { return static_cast<int>(kind); }

// A failure text of the table with the goods' name: inside the quote the
// text opens ("更新物品库存信息出错:'键盘'"), or after the text that opens none.
QString FailureNamingGoods(const QString& text, const QString& goodsName);

// The grid headers of the entry windows; columns are addressed by position.
inline const QString kReceiptLineHeader = QStringLiteral("行号|编号|名称|规格|单位|数量|单价|金额|摘要");
inline const QString kIssueLineHeader = QStringLiteral("行号|编号|名称|规格|单位|数量|单价|金额|发票号|摘要|库存数量");
inline const QString kRequisitionLineHeader = QStringLiteral("行号|编号|名称|规格|单位|数量|单价|摘要");

// A new number for a document of the kind: prefix + date as "yyMMdd" + a
// three-digit tail of the kind's series, one that no document has yet
// (申领单据 for requisitions, 库单信息 for the others), on gConnection.
// Failed, with the reason, when the series or the look-up fails.
Lookup<QString> DrawDocumentNumber(DocumentKind kind, const QDate& date);

// The right the asset edition asks before it opens the kind's entry window.
const char* AssetEntryRight(const DocumentKindInfo& info);
// Whether the logged-in user holds one of the kind's entry rights; a
// refusal shows the permission message. A window that moves stock asks it
// when it is made, whoever opened it, and again when it saves; the
// requisition, which moves none, is always let through.
bool MayEnterDocument(DocumentKind kind);
