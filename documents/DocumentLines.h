#pragma once
// The line grid of the stock-document entry windows, shared by every entry
// window (the assembly's two grids and the requisition's included): the
// grid layout of each line style, which cells may be typed, the quantity
// check against the stock on hand, the amounts and totals, line deletion
// and taking picked goods onto the grid.
//
// Columns are addressed by position; row 0 is the header row and lines are
// rows 1 .. rows()-1.

#include "documents/DocumentKinds.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/Picker.h"
#include "platform/text/Decimal.h"

#include <QString>
#include <QStringList>

class QWidget;
class SqlDialect;
class WindowBase;

// Column positions of the line grids.
namespace LineCol {
inline constexpr int Row = 0;
inline constexpr int Code = 1;
inline constexpr int Name = 2;
inline constexpr int Spec = 3;
inline constexpr int Unit = 4;
inline constexpr int Quantity = 5;
inline constexpr int Price = 6;
inline constexpr int Amount = 7;      // not in the requisition layout
inline constexpr int Batch = 8;       // issue style
inline constexpr int IssueNote = 9;   // issue style
inline constexpr int Stock = 10;      // issue style, hidden
inline constexpr int ReceiptNote = 8;
inline constexpr int RequisitionNote = 7;
}  // namespace LineCol

// The header text of a line style.
const QString& LineHeader(LineStyle style);
// The column of the line note (摘要) in a line style.
int LineNoteColumn(LineStyle style);

// Creates the editable line grid over the placeholder and gives it the
// style's header and column widths; the money columns (单价, 金额) show two
// decimals unless moneyFormat is false. Events are the caller's.
void SetupDocumentLineGrid(GridObject& grid, QWidget* placeholder, LineStyle style, bool moneyFormat = true);
// Empties the grid to the style's header and widths (the grid already made).
void ResetDocumentLineGrid(GridObject& grid, LineStyle style, bool moneyFormat = true);

// Whether the cell of column col may be typed: only 数量, 单价 and 摘要, by
// their header text, so a bound result's columns follow the same rule.
bool AllowLineEdit(const GridObject& grid, int col);

// Before an edit of 数量 or 单价 is stored: a text the save would refuse
// (LineQuantityRefusal, LinePriceRefusal, LineAmountRefusal on the edited
// line) is refused at entry with the save's own words, and the cell keeps
// what it held (the grid gives the typed text back for correction). A
// text taken becomes the figure as the save stores it (StoredFigureOf).
// True when the edit may be stored.
// The columns are the entry grids' unless given (a review window's grid).
// What a line's price may be: an entry's may be empty or below 0; a
// review's correction takes a number of at least 0.
enum class PriceRule { AnyOrEmpty, AtLeastZero };
struct LineFigureColumns {
    int name = LineCol::Name;
    int quantity = LineCol::Quantity;
    int price = LineCol::Price;
    PriceRule priceRule = PriceRule::AnyOrEmpty;
};
bool AcceptLineFigure(const GridObject& grid, int row, int col, QString& text, const LineFigureColumns& columns = {});

// A typed figure as its save stores it, so that a cell, once taken, holds
// what the grid, its totals, the print and the workbook all read: "1e2"
// 100, "　12　" 12, "+3" 3, spaces only nothing. A text the one reader
// finds no figure the engine keeps stays as typed, for the save to judge.
QString StoredFigureOf(const QString& typed, const SqlDialect& dialect);

// After an edit of 数量 or 单价 in an issue-style line: a quantity above
// the line's 库存数量 (both as the save stores them, at four places) is
// reported ("现有库存不足,系统将自动设置成现有数量!") and set to the stock on
// hand; then 金额 = 单价 × 数量. False when the column was neither
// (nothing changed).
bool CheckLineAgainstStock(GridObject& grid, int row, int col, bool autoSizeAmount = true);
// After an edit of 数量 or 单价 in a receipt-style line: 金额 = 单价 × 数量.
// False when the column was neither.
bool ComputeLineAmount(GridObject& grid, int row, int col);

// After the grid was filled from a query: 库存数量 hidden and the money
// formats of the bound result shown as plain numbers.
void NormaliseBoundGrid(GridObject& grid);

struct LineTotals {
    Decimal quantity;     // the quantities as the save stores them
    Decimal amount;       // the amounts as they are, which 记账 is booked from
    Decimal shownAmount;  // the amounts as the lines show them, in whole fen
};
// The sums of 数量 (column 5) and of 金额 (column 7) over the lines; a cell
// that holds no number counts 0. Both amounts are exact; shownAmount adds
// each 金额 as the grid shows it, rounded to the fen (10.005 is 10.01), by
// the grid's own shown sum, so the total on the status bar is the sum of
// the amounts on the screen. Grids without 行号 name their columns.
LineTotals SumDocumentLines(const GridObject& grid, int quantityCol = LineCol::Quantity,
                            int amountCol = LineCol::Amount);
// The status-bar texts of the totals: "数量：3.5" and "金额：13.38" (the
// quantity as it is).
QString QuantityTotalText(const LineTotals& totals);
QString AmountTotalText(const LineTotals& totals);

// Writes 1 .. n into 行号.
void RenumberGridRows(GridObject& grid);

// The delete button: asks "是否要删除选中的项目" for the current line,
// removes it and numbers the lines again. True when a line was removed
// (the caller then refreshes its totals).
bool DeleteCurrentLine(GridObject& grid);

// A user closing an entry window that holds lines not yet saved is asked
// first ("单据尚未保存，关闭后录入的明细将丢失，是否关闭？", No the default).
// True when the window may close.
bool MayDiscardLines(bool hasLines);

// How a grid takes a picked goods item. The picker hands nine texts:
// 编号, 名称, 规格, 单位, 单价, 产地, 发票号, 数量, extra. In the issue
// style the extra text is the batch's stock, "{$分隔符}", then the goods'
// 备注; otherwise it is the goods' 备注.
struct PickRule {
    LineStyle style = LineStyle::Issue;
    // A pick of goods already on the grid (issue style: the same goods and
    // batch) adds its quantity to that line; false leaves the line alone.
    bool addsToLine = true;
    // A new line takes the goods' 备注 as its 摘要.
    bool takesNote = true;
    // 单价 and 金额 are sized to their contents after a new line.
    bool autoSizeMoney = true;
};

// The rule of an entry window's grid (kinds 1, 2, 4, 5, 7 .. 14).
PickRule PickRuleOf(DocumentKind kind);
// The assembly's two grids.
PickRule AssemblyMaterialsPickRule();
PickRule AssemblyProductsPickRule();

// Puts one picked item on the grid as the rule says. True when an amount
// or quantity changed (the caller then refreshes its totals).
bool AppendPickedGoods(GridObject& grid, const PickRule& rule, const QStringList& texts);

// The message of an issue-style add button when no warehouse is chosen;
// empty for the kinds whose picker needs no warehouse.
QString NoWarehouseMessage(DocumentKind kind);
// The assembly materials' message.
QString AssemblyNoWarehouseMessage();

// The add button: with a warehouse message, the warehouse ("-1" when none
// is chosen) must be chosen, else the message is shown and false returned;
// then the goods picker opens modally (offering that warehouse's batches,
// or the whole catalogue without a message) and hands every pick to
// onPick while the opener is open.
bool AddGoodsToDocument(WindowBase* opener, const QString& noWarehouseMessage, const QString& warehouseId,
                        PickerContext::Callback onPick);

// A typed quantity or price as the save stores it: read by the one reader
// (Decimal::fromTyped) and kept at four places (MoneyAsStored); a text that
// is no number counts 0 (the window refuses one at entry, the save too).
Decimal LineFigure(const QString& text);
// 金额 of a line: 单价 × 数量 as stored, exactly, every digit written; the
// grid's money format rounds it once, where it is shown.
QString LineAmountText(const QString& price, const QString& quantity);
// 记账: the lines' amount less the cash paid, as the column keeps it (four
// places), which is what the save stores from it.
QString BookedAmountText(const LineTotals& totals, const QString& cashText);

// The save's refusal of a line's typed quantity (the line counted from 1):
// no number, not above 0 at four places, or more than the database keeps;
// an empty text when the save takes it.
QString LineQuantityRefusal(int line, const QString& name, const QString& quantity, const SqlDialect& dialect);
// The same for a price: as the rule allows, a number the database keeps.
QString LinePriceRefusal(int line, const QString& name, const QString& price, const SqlDialect& dialect,
                         PriceRule rule = PriceRule::AnyOrEmpty);
// The same for the line's amount (its stored quantity × price); empty
// unless both are numbers and their product is past what the database keeps.
QString LineAmountRefusal(int line, const QString& name, const QString& quantity, const QString& price,
                          const SqlDialect& dialect);
