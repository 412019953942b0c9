/*
 * Adds or renames one global custom field shown in the list window's grid. The list window is
 * found by name and decides the mode: a non-empty edit field code from it means a rename of its
 * current row, otherwise a new field is added. After a stored write, the grid row is appended or
 * rewritten in place and the change is logged. onDestroy clears the list's edit code.
 */
#include "assets/CustomFieldEditWindow.h"

#include "assets/AssetLogData.h"
#include "assets/GlobalCustomFieldsWindow.h"
#include "core/DataAccess.h"
#include "core/Globals.h"

WB_REGISTER_WINDOW(CustomFieldEditWindow);

CustomFieldEditWindow::CustomFieldEditWindow() : WindowBase(QStringLiteral("CustomFieldEditWindow"))
{
    setupForm(ui);
}

void CustomFieldEditWindow::onCreate()
{
    m_list = qobject_cast<GlobalCustomFieldsWindow*>(
        Runtime::instance().findWindow(QStringLiteral("GlobalCustomFieldsWindow")));
    if (m_list)
        m_fieldCode = m_list->editFieldCode();
    // m_list is non-null whenever m_fieldCode is set, because the code only comes from it.
    if (!m_fieldCode.isEmpty()) {
        ui.按钮1->setText(QStringLiteral("确认修改"));
        form()->setWindowTitle(QStringLiteral("修改全局定义窗口"));
        GridObject& grid = m_list->fieldGrid();
        // Column 2 of the grid holds the field name and column 1 its code, the same columns that
        // add writes.
        ui.编辑框1->setText(grid.textMatrix(grid.row(), 2));
    }
    connect(ui.按钮1, &QPushButton::clicked, this, &CustomFieldEditWindow::confirm);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void CustomFieldEditWindow::onDestroy()
{
    if (m_list)
        m_list->clearEditFieldCode();
}

void CustomFieldEditWindow::confirm()
{
    if (m_fieldCode.isEmpty())
        add();
    else
        rename();
}

void CustomFieldEditWindow::add()
{
    const QString name = ui.编辑框1->text().trimmed();
    // An empty name closes the window without writing anything.
    if (name.isEmpty()) {
        close();
        return;
    }
    const GlobalFieldAddResult added = AddGlobalField(gConnection, name);
    if (!added.stored) {
        ShowWriteResult(added);
        return;
    }
    if (m_list) {
        GridObject& grid = m_list->fieldGrid();
        // The new row is appended at the end, with the code the insert returned, instead of
        // re-reading the list.
        grid.setRows(grid.rows() + 1);
        grid.setTextMatrix(grid.rows() - 1, 1, added.code);
        grid.setTextMatrix(grid.rows() - 1, 2, name);
        grid.autoSize(0, 2);
    }
    WriteSystemLog(QStringLiteral("添加全局定义:") + name);
    close();
}

void CustomFieldEditWindow::rename()
{
    // The name as typed: an empty name is stored as such.
    const QString name = ui.编辑框1->text();
    GridObject* grid = m_list ? &m_list->fieldGrid() : nullptr;
    // The row and the old name are read before the write, so the log carries the name as it was.
    const int row = grid ? grid->row() : -1;
    const QString oldName = grid ? grid->textMatrix(row, 2) : QString();
    const WriteResult renamed = RenameGlobalField(gConnection, m_fieldCode, name);
    if (!renamed.stored) {
        ShowWriteResult(renamed);
        return;
    }
    // Row 0 is never rewritten; only a data row from 1 up is updated.
    if (grid && row >= 1) {
        grid->setTextMatrix(row, 2, name);
        grid->autoSize(0, 2);
    }
    WriteSystemLog(QStringLiteral("修改全局定义名称:") + oldName + QStringLiteral("->") + name);
    close();
}
