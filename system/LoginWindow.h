#pragma once
// The login window and the one routine that checks a name and a password.

#include "platform/runtime/WindowRuntime.h"

#include "ui_LoginWindow.h"

#include <QDomDocument>

// True when an employee with exactly this name and password may log in.
// The password is replaced by its digest; with wantNumber the employee's
// 编号 goes to numberOut. A failed query is shown and refuses the login
// (*queryFailed, when given, tells it from a wrong name or password).
bool CheckLogin(const QString& userName, QString& password, QString& numberOut, bool wantNumber,
                bool* queryFailed = nullptr);

// The answer to a wrong name or password; it does not say which.
inline const QString kWrongLoginMessage = QStringLiteral("用户名或密码错误，请重新输入。");

class LoginWindow : public WindowBase {
    Q_OBJECT
public:
    LoginWindow();

    void DoLogin();

protected:
    void onCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNameList();
    void hideNameList();

    Ui::LoginWindow ui;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
