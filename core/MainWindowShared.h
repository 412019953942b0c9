#pragma once
// What the two main windows (warehouse and fixed-asset edition) share: the
// exit question, re-login, the password change and the system-menu actions.
// Each edition brings its own texts and log lines.

#include <QString>

#include <functional>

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
// login window comes up with the edition of this login ticked) and ends
// this one with code 0.
void RestartForLogin(const MainWindowEdition& edition);

// Opens the password change window modally.
void OpenPasswordChange();

// The stock status with the wait notice in front while its list loads.
void OpenStockStatusWithWaitNotice();

inline const QString kBackupQuestion = QStringLiteral("将备份数据库，请确定要这么做吗？");

// The system-menu actions both editions bind to their own menu items.
enum class SystemMenuAction {
    Relogin,         // RestartForLogin
    BackupDatabase,  // Right::BackUpData, the backup question, then the backup
    ShrinkDatabase,  // Right::ShrinkDatabase, then the shrink
    InitializeData,  // Right::InitializeData, then the plug-in Tesmond
    Calculator,      // the outside program of WAREBOOK_CALCULATOR
    Notepad,         // the outside program of WAREBOOK_NOTEPAD
    ScreenLock,      // LockProgram
};
// Runs one of them for the edition.
void RunSystemMenuAction(SystemMenuAction action, const MainWindowEdition& edition);

// The command lines of the two outside programs (settings, see README).
QString CalculatorCommand();
QString NotepadCommand();

// The administrative routines the main windows start. They speak to the user
// themselves; tests put recorders in their place and restore them with
// ResetAdministrativeRoutines().
struct AdministrativeRoutines {
    std::function<void()> backup;        // BackupDatabase
    std::function<void()> shrink;        // ShrinkDatabase
    std::function<void()> onlineUpdate;  // the warehouse edition's online update
};
AdministrativeRoutines& MainWindowRoutines();
void ResetAdministrativeRoutines();
