/*
 * Adds a company. confirm trims the typed name, stores it with AddCompany, logs it and closes with
 * the new company's number as the result. A refused write is shown and the dialog stays open.
 */
#include "masterdata/AddCompanyWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/OrganisationData.h"

WB_REGISTER_WINDOW(AddCompanyWindow);

AddCompanyWindow::AddCompanyWindow() : WindowBase(QStringLiteral("AddCompanyWindow"))
{
    setupForm(ui);
}

void AddCompanyWindow::onCreate()
{
    connect(ui.按钮1, &QPushButton::clicked, this, &AddCompanyWindow::confirm);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void AddCompanyWindow::confirm()
{
    // Trimmed, so a name made only of spaces closes the dialog without storing.
    const QString name = ui.编辑框1->text().trimmed();
    if (name.isEmpty()) {
        close();
        return;
    }
    const UnitAddResult result = AddCompany(gConnection, name);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    WriteSystemLog(QStringLiteral("添加新公司:") + name);
    setResult(result.code.toInt());
    close();
}
