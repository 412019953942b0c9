#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_CompanySetupWindow.h"

// The list of companies: add, rename and delete (the ticked ones).
class CompanySetupWindow : public WindowBase {
    Q_OBJECT
public:
    CompanySetupWindow();

protected:
    void onCreate() override;

private:
    void fillCompanyList();
    void appendRow(const QString& code, const QString& name);
    void addCompany();
    void renameCompany();
    void deleteCheckedCompanies();

    Ui::CompanySetupWindow ui;
};
