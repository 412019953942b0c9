#include "assets/AssetMainWindow.h"

#include "core/Startup.h"

#include <QAction>

WB_REGISTER_WINDOW(AssetMainWindow);

AssetMainWindow::AssetMainWindow() : WindowBase(QStringLiteral("AssetMainWindow")) {}

void AssetMainWindow::onCreate()
{
    connect(control<QAction>(QStringLiteral("Action_重新登录")), &QAction::triggered, this, [] {
        Runtime& rt = Runtime::instance();
        rt.services().startProgram(Runtime::programFile(), {});
        rt.endProgram(0);
    });
    connect(control<QAction>(QStringLiteral("Action_修改密码")), &QAction::triggered, this,
            [] { Runtime::instance().openModal(QStringLiteral("ChangePasswordWindow")); });
}

void AssetMainWindow::onFirstActivate()
{
    ScheduleStartupSequence();
}

bool AssetMainWindow::onMayClose()
{
    return ConfirmExitAssetEdition();
}

bool ConfirmExitAssetEdition()
{
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("即将退出固定资产管理系统,是否允许该操作继续执行?"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        rt.endProgram(0);
    return false;
}
