#include "approval/ReviewOpeners.h"

#include "core/HandOver.h"
#include "documents/StocktakePrint.h"
#include "platform/runtime/WindowRuntime.h"

namespace {

struct ReviewWindow {
    const char* kind;
    const char* window;
};

const ReviewWindow kReviewWindows[] = {
    {"1", "OtherReceiptReviewWindow"},       {"2", "OtherIssueReviewWindow"},
    {"3", "AssemblyReviewWindow"},           {"5", "TransferReviewWindow"},
    {"7", "PurchaseReceiptReviewWindow"},    {"8", "SalesReturnReviewWindow"},
    {"9", "SalesIssueReviewWindow"},         {"10", "PurchaseReturnReviewWindow"},
    {"11", "ProductionReceiptReviewWindow"}, {"12", "MaterialIssueReviewWindow"},
    {"13", "GoodsCollectionReviewWindow"},   {"14", "LossReportViewWindow"},
};

// An open review window keeps its document: it is brought up as it is,
// and the number handed over stays what it was.
void openReviewWindow(const QString& window, const QString& number)
{
    Runtime& runtime = Runtime::instance();
    if (runtime.isOpen(window)) {
        runtime.message(QStringLiteral("正在查看其它单据,请处理完后再操作!"), MB_ICONINFORMATION);
        runtime.bringToFront(window);
        return;
    }
    runtime.handOver().documentNumber = number;
    runtime.openWindow(window);
}

}  // namespace

QString ReviewWindowName(const QString& kind)
{
    for (const ReviewWindow& w : kReviewWindows)
        if (kind == QLatin1String(w.kind))
            return QString::fromLatin1(w.window);
    return QString();
}

void OpenDocForAudit(const QString& kind, const QString& number)
{
    if (kind == QLatin1String("6")) {
        PrintStocktakeHistory(number);
        return;
    }
    const QString window = ReviewWindowName(kind);
    if (!window.isEmpty())
        openReviewWindow(window, number);
}

void OpenPendingDocumentOf(const QString& kind, const QString& number)
{
    // A loss report waits for no one, so the to-do list never opens it.
    if (kind == QLatin1String("14"))
        return;
    const QString window = ReviewWindowName(kind);
    if (!window.isEmpty())
        openReviewWindow(window, number);
}
