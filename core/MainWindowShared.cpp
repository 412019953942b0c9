/*
 * Holds what both main windows do alike. Each edition is a static set of texts, where an empty log
 * line means nothing is logged, and the exit, re-login and system-menu paths read it. The
 * administrative routines sit in one static struct built by defaultRoutines; tests may overwrite
 * it and ResetAdministrativeRoutines restores it. RunSystemMenuAction checks the right before it
 * calls a routine.
 */
#include "core/MainWindowShared.h"

#include "core/BackupRestore.h"
#include "core/DataAccess.h"
#include "core/OnlineUpdate.h"
#include "core/PluginHost.h"
#include "core/Rights.h"
#include "core/Startup.h"
#include "platform/runtime/WindowRuntime.h"

const MainWindowEdition& WarehouseEdition()
{
    // Built once on the first call and shared by reference for the program's life.
    static const MainWindowEdition edition{
        QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"),
        QStringLiteral("退出仓库管理系统"),
        QStringLiteral("退出重登"),
    };
    return edition;
}

const MainWindowEdition& AssetEdition()
{
    // Both log lines are empty, so this edition writes no log on exit or re-login.
    static const MainWindowEdition edition{
        QStringLiteral("即将退出固定资产管理系统,是否允许该操作继续执行?"),
        QString(),
        QString(),
    };
    return edition;
}

bool AskToEndProgram(const MainWindowEdition& edition)
{
    Runtime& rt = Runtime::instance();
    // Any answer but Yes returns false and leaves the program running.
    if (rt.message(edition.exitQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (!edition.exitLogLine.isEmpty())
        WriteSystemLog(edition.exitLogLine);
    rt.endProgram(0);
    return true;
}

void RestartForLogin(const MainWindowEdition& edition)
{
    if (!edition.reloginLogLine.isEmpty())
        WriteSystemLog(edition.reloginLogLine);
    RestartProgram();
}

void OpenPasswordChange()
{
    Runtime::instance().openModal(QStringLiteral("ChangePasswordWindow"));
}

// The stock window closes the wait notice when its list is there; when it
// does not open at all, nobody else would close it.
void OpenStockStatusWithWaitNotice()
{
    Runtime& rt = Runtime::instance();
    rt.openOnce(QStringLiteral("PleaseWaitWindow"));
    // openOnce shows the notice first; if the stock window fails to open, the notice is found by
    // its name and closed here.
    if (!rt.openWindow(QStringLiteral("StockStatusWindow")))
        if (WindowBase* wait = rt.findWindow(QStringLiteral("PleaseWaitWindow")))
            wait->close();
}

static QString commandSetting(const char* variable, const QString& fallback)
{
    // A variable that is unset or holds only whitespace falls back to the given default command.
    const QString command = qEnvironmentVariable(variable).trimmed();
    return command.isEmpty() ? fallback : command;
}

QString CalculatorCommand()
{
    return commandSetting("WAREBOOK_CALCULATOR", QStringLiteral("gnome-calculator"));
}

QString NotepadCommand()
{
    return commandSetting("WAREBOOK_NOTEPAD", QStringLiteral("gnome-text-editor"));
}

static AdministrativeRoutines defaultRoutines()
{
    AdministrativeRoutines routines;
    // Each member wraps the real routine, so a test can swap one without touching the others.
    routines.backup = [] { BackupDatabase(); };
    routines.shrink = [] { ShrinkDatabase(); };
    routines.onlineUpdate = [] {
        StartOnlineUpdate(QString(), QStringLiteral("岱川仓库管理系统"), QString(), PrimaryUpdateAddress(),
                          FallbackUpdateAddress());
    };
    return routines;
}

AdministrativeRoutines& MainWindowRoutines()
{
    // Made on the first call; ResetAdministrativeRoutines assigns a fresh default set over
    // whatever a test stored.
    static AdministrativeRoutines routines = defaultRoutines();
    return routines;
}

void ResetAdministrativeRoutines()
{
    MainWindowRoutines() = defaultRoutines();
}

void RunSystemMenuAction(SystemMenuAction action, const MainWindowEdition& edition)
{
    Runtime& rt = Runtime::instance();
    switch (action) {
    case SystemMenuAction::Relogin:
        RestartForLogin(edition);
        return;
    case SystemMenuAction::BackupDatabase:
        // The right is checked before the question, so a user without it is never asked, and
        // nothing runs on No.
        if (!CheckPermission(Right::BackUpData))
            return;
        if (rt.message(kBackupQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        MainWindowRoutines().backup();
        return;
    case SystemMenuAction::ShrinkDatabase:
        if (!CheckPermission(Right::ShrinkDatabase))
            return;
        // Unlike the backup, no question is asked here before the routine runs.
        MainWindowRoutines().shrink();
        return;
    case SystemMenuAction::InitializeData:
        // The right is handed to LaunchPlugin rather than checked here.
        LaunchPlugin(QStringLiteral("\\Tesmond.dll"), Right::InitializeData, QString());
        return;
    case SystemMenuAction::Calculator:
        // A program that is not installed is simply not started.
        rt.runCommand(CalculatorCommand());
        return;
    case SystemMenuAction::Notepad:
        rt.runCommand(NotepadCommand());
        return;
    case SystemMenuAction::ScreenLock:
        LockProgram();
        return;
    }
}
