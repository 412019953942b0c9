/*
 * Fills the edit box with the handed-over department's stored name when the window opens. On
 * confirm it stores the typed name through RenameDepartment. Only a stored rename writes an
 * "old->new" log line, sets result 1 and closes. A refusal or failure is shown and keeps the
 * window open.
 */
#include "masterdata/RenameDepartmentWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/OrganisationData.h"

WB_REGISTER_WINDOW(RenameDepartmentWindow);

RenameDepartmentWindow::RenameDepartmentWindow() : WindowBase(QStringLiteral("RenameDepartmentWindow"))
{
    setupForm(ui);
}

void RenameDepartmentWindow::onCreate()
{
    m_code = handOver<MasterDataHandOver>().orgCode;
    // The name read here is kept for the log line in confirm, which reports it with the typed name
    // after it. A failed look-up keeps an empty old name.
    m_oldName = DepartmentName(gConnection, m_code).valueOr(QString());
    ui.编辑框1->setText(m_oldName);
    connect(ui.按钮1, &QPushButton::clicked, this, &RenameDepartmentWindow::confirm);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void RenameDepartmentWindow::confirm()
{
    const QString name = ui.编辑框1->text();
    const WriteResult result = RenameDepartment(gConnection, m_code, name);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // Logged only once stored; for example, renaming 销售部 to 市场部 logs "修改部门信息销售部->市场部".
    WriteSystemLog(QStringLiteral("修改部门信息") + m_oldName + QStringLiteral("->") + name);
    setResult(1);
    close();
}
