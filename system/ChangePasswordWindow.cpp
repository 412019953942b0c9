#include "system/ChangePasswordWindow.h"

#include "core/DataAccess.h"
#include "platform/text/Md5Digest.h"
#include "core/Globals.h"
#include "system/LoginWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

WB_REGISTER_WINDOW(ChangePasswordWindow);

ChangePasswordWindow::ChangePasswordWindow() : WindowBase(QStringLiteral("ChangePasswordWindow")) {}

void ChangePasswordWindow::onCreate()
{
    control<QLabel>(QStringLiteral("Label_提示"))->setText(QStringLiteral("操作员：") + gCurrentUser.Employee.name);
    connect(control<QPushButton>(QStringLiteral("Button_确定")), &QPushButton::clicked, this,
            &ChangePasswordWindow::confirm);
    connect(control<QPushButton>(QStringLiteral("Button_取消")), &QPushButton::clicked, this, [this] { close(); });
}

void ChangePasswordWindow::confirm()
{
    Runtime& rt = Runtime::instance();
    const QString newPassword = control<QLineEdit>(QStringLiteral("Edit_新密码"))->text();
    if (newPassword != control<QLineEdit>(QStringLiteral("Edit_确认密码"))->text()) {
        rt.message(QStringLiteral("新密码两次输入不一致，请重新输入！"), MB_ICONINFORMATION);
        return;
    }
    QString oldPassword = control<QLineEdit>(QStringLiteral("Edit_原密码"))->text();
    QString unused;
    if (!CheckLogin(gCurrentUser.Employee.name, oldPassword, unused, false)) {
        rt.message(QStringLiteral("修改失败，原密码不正确！"), MB_ICONINFORMATION);
        return;
    }
    gUpdateSql = QStringLiteral("UPDATE 员工信息 SET 密码 = ? where 编号 =?");
    if (!gConnection.execute(gUpdateSql, {PasswordDigest(newPassword), gCurrentUser.Employee.code}))
        return;
    WriteSystemLog(QStringLiteral("修改登录密码"));
    rt.message(QStringLiteral("修改成功，请牢记新密码！"), MB_ICONINFORMATION);
    close();
}
