/*
 * Shows the named flows in a grid, one row per flow with a tick, its number and its name, and lets
 * them be added, changed or deleted. Adding and changing open CustomFlowWindow modally, passing
 * the flow's number (or none) through ApprovalHandOver, and the list is read again once that
 * window closes. Deleting removes all ticked flows together in one write.
 */
#include "approval/FlowCenterWindow.h"

#include "approval/ApprovalHandOver.h"
#include "approval/ApproverPickerWindow.h"
#include "approval/FlowData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/Rights.h"

#include <QPushButton>

#include <cmath>

WB_REGISTER_WINDOW(FlowCenterWindow);

FlowCenterWindow::FlowCenterWindow() : WindowBase(QStringLiteral("FlowCenterWindow"))
{
    setupForm(ui);
}

void FlowCenterWindow::onCreate()
{
    m_painter.AttachCanvas(ui.按钮缓冲板);
    for (QPushButton* button : {ui.Button_帮助, ui.Button_删除, ui.Button_修改, ui.Button_增加})
        m_painter.PaintButton(button);
    ui.选择夹1->setCurrentIndex(0);

    SetupEditGrid(m_grid, ui.外形框_表格);
    // Only the tick is changed in place.
    m_grid.events().beforeEdit = [](int, int col, bool& cancel) { cancel = col != 0; };
    // Column 0 comes from the query as a plain 0, so after every refresh it is made a boolean
    // column and shows as a tick box.
    m_grid.events().afterDataRefresh = [this] {
        if (m_grid.cols() > 0)
            m_grid.setColDataType(0, flexDTBoolean);
    };
    reload();

    connect(ui.Button_增加, &QPushButton::clicked, this, &FlowCenterWindow::AddFlow);
    connect(ui.Button_修改, &QPushButton::clicked, this, &FlowCenterWindow::ModifyFlow);
    connect(ui.Button_删除, &QPushButton::clicked, this, &FlowCenterWindow::DeleteFlows);
}

void FlowCenterWindow::onDestroy()
{
    m_list.close();
}

void FlowCenterWindow::reload()
{
    // A failed open is reported, yet the grid is still bound to the recordset.
    if (!OpenNamedFlowList(gConnection, m_list))
        ShowQueryError(gConnection);
    m_grid.setDataSource(m_list);
}

void FlowCenterWindow::AddFlow()
{
    Runtime& rt = Runtime::instance();
    rt.handOver<ApprovalHandOver>().flowType.clear();
    rt.openModal(QStringLiteral("CustomFlowWindow"));
    reload();
}

void FlowCenterWindow::ModifyFlow()
{
    const int row = m_grid.row();
    // Row 0 is the header, and column 1 holds the flow's number.
    if (row < 1 || row >= m_grid.rows())
        return;
    Runtime& rt = Runtime::instance();
    rt.handOver<ApprovalHandOver>().flowType = m_grid.textMatrix(row, 1);
    rt.openModal(QStringLiteral("CustomFlowWindow"));
    reload();
}

void FlowCenterWindow::DeleteFlows()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::SetUpFlows))
        return;
    if (rt.message(QStringLiteral("确定要删除已经选中的流程吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QList<FlowToDelete> flows;
    QStringList types;
    for (int row = m_grid.rows() - 1; row >= 1; --row) {
        // A ticked box reads -1, so |-1 + 1| = 0 keeps the row, while an unticked 0 gives 1 and is
        // skipped. Column 2 holds the name that goes to the log.
        if (std::abs(m_grid.valueMatrix(row, 0) + 1.0) >= 1e-7)
            continue;
        flows << FlowToDelete{m_grid.textMatrix(row, 1), m_grid.textMatrix(row, 2)};
        types << flows.last().flowType;
    }
    if (flows.isEmpty())
        return;
    // A document waiting at one of the steps would wait for ever.
    if (RefuseFlowChange(CountPendingOfFlows(gConnection, types)))
        return;
    QString logError;
    const FlowWriteResult result = DeleteNamedFlows(gConnection, flows, [&logError](const QString& event) {
        return WriteSystemLog(event, &logError);
    });
    if (!logError.isEmpty())
        ShowSystemLogError(logError);
    ShowWriteResult(result);
    reload();
}
