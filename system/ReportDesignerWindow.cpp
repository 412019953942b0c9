#include "system/ReportDesignerWindow.h"

#include "platform/text/Paths.h"

#include <QVBoxLayout>

WB_REGISTER_WINDOW(ReportDesignerWindow);

ReportDesignerWindow::ReportDesignerWindow() : WindowBase(QStringLiteral("ReportDesignerWindow"))
{
    setupForm(ui);
}

void ReportDesignerWindow::onCreate()
{
    QWidget* client = form();
    m_designer.create(client, 0, 0, client->width(), client->height());
    // The designer follows the window's size.
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_designer.window());
    m_designer.setOpenReportHandler([this] { m_reportOpened = true; });
    m_designer.setSaveReportHandler([this] { saveReportTemplate(); });
}

void ReportDesignerWindow::saveReportTemplate()
{
    // A new report, or one without changes: the designer saves it itself.
    if (!(m_designer.isDirty() && m_reportOpened))
        return;
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("报表已经更新,是否覆盖保存?"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        return;
    m_designer.setDefaultAction(false);
    // Save as: a copy under a new name; the designer stays on its own file,
    // still changed.
    m_designer.saveCopyWithDialog(QStringLiteral("另存为"));
}

bool ReportDesignerWindow::onMayClose()
{
    if (!m_designer.isDirty())
        return true;
    return Runtime::instance().message(QStringLiteral("报表还没保存,是否退出?"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ReportDesignerWindow::onDestroy()
{
    m_reportOpened = false;
    m_designer.setOpenReportHandler({});
    m_designer.setSaveReportHandler({});
}
