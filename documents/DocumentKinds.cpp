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

const DocumentKindInfo kKinds[] = {
    {K::OtherReceipt, "入库单", "OtherReceiptEntryWindow", "物品入库", "入库单", "进货仓：", "RKD", "入库单", "",
     S::Receipt, E::In, F::Operation},
    {K::OtherIssue, "出库单", "OtherIssueEntryWindow", "物品出库", "出库单", "出货仓：", "CKD", "出库单", "", S::Issue,
     E::Out, F::Operation},
    {K::Assembly, "装拆单", "AssemblyEntryWindow", "物品装拆", "物品装拆", "仓  库：", "ZCD", "装拆单据", "拆装单",
     S::Issue, E::Assembly, F::Kind},
    {K::Requisition, "申领单", "RequisitionEntryWindow", "物品申领", "物品申领", "", "SLD", "申领单", "",
     S::Requisition, E::None, F::Never},
    {K::Transfer, "调拨单", "TransferEntryWindow", "物品调拨", "调拨单", "出货仓：", "DBD", "调拨单", "调拨单", S::Issue,
     E::OutAndIn, F::Kind},
    // A stocktake numbers in the series of the stock-out document.
    {K::Stocktake, "盘点单据", "StocktakeWindow", "仓库盘点", "仓库盘点", "", "PDD", "出库单", "盘点", S::Issue,
     E::Counted, F::Never},
    {K::PurchaseReceipt, "采购单", "PurchaseReceiptEntryWindow", "物品入库", "采购单", "进货仓：", "CGD", "采购单",
     "采购入库", S::Receipt, E::In, F::Kind},
    {K::SalesReturn, "销售退货单", "SalesReturnEntryWindow", "物品入库", "销售退货单", "退回仓：", "XTD",
     "销售退货单", "销售退货单", S::Receipt, E::In, F::Kind},
    {K::SalesIssue, "销售单", "SalesIssueEntryWindow", "物品出库", "销售单", "出货仓：", "XSD", "销售单", "销售出库",
     S::Issue, E::Out, F::Kind},
    {K::PurchaseReturn, "采购退货单", "PurchaseReturnEntryWindow", "物品出库", "采购退货单", "退货仓：", "CTD",
     "采购退货单", "采购退货", S::Issue, E::Out, F::Kind},
    // Production receipts number under "生产单".
    {K::ProductionReceipt, "生产入库单", "ProductionReceiptEntryWindow", "物品入库", "生产入库单", "存货仓：", "SCD",
     "生产单", "生产入库单", S::Receipt, E::In, F::Kind},
    {K::MaterialIssue, "生产领料单", "MaterialIssueEntryWindow", "物品出库", "生产领料单", "发货仓：", "LLD",
     "生产领料单", "生产领料", S::Issue, E::Out, F::Kind},
    {K::GoodsCollection, "领货单", "GoodsCollectionEntryWindow", "物品领用", "领货单", "出货仓：", "LHD", "领货单",
     "领货单", S::Issue, E::OutAndIn, F::Kind},
    {K::LossReport, "报损单", "LossReportEntryWindow", "物品报损", "报损单", "报损仓：", "BSD", "报损单", "报损",
     S::Issue, E::Out, F::Never},
};

}  // namespace

const DocumentKindInfo* FindDocumentKind(int code)
{
    for (const DocumentKindInfo& info : kKinds)
        if (KindCode(info.kind) == code)
            return &info;
    return nullptr;
}

const DocumentKindInfo& DocumentKindInfoOf(DocumentKind kind) { return *FindDocumentKind(KindCode(kind)); }

std::optional<QString> DrawDocumentNumber(DocumentKind kind, const QDate& date)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    const QString table = kind == DocumentKind::Requisition ? QStringLiteral("申领单据") : QStringLiteral("库单信息");
    return MakeNewNumber(QString::fromUtf8(info.sequenceKey),
                         QString::fromUtf8(info.prefix) + date.toString(QStringLiteral("yyMMdd")), 3, true, table,
                         true, QStringLiteral("编号"));
}

QStringList EntryRightsOf(DocumentKind kind)
{
    switch (kind) {
    case K::OtherReceipt: return {Right::EnterOtherReceipt, Right::ReceiveItems};
    case K::OtherIssue: return {Right::EnterOtherIssue, Right::IssueItems};
    case K::Assembly: return {Right::EnterAssembly};
    case K::Requisition: return {};
    case K::Transfer: return {Right::EnterTransfer};
    case K::Stocktake: return {Right::TakeStock};
    case K::PurchaseReceipt: return {Right::EnterPurchaseReceipt};
    case K::SalesReturn: return {Right::EnterSalesReturn};
    case K::SalesIssue: return {Right::EnterSalesIssue};
    case K::PurchaseReturn: return {Right::EnterPurchaseReturn};
    case K::ProductionReceipt: return {Right::EnterProductionReceipt};
    case K::MaterialIssue: return {Right::EnterMaterialIssue};
    case K::GoodsCollection: return {Right::EnterGoodsCollection};
    case K::LossReport: return {Right::EnterLossReport};
    }
    return {};
}

bool MayEnterDocument(DocumentKind kind)
{
    const QStringList rights = EntryRightsOf(kind);
    if (rights.isEmpty())
        return true;
    // A look-up that failed refuses with the database's error, never as a
    // right the user lacks.
    bool failed = false;
    for (const QString& right : rights) {
        const PermissionAnswer answer = LookUpPermission(gCurrentUser.Employee.code, right);
        if (answer == PermissionAnswer::Granted)
            return true;
        if (answer == PermissionAnswer::Failed) {
            failed = true;
            break;
        }
    }
    if (failed)
        ShowQueryError(gConnection);
    else
        Runtime::instance().message(kNoPermissionMessage, MB_ICONINFORMATION);
    return false;
}
