/*
 * Holds one row per stock document kind, in the order of the kind codes 1 to 14, and the save
 * texts those rows point to. It answers from that table: a kind's row by code, the number a new
 * document draws and whether the logged-in user may enter the kind. FindDocumentKind searches the
 * rows in order, and DocumentKindInfoOf, DrawDocumentNumber, AssetEntryRight and MayEnterDocument
 * all go through it. The table and the texts are constant, so every caller reads the same rows for
 * the whole run.
 */
#include "documents/DocumentKinds.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "platform/runtime/WindowRuntime.h"

namespace {

using K = DocumentKind;
using S = LineStyle;
using E = StockEffect;
using F = FlowKey;

using P = PartyChoice;
using X = HeaderExtra;

// The texts of the saves; kinds that read alike share them.
constexpr DocumentSaveTexts kReceiptTexts{"请完整填写入库单据信息！", "请确认本次入库明细是否正确,继续请点击是。",
                                          "保存库单信息出错！", "保存入库商品信息'", "保存入库商品信息'",
                                          "更新商品信息库存信息出错:", "更新商品信息库存信息出错:",
                                          "入库单保存成功！", "入库单保存成功！"};
// Every line and posting failure here ends with a quote, so FailureNamingGoods closes it after the
// goods name. The purchase return reuses these texts as they are.
constexpr DocumentSaveTexts kIssueTexts{"请完整填写出库单据信息！", "请确认本次出库明细是否正确,继续请点击是。",
                                        "保存库单信息出错！", "保存出库商品信息'", "保存出库商品信息'",
                                        "更新物品库存信息出错:'", "更新物品库存信息出错:'", "出库单据保存成功！",
                                        "出库单据保存成功！"};
// In an assembly the materials are the rows that leave the warehouse and the products those that
// enter it, so the Out texts speak of materials and the In texts of products. This is the only set
// whose pending text differs from its success text.
constexpr DocumentSaveTexts kAssemblyTexts{"请完整填写单据信息！", "请确认本次装拆信息是否正确,继续请点击是。",
                                           "保存库单信息出错！", "提取材料商品信息'", "保存产出商品信息'",
                                           "提取原料数据出错:'", "更新商品库存信息出错:'", "商品装拆成功！",
                                           "商品装拆信息保存成功,请等待审核！"};
// A transfer's Out texts name the rows leaving the sending warehouse and its In texts those
// entering the receiving one.
constexpr DocumentSaveTexts kTransferTexts{"请完整填写调拨单据信息！", "请确认本次调拨明细是否正确,继续请点击是。",
                                           "保存调拨单据信息出错！", "保存出库商品信息'", "保存入库商品信息'",
                                           "更新物品库存信息出错:'", "更新物品库存信息出错:'",
                                           "调拨单据保存成功！", "调拨单据保存成功！"};
// As in the receipt texts, the line failures end with a quote and the posting failures with a
// colon. FailureNamingGoods therefore closes a quote after the goods name only on a line failure.
constexpr DocumentSaveTexts kPurchaseTexts{"请完整填写采购单据信息！", "请确认本次采购明细是否正确,继续请点击是。",
                                           "保存库单信息出错！", "保存采购商品信息'", "保存采购商品信息'",
                                           "更新商品信息库存信息出错:", "更新商品信息库存信息出错:",
                                           "采购单保存成功！", "采购单保存成功！"};
constexpr DocumentSaveTexts kSalesReturnTexts{"请完整填写退货单据信息！", "请确认本次退货明细是否正确,继续请点击是。",
                                              "保存单据信息出错！", "保存入库商品信息'", "保存入库商品信息'",
                                              "更新商品信息库存信息出错:", "更新商品信息库存信息出错:",
                                              "销售退货单保存成功！", "销售退货单保存成功！"};
constexpr DocumentSaveTexts kSalesTexts{"请完整填写出库单据信息！", "请确认本次销售明细是否正确,继续请点击是。",
                                        "保存库单信息出错！", "保存出库商品信息'", "保存出库商品信息'",
                                        "更新物品库存信息出错:'", "更新物品库存信息出错:'", "销售单据保存成功！",
                                        "销售单据保存成功！"};
constexpr DocumentSaveTexts kMaterialIssueTexts{"请完整填写出库单据信息！",
                                                "请确认本次领料明细是否正确,继续请点击是。", "保存库单信息出错！",
                                                "保存出库商品信息'", "保存出库商品信息'", "更新物品库存信息出错:'",
                                                "更新物品库存信息出错:'", "出库单据保存成功！", "出库单据保存成功！"};
// The collection is the only set that fills the tenth field, approvalPostInFailed. Its approval
// names a failed entering row with a text that opens no quote, while its save uses the quoted
// postInFailed.
constexpr DocumentSaveTexts kCollectionTexts{"请完整填写调拨单据信息！", "请确认本次领用明细是否正确,继续请点击是。",
                                             "保存领货单据信息出错！", "保存出库商品信息'", "保存入库商品信息'",
                                             "更新物品库存信息出错:'", "更新物品库存信息出错:'",
                                             "领货单据保存成功！", "领货单据保存成功！",
                                             "更新物品库存信息出错:"};
constexpr DocumentSaveTexts kLossTexts{"请完整填写报损单据信息！", "请确认本次报损明细是否正确,继续请点击是。",
                                       "保存库单信息出错！", "保存出库商品信息'", "保存出库商品信息'",
                                       "更新物品库存信息出错:'", "更新物品库存信息出错:'", "出库单据保存成功！",
                                       "出库单据保存成功！"};

// Each row names only what differs from DocumentKindInfo's defaults, so a field left out takes the
// header's default: no party, money format on, the date remembered and saved, and a repeated pick
// adding to its line. FindDocumentKind finds rows by kind rather than by position, but
// DocumentKindTable hands the rows out in exactly this order.
const DocumentKindInfo kKinds[] = {
    {.kind = K::OtherReceipt, .name = "入库单", .windowName = "OtherReceiptEntryWindow",
     .entryRight = Right::EnterOtherReceipt, .assetEntryRight = Right::ReceiveItems, .windowTitle = "物品入库",
     .titleLabel = "入库单", .warehouseLabel = "进货仓：", .prefix = "RKD", .sequenceKey = "入库单", .method = "",
     .style = S::Receipt, .effect = E::In, .flowKey = F::Operation, .save = &kReceiptTexts,
     .party = P::SupplierList, .partyBox = "CB_供应商", .partyLabel = "供应商：", .extra = X::Method,
     .invoice = true,
     .review = {.windowName = "OtherReceiptReviewWindow", .partyBox = "CB_供应商", .moneyFormat = false,
                .approvesOnSave = true},
     .approvalLogPhrase = "审批了入库单据:",
     .approvalFailed = "入库单审核出错！请联系管理员"},
    {.kind = K::OtherIssue, .name = "出库单", .windowName = "OtherIssueEntryWindow",
     .entryRight = Right::EnterOtherIssue, .assetEntryRight = Right::IssueItems, .windowTitle = "物品出库",
     .titleLabel = "出库单", .warehouseLabel = "出货仓：", .prefix = "CKD", .sequenceKey = "出库单", .method = "",
     .style = S::Issue, .effect = E::Out, .flowKey = F::Operation, .save = &kIssueTexts, .party = P::Receiver,
     .partyBox = "Edit_收货方", .partyLabel = "收货方：", .extra = X::Method, .takesPreload = true,
     .noWarehouseMessage = "请先选择出货仓库!",
     .review = {.windowName = "OtherIssueReviewWindow", .partyBox = "Edit_收货人", .hiddenColumn = "编号",
                .dateEnabled = false},
     .approvalFailed = "出库单审核出错！请联系管理员"},
    {.kind = K::Assembly, .name = "装拆单", .windowName = "AssemblyEntryWindow",
     .entryRight = Right::EnterAssembly, .windowTitle = "物品装拆",
     .titleLabel = "物品装拆", .warehouseLabel = "仓  库：", .prefix = "ZCD", .sequenceKey = "装拆单据",
     .method = "拆装单", .style = S::Issue, .effect = E::Assembly, .flowKey = F::Kind, .save = &kAssemblyTexts,
     .noWarehouseMessage = "请先选择仓库!", .review = {.windowName = "AssemblyReviewWindow"},
     .approvalLogPhrase = "审核装拆单据:",
     .approvalFailed = "装拆单审核出错！请联系管理员"},
    {.kind = K::Requisition, .name = "申领单", .windowName = "RequisitionEntryWindow",
     .assetEntryRight = Right::RequisitionItems, .windowTitle = "物品申领",
     .titleLabel = "物品申领", .warehouseLabel = "", .prefix = "SLD", .sequenceKey = "申领单", .method = "",
     .style = S::Requisition, .effect = E::None, .flowKey = F::Never, .moneyFormat = false,
     .pickTakesNote = false},
    {.kind = K::Transfer, .name = "调拨单", .windowName = "TransferEntryWindow",
     .entryRight = Right::EnterTransfer, .windowTitle = "物品调拨",
     .titleLabel = "调拨单", .warehouseLabel = "出货仓：", .prefix = "DBD", .sequenceKey = "调拨单",
     .method = "调拨单", .style = S::Issue, .effect = E::OutAndIn, .flowKey = F::Kind, .save = &kTransferTexts,
     .partyBox = "CB_收货仓", .partyLabel = "收货仓：", .remembersDate = false, .pickAddsToLine = false,
     .noWarehouseMessage = "请先选择出货仓库!",
     .review = {.windowName = "TransferReviewWindow", .partyBox = "CB_收货仓", .dateEnabled = false},
     .approvalLogPhrase = "审核调拨单:",
     .approvalFailed = "调拨单审核出错！请联系管理员"},
    // A stocktake numbers in the series of the stock-out document.
    {.kind = K::Stocktake, .name = "盘点单据", .windowName = "StocktakeWindow",
     .entryRight = Right::TakeStock, .windowTitle = "仓库盘点",
     .titleLabel = "仓库盘点", .warehouseLabel = "", .prefix = "PDD", .sequenceKey = "出库单", .method = "盘点",
     .style = S::Issue, .effect = E::Counted, .flowKey = F::Never, .noWarehouseMessage = "请先选择出货仓库!"},
    {.kind = K::PurchaseReceipt, .name = "采购单", .windowName = "PurchaseReceiptEntryWindow",
     .entryRight = Right::EnterPurchaseReceipt,
     .windowTitle = "物品入库", .titleLabel = "采购单", .warehouseLabel = "进货仓：", .prefix = "CGD",
     .sequenceKey = "采购单", .method = "采购入库", .style = S::Receipt, .effect = E::In, .flowKey = F::Kind,
     .save = &kPurchaseTexts, .party = P::SupplierPicker, .partyBox = "Edit_供应商", .partyLabel = "供应商：",
     .invoice = true, .reportFile = "Reports/cg.grf", .reportTitle = "收　货　单",
     .review = {.windowName = "PurchaseReceiptReviewWindow", .partyBox = "Edit_供应商",
                .hiddenColumn = "原有数量", .warehouseEnabled = true, .editToken = "{1*}"},
     .approvalLogPhrase = "审核采购单:",
     .approvalFailed = "采购单审核出错！请联系管理员"},
    {.kind = K::SalesReturn, .name = "销售退货单", .windowName = "SalesReturnEntryWindow",
     .entryRight = Right::EnterSalesReturn, .windowTitle = "物品入库",
     .titleLabel = "销售退货单", .warehouseLabel = "退回仓：", .prefix = "XTD", .sequenceKey = "销售退货单",
     .method = "销售退货单", .style = S::Receipt, .effect = E::In, .flowKey = F::Kind, .save = &kSalesReturnTexts,
     .party = P::Receiver, .partyBox = "Edit_退货方", .partyLabel = "客  户：", .extra = X::SourceDocument,
     .reportFile = "Reports/XT.grf", .reportTitle = "销售退货单",
     .review = {.windowName = "SalesReturnReviewWindow", .partyBox = "Edit_退货方"},
     .approvalLogPhrase = "审核销售退货单据:",
     .approvalFailed = "销售退货单审核出错！请联系管理员"},
    {.kind = K::SalesIssue, .name = "销售单", .windowName = "SalesIssueEntryWindow",
     .entryRight = Right::EnterSalesIssue, .windowTitle = "物品出库",
     .titleLabel = "销售单", .warehouseLabel = "出货仓：", .prefix = "XSD", .sequenceKey = "销售单",
     .method = "销售出库", .style = S::Issue, .effect = E::Out, .flowKey = F::Kind, .save = &kSalesTexts,
     .party = P::Receiver, .partyBox = "Edit_收货方", .partyLabel = "客  户：", .takesPreload = true,
     .noWarehouseMessage = "请先选择出货仓库!",
     .review = {.windowName = "SalesIssueReviewWindow", .partyBox = "Edit_收货方", .hiddenColumn = "编号",
                .warehouseEnabled = true, .editToken = "{9*}"},
     .approvalLogPhrase = "审核销售单据:",
     .approvalFailed = "销售单审核出错！请联系管理员"},
    {.kind = K::PurchaseReturn, .name = "采购退货单", .windowName = "PurchaseReturnEntryWindow",
     .entryRight = Right::EnterPurchaseReturn,
     .windowTitle = "物品出库", .titleLabel = "采购退货单", .warehouseLabel = "退货仓：", .prefix = "CTD",
     .sequenceKey = "采购退货单", .method = "采购退货", .style = S::Issue, .effect = E::Out, .flowKey = F::Kind,
     .save = &kIssueTexts, .party = P::Receiver, .partyBox = "Edit_供货方", .partyLabel = "供应商：",
     .extra = X::SourceDocument, .takesPreload = true, .noWarehouseMessage = "请先选择接货仓库!",
     .review = {.windowName = "PurchaseReturnReviewWindow", .partyBox = "Edit_供货方", .hiddenColumn = "编号",
                .warehouseEnabled = true},
     .approvalLogPhrase = "审核退货单:",
     .approvalFailed = "采购退货单审核出错！请联系管理员"},
    // Production receipts number under "生产单".
    {.kind = K::ProductionReceipt, .name = "生产入库单", .windowName = "ProductionReceiptEntryWindow",
     .entryRight = Right::EnterProductionReceipt,
     .windowTitle = "物品入库", .titleLabel = "生产入库单", .warehouseLabel = "存货仓：", .prefix = "SCD",
     .sequenceKey = "生产单", .method = "生产入库单", .style = S::Receipt, .effect = E::In, .flowKey = F::Kind,
     .save = &kReceiptTexts, .extra = X::ProductionDate, .numberLabel = "单 据 号：", .pickTakesNote = false,
     .review = {.windowName = "ProductionReceiptReviewWindow"},
     .approvalLogPhrase = "审核入库单据:",
     .approvalFailed = "生产单审核出错！请联系管理员"},
    {.kind = K::MaterialIssue, .name = "生产领料单", .windowName = "MaterialIssueEntryWindow",
     .entryRight = Right::EnterMaterialIssue,
     .windowTitle = "物品出库", .titleLabel = "生产领料单", .warehouseLabel = "发货仓：", .prefix = "LLD",
     .sequenceKey = "生产领料单", .method = "生产领料", .style = S::Issue, .effect = E::Out, .flowKey = F::Kind,
     .save = &kMaterialIssueTexts, .party = P::Receiver, .partyBox = "Edit_收货方", .partyLabel = "领料方：",
     .takesPreload = true, .noWarehouseMessage = "请先选择发货仓库!",
     .review = {.windowName = "MaterialIssueReviewWindow", .partyBox = "Edit_领料方", .hiddenColumn = "编号"},
     .approvalLogPhrase = "审核生产领料单:",
     .approvalFailed = "领料单审核出错！请联系管理员"},
    {.kind = K::GoodsCollection, .name = "领货单", .windowName = "GoodsCollectionEntryWindow",
     .entryRight = Right::EnterGoodsCollection,
     .windowTitle = "物品领用", .titleLabel = "领货单", .warehouseLabel = "出货仓：", .prefix = "LHD",
     .sequenceKey = "领货单", .method = "领货单", .style = S::Issue, .effect = E::OutAndIn, .flowKey = F::Kind,
     .save = &kCollectionTexts, .partyBox = "CB_收货仓", .partyLabel = "收货仓：",
     .noWarehouseMessage = "请先选择出货仓库!",
     .review = {.windowName = "GoodsCollectionReviewWindow", .partyBox = "CB_收货仓", .dateEnabled = false},
     .approvalLogPhrase = "审核领货单:",
     .approvalFailed = "领货单审核出错！请联系管理员"},
    // The loss report waits for no approval: its review window is only looked at.
    {.kind = K::LossReport, .name = "报损单", .windowName = "LossReportEntryWindow",
     .entryRight = Right::EnterLossReport, .windowTitle = "物品报损",
     .titleLabel = "报损单", .warehouseLabel = "报损仓：", .prefix = "BSD", .sequenceKey = "报损单",
     .method = "报损", .style = S::Issue, .effect = E::Out, .flowKey = F::Never, .save = &kLossTexts,
     .moneyFormat = false, .remembersDate = false, .savesDate = false, .noWarehouseMessage = "请先选择报损仓库!",
     .review = {.windowName = "LossReportViewWindow", .hiddenColumn = "编号", .moneyFormat = false,
                .warehouseEnabled = true}},
};

}  // namespace

// Walks the rows in order and returns the first whose kind code equals code. A code that no row
// has, such as 0 or 15, gives nullptr.
const DocumentKindInfo* FindDocumentKind(int code)
{
    for (const DocumentKindInfo& info : kKinds)
        if (KindCode(info.kind) == code)
            return &info;
    return nullptr;
}

// Dereferences the search's result, so it relies on the kind having a row; each of the fourteen
// enumerators has one.
const DocumentKindInfo& DocumentKindInfoOf(DocumentKind kind) { return *FindDocumentKind(KindCode(kind)); }

// The span covers the whole array, so its size follows the rows in kKinds.
std::span<const DocumentKindInfo> DocumentKindTable() { return kKinds; }

// The goods name is closed in a quote only when the text ends by opening one. "提取原料数据出错:'" with 螺丝
// gives "提取原料数据出错:'螺丝'", while "更新商品信息库存信息出错:" with 螺丝 gives that text followed directly by 螺丝.
QString FailureNamingGoods(const QString& text, const QString& goodsName)
{
    return text + goodsName + (text.endsWith(QLatin1Char('\'')) ? QStringLiteral("'") : QString());
}

// Only the one-way and two-warehouse effects qualify. The assembly, stocktake and requisition
// kinds (effects Assembly, Counted and None) name windows of their own in the table.
bool UsesStockEntryWindow(const DocumentKindInfo& info)
{
    return info.effect == StockEffect::In || info.effect == StockEffect::Out || info.effect == StockEffect::OutAndIn;
}

Lookup<QString> DrawDocumentNumber(DocumentKind kind, const QDate& date)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    // Requisitions keep their numbers in their own table, so the check for a taken number is made
    // there. Every other kind is checked against 库单信息, even where two kinds share a series key, as
    // the stocktake shares the stock-out's.
    const QString table = kind == DocumentKind::Requisition ? QStringLiteral("申领单据") : QStringLiteral("库单信息");
    // The base is the prefix followed by the date's six digits. For an assembly it is ZCD and the
    // date, and the series 装拆单据 gives the three-digit tail that follows.
    return MakeNewNumber(QString::fromUtf8(info.sequenceKey),
                         QString::fromUtf8(info.prefix) + date.toString(QStringLiteral("yyMMdd")), 3, true, table,
                         true, QStringLiteral("编号"));
}

// An empty asset right falls back to the entry right. A transfer has none and answers
// EnterTransfer, while a requisition has only RequisitionItems and answers that.
const char* AssetEntryRight(const DocumentKindInfo& info)
{
    return *info.assetEntryRight ? info.assetEntryRight : info.entryRight;
}

bool MayEnterDocument(DocumentKind kind)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    // The requisition moves no stock: whoever reached its window may use it.
    if (info.effect == StockEffect::None)
        return true;
    // A look-up that failed is said as the failure it is, never as a right
    // the user lacks.
    Check answer = Check::refused(kNoPermissionMessage);
    // Tries the entry right first and then the asset right, skipping an empty one. The first
    // answer that is not a refusal ends the loop, so a passed check or a failed look-up is what is
    // kept; when both are refused, the second refusal stands.
    for (const char* right : {info.entryRight, info.assetEntryRight}) {
        if (!*right)
            continue;
        // Each look-up asks about the current user's employee code and one right name, and its
        // answer replaces the one kept before.
        answer = LookUpPermission(gCurrentUser.Employee.code, QString::fromUtf8(right));
        if (!answer.isRefused())
            break;
    }
    return PassedOrShown(answer);
}
