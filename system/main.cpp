/*
 * Starts the program: installs the pending-work counter, runs startup, and returns the runtime's
 * exit code whenever it has ended, else the event loop's.
 */
#include "approval/WorkData.h"
#include "core/Startup.h"
#include "platform/runtime/WindowRuntime.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Warebook"));
    SetPendingWorkCounter(CountPendingWorkForCurrentUser);
    RunStartup();
    Runtime& rt = Runtime::instance();
    if (rt.ended())
        return rt.exitCode();
    const int code = app.exec();
    return rt.ended() ? rt.exitCode() : code;
}
