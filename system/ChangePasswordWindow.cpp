/*
 * Changes the logged-in user's password. The new password must be typed the same way twice, and
 * the old one must pass CheckLogin under the current user's name. Only the digest of the new
 * password is stored, by employee code; a stored change is logged and closes the window.
 */
#include "system/ChangePasswordWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "platform/text/Md5Digest.h"
#include "system/LoginWindow.h"
#include "system/SystemData.h"

WB_REGISTER_WINDOW(ChangePasswordWindow);

ChangePasswordWindow::ChangePasswordWindow() : WindowBase(QStringLiteral("ChangePasswordWindow"))
{
    setupForm(ui);
}

void ChangePasswordWindow::onCreate()
{
    ui.Label_提示->setText(QStringLiteral("操作员：") + gCurrentUser.Employee.name);
    connect(ui.Button_确定, &QPushButton::clicked, this, &ChangePasswordWindow::confirm);
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
}

void ChangePasswordWindow::confirm()
{
    Runtime& rt = Runtime::instance();
    const QString newPassword = ui.Edit_新密码->text();
    if (newPassword != ui.Edit_确认密码->text()) {
        rt.message(QStringLiteral("新密码两次输入不一致，请重新输入！"), MB_ICONINFORMATION);
        return;
    }
    // This is not const because CheckLogin replaces it with its digest; the number output is not
    // wanted, hence the unused string.
    QString oldPassword = ui.Edit_原密码->text();
    QString unused;
    if (!CheckLogin(gCurrentUser.Employee.name, oldPassword, unused, false)) {
        rt.message(QStringLiteral("修改失败，原密码不正确！"), MB_ICONINFORMATION);
        return;
    }
    const WriteResult changed = SetEmployeePassword(gConnection, gCurrentUser.Employee.code, PasswordDigest(newPassword));
    if (!changed.stored) {
        ShowWriteResult(changed);
        return;
    }
    WriteSystemLog(QStringLiteral("修改登录密码"));
    rt.message(QStringLiteral("修改成功，请牢记新密码！"), MB_ICONINFORMATION);
    close();
}
