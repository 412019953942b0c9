/*
 * Builds and styles grids over a placeholder. SetupGrid creates the grid and applies the list
 * styling. SetupEditGrid runs SetupGrid and then overrides colours and lines for editing.
 * SetMoneyColumnFormat applies MoneyColumnFormat's string to the price and amount columns it finds
 * by their header text.
 */
#include "core/GridSetup.h"

#include <QTableView>
#include <QWidget>

#include <algorithm>

void SetupGrid(QWidget* parent, GridObject& grid, QWidget* placeholder, int fixedCols, const GridSetupColors& colors)
{
    // Inside the placeholder or over it in the window: either way the grid
    // covers the placeholder's rectangle, and hosting it inside keeps it there
    // when the window lays the placeholder out again.
    Q_UNUSED(parent);
    // The grid is assigned anew, so the object passed in is replaced by one hosted over the
    // placeholder.
    grid = GridObject::createOver(placeholder);

    grid.setSelectionMode(flexSelectionByRow);
    grid.setForeColorSel(0);
    grid.setGridLinesFixed(flexGridDataGrid);
    grid.setRowHeight(0, 360);
    grid.setRowHeightMin(340);
    grid.setGridLines(flexGridInset);
    grid.setBackColorSel(colors.backColorSel);
    grid.setExplorerBar(flexExSortShow);
    grid.setAutoSizeMode(0);
    grid.setAppearance(2);
    grid.setBackColorAlternate(colors.backColorAlternate);
    grid.setScrollTrack(true);
    grid.setFixedCols(fixedCols);
    grid.setAllowUserResizing(flexResizeColumns);
    // One row and no columns leave just the header row.
    grid.setRows(1);
    grid.setCols(0);

    grid.setFocus();
}

void SetupEditGrid(GridObject& grid, QWidget* placeholder, const GridSetupColors& colors)
{
    SetupGrid(placeholder, grid, placeholder, 0, colors);
    // These settings come after SetupGrid so they override its alternate colour and grid lines.
    grid.setBackColorAlternate(16644855);
    grid.setExtendLastCol(true);
    grid.setBackColorFixed(16313827);
    grid.setGridLines(flexGridFlatVert);
    grid.setEditable(flexEDKbdMouse);
}

QString MoneyColumnFormat(int decimals, bool decimalsGiven)
{
    if (!decimalsGiven)
        return QStringLiteral("0#.##");
    if (decimals == -1)
        return QString(QLatin1String(""));
    // Negative decimals other than -1 are clamped to 0, so 3 gives "0#.###" and -2 gives "0#.".
    return QStringLiteral("0#.") + QString(std::max(0, decimals), QLatin1Char('#'));
}

void SetMoneyColumnFormat(GridObject& grid, int decimals, bool decimalsGiven)
{
    const QString format = MoneyColumnFormat(decimals, decimalsGiven);
    for (int c = 0; c < grid.cols(); ++c) {
        const QString header = grid.textMatrix(0, c);
        // Headers are compared exactly in row 0, and the format is computed once before the loop.
        if (header == u"单价" || header == u"金额" || header == u"平均单价") {
            grid.setColFormat(c, format);
            grid.autoSize(c);
        }
    }
}
