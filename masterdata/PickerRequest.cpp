/*
 * Passes a PickerRequest from the code that opens a picker to the window being made. The request
 * is held in one static PendingOpening slot, keyed by window name, for the length of the openModal
 * or openWindow call. TakePickerRequest, called from the window's constructor, takes the request
 * out of the slot.
 */
#include "masterdata/PickerRequest.h"

#include "platform/runtime/PendingOpening.h"

namespace {
PendingOpening<PickerRequest>& pending()
{
    static PendingOpening<PickerRequest> slot;
    return slot;
}
}  // namespace

int OpenPickerModal(const QString& windowName, PickerRequest request)
{
    // The Scope holds the request only while openModal runs, and the window's constructor takes it
    // during that time.
    const PendingOpening<PickerRequest>::Scope scope(pending(), windowName, std::move(request));
    return Runtime::instance().openModal(windowName);
}

WindowBase* OpenPickerWindow(const QString& windowName, PickerRequest request)
{
    const PendingOpening<PickerRequest>::Scope scope(pending(), windowName, std::move(request));
    return Runtime::instance().openWindow(windowName);
}

std::optional<PickerRequest> TakePickerRequest(const QString& windowName, PickerContext& context, WindowBase* window)
{
    std::optional<PickerRequest> request = pending().take(windowName);
    // Without a request or a callback, the context stays unset and the window acts as a plain
    // window. servedBy still runs in every case.
    if (request && request->callback)
        context.set(request->callback, request->opener);
    context.servedBy(window);
    return request;
}
