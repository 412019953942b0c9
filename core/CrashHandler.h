#pragma once
// The crash handler: a fault (a fatal signal or an uncaught exception, on any
// thread) writes the crash message and its code to the report descriptor,
// lets a fresh copy of the program show the message box, and ends the
// process with code -1. Nothing in the faulting process but
// async-signal-safe calls runs after the fault.

#include <QString>
#include <QStringList>

// The crash message: "抱歉,程序崩溃了。出错代码:" with the system error
// code, "\r\n\r\n", the run-time message and its error number in brackets
// after a space; always true.
bool ShowCrashMessage(int errorNumber, const QString& message, int lastError);
// Shows the crash message and ends the process with code -1 (main thread).
void HandleFatalError(int errorNumber, const QString& message, int lastError);

// Where a fault writes its message and code, one line of UTF-8 (default:
// standard error). The descriptor stays open for the life of the process.
void SetCrashReportFd(int fd);
// The program started after a fault to show the message box:
// program --crash-message <last error> <message> <error number>; the
// faulting process waits for it, then ends. Empty: none. Unless set, the
// program's own file, chosen when the handler is installed.
void SetCrashMessageProgram(const QString& program);
// Catches fatal signals and uncaught exceptions; once per process.
void InstallCrashHandler();

// When the arguments are those of a process started by the crash handler:
// shows the message through HandleFatalError and returns true.
bool ShowCrashMessageFromArguments(const QStringList& arguments);
