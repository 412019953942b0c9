/*
 * Lists the global custom fields (GlobalFieldListSql) in an editable grid bound to a recordset,
 * with column 0 made a tick column after each refresh and every other column locked. 增加 and 修改
 * open the modal CustomFieldEditWindow: m_editFieldCode is cleared for an add or set to the
 * selected row's column 1 for a rename, so the edit window can tell which it is doing. 删除 collects
 * the ticked rows and removes their fields in one RemoveGlobalFields call, taking rows off the
 * grid only when the write was stored.
 */
#include "assets/GlobalCustomFieldsWindow.h"

#include "assets/AssetLogData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"

WB_REGISTER_WINDOW(GlobalCustomFieldsWindow);

namespace {

// The tick column is a check column (its data type is boolean): the grid
// reads a tick.
bool ticked(const GridObject& grid, int row)
{
    return grid.cellChecked(row, 0) == flexChecked;
}

}  // namespace

GlobalCustomFieldsWindow::GlobalCustomFieldsWindow() : WindowBase(QStringLiteral("GlobalCustomFieldsWindow"))
{
    setupForm(ui);
}

void GlobalCustomFieldsWindow::onCreate()
{
    m_list.setActiveConnection(gConnection);
    SetupEditGrid(m_grid, ui.外形框_表格);
    m_grid.events().afterDataRefresh = [this] {
        // Guarded because a list that is empty or failed to open can leave the grid with no
        // columns.
        if (m_grid.cols() > 0)
            m_grid.setColDataType(0, flexDTBoolean);
    };
    // Only the tick is changed in place; names change through 修改.
    m_grid.events().beforeEdit = [](int, int col, bool& cancel) { cancel = col != 0; };
    // A failed open is reported, but the grid is still bound to the recordset below.
    if (!m_list.open(GlobalFieldListSql()))
        ShowQueryError(gConnection);
    m_grid.setDataSource(m_list);
    // Sizes columns 0 to 2, clamped to the last column when the grid has fewer.
    m_grid.autoSize(0, qMin(2, m_grid.cols() - 1));

    connect(ui.Button_增加, &QPushButton::clicked, this, &GlobalCustomFieldsWindow::addField);
    connect(ui.Button_修改, &QPushButton::clicked, this, &GlobalCustomFieldsWindow::renameField);
    connect(ui.Button_删除, &QPushButton::clicked, this, &GlobalCustomFieldsWindow::deleteTickedFields);
}

void GlobalCustomFieldsWindow::onFirstActivate()
{
    m_painter.AttachCanvas(ui.按钮缓冲板);
    for (QPushButton* button : {ui.Button_增加, ui.Button_修改, ui.Button_删除, ui.Button_帮助})
        m_painter.PaintButton(button);
}

void GlobalCustomFieldsWindow::onDestroy()
{
    m_list.close();
}

void GlobalCustomFieldsWindow::addField()
{
    m_editFieldCode.clear();
    Runtime::instance().openModal(QStringLiteral("CustomFieldEditWindow"));
}

void GlobalCustomFieldsWindow::renameField()
{
    // Row 0 is the header, so a current row below 1 means no field is chosen.
    if (m_grid.row() < 1)
        return;
    m_editFieldCode = m_grid.textMatrix(m_grid.row(), 1);
    Runtime::instance().openModal(QStringLiteral("CustomFieldEditWindow"));
    // Cleared once openModal returns, so a stale code cannot turn a later open into a rename.
    m_editFieldCode.clear();
}

void GlobalCustomFieldsWindow::deleteTickedFields()
{
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("确定要删除已经选中的数据吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The default button is No, so the assets' values are kept unless the user picks yes.
    const bool withValues = rt.message(QStringLiteral("确定要清除已经录入的固定资产的相关自定义信息？"),
                                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    QList<int> rows;
    QList<QPair<QString, QString>> fields;
    // Walks from the last row up so that removing rows in the collected order never shifts a row
    // still to be removed; ticks on rows 2 and 5 give [5, 2], and removing 5 first leaves row 2
    // where it was.
    for (int row = m_grid.rows() - 1; row >= 1; --row) {
        if (!ticked(m_grid, row))
            continue;
        rows << row;
        fields << qMakePair(m_grid.textMatrix(row, 1), m_grid.textMatrix(row, 2));
    }
    if (rows.isEmpty())
        return;
    const WriteResult result = RemoveGlobalFields(gConnection, fields, withValues);
    if (result.stored)
        for (int row : rows)  // from the last row up
            m_grid.removeItem(row);
    ShowWriteResult(result);
}
