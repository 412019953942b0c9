#pragma once
// Accessories (附属设备) and custom items (自定数据) of an asset, edited in
// grids by the asset card and by the asset main window's tabs, and saved
// by the same two routines inside the caller's transaction.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class GridObject;
class QDateEdit;
class WindowBase;

// What a row of an editable asset grid waits for, kept as its row data.
enum GridRowState {
    RowUnchanged = 0,  // as loaded
    RowAdded = 1,      // added in the window
    RowDeleted = 2,    // marked for deletion and hidden
    RowModified = 3,   // loaded, then edited
};

// Columns of the accessory grid (row 0 holds the headers).
enum AccessoryColumn {
    AccessoryNumberCol = 0,  // 编号 (hidden)
    AccessoryGoodsCol = 1,   // 物品编号 (hidden)
    AccessoryNameCol = 2,    // 名称
    AccessorySpecCol = 3,    // 规格
    AccessoryUnitCol = 4,    // 单位
    AccessoryPriceCol = 5,   // 单价
    AccessoryQuantityCol = 6,  // 数量
    AccessoryBookedCol = 7,    // 入帐日期
    AccessoryWarrantyCol = 8,  // 过保日期
    AccessoryRemarkCol = 9,    // 备注
    AccessoryColumnCount = 10,
};

// Columns of the custom-item grid.
enum CustomItemColumn {
    CustomNumberCol = 0,   // 项目编号 (hidden)
    CustomNameCol = 1,     // 项目名称
    CustomContentCol = 2,  // 项目内容
    CustomSourcesCol = 3,  // 重复编号 (hidden): rows merged into the line; empty for an added item
    CustomColumnCount = 4,
};

// The accessories of the asset bound as the one value: 编号 (hidden),
// 物品编号 (hidden), 名称, 规格, 单位, 单价, 数量, 入帐日期, 过保日期, 备注;
// dates as "yyyy-MM-dd". Accessories whose goods item is gone are left out.
QString AccessoryListSql();
// The custom items of the asset bound as the one value: every global field
// once, with the asset's content where it has one, and the asset's own
// items: 项目编号 (hidden), 项目名称, 项目内容, 重复编号 (hidden).
QString CustomItemListSql();

// The behaviour both windows give their accessory and custom-item grids
// (after each refresh: hidden key columns, date widths, plain money
// formats; which columns may be edited; an edit marks its row, a quantity
// or price the save would refuse is refused as it is typed, in its words,
// and one taken is held as it is stored).
// The events keep the grid object's address: pass the window's own grid
// member.
void SetUpAccessoryGrid(GridObject& grid);
void SetUpCustomGrid(GridObject& grid);

// The date box of an accessory grid: a double-click below the header on a
// 入帐日期 or 过保日期 cell shows it over the cell; a day clicked in its
// calendar, or its date on Enter, goes into the cell (marking the row like
// an edit); moving to another cell or leaving the box hides it. The box may
// sit in any widget of the grid's window.
void AttachAccessoryDateBox(GridObject& grid, QDateEdit* box);
// The two halves, for a window that drives them itself (and tests): show
// the box over the current cell when the last double-click asks for it
// (false when it does not), and take the box's date into the current cell.
bool ShowAccessoryDateBox(GridObject& grid, QDateEdit* box);
void TakeAccessoryDate(GridObject& grid, QDateEdit* box);

// Appends one accessory row per value set the goods picker hands back
// (a package: one per content line), each with a new FSZC number, marked
// RowAdded. False when no number could be drawn (shown); rows appended
// before stay.
bool AppendPickedAccessory(GridObject& grid, const QStringList& picked);
// Appends an item entered in CustomItemWindow, marked RowAdded.
void AppendCustomItemRow(GridObject& grid, const QString& number, const QString& name, const QString& content);

// The questions the windows ask before a row goes.
inline const QString kDeleteAccessoryQuestion = QStringLiteral("将删除选中的配件,是否继续?");
inline const QString kDeleteCustomItemQuestion = QStringLiteral("将删除选中项,是否继续?");
// Marks the accessory row RowDeleted and hides it, whatever it was.
void MarkAccessoryRowDeleted(GridObject& grid, int row);
// A stored custom item is hidden and marked RowDeleted; one added in the
// window is removed at once.
void DeleteCustomItemRow(GridObject& grid, int row);

// What the card and the tabs say when the accessories or the custom items
// cannot be saved, before the reason.
inline const QString kAccessoriesSaveFailed = QStringLiteral("资产配件保存失败！错误信息:\r\n");
inline const QString kCustomItemsSaveFailed = QStringLiteral("自定义信息保存失败！错误信息:\r\n");

// Writes the marked rows of an accessory or custom-item grid for the
// asset inside the caller's transaction; no message, the marks unchanged.
// Every value is bound; an accessory's 数量 and 单价 are read as typed
// (ReadGridFigure) and kept at four places, empty ones NULL in an added row
// and 0 in a changed one; empty texts and dates NULL. An accessory whose
// date is no date, or whose 数量 or 单价 is no number or past the engine's
// largest figure, refuses the save before any statement runs, and one whose
// goods item is gone (held against its delete first: another desk deleted
// it) before any row is written: result refused in kAccessoriesSaveFailed
// and the card's words (AssetFigureRefusal) or the goods item's, warning
// icon. False when refused, or at the first statement that failed (a look-up
// that failed heeded by result).
bool SaveAssetAccessories(ConnectionObject& db, const QString& asset, const GridObject& grid, WriteResult& result);
bool SaveAssetCustomData(ConnectionObject& db, const QString& asset, const GridObject& grid, WriteResult& result);

// A tab's save outside the card: save (one of the two above) in a
// transaction of its own, run again after a clash with another desk, with
// the asset's row locked and the asset still in use (HoldAssetInUse, "修改":
// a tab shown a while ago is no evidence). Refused as that refuses, or as
// save refuses; a failure's message is the tab's failure heading
// (kAccessoriesSaveFailed, kCustomItemsSaveFailed) with the reason; stored,
// it is the confirmation.
using AssetItemsSave = bool (*)(ConnectionObject&, const QString&, const GridObject&, WriteResult&);
WriteResult SaveAssetItemTab(ConnectionObject& db, const QString& asset, const GridObject& grid, AssetItemsSave save,
                             const QString& failure);

// A typed date as the value to bind: NULL when empty, nullopt when the
// text is no date (yyyy-M-d, yyyy/M/d, with or without a time).
std::optional<QVariant> TypedDateValue(const QString& typed);

// After a save held: the rows marked deleted leave the grid and every
// other data row is marked RowUnchanged.
void MarkRowsUnchanged(GridObject& grid);

// Opens CustomItemWindow modally; the routine receives each item entered
// (a new ZDY number, the trimmed name, the content as typed), only while
// the opener is open.
void OpenCustomItemWindow(std::function<void(const QString& number, const QString& name, const QString& content)> add,
                          WindowBase* opener);

// The main window's history tabs: the repairs (申请人 as the employee's
// name), the transfers and the loans of the asset bound as the one value.
QString RepairTabSql();
QString TransferTabSql();
QString LoanTabSql();
