/*
 * Holds the two editions' fixed texts and the actions their main windows share. Each edition is
 * built once, on first use, and returned by reference. The routines read its texts and skip any
 * log line left empty, as the fixed-asset edition does for both of its lines.
 */
#include "system/MainWindowShared.h"

#include "core/DataAccess.h"
#include "platform/runtime/WindowRuntime.h"

const MainWindowEdition& WarehouseEdition()
{
    static const MainWindowEdition edition{
        QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"),
        QStringLiteral("退出仓库管理系统"),
        QStringLiteral("退出重登"),
    };
    return edition;
}

const MainWindowEdition& AssetEdition()
{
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
    Runtime& rt = Runtime::instance();
    // The new copy is started with no arguments before this process ends with code 0.
    rt.services().startProgram(Runtime::programFile(), {});
    rt.endProgram(0);
}

void OpenPasswordChange()
{
    Runtime::instance().openModal(QStringLiteral("ChangePasswordWindow"));
}

void RunSystemMenuAction(SystemMenuAction action, const MainWindowEdition& edition)
{
    // Relogin returns here. Every other action falls through to the same information message, and
    // listing each case without a default lets compilers warn when an action is left out.
    switch (action) {
    case SystemMenuAction::Relogin:
        RestartForLogin(edition);
        return;
    case SystemMenuAction::BackupDatabase:
    case SystemMenuAction::ShrinkDatabase:
    case SystemMenuAction::InitializeData:
    case SystemMenuAction::Calculator:
    case SystemMenuAction::Notepad:
    case SystemMenuAction::ScreenLock:
        break;
    }
    Runtime::instance().message(QStringLiteral("该功能尚未提供"), MB_ICONINFORMATION);
}
