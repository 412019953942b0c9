/*
 * Builds a two-column tick list from the asset list grid taken through TakeAssetListGrid: one row
 * for each list column after column 0 except 状态, with the row's data holding the list column it
 * stands for. 确定 shows or hides each list column from its tick and, when 保存设置 is ticked, saves the
 * ticked names as tokens through SaveVisibleColumns.
 */
#include "assets/VisibleColumnsWindow.h"

#include "assets/AssetListSettings.h"
#include "core/GridSetup.h"

WB_REGISTER_WINDOW(VisibleColumnsWindow);

VisibleColumnsWindow::VisibleColumnsWindow()
    : WindowBase(QStringLiteral("VisibleColumnsWindow")), m_list(TakeAssetListGrid(windowName()))
{
    setupForm(ui);
}

void VisibleColumnsWindow::onCreate()
{
    SetupEditGrid(m_grid, ui.外形框1);
    m_grid.setBackColorAlternate(0xFFFFFF);
    m_grid.setBackColorSel(16709877);
    m_grid.setCols(2);
    m_grid.setColDataType(0, flexDTBoolean);
    m_grid.setTextMatrix(0, 1, QStringLiteral("列名"));
    // Only the tick changes; a column's name is what config.dat keeps.
    m_grid.events().beforeEdit = [](int, int col, bool& cancel) { cancel = col != 0; };

    if (m_list) {
        // Starts at 1, so list column 0 is never offered.
        for (int c = 1; c < m_list->cols(); ++c) {
            const QString header = m_list->textMatrix(0, c);
            if (header == QStringLiteral("状态"))
                continue;
            m_grid.setRows(m_grid.rows() + 1);
            const int row = m_grid.rows() - 1;
            // -1 ticks the box and 0 clears it, so a hidden column starts unticked.
            m_grid.setValue(row, 0, m_list->colHidden(c) ? 0 : -1);
            m_grid.setTextMatrix(row, 1, header);
            // The list column the row stands for.
            m_grid.setRowData(row, c);
        }
    }
    m_grid.autoSize(0, 1);
    connect(ui.按钮1, &QPushButton::clicked, this, &VisibleColumnsWindow::confirm);
}

void VisibleColumnsWindow::confirm()
{
    QString visible;
    for (int row = 1; row < m_grid.rows(); ++row) {
        const bool shown = m_grid.cellChecked(row, 0) == flexChecked;
        if (shown)
            visible += VisibleColumnToken(m_grid.textMatrix(row, 1));
        if (m_list)
            m_list->setColHidden(m_grid.rowData(row).toInt(), !shown);
    }
    // Without 保存设置 nothing is written and saved counts as true; the window closes before any write
    // error is shown.
    const bool saved = !ui.Chk_保存设置->isChecked() || SaveVisibleColumns(visible);
    close();
    if (!saved)
        ShowConfigWriteError();
}
