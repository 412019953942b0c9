/*
 * Shows one dialog that adds either a company or a department, depending on whether the
 * hand-over's newOrgParent is nonzero. onCreate sets the heading and label to match and wires the
 * two buttons. confirm stores the name through AddCompanyOrDepartment, logs it, and closes with
 * the new row's number as the window's result.
 */
#include "masterdata/AddCompanyDepartmentWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/OrganisationData.h"

WB_REGISTER_WINDOW(AddCompanyDepartmentWindow);

AddCompanyDepartmentWindow::AddCompanyDepartmentWindow() : WindowBase(QStringLiteral("AddCompanyDepartmentWindow"))
{
    setupForm(ui);
}

void AddCompanyDepartmentWindow::onCreate()
{
    // Zero means a top-level company; any other value is the node that the department goes under.
    const bool department = handOver<MasterDataHandOver>().newOrgParent != 0;
    ui.标签1->setText(department ? QStringLiteral("添加部门") : QStringLiteral("添加公司"));
    ui.标签2->setText(department ? QStringLiteral("部门名:") : QStringLiteral("公司名:"));
    connect(ui.按钮1, &QPushButton::clicked, this, &AddCompanyDepartmentWindow::confirm);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void AddCompanyDepartmentWindow::confirm()
{
    const QString name = ui.编辑框1->text();
    // An empty name closes the dialog without storing anything.
    if (name.isEmpty()) {
        close();
        return;
    }
    const int parent = handOver<MasterDataHandOver>().newOrgParent;
    // The parent goes as its decimal text, or as an empty string for a company; parent 12, for
    // example, is passed as "12".
    const UnitAddResult result =
        AddCompanyOrDepartment(gConnection, name, parent != 0 ? QString::number(parent) : QString());
    // A refusal is shown and the dialog stays open, so the name can be changed and tried again.
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    WriteSystemLog(QStringLiteral("添加了新的") + (parent != 0 ? QStringLiteral("部门:") : QStringLiteral("公司:"))
                   + name);
    // The stored code is text; toInt turns it into the number that the opener receives.
    setResult(result.code.toInt());
    close();
}
