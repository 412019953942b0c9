#include "system/WarehouseMainWindow.h"

#include "core/Globals.h"
#include "core/Startup.h"
#include "system/MainWindowShared.h"

#include <QMenu>

WB_REGISTER_WINDOW(WarehouseMainWindow);

bool ConfirmWarehouseExit()
{
    return AskToEndProgram(WarehouseEdition());
}

void Relogin()
{
    RestartForLogin(WarehouseEdition());
}

WarehouseMainWindow::WarehouseMainWindow() : WindowBase(QStringLiteral("WarehouseMainWindow"))
{
    setupForm(ui);
}

void WarehouseMainWindow::onCreate()
{
    ui.Label_操作人员->setText(gCurrentUser.Employee.name);
    ui.Label_职位->setText(gCurrentUser.Position);

    auto* systemMenu = new QMenu(ui.Label_系统管理);
    systemMenu->setObjectName(QStringLiteral("Menu_系统管理"));
    systemMenu->addAction(QStringLiteral("重新登录"), this, [] { Relogin(); });
    systemMenu->addAction(QStringLiteral("修改密码"), this, [] { OpenPasswordChange(); });
    ui.Label_系统管理->setMenu(systemMenu);
}

void WarehouseMainWindow::onFirstActivate()
{
    ScheduleStartupSequence();
}

bool WarehouseMainWindow::onMayClose()
{
    return ConfirmWarehouseExit();
}

void WarehouseMainWindow::onDestroy()
{
    Runtime::instance().endProgram(0);
}
