#pragma once
// The life of the program: start-up, the start-up sequence after the main
// window first shows, and the ways it ends. The crash handler is in
// core/CrashHandler.h.

#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>

#include <functional>

// The start-up routine: connection, login, queued scripts, main window.
// The program's arguments may carry the edition to tick on the login
// window (a re-login's new copy gets the one chosen before).
void RunStartup();
void RunStartup(const QStringList& arguments);

// The argument that makes a new copy of the program start with the edition
// (1 warehouse, 2 fixed assets) ticked as it is now.
QString EditionArgument(int editionMode);
// The edition the arguments ask for: 1 or 2; 2 without such an argument.
int EditionFromArguments(const QStringList& arguments);
// Starts a new copy of the program, whose login window comes up with the
// edition of gEditionMode ticked, and ends this one with code 0.
void RestartProgram();

// Said, before the program ends, when the embedded database's file or its
// folder (where SQLite keeps its journal) cannot be written: the connection
// is not tried, and no server message sends the user looking for a server.
inline const QString kDatabaseNotWritableMessage =
    QStringLiteral("程序目录中的数据库无法以写入方式打开，请确认当前用户可以写入该文件及其所在的文件夹：\r\n");

// The message shown, before the program ends, when the main window cannot
// open.
inline const QString kMainWindowFailedMessage = QStringLiteral("主窗口无法打开，程序将退出。");

// Sets the one-second timer whose routine runs the start-up sequence (a
// pending one is stopped first); its id.
int ScheduleStartupSequence();
// The background count, then the home page when the whole count ended in
// time. A count still running after the wait goes on; it belongs to this
// module until WaitForStartupCount.
void RunStartupSequence();
// Waits for the end of a background count still running. The next start-up
// sequence and the end of the program (after the application's event loop)
// call it, so no connection is closed under a running count.
void WaitForStartupCount();

// The background count run by the start-up sequence on a worker thread,
// with a connection of its own; it hands its texts over in gWorkResults
// and gWorkDone (under gWorkLock; AppendWorkResult) and returns true when
// every count was stored (false: the counts are not shown). The home page
// opens when gWorkDone is 1. The program sets the to-do count
// (CountPendingWorkForCurrentUser, approval/WorkData.h) before it starts.
using PendingWorkCounter = std::function<bool(ConnectionObject& connection)>;
void SetPendingWorkCounter(PendingWorkCounter counter);
// How long the start-up sequence waits without input (ms).
void SetStartupWaitMs(int ms);

bool IsFontInstalled(const QString& face);
// Adds the font of the file for this program; a file that cannot be read
// or is longer than kFontFileMaxBytes adds nothing.
void InstallFontFile(const QString& path);
inline constexpr qint64 kFontFileMaxBytes = 64 * 1024 * 1024;
