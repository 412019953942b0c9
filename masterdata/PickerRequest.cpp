#include "masterdata/PickerRequest.h"

namespace {
struct Pending {
    QString window;
    PickerRequest request;
};

std::optional<Pending>& pending()
{
    static std::optional<Pending> slot;
    return slot;
}

// Forgets the request when the opening is over, whether or not a window
// took it.
struct PendingScope {
    PendingScope(const QString& window, PickerRequest request) { pending() = Pending{window, std::move(request)}; }
    ~PendingScope() { pending().reset(); }
};
}  // namespace

int OpenPickerModal(const QString& windowName, PickerRequest request)
{
    PendingScope scope(windowName, std::move(request));
    return Runtime::instance().openModal(windowName);
}

WindowBase* OpenPickerWindow(const QString& windowName, PickerRequest request)
{
    PendingScope scope(windowName, std::move(request));
    return Runtime::instance().openWindow(windowName);
}

std::optional<PickerRequest> TakePickerRequest(const QString& windowName, PickerContext& context, WindowBase* window)
{
    std::optional<PickerRequest> request;
    if (pending() && pending()->window == windowName) {
        request = std::move(pending()->request);
        pending().reset();
        if (request->callback)
            context.set(request->callback, request->opener);
    }
    context.servedBy(window);
    return request;
}
