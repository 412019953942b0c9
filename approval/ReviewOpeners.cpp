#include "approval/ReviewOpeners.h"

#include "approval/ApprovalHandOver.h"
#include "documents/DocumentKinds.h"
#include "documents/StocktakePrint.h"
#include "platform/runtime/WindowRuntime.h"

namespace {

// The row of a kind given as the text of its code, compared exactly.
const DocumentKindInfo* kindOfText(const QString& kind)
{
    for (const DocumentKindInfo& info : DocumentKindTable())
        if (kind == QString::number(KindCode(info.kind)))
            return &info;
    return nullptr;
}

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
    runtime.handOver<ApprovalHandOver>().documentNumber = number;
    runtime.openWindow(window);
}

}  // namespace

QString ReviewWindowName(const QString& kind)
{
    const DocumentKindInfo* info = kindOfText(kind);
    return info ? QString::fromUtf8(info->review.windowName) : QString();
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
    const DocumentKindInfo* info = kindOfText(kind);
    if (!info || info->flowKey == FlowKey::Never)
        return;
    const QString window = ReviewWindowName(kind);
    if (!window.isEmpty())
        openReviewWindow(window, number);
}
