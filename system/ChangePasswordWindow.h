/*
 * Declares the window its form's buttons drive: confirm checks and stores the change, and cancel
 * closes it.
 */
#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_ChangePasswordWindow.h"

// Changes the logged-in user's own password.
class ChangePasswordWindow : public WindowBase {
    Q_OBJECT
public:
    ChangePasswordWindow();

protected:
    void onCreate() override;

private:
    void confirm();

    Ui::ChangePasswordWindow ui;
};
