#pragma once
// The standard styling of the program's grids and the number format of its
// money columns.

#include "platform/grid/GridObject.h"

class QWidget;

// The colours SetupGrid gives a list grid: selection and alternate rows
// (0x00BBGGRR). The defaults are the program's standard list colours.
struct GridSetupColors {
    quint32 backColorSel = 11337727;        // 0xACFFFF
    quint32 backColorAlternate = 16772829;  // 0xFFEEDD
};

// Creates the grid over the placeholder into `grid` and styles it as a
// read-only list: selection by row, header row 360 twips high, rows at least
// 340 twips, sorting by a header click with the sort sign, resizable
// columns, fixedCols fixed columns, one header row and no columns yet. The
// grid fills the placeholder and follows its size, whether the parent is the
// placeholder itself or the window around it. The focus goes to the grid.
void SetupGrid(QWidget* parent, GridObject& grid, QWidget* placeholder, int fixedCols,
               const GridSetupColors& colors = GridSetupColors());

// SetupGrid inside the placeholder with no fixed column, then the editable
// styling: alternate rows 16644855, the last column stretched, header colour
// 16313827, vertical grid lines, editing by keyboard and mouse.
void SetupEditGrid(GridObject& grid, QWidget* placeholder, const GridSetupColors& colors = GridSetupColors());

// The format of the price and amount columns (headers "单价", "金额",
// "平均单价"): "0#.##" when decimalsGiven is false, "" when decimals is -1,
// otherwise "0#." followed by `decimals` "#". Each such column is then sized
// to its contents; other columns are untouched.
void SetMoneyColumnFormat(GridObject& grid, int decimals, bool decimalsGiven);

// The format string SetMoneyColumnFormat uses.
QString MoneyColumnFormat(int decimals, bool decimalsGiven);
