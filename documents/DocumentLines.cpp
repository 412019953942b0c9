/*
 * Shared line handling for the entry windows' edit grids: the layout of each line style, checking
 * and rewriting typed quantities and prices, each line's amount, totals, deleting and renumbering
 * lines, and appending picked goods. Row 0 of every grid is its header, so each loop over lines
 * starts at row 1. Columns are addressed by the LineCol positions that the headers fix. A window
 * sets a grid up once, then routes its edit events to AllowLineEdit, AcceptLineFigure and
 * CheckLineAgainstStock or ComputeLineAmount, and the picker's callback to AppendPickedGoods.
 */
#include "documents/DocumentLines.h"

#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/TypedFigures.h"
#include "masterdata/Pickers.h"
#include "platform/data/MoneyColumns.h"
#include "platform/text/NumberText.h"

#include <vector>

namespace {

const QString kStockShort = QStringLiteral("现有库存不足,系统将自动设置成现有数量!");
const QString kExtraSeparator = QStringLiteral("{$分隔符}");

// Each style's header, column widths in pixels (0 hides the column) and
// the column of its line note.
struct StyleLayout {
    const QString& header;
    std::vector<int> widths;
    int noteColumn;
};

// Widths follow the header's columns in order. The code column has width 0 in every style, and so
// does 库存数量 in the issue style. Any style other than Receipt and Issue gets the requisition
// layout.
const StyleLayout& layoutOf(LineStyle style)
{
    static const StyleLayout receipt{kReceiptLineHeader, {36, 0, 96, 55, 41, 45, 47, 60, 151}, LineCol::ReceiptNote};
    static const StyleLayout issue{kIssueLineHeader, {36, 0, 96, 55, 41, 45, 47, 60, 96, 151, 0}, LineCol::IssueNote};
    static const StyleLayout requisition{kRequisitionLineHeader, {36, 0, 106, 55, 41, 45, 47, 201},
                                         LineCol::RequisitionNote};
    return style == LineStyle::Receipt ? receipt : style == LineStyle::Issue ? issue : requisition;
}

bool isAmountInput(int col) { return col == LineCol::Quantity || col == LineCol::Price; }

void writeAmount(GridObject& grid, int row)
{
    grid.setTextMatrix(row, LineCol::Amount,
                       LineAmountText(grid.figureText(row, LineCol::Price), grid.figureText(row, LineCol::Quantity)));
}

// The first line holding the goods (and, in the issue style, the batch).
int matchingLine(const GridObject& grid, LineStyle style, const QString& code, const QString& batch)
{
    for (int row = 1; row < grid.rows(); ++row) {
        // The code is compared trimmed but the batch exactly, so a picked batch must match the
        // line's text; -1 means no line matches.
        if (grid.textMatrix(row, LineCol::Code).trimmed() != code)
            continue;
        if (style == LineStyle::Issue && grid.textMatrix(row, LineCol::Batch) != batch)
            continue;
        return row;
    }
    return -1;
}

}  // namespace

Decimal LineFigure(const QString& text) { return TypedMoneyOrZero(text); }

// A price of 2.5 and a quantity of 4 give an amount of 10, written as the Decimal product's text.
QString LineAmountText(const QString& price, const QString& quantity)
{
    return (LineFigure(price) * LineFigure(quantity)).toText();
}

// The full-precision amount less the cash typed, rounded as money is stored: an amount of 100 with
// 30 typed as cash books 70.
QString BookedAmountText(const LineTotals& totals, const QString& cashText)
{
    return MoneyAsStored(totals.amount - LineFigure(cashText)).toText();
}

// Empty when the quantity is acceptable. Otherwise the message names the line number and goods,
// checking first for a figure too large for the dialect and then for one that is unreadable, zero
// or negative.
QString LineQuantityRefusal(int line, const QString& name, const QString& quantity, const SqlDialect& dialect)
{
    const QString named = QStringLiteral("第%1行“%2”的数量").arg(line).arg(name.trimmed());
    const TypedFigure figure = ReadTypedFigure(quantity, dialect);
    if (figure.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(named, quantity, dialect);
    // Stored at four places: 0.00004 would be a line of nothing.
    if (!figure.value || figure.value->isNegative() || figure.value->isZero())
        return named + QStringLiteral("“") + quantity + QStringLiteral("”无效：数量必须是大于0的数字！");
    return QString();
}

QString LinePriceRefusal(int line, const QString& name, const QString& price, const SqlDialect& dialect,
                         PriceRule rule)
{
    const QString named = QStringLiteral("第%1行“%2”的单价").arg(line).arg(name.trimmed());
    const TypedFigure figure = ReadTypedFigure(price, dialect);
    // Under any other rule an empty price goes on to the checks below.
    if (figure.isEmpty() && rule == PriceRule::AnyOrEmpty)
        return QString();
    if (figure.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(named, price, dialect);
    if (!figure.value)
        return named + QStringLiteral("“") + price + QStringLiteral("”无效：单价必须是数字！");
    if (rule == PriceRule::AtLeastZero && figure.value->isNegative())
        return named + QStringLiteral("“") + price + QStringLiteral("”无效：单价不能小于0！");
    return QString();
}

QString LineAmountRefusal(int line, const QString& name, const QString& quantity, const QString& price,
                          const SqlDialect& dialect)
{
    const TypedFigure q = ReadTypedFigure(quantity, dialect);
    const TypedFigure p = ReadTypedFigure(price, dialect);
    // When either figure is unreadable the amount is left unchecked; the quantity or price check
    // speaks of that figure instead.
    if (!q.value || !p.value)
        return QString();
    const Decimal amount = *q.value * *p.value;
    if (MoneyFits(amount, dialect))
        return QString();
    return FigureTooLargeMessage(QStringLiteral("第%1行“%2”的金额").arg(line).arg(name.trimmed()), amount.toText(),
                                 dialect);
}

// Gives the text the cell keeps: empty stays empty, a readable figure becomes its Decimal text,
// and an unreadable one is left as typed.
QString StoredFigureOf(const QString& typed, const SqlDialect& dialect)
{
    const TypedFigure figure = ReadTypedFigure(typed, dialect);
    if (figure.isEmpty())
        return QString();
    return figure.value ? figure.value->toText() : typed;
}

bool AcceptLineFigure(const GridObject& grid, int row, int col, QString& text, const LineFigureColumns& columns)
{
    if (col != columns.quantity && col != columns.price)
        return true;
    const SqlDialect& dialect = gConnection.dialect();
    const QString name = grid.textMatrix(row, columns.name);
    // The edited cell is read from text, since the edit has not reached the grid yet, and the
    // other figure comes from the grid. Changing to 5 the quantity of a line priced 3 checks 5,
    // then checks the amount 15 against the dialect's money range.
    const QString quantity = col == columns.quantity ? text : grid.figureText(row, columns.quantity);
    const QString price = col == columns.price ? text : grid.figureText(row, columns.price);
    QString refusal = col == columns.quantity ? LineQuantityRefusal(row, name, quantity, dialect)
                                              : LinePriceRefusal(row, name, price, dialect, columns.priceRule);
    if (refusal.isEmpty())
        refusal = LineAmountRefusal(row, name, quantity, price, dialect);
    if (refusal.isEmpty()) {
        text = StoredFigureOf(text, dialect);
        return true;
    }
    Runtime::instance().message(refusal, MB_ICONINFORMATION);
    return false;
}

const QString& LineHeader(LineStyle style) { return layoutOf(style).header; }

int LineNoteColumn(LineStyle style) { return layoutOf(style).noteColumn; }

void SetupDocumentLineGrid(GridObject& grid, QWidget* placeholder, LineStyle style, bool moneyFormat)
{
    SetupEditGrid(grid, placeholder);
    ResetDocumentLineGrid(grid, style, moneyFormat);
}

// Drops any bound data, cuts the grid down to its header row and applies the style's header,
// widths and, when asked, the money format.
void ResetDocumentLineGrid(GridObject& grid, LineStyle style, bool moneyFormat)
{
    grid.clearDataSource();
    grid.setRows(1);
    grid.clear();
    grid.setFormatString(LineHeader(style));
    const std::vector<int>& widths = layoutOf(style).widths;
    // Stops at whichever is shorter, the width list or the grid's columns, and each width is
    // multiplied by 15 before it is set.
    for (int c = 0; c < int(widths.size()) && c < grid.cols(); ++c)
        grid.setColWidth(c, widths[c] * 15);
    if (moneyFormat)
        SetMoneyColumnFormat(grid, 2, false);
}

// Decides by the column's header text, so only 数量, 单价 and 摘要 can be edited, wherever they stand.
bool AllowLineEdit(const GridObject& grid, int col)
{
    const QString header = grid.textMatrix(0, col);
    return header == u"数量" || header == u"单价" || header == u"摘要";
}

// For any column other than quantity and price it does nothing and returns false. Otherwise it
// caps the quantity at the line's stock, warning first, and rewrites the amount: a quantity of 12
// against a stock of 10 becomes 10.
bool CheckLineAgainstStock(GridObject& grid, int row, int col, bool autoSizeAmount)
{
    if (!isAmountInput(col))
        return false;
    // As the save stores both: a quantity above the stock by less than half
    // a ten-thousandth is the stock itself.
    if (LineFigure(grid.figureText(row, LineCol::Quantity)) > LineFigure(grid.figureText(row, LineCol::Stock))) {
        Runtime::instance().message(kStockShort, MB_ICONWARNING);
        grid.setTextMatrix(row, LineCol::Quantity, grid.figureText(row, LineCol::Stock));
    }
    writeAmount(grid, row);
    if (autoSizeAmount)
        grid.autoSize(LineCol::Amount);
    return true;
}

bool ComputeLineAmount(GridObject& grid, int row, int col)
{
    if (!isAmountInput(col))
        return false;
    writeAmount(grid, row);
    grid.autoSize(LineCol::Amount);
    return true;
}

// Meant for grids filled from a data source: it hides the column headed 库存数量 and strips '$' and
// "Currency" from every column format.
void NormaliseBoundGrid(GridObject& grid)
{
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.textMatrix(0, c) == u"库存数量")
            grid.setColHidden(c, true);
        QString format = grid.colFormat(c);
        format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency"));
        grid.setColFormat(c, format);
    }
}

LineTotals SumDocumentLines(const GridObject& grid, int quantityCol, int amountCol)
{
    LineTotals totals;
    for (int row = 1; row < grid.rows(); ++row) {
        totals.quantity += LineFigure(grid.figureText(row, quantityCol));
        // An amount is no stored figure: every digit of it counts.
        totals.amount += Decimal::fromTyped(grid.figureText(row, amountCol)).value_or(Decimal());
    }
    // The amounts as the grid shows them (its column's format), then to the
    // fen: a column that shows more places still totals money.
    totals.shownAmount = grid.shownSum(amountCol, -1, -1, NumberFormatPlaces(QString::fromLatin1(kMoneyFormat)));
    return totals;
}

QString QuantityTotalText(const LineTotals& totals)
{
    return QStringLiteral("数量：") + totals.quantity.toText();
}

QString AmountTotalText(const LineTotals& totals)
{
    return QStringLiteral("金额：") + totals.shownAmount.toText();
}

void RenumberGridRows(GridObject& grid)
{
    for (int row = 1; row < grid.rows(); ++row)
        grid.setTextMatrix(row, LineCol::Row, QString::number(row));
}

// The current row must be a line, not the header or past the end. The user is asked before it is
// removed, and the rows are renumbered so the row column stays 1, 2, 3 without gaps.
bool DeleteCurrentLine(GridObject& grid)
{
    const int row = grid.row();
    if (row < 1 || row >= grid.rows())
        return false;
    if (Runtime::instance().message(QStringLiteral("是否要删除选中的项目"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    grid.removeItem(row);
    RenumberGridRows(grid);
    return true;
}

// With no lines it closes without asking. Otherwise the question's default button is the second,
// No, so just confirming the box keeps the window open.
bool MayDiscardLines(bool hasLines)
{
    if (!hasLines)
        return true;
    return Runtime::instance().message(QStringLiteral("单据尚未保存，关闭后录入的明细将丢失，是否关闭？"),
                                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
           == IDYES;
}

PickRule PickRuleOf(DocumentKind kind)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    PickRule rule;
    rule.style = info.style;
    rule.addsToLine = info.pickAddsToLine;
    rule.takesNote = info.pickTakesNote;
    rule.autoSizeMoney = info.moneyFormat;
    return rule;
}

// The two assembly grids take fixed rules rather than the kind's row, which gives the assembly
// only the issue style.
PickRule AssemblyMaterialsPickRule() { return PickRule{LineStyle::Issue, false, true, true}; }

PickRule AssemblyProductsPickRule() { return PickRule{LineStyle::Receipt, false, false, true}; }

bool AppendPickedGoods(GridObject& grid, const PickRule& rule, const QStringList& texts)
{
    // The pick's texts by position: code at 0, price at 4, batch at 6, quantity at 7 and the extra
    // text at 8. The texts up to the unit fill the columns from the code onward in order.
    const QString code = texts.value(0);
    const QString price = texts.value(4);
    const QString batch = texts.value(6);
    const QString quantity = texts.value(7);
    const bool hasAmount = rule.style != LineStyle::Requisition;

    const int match = matchingLine(grid, rule.style, code, batch);
    if (match >= 0) {
        // A matching line is changed only when the rule adds to lines and the pick carries a
        // quantity; otherwise nothing changes and false is returned. Adding 3 to a line of 5 makes
        // 8, and the amount is recomputed at the line's own price.
        if (!rule.addsToLine || quantity.isEmpty())
            return false;
        grid.setTextMatrix(match, LineCol::Quantity,
                           (LineFigure(grid.figureText(match, LineCol::Quantity)) + LineFigure(quantity)).toText());
        // The line keeps its own price, which the user may have changed.
        if (hasAmount)
            writeAmount(grid, match);
        return true;
    }

    const int row = grid.rows();
    grid.setRows(row + 1);
    grid.setTextMatrix(row, LineCol::Row, QString::number(row));
    for (int c = LineCol::Code; c <= LineCol::Unit; ++c)
        grid.setTextMatrix(row, c, texts.value(c - 1));
    grid.setTextMatrix(row, LineCol::Quantity, quantity);
    grid.setTextMatrix(row, LineCol::Price, price);
    if (hasAmount && !quantity.isEmpty())
        writeAmount(grid, row);
    const QString extra = texts.value(8);
    if (rule.style == LineStyle::Issue) {
        grid.setTextMatrix(row, LineCol::Batch, batch);
        // The extra text splits at the separator: "12{$分隔符}spare" gives a stock of 12 and, when
        // the rule takes notes, the note spare. With no separator, all of it is stock.
        const int split = extra.indexOf(kExtraSeparator);
        grid.setTextMatrix(row, LineCol::Stock, split < 0 ? extra : extra.left(split));
        if (split >= 0 && rule.takesNote)
            grid.setTextMatrix(row, LineCol::IssueNote, extra.mid(split + kExtraSeparator.size()));
    } else if (rule.takesNote) {
        grid.setTextMatrix(row, LineNoteColumn(rule.style), extra);
    }
    if (rule.autoSizeMoney)
        grid.autoSize(LineCol::Price, LineCol::Amount);
    return !quantity.isEmpty();
}

QString NoWarehouseMessage(DocumentKind kind)
{
    return QString::fromUtf8(DocumentKindInfoOf(kind).noWarehouseMessage);
}

QString AssemblyNoWarehouseMessage() { return NoWarehouseMessage(DocumentKind::Assembly); }

bool AddGoodsToDocument(WindowBase* opener, const QString& noWarehouseMessage, const QString& warehouseId,
                        PickerContext::Callback onPick)
{
    // An empty message means the kind needs no warehouse: the picker opens without one and
    // warehouseId is ignored.
    if (noWarehouseMessage.isEmpty()) {
        OpenGoodsPicker(std::move(onPick), opener);
        return true;
    }
    // Otherwise an empty warehouse or -1 shows the message, and no picker opens.
    if (warehouseId.isEmpty() || warehouseId == u"-1") {
        Runtime::instance().message(noWarehouseMessage);
        return false;
    }
    OpenGoodsPicker(std::move(onPick), opener, warehouseId);
    return true;
}
