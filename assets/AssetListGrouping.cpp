#include "assets/AssetListGrouping.h"

#include "platform/grid/GridObject.h"

namespace {

// The row data that tells a group row from an asset's.
const QString kGroupRowMark = QStringLiteral("分组");
// The system colour of a button's face.
constexpr qint64 kButtonFace = 0x8000000F;

}  // namespace

bool IsAssetGroupRow(const GridObject& grid, int row)
{
    return row >= 1 && row < grid.rows() && grid.rowData(row).toString() == kGroupRowMark;
}

bool IsAssetListGrouped(const GridObject& grid)
{
    for (int row = 1; row < grid.rows(); ++row)
        if (IsAssetGroupRow(grid, row))
            return true;
    return false;
}

int AssetRowCount(const GridObject& grid)
{
    int assets = 0;
    for (int row = 1; row < grid.rows(); ++row)
        if (!IsAssetGroupRow(grid, row))
            ++assets;
    return assets;
}

void GroupAssetList(GridObject& grid)
{
    for (int row = grid.rows() - 1; row >= 1; --row) {
        if (IsAssetGroupRow(grid, row))
            grid.removeItem(row);
        else if (grid.rowHidden(row))
            grid.setRowHidden(row, false);
    }
    if (grid.cols() <= kAssetGroupCol || grid.rows() <= 1)
        return;
    // Under the user's sort: a header clicked again sorts the other way.
    grid.arrangeRows(kAssetGroupCol, true);
    // From the bottom up, so that the rows still to be looked at keep
    // their places.
    for (int row = grid.rows() - 1; row >= 1; --row) {
        const QString name = grid.textMatrix(row, kAssetGroupCol);
        if (row > 1 && grid.textMatrix(row - 1, kAssetGroupCol) == name)
            continue;
        grid.addItem(QString(), row);
        grid.setRowData(row, kGroupRowMark);
        grid.setTextMatrix(row, kAssetGroupCol, name);
        grid.setTextMatrix(row, kAssetGroupButtonCol, kAssetGroupUnfolded);
        grid.setCellBackColor(row, 1, row, grid.cols() - 1, kButtonFace);
    }
}

void ToggleAssetGroup(GridObject& grid, int groupRow)
{
    if (!IsAssetGroupRow(grid, groupRow))
        return;
    const bool fold = grid.textMatrix(groupRow, kAssetGroupButtonCol) != kAssetGroupFolded;
    for (int row = groupRow + 1; row < grid.rows() && !IsAssetGroupRow(grid, row); ++row)
        grid.setRowHidden(row, fold);
    grid.setTextMatrix(groupRow, kAssetGroupButtonCol, fold ? kAssetGroupFolded : kAssetGroupUnfolded);
}

void RemoveAssetRowOfGroup(GridObject& grid, int row)
{
    if (row < 1 || row >= grid.rows() || IsAssetGroupRow(grid, row))
        return;
    grid.removeItem(row);
    // The row was its group's last when a group row lies above and the
    // next group (or the end) below.
    if (IsAssetGroupRow(grid, row - 1) && (row >= grid.rows() || IsAssetGroupRow(grid, row)))
        grid.removeItem(row - 1);
}
