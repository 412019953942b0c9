#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_AddCompanyDepartmentWindow.h"

// Adds a company (opened with no parent node) or a department under the
// node handed over; its result is the new row's number (0 when nothing was
// added).
class AddCompanyDepartmentWindow : public WindowBase {
    Q_OBJECT
public:
    AddCompanyDepartmentWindow();

protected:
    void onCreate() override;

private:
    void confirm();

    Ui::AddCompanyDepartmentWindow ui;
};
