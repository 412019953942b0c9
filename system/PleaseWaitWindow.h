#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_PleaseWaitWindow.h"

// A small window without a title that says the data is on its way; the
// window that loads the data closes it when it is done.
class PleaseWaitWindow : public WindowBase {
    Q_OBJECT
public:
    PleaseWaitWindow();

protected:
    void onCreate() override;

private:
    Ui::PleaseWaitWindow ui;
};
