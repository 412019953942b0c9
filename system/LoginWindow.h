#pragma once
// The login window and the one routine that checks a name and a password.

#include "platform/runtime/WindowRuntime.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// True when an employee with exactly this name and password may log in.
// The password is replaced by its digest; with wantNumber the employee's
// 编号 goes to numberOut.
bool CheckLogin(const QString& userName, QString& password, QString& numberOut, bool wantNumber);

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

    QLabel* m_picture = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_names = nullptr;
    QFrame* m_nameFrame = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_edition = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
