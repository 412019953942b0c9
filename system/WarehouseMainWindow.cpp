#include "system/WarehouseMainWindow.h"

#include "core/Globals.h"
#include "core/Startup.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

WB_REGISTER_WINDOW(WarehouseMainWindow);

WarehouseMainWindow::WarehouseMainWindow() : WindowBase(QStringLiteral("WarehouseMainWindow")) {}

void WarehouseMainWindow::onCreate()
{
    control<QLabel>(QStringLiteral("Label_操作人员"))->setText(gCurrentUser.Employee.name);
    control<QLabel>(QStringLiteral("Label_职位"))->setText(gCurrentUser.Position);

    auto* systemButton = control<QPushButton>(QStringLiteral("Label_系统管理"));
    auto* systemMenu = new QMenu(systemButton);
    systemMenu->setObjectName(QStringLiteral("Menu_系统管理"));
    systemMenu->addAction(QStringLiteral("重新登录"), this, [] { Relogin(); });
    systemMenu->addAction(QStringLiteral("修改密码"), this,
                          [] { Runtime::instance().openModal(QStringLiteral("ChangePasswordWindow")); });
    systemButton->setMenu(systemMenu);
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
