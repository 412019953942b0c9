/*
 * Keeps an entry window's line grid: setting it up, renumbering, deleting the current line after
 * asking, and appending lines picked in a chooser. A pick arrives as a text list in a fixed order:
 * goods, name, spec and unit at 0–3, price at 4, batch at 6, quantity at 7, stock and note at 8.
 * Row 0 is the header, so lines run from row 1 and 行号 equals the row. Issue picks are unique by
 * goods and batch and receipts by goods alone, while a requisition adds a repeated goods' quantity
 * to its existing line. The header start, warehouse fill and ChosenWarehouse serve the same
 * windows.
 */
#include "documents/PickedLines.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/Settings.h"
#include "platform/grid/GridFormat.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/NumberText.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {
// Grid column order; the header string given to SetUpLineGrid must match it.
enum { ColNo, ColGoods, ColName, ColSpec, ColUnit, ColQuantity, ColPrice, ColAmount, ColBatch, ColIssueNote, ColStock };

// Splits a pick's text 8 into the stock figure and the issue note.
const QString kPickSeparator = QStringLiteral("{$分隔符}");

double number(const QString& text) { return grid::toNumber(QVariant(text)); }

// The line whose trimmed 编号 is the goods (and whose 发票号 is the batch,
// when one is asked for); -1 when none.
int findLine(const GridObject& grid, const QString& goods, const QString* batch = nullptr)
{
    // Goods are compared trimmed but the batch exactly; with no batch given, the first line of
    // that goods matches whatever its batch.
    for (int row = 1; row < grid.rows(); ++row)
        if (grid.textMatrix(row, ColGoods).trimmed() == goods && (!batch || grid.textMatrix(row, ColBatch) == *batch))
            return row;
    return -1;
}

// A new last line with 行号, the goods, the quantity, the price and, when a
// quantity came, its amount; its row.
int appendLine(GridObject& grid, const QStringList& texts, bool withAmount)
{
    // A grid with a header and two lines has rows() 3, so the new line is row 3 and gets 行号 3.
    const int row = grid.rows();
    grid.setRows(row + 1);
    grid.setTextMatrix(row, ColNo, QString::number(row));
    for (int c = ColGoods; c <= ColUnit; ++c)
        grid.setTextMatrix(row, c, texts.value(c - ColGoods));
    // texts.value gives an empty text past the list's end, so a pick without a quantity leaves
    // quantity and amount blank.
    const QString quantity = texts.value(7);
    grid.setTextMatrix(row, ColQuantity, quantity);
    grid.setTextMatrix(row, ColPrice, texts.value(4));
    if (withAmount && !quantity.isEmpty())
        grid.setTextMatrix(row, ColAmount, NumberToText(number(texts.value(4)) * number(quantity)));
    return row;
}
}  // namespace

void StartEntryHeader(DocumentKind kind, QDateTimeEdit* date, QLineEdit* number, QLineEdit* handler)
{
    const QDate today = Runtime::instance().today();
    date->setDate(today);
    LoadLastDocDate(date);
    // On failure the query error is shown and the number field is left as it was; the handler is
    // still filled.
    if (const std::optional<QString> drawn = DrawDocumentNumber(kind, today))
        number->setText(*drawn);
    else
        ShowQueryError(gConnection);
    handler->setText(gCurrentUser.Employee.name);
}

void SetUpLineGrid(GridObject& grid, QWidget* placeholder, const QString& header, std::initializer_list<int> widths)
{
    SetupEditGrid(grid, placeholder);
    grid.setRows(1);
    grid.setFormatString(header);
    int col = 0;
    for (int width : widths)
        grid.setColWidth(col++, width * 15);
    SetMoneyColumnFormat(grid, 2, true);
}

void RenumberLines(GridObject& grid)
{
    for (int row = 1; row < grid.rows(); ++row)
        grid.setTextMatrix(row, ColNo, QString::number(row));
}

bool DeleteCurrentLine(GridObject& grid)
{
    const int row = grid.row();
    // Row 0 is the header and a negative row means no selection; neither asks anything.
    if (row < 1)
        return false;
    if (Runtime::instance().message(QStringLiteral("是否要删除选中的项目"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    grid.removeItem(row);
    // Renumbering keeps 行号 equal to the row after the removal shifts later lines up.
    RenumberLines(grid);
    return true;
}

void AppendPickedIssueLine(GridObject& grid, const QStringList& texts)
{
    const QString batch = texts.value(6);
    // The same goods and batch already present is skipped silently; the same goods in another
    // batch gets its own line.
    if (findLine(grid, texts.value(0), &batch) > 0)
        return;
    const int row = appendLine(grid, texts, true);
    grid.setTextMatrix(row, ColBatch, batch);
    const QString extra = texts.value(8);
    // E.g. "12{$分隔符}abc" puts 12 in ColStock and abc in ColIssueNote; without the separator the
    // whole text is the stock and the note stays empty.
    const int split = extra.indexOf(kPickSeparator);
    grid.setTextMatrix(row, ColStock, split < 0 ? extra : extra.left(split));
    if (split >= 0)
        grid.setTextMatrix(row, ColIssueNote, extra.mid(split + kPickSeparator.size()));
    grid.autoSize(ColPrice, ColAmount);
}

void AppendPickedReceiptLine(GridObject& grid, const QStringList& texts)
{
    if (findLine(grid, texts.value(0)) > 0)
        return;
    appendLine(grid, texts, true);
    grid.autoSize(ColPrice, ColAmount);
}

void AppendPickedRequisitionLine(GridObject& grid, const QStringList& texts)
{
    const QString quantity = texts.value(7);
    const int line = findLine(grid, texts.value(0));
    if (line > 0) {
        // E.g. a line holding 3 and a pick of 2 becomes 5; a pick without a quantity leaves the
        // line unchanged.
        if (!quantity.isEmpty())
            grid.setTextMatrix(line, ColQuantity,
                               NumberToText(grid.valueMatrix(line, ColQuantity) + number(quantity)));
        return;
    }
    // Requisition lines carry no amount.
    appendLine(grid, texts, false);
}

bool FillGrantedWarehouses(QComboBox* combo)
{
    return FillComboFromTable(combo,
                              QStringLiteral("SELECT 仓库信息.编号, 仓库信息.名称 FROM 仓库查看权限 INNER JOIN 仓库信息 "
                                             "ON 仓库查看权限.仓库编号 = 仓库信息.编号 WHERE 仓库查看权限.员工编号 = ?"),
                              true, {gCurrentUser.Employee.code});
}

QString ChosenWarehouse(const QComboBox* combo)
{
    // "-1" stands for no warehouse chosen, the same value DocumentDraft.warehouse uses.
    return combo->currentIndex() < 0 ? QStringLiteral("-1") : combo->currentData().toString();
}
