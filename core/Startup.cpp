#include "core/Startup.h"

#include "core/ClientConfig.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "platform/text/Paths.h"
#include "platform/runtime/WindowRuntime.h"

#include <QFontDatabase>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

namespace {
PendingWorkCounter gCounter;
int gStartupWaitMs = 3000;
std::atomic<bool> gInCrashHandler{false};
}  // namespace

void SetPendingWorkCounter(PendingWorkCounter counter)
{
    gCounter = std::move(counter);
}

void SetStartupWaitMs(int ms)
{
    gStartupWaitMs = ms;
}

bool IsFontInstalled(const QString& face)
{
    return QFontDatabase::families().contains(face);
}

void InstallFontFile(const QString& path)
{
    QFontDatabase::addApplicationFont(path);
}

void RunStartup()
{
    Runtime& rt = Runtime::instance();
    gEditionMode = 2;
    // The grid and report components are built into the program: there is
    // nothing to write out or register.
    if (!IsFontInstalled(QStringLiteral("华文隶书")))
        InstallFontFile(ProgramPath(QStringLiteral("\\Font\\华文隶书.TTF")));
    InstallCrashHandler();
    LoadClientConfig();
    const QString connectionString = BuildConnectionString();
    if (!gConnection.open(connectionString)) {
        QString text = QStringLiteral("连接服务器失败!重检查服务是否启动!");
        const QString reason = gConnection.firstErrorText();
        // A server's own words help the administrator; the embedded
        // database's message is the plain one.
        if (!reason.isEmpty() && !ConnectionSettings::parse(connectionString).isLocal())
            text += QStringLiteral("\r\n\r\n") + reason;
        rt.message(text, MB_ICONINFORMATION);
        rt.endProgram(0);
        return;
    }
    gLoginOk = false;
    rt.openModal(QStringLiteral("LoginWindow"));
    if (rt.ended())
        return;
    if (!gLoginOk) {
        rt.endProgram(0);
        return;
    }
    RunUpdateScripts();
    if (gEditionMode == 1)
        rt.openWindow(QStringLiteral("WarehouseMainWindow"));
    else if (gEditionMode == 2)
        rt.openWindow(QStringLiteral("AssetMainWindow"));
}

int ScheduleStartupSequence()
{
    gStartupTimerId = Runtime::instance().setTimer(1000, [] { RunStartupSequence(); });
    return gStartupTimerId;
}

void RunStartupSequence()
{
    Runtime& rt = Runtime::instance();
    rt.killTimer(gStartupTimerId);
    if (!gCounter)
        return;
    // The worker gets a connection of its own: Qt SQL connections belong to
    // the thread that opened them.
    const QString connectionString = gConnection.connectionString();
    PendingWorkCounter counter = gCounter;
    auto worker = WorkerThread::start([connectionString, counter] {
        {
            QMutexLocker lock(&gWorkLock);
            gWorkResults.clear();
        }
        ConnectionObject connection;
        if (connection.open(connectionString))
            counter(connection);
        connection.close();
    });
    rt.waitWithEvents([&] { return worker->finished(); }, gStartupWaitMs);
    QMutexLocker lock(&gWorkLock);
    if (gWorkDone != 1)
        return;
    gHomeResults = gWorkResults;
    lock.unlock();
    rt.openWindow(QStringLiteral("WorkReminderWindow"));
}

bool ConfirmWarehouseExit()
{
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    WriteSystemLog(QStringLiteral("退出仓库管理系统"));
    rt.endProgram(0);
    return true;
}

void Relogin()
{
    WriteSystemLog(QStringLiteral("退出重登"));
    Runtime& rt = Runtime::instance();
    rt.services().startProgram(Runtime::programFile(), {});
    rt.endProgram(0);
}

bool ShowCrashMessage(int errorNumber, const QString& message, int lastError)
{
    Runtime::instance().message(QStringLiteral("抱歉,程序崩溃了。出错代码:") + QString::number(lastError) +
                                    QStringLiteral("\r\n\r\n") + message + QString::number(errorNumber),
                                MB_ICONWARNING, QStringLiteral("出错提示"));
    return true;
}

void HandleFatalError(int errorNumber, const QString& message, int lastError)
{
    if (gInCrashHandler.exchange(true))
        return;  // not re-entered while it runs
    ShowCrashMessage(errorNumber, message, lastError);
    Runtime::instance().services().terminate(-1);
    gInCrashHandler = false;
}

namespace {
void OnFatalSignal(int sig)
{
    const int lastError = errno;
    std::signal(sig, SIG_DFL);
    HandleFatalError(sig, QString::fromLocal8Bit(strsignal(sig)), lastError);
    std::raise(sig);
}

void OnTerminate()
{
    const int lastError = errno;
    QString message = QStringLiteral("unknown exception");
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            message = QString::fromLocal8Bit(ex.what());
        } catch (...) {
        }
    }
    HandleFatalError(0, message, lastError);
    std::abort();
}
}  // namespace

void InstallCrashHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnFatalSignal);
    std::set_terminate(OnTerminate);
}
