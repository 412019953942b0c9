#pragma once
// The life of the program: start-up, the start-up sequence after the main
// window first shows, the ways it ends, and the crash handler.

#include "platform/data/DataLayer.h"

#include <QString>

#include <functional>

// The start-up routine: connection, login, queued scripts, main window.
void RunStartup();

// Sets the one-second timer whose routine runs the start-up sequence; its id.
int ScheduleStartupSequence();
// The background count, then the home page when the count is done in time.
void RunStartupSequence();

// The background count run by the start-up sequence on a worker thread,
// with a connection of its own; it reports each count with
// AppendWorkResult. None is set until the to-do subsystem provides it.
using PendingWorkCounter = std::function<void(ConnectionObject& connection)>;
void SetPendingWorkCounter(PendingWorkCounter counter);
// How long the start-up sequence waits without input (ms).
void SetStartupWaitMs(int ms);

bool IsFontInstalled(const QString& face);
void InstallFontFile(const QString& path);

// The crash message; always true.
bool ShowCrashMessage(int errorNumber, const QString& message, int lastError);
// Shows the crash message and ends the process with code -1.
void HandleFatalError(int errorNumber, const QString& message, int lastError);
// Catches fatal signals and uncaught exceptions.
void InstallCrashHandler();
