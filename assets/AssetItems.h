#pragma once
// Accessories (附属设备) and custom items (自定数据) of an asset, edited in
// grids by the asset card and by the asset main window's tabs, and saved
// by the same two routines inside the caller's transaction.

#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>

#include <functional>

class GridObject;
class WindowBase;

// What a row of an editable asset grid waits for, kept as its row data.
enum GridRowState {
    RowUnchanged = 0,  // as loaded
    RowAdded = 1,      // added in the window
    RowDeleted = 2,    // marked for deletion and hidden
    RowModified = 3,   // loaded, then edited
};

// The accessories of the asset bound as the one value: 编号 (hidden),
// 物品编号 (hidden), 名称, 规格, 单位, 单价, 数量, 入帐日期, 过保日期, 备注.
QString AccessoryListSql();
// The custom items of the asset bound as the one value: every global field
// once, with the asset's content where it has one, and the asset's own
// items: 项目编号 (hidden), 项目名称, 项目内容, 重复编号 (hidden).
QString CustomItemListSql();

// The behaviour both windows give their accessory and custom-item grids
// (after each refresh: hidden key columns, date widths, plain money
// formats; which columns may be edited; an edit marks its row).
void SetUpAccessoryGrid(GridObject& grid);
void SetUpCustomGrid(GridObject& grid);

// Appends one accessory row per value set the goods picker hands back
// (a package: one per content line), each with a new FSZC number, marked
// RowAdded. False when no number could be drawn (shown); rows appended
// before stay.
bool AppendPickedAccessory(GridObject& grid, const QStringList& picked);

// Writes the marked rows of an accessory or custom-item grid for the
// asset; no transaction of their own, no message, the marks unchanged.
// False at the first failing statement (its text in the connection's
// firstErrorText()).
bool SaveAssetAccessories(ConnectionObject& db, const QString& asset, const GridObject& grid);
bool SaveAssetCustomData(ConnectionObject& db, const QString& asset, const GridObject& grid);

// Marks every data row of the grid RowUnchanged (after a save held).
void MarkRowsUnchanged(GridObject& grid);

// Opens CustomItemWindow modally; the routine receives each item entered
// (a new ZDY number, the trimmed name, the content as typed).
void OpenCustomItemWindow(std::function<void(const QString& number, const QString& name, const QString& content)> add,
                          WindowBase* opener);
