#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_AddCompanyWindow.h"

// Adds a company from the company settings; its result is the new
// company's number (0 when nothing was added).
class AddCompanyWindow : public WindowBase {
    Q_OBJECT
public:
    AddCompanyWindow();

protected:
    void onCreate() override;

private:
    void confirm();

    Ui::AddCompanyWindow ui;
};
