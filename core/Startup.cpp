#include "core/Startup.h"

#include "core/ClientConfig.h"
#include "core/CrashHandler.h"
#include "core/DataAccess.h"
#include "core/DatabaseSetup.h"
#include "core/Globals.h"
#include "platform/data/ConnectionString.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/runtime/WorkerThread.h"
#include "platform/text/FileReader.h"
#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <unistd.h>

#include <atomic>
#include <memory>

namespace {
PendingWorkCounter gCounter;
int gStartupWaitMs = 3000;
// The running (or ended, not yet joined) background count.
std::shared_ptr<WorkerThread> gCountWorker;

const QString kEditionFlag = QStringLiteral("--edition=");

bool writable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The embedded database's file when it is there but it, or the folder where
// SQLite keeps its journal beside it, cannot be written; empty otherwise.
QString unwritableLocalDatabase(const ConnectionSettings& settings)
{
    if (!settings.isLocal())
        return QString();
    const QString path = LocalDatabasePath(settings.catalog);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    return writable(path) && writable(QFileInfo(path).absolutePath()) ? QString() : path;
}
}  // namespace

QString EditionArgument(int editionMode)
{
    return kEditionFlag + QString::number(editionMode == 1 ? 1 : 2);
}

int EditionFromArguments(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a == EditionArgument(1))
            return 1;
    return 2;
}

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
    // Read within a bound, not by the font database (which reads it whole).
    QByteArray font;
    if (ReadFileWithin(path, kFontFileMaxBytes, &font) == FileReadResult::Read)
        QFontDatabase::addApplicationFontFromData(font);
}

void RestartProgram()
{
    Runtime& rt = Runtime::instance();
    rt.services().startProgram(Runtime::programFile(), {EditionArgument(gEditionMode)});
    rt.endProgram(0);
}

void RunStartup()
{
    RunStartup(QCoreApplication::arguments());
}

void RunStartup(const QStringList& arguments)
{
    Runtime& rt = Runtime::instance();
    // A copy started by the crash handler only shows the crash message.
    if (ShowCrashMessageFromArguments(arguments))
        return;
    gEditionMode = EditionFromArguments(arguments);
    // The grid and report components are built into the program: there is
    // nothing to write out or register.
    if (!IsFontInstalled(QStringLiteral("华文隶书")))
        InstallFontFile(ProgramPath(QStringLiteral("\\Font\\华文隶书.TTF")));
    InstallCrashHandler();
    ShowDatabaseWaits();
    // A damaged Client.dat is no server to look for.
    if (LoadClientConfig() == ClientFileState::Damaged) {
        rt.message(kClientFileDamagedMessage, MB_ICONWARNING);
        rt.endProgram(0);
        return;
    }
    const QString connectionString = BuildConnectionString();
    // An embedded database that cannot be written is no server to look for.
    const QString unwritable = unwritableLocalDatabase(ConnectionSettings::parse(connectionString));
    if (!unwritable.isEmpty()) {
        rt.message(kDatabaseNotWritableMessage + QDir::toNativeSeparators(unwritable), MB_ICONWARNING);
        rt.endProgram(0);
        return;
    }
    if (!gConnection.open(connectionString)) {
        // A server's own words help the administrator; the embedded
        // database's message is the plain one, unless its disk is full. A
        // server too old to use, or a pooler set up wrongly or full, is no
        // server to look for: the data layer's words say what is wrong.
        const bool local = ConnectionSettings::parse(connectionString).isLocal();
        const QString why = gConnection.firstErrorText();
        rt.message(OpenFailureSaysWhy(why) ? why : WithServerDetail(kServerUnreachableMessage, local ? QString() : why),
                   MB_ICONINFORMATION);
        rt.endProgram(0);
        return;
    }
    if (!UpgradeProgramDatabase(gConnection)) {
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
    const QString mainWindow = gEditionMode == 1 ? QStringLiteral("WarehouseMainWindow")
                                                 : QStringLiteral("AssetMainWindow");
    // Without its main window the program would run on with nothing to show
    // and nothing to close.
    if (!rt.openWindow(mainWindow)) {
        rt.message(kMainWindowFailedMessage, MB_ICONWARNING);
        rt.endProgram(1);
    }
}

int ScheduleStartupSequence()
{
    // A main window opened while another's sequence is still pending: one
    // timer, or the first would run the sequence every second for good.
    Runtime::instance().killTimer(gStartupTimerId);
    gStartupTimerId = Runtime::instance().setTimer(1000, [] { RunStartupSequence(); });
    return gStartupTimerId;
}

void WaitForStartupCount()
{
    std::shared_ptr<WorkerThread> worker = std::move(gCountWorker);
    if (worker)
        worker->wait();
}

void RunStartupSequence()
{
    Runtime& rt = Runtime::instance();
    rt.killTimer(gStartupTimerId);
    if (!gCounter)
        return;
    // One count at a time: the results belong to one run.
    WaitForStartupCount();
    {
        QMutexLocker lock(&gWorkLock);
        gWorkResults.clear();
        gWorkDone = 0;
    }
    // The worker gets a connection of its own: Qt SQL connections belong to
    // the thread that opened them.
    const QString connectionString = gConnection.connectionString();
    auto complete = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_shared<WorkerThread>([connectionString, counter = gCounter, complete] {
        ConnectionObject connection;
        if (connection.open(connectionString))
            *complete = counter(connection);
        connection.close();
    });
    gCountWorker = worker;
    // The program's end waits for a count still running, before the
    // application and its database connections go.
    [[maybe_unused]] static const bool joinedAtExit = [] {
        qAddPostRoutine(WaitForStartupCount);
        return true;
    }();
    if (!rt.waitWithEvents([&] { return worker->finished(); }, gStartupWaitMs))
        return;  // still counting: what it has so far is not the whole count
    worker->wait();
    if (!*complete)
        return;
    QMutexLocker lock(&gWorkLock);
    if (gWorkDone != 1)
        return;
    gHomeResults = gWorkResults;
    lock.unlock();
    rt.openWindow(QStringLiteral("WorkReminderWindow"));
}
