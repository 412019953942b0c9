/*
 * Fills the edit box with the handed-over company's stored name when the window opens. On confirm
 * it stores the typed name through RenameCompany. Only a stored rename writes the log line, sets
 * result 1 and closes the window. A refusal or failure is shown and leaves the window open for
 * another try.
 */
#include "masterdata/RenameCompanyWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/OrganisationData.h"

WB_REGISTER_WINDOW(RenameCompanyWindow);

RenameCompanyWindow::RenameCompanyWindow() : WindowBase(QStringLiteral("RenameCompanyWindow"))
{
    setupForm(ui);
}

void RenameCompanyWindow::onCreate()
{
    m_code = handOver<MasterDataHandOver>().orgCode;
    // A failed or empty look-up leaves the box blank instead of stopping the window.
    ui.编辑框1->setText(CompanyName(gConnection, m_code).valueOr(QString()));
    connect(ui.按钮1, &QPushButton::clicked, this, &RenameCompanyWindow::confirm);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void RenameCompanyWindow::confirm()
{
    const QString name = ui.编辑框1->text();
    const WriteResult result = RenameCompany(gConnection, m_code, name);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // The log line is written only after the name is stored, so a refused rename leaves no trace
    // in the system log.
    WriteSystemLog(QStringLiteral("修改公司名称:") + name);
    setResult(1);
    close();
}
