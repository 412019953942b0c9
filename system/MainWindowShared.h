#pragma once
// What the two main windows (warehouse and fixed-asset edition) share: the
// exit question, re-login, the password change and the system-menu actions.
// Each edition brings its own texts and log lines.

#include <QString>

struct MainWindowEdition {
    QString exitQuestion;    // asked before the program ends
    QString exitLogLine;     // written when the user ends the program; empty: none
    QString reloginLogLine;  // written before a re-login; empty: none
};

const MainWindowEdition& WarehouseEdition();
const MainWindowEdition& AssetEdition();

// Asks the edition's exit question; on Yes writes its log line and ends the
// program with code 0. True when the user said Yes.
bool AskToEndProgram(const MainWindowEdition& edition);

// Writes the edition's log line, starts a new copy of the program (whose
// login window comes up) and ends this one with code 0.
void RestartForLogin(const MainWindowEdition& edition);

// Opens the password change window modally.
void OpenPasswordChange();

// The system-menu actions both editions bind to their own menu items.
enum class SystemMenuAction {
    Relogin,
    BackupDatabase,
    ShrinkDatabase,
    InitializeData,
    Calculator,
    Notepad,
    ScreenLock,
};
// Runs one of them for the edition. Those whose windows and routines are
// not part of this build tell the user so and do nothing else.
void RunSystemMenuAction(SystemMenuAction action, const MainWindowEdition& edition);
