// A plug-in that records what it is given, reads through it, shows a small
// modal window and returns, leaving the host's variables as they were. It
// carries the build mark, as the program's own plug-ins do.

#include "core/BuildMark.h"
#include "core/PluginInterface.h"
#include "platform/runtime/WindowRuntime.h"
#include "tests/core/plugins/PluginCallRecord.h"

namespace {

PluginCallRecord record;

// The plug-in's own holders; during a call they refer to the host's objects.
ConnectionObject heldConnection;
CurrentUserRecord heldUser;

}  // namespace

WB_PLUGIN_BUILD_MARK_EXPORT;

WB_PLUGIN_EXPORT const PluginCallRecord* RecordedPluginCall()
{
    return &record;
}

WB_PLUGIN_EXPORT void 通用接口(ConnectionObject* connection, PluginCompletion done, CurrentUserRecord* user,
                           CodeNamePair* item)
{
    ++record.calls;
    record.connection = connection;
    record.done = done;
    record.user = user;
    record.item = item;
    record.connectionIsHosts = connection == &gConnection;
    record.itemSeen = item ? *item : CodeNamePair();

    const ConnectionObject savedConnection = heldConnection;
    const CurrentUserRecord savedUser = heldUser;
    heldConnection = *connection;
    heldUser = *user;

    record.connectionOpen = heldConnection.isOpen();
    record.userSeen = heldUser;
    record.queried.clear();
    if (heldConnection.isOpen()) {
        RecordsetObject rs;
        rs.setActiveConnection(heldConnection);
        if (rs.open(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号=?"), {heldUser.Employee.code}) &&
            rs.hasRow())
            record.queried = rs.text(QStringLiteral("名称"));
        rs.close();
    }

    // The report window of a real plug-in; the test driver answers it.
    Runtime::instance().runModal(new WindowBase(QStringLiteral("RuntimeTestWindow")));

    if (done) {
        ++record.doneCalls;
        done();
    }
    heldConnection = savedConnection;
    heldUser = savedUser;
}
