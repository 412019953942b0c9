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
    const struct {
        QAction* item;
        SystemMenuAction action;
    } systemItems[] = {
        {ui.Action_重新登录, SystemMenuAction::Relogin},
        {ui.Action_数据备份, SystemMenuAction::BackupDatabase},
        {ui.Action_压缩数据库, SystemMenuAction::ShrinkDatabase},
        {ui.Action_数据初始化, SystemMenuAction::InitializeData},
        {ui.Action_计算器, SystemMenuAction::Calculator},
        {ui.Action_记事本, SystemMenuAction::Notepad},
        {ui.Action_屏幕锁, SystemMenuAction::ScreenLock},
    };
    for (const auto& entry : systemItems) {
        const SystemMenuAction action = entry.action;
        connect(entry.item, &QAction::triggered, this, [action] { RunSystemMenuAction(action, AssetEdition()); });
    }
    connect(ui.Action_修改密码, &QAction::triggered, this, [] { OpenPasswordChange(); });
    createTabGrids();
}

void AssetMainWindow::onFirstActivate()
{
    ScheduleStartupSequence();
}

void AssetMainWindow::onDestroy() {}

bool AssetMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    return WindowBase::eventFilter(watched, event);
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

void AssetMainWindow::layoutAssetWindow() {}

void RefreshAssetList()
{
    if (auto* window = qobject_cast<AssetMainWindow*>(Runtime::instance().findWindow(QStringLiteral("AssetMainWindow"))))
        window->refreshAssetList();
}
