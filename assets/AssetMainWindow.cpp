#include "assets/AssetMainWindow.h"

#include "core/Globals.h"
#include "core/Startup.h"
#include "system/MainWindowShared.h"

WB_REGISTER_WINDOW(AssetMainWindow);

AssetMainWindow::AssetMainWindow() : WindowBase(QStringLiteral("AssetMainWindow"))
{
    setupForm(ui);
}

void AssetMainWindow::onCreate()
{
    connect(ui.Action_重新登录, &QAction::triggered, this,
            [] { RunSystemMenuAction(SystemMenuAction::Relogin, AssetEdition()); });
    connect(ui.Action_修改密码, &QAction::triggered, this, [] { OpenPasswordChange(); });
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
    // The program ends on Yes; the window closes with it.
    AskToEndProgram(AssetEdition());
    return false;
}

void AssetMainWindow::refreshAssetList()
{
    // The window holds no asset list yet, so there is nothing to re-read;
    // the kept place is used up all the same.
    gAssetListKeepPlace = 0;
}

void RefreshAssetList()
{
    if (auto* window = qobject_cast<AssetMainWindow*>(Runtime::instance().findWindow(QStringLiteral("AssetMainWindow"))))
        window->refreshAssetList();
}
