// The entry of the detail report library: borrows the host's connection and
// user, shows this library's report window modally and gives everything back.

#include "core/BuildMark.h"
#include "core/PluginInterface.h"
#include "plugins/detail/DetailPlugin.h"
#include "plugins/detail/DetailWindow.h"

#include <QPointer>

#include <type_traits>

namespace {

// The library's own objects, and the holders that refer to them or, during
// a call, to the host's.
ConnectionObject ownConnection;
CurrentUserRecord ownUser;
CodeNamePair ownItem;

ConnectionObject* heldConnection = &ownConnection;
const CurrentUserRecord* heldUser = &ownUser;
const CodeNamePair* heldItem = &ownItem;  // no window of this library reads it

// Points the holders at the host's objects for the life of the object and
// puts the saved ones back when it goes (also on an early return).
class Borrowing {
public:
    Borrowing(ConnectionObject* connection, const CurrentUserRecord* user, const CodeNamePair* item)
        : m_connection(heldConnection), m_user(heldUser), m_item(heldItem)
    {
        heldConnection = connection;
        heldUser = user;
        if (item)
            heldItem = item;
    }
    ~Borrowing()
    {
        heldConnection = m_connection;
        heldUser = m_user;
        heldItem = m_item;
    }
    Borrowing(const Borrowing&) = delete;
    Borrowing& operator=(const Borrowing&) = delete;

private:
    ConnectionObject* m_connection;
    const CurrentUserRecord* m_user;
    const CodeNamePair* m_item;
};

// The window of this library, shown modally. It is deleted here, not later
// by the event loop: the window, its grid, recordset and report end with
// the call.
void ShowDetailWindow()
{
    using ThisWindow =
        std::conditional_t<kDetailVariant == DetailVariant::Issue, IssueDetailWindow, ReceiptDetailWindow>;
    QPointer<WindowBase> window = new ThisWindow();
    window->create();
    if (window && !window->isClosed())
        Runtime::instance().runModal(window);
    delete window.data();
}

}  // namespace

ConnectionObject& DetailConnection()
{
    return *heldConnection;
}

const CurrentUserRecord& DetailUser()
{
    return *heldUser;
}

WB_PLUGIN_BUILD_MARK_EXPORT;

WB_PLUGIN_EXPORT void 通用接口(ConnectionObject* connection, PluginCompletion done, CurrentUserRecord* user,
                           CodeNamePair* item)
{
    if (!connection || !user)
        return;
    const Borrowing borrowed(connection, user, item);
    ShowDetailWindow();
    if (done)
        done();
}
