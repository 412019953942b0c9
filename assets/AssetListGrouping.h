#pragma once
// The grouped asset list of the hidden test menu (分组测试): the assets
// sorted by name, each run of one name under a group row of its own that
// shows the name on the face colour of a button, and folds and unfolds the
// run by the button in the grid's fixed column.

#include <QString>

class GridObject;

// The column the list is grouped on (资产名称) and the one that carries each
// group row's fold button (the fixed column).
inline constexpr int kAssetGroupCol = 2;
inline constexpr int kAssetGroupButtonCol = 0;
// The fold button's text: "−" while the group's rows show, "+" while folded.
inline const QString kAssetGroupUnfolded = QStringLiteral("−");
inline const QString kAssetGroupFolded = QStringLiteral("+");

// Groups the list anew: the group rows it had go first, every row shows
// again, the rows are ordered by name (the order they had stays within a
// name) and a group row goes above each run. The grid's sort stays the
// user's: the header last clicked, whose next click sorts the other way.
void GroupAssetList(GridObject& grid);

// Whether the row is a group row (any other data row is an asset).
bool IsAssetGroupRow(const GridObject& grid, int row);
// Whether the list holds group rows.
bool IsAssetListGrouped(const GridObject& grid);
// The rows that are assets.
int AssetRowCount(const GridObject& grid);

// Hides the rows of the group row's run, or shows them again.
void ToggleAssetGroup(GridObject& grid, int groupRow);

// Removes the row of an asset; a group row left without assets goes with it.
void RemoveAssetRowOfGroup(GridObject& grid, int row);
