// The public grid object: cell formatting, look, the current cell and
// selection, sorting, the data source and printing.

#include "platform/grid/GridPrivate.h"
#include "platform/text/NumberText.h"

using namespace grid;

// ---- cell formatting ----------------------------------------------------------

qint64 GridObject::cellBackColor(int row, int col) const
{
    // A cell that never had a style of its own has no CellStyle, so it reads -1, the same as a
    // cell whose colour was removed.
    const CellStyle* s = d->style(row, col);
    return s ? s->back : -1;
}

// Sets one colour member of every cell style in a range (-1: none).
static void setRangeColor(GridObject::Impl& d, int row1, int col1, int row2, int col2, qint64 CellStyle::*member,
                          qint64 color)
{
    // Corners may come in either order: (5, 3)-(2, 1) covers the same cells as (2, 1)-(5, 3).
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    // The loops start at 0 and stop at the last row and column, so a range reaching past the grid
    // colours only the cells it has. style(..., true) gives each cell a style to hold the colour,
    // and any negative colour is stored as -1 (no colour).
    for (int r = std::max(0, row1); r <= row2 && r < int(d.rows.size()); ++r)
        for (int c = std::max(0, col1); c <= col2 && c < d.colCount(); ++c)
            if (CellStyle* s = d.style(r, c, true))
                s->*member = color < 0 ? -1 : color;
    // The view is told about the whole requested range, as the range was given after the swaps,
    // even where it reaches past the grid.
    d.cellsChanged(row1, col1, row2, col2);
}

void GridObject::setCellBackColor(int row1, int col1, int row2, int col2, qint64 color)
{
    // The member pointer picks the colour member that setRangeColor writes; the foreground setter
    // passes &CellStyle::fore.
    setRangeColor(*d, row1, col1, row2, col2, &CellStyle::back, color);
}

qint64 GridObject::cellForeColor(int row, int col) const
{
    const CellStyle* s = d->style(row, col);
    return s ? s->fore : -1;
}

void GridObject::setCellForeColor(int row1, int col1, int row2, int col2, qint64 color)
{
    setRangeColor(*d, row1, col1, row2, col2, &CellStyle::fore, color);
}

void GridObject::setCellAlignment(int row, int col, GridAlignment alignment)
{
    // The true argument makes a style for a cell that has none, so that the alignment can be held.
    if (CellStyle* s = d->style(row, col, true)) {
        s->align = alignment;
        d->cellsChanged(row, col, row, col);
    }
}

GridCheck GridObject::cellChecked(int row, int col) const
{
    // checkOf yields the GridCheck number as an int.
    return GridCheck(d->checkOf(row, col));
}

void GridObject::setCellChecked(int row, int col, GridCheck check)
{
    if (!d->validCell(row, col))
        return;
    // In a boolean column a data cell's check is its value: flexChecked stores -1, and both
    // flexUnchecked and flexNoCheckbox store 0. The header row and other columns keep the check in
    // the cell style instead.
    if (d->isBoolCol(col) && row >= d->fixedRows) {
        d->cellRef(row, col) = check == flexChecked ? -1 : 0;
    } else if (CellStyle* s = d->style(row, col, true)) {
        s->check = check;
    }
    d->cellsChanged(row, col, row, col);
}

// ---- look ---------------------------------------------------------------------

#define GRID_COLOR_SETTER(setter, member)                                                                              \
    void GridObject::setter(quint32 color)                                                                             \
    {                                                                                                                  \
        d->member = color;                                                                                             \
        d->applyLook();                                                                                                \
    }
// Each property gets a getter returning the Impl member and a setter that stores it and calls
// applyLook, so a colour change reaches the view at once. foreColorFixed and backColorBkg get only
// the setter.
#define GRID_COLOR_PROPERTY(getter, setter, member)                                                                    \
    quint32 GridObject::getter() const { return d->member; }                                                         \
    GRID_COLOR_SETTER(setter, member)

// This makes backColorSel(), setBackColorSel(), and the same pair for foreColorSel and
// backColorFixed.
GRID_COLOR_PROPERTY(backColorSel, setBackColorSel, backColorSel)
GRID_COLOR_PROPERTY(foreColorSel, setForeColorSel, foreColorSel)
GRID_COLOR_PROPERTY(backColorFixed, setBackColorFixed, backColorFixed)
GRID_COLOR_SETTER(setForeColorFixed, foreColorFixed)
GRID_COLOR_SETTER(setBackColorBkg, backColorBkg)
#undef GRID_COLOR_PROPERTY
#undef GRID_COLOR_SETTER

void GridObject::setSheetBorder(quint32) {}

std::optional<quint32> GridObject::backColorAlternate() const
{
    return d->backColorAlternate;
}

void GridObject::setBackColorAlternate(quint32 color)
{
    // Once this is called the optional holds a value, so backColorAlternate() no longer reads
    // unset.
    d->backColorAlternate = color;
    d->applyLook();
}

GridLineStyle GridObject::gridLines() const { return GridLineStyle(d->gridLines); }
void GridObject::setGridLines(GridLineStyle style) { d->gridLines = style; d->applyLook(); }
GridLineStyle GridObject::gridLinesFixed() const { return GridLineStyle(d->gridLinesFixed); }
void GridObject::setGridLinesFixed(GridLineStyle style) { d->gridLinesFixed = style; d->applyLook(); }
// The appearance value is dropped, not stored.
void GridObject::setAppearance(int) {}
// Unlike appearance, the border style is kept and applied through applyLook.
void GridObject::setBorderStyle(int style) { d->borderStyle = style; d->applyLook(); }
void GridObject::setAutoSizeMode(int) {}
void GridObject::setScrollTrack(bool) {}
GridResize GridObject::allowUserResizing() const { return GridResize(d->allowUserResizing); }
void GridObject::setAllowUserResizing(GridResize mode) { d->allowUserResizing = mode; d->applyLook(); }
bool GridObject::extendLastCol() const { return d->extendLastCol; }
void GridObject::setExtendLastCol(bool on) { d->extendLastCol = on; d->applyLook(); }
// No applyLook here: the flag is read only when data is next loaded.
void GridObject::setAutoResize(bool on) { d->autoResize = on; }

// ---- behaviour ----------------------------------------------------------------

GridSelectionMode GridObject::selectionMode() const
{
    return GridSelectionMode(d->selectionMode);
}

void GridObject::setSelectionMode(GridSelectionMode mode)
{
    // Setting the same mode again keeps the selection. A real change clears both the view's
    // selection and selSeq (the list-box selection order), so no rows selected under one mode
    // linger in another.
    if (mode == d->selectionMode)
        return;
    d->selectionMode = mode;
    d->sel->clearSelection();
    d->selSeq.clear();
    d->applyLook();
}

GridEditable GridObject::editable() const
{
    return GridEditable(d->editable);
}

void GridObject::setEditable(GridEditable mode)
{
    d->editable = mode;
    d->applyLook();
}

GridExplorerBar GridObject::explorerBar() const
{
    return GridExplorerBar(d->explorerBar);
}

void GridObject::setExplorerBar(GridExplorerBar mode)
{
    d->explorerBar = mode;
    d->applyLook();
}

int GridObject::row() const
{
    // With no rows at all there is no current row, not even the header.
    if (d->rows.empty())
        return -1;
    const QModelIndex cur = d->sel->currentIndex();
    // Model rows hold only data rows, so model row 0 is grid row 1 when fixedRows is 1.
    if (cur.isValid())
        return cur.row() + d->fixedRows;
    // No current index means no data row is current: the header row (0) is reported when there is
    // one.
    return d->fixedRows > 0 ? 0 : -1;
}

void GridObject::setRow(int row)
{
    if (!d->isDataRow(row)) {
        // A row below fixedRows (0, or a negative value) removes the current cell. Only in
        // list-box mode do the selected rows stay. A row past the end changes nothing.
        if (row < d->fixedRows && !d->rows.empty()) {
            if (d->selectionMode != flexSelectionListBox)
                d->sel->clearSelection();
            d->sel->clearCurrentIndex();
        }
        return;
    }
    // The current column is kept, which may be fallbackCol when there is no current index, clamped
    // to a column that exists.
    const int c = std::clamp(col(), 0, std::max(0, d->colCount() - 1));
    const QModelIndex idx = d->model->index(row - d->fixedRows, c);
    QItemSelectionModel::SelectionFlags f = QItemSelectionModel::NoUpdate;
    // In list-box mode the flags stay NoUpdate, so the current row moves without touching the rows
    // the user picked.
    switch (d->selectionMode) {
    case flexSelectionByRow: f = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows; break;
    case flexSelectionByColumn: f = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns; break;
    case flexSelectionFree: f = QItemSelectionModel::ClearAndSelect; break;
    default: break;
    }
    d->sel->setCurrentIndex(idx, f);
}

int GridObject::col() const
{
    const QModelIndex cur = d->sel->currentIndex();
    if (cur.isValid())
        return cur.column();
    // Without a current index the column set through setCol is remembered here.
    return d->fallbackCol;
}

void GridObject::setCol(int col)
{
    if (col < 0 || col >= d->colCount())
        return;
    const QModelIndex cur = d->sel->currentIndex();
    // With no current cell there is no index to move, so the column is only stored.
    // afterRowColChange is called here directly, with row() (0 or -1) as both old and new row.
    if (!cur.isValid()) {
        const int old = d->fallbackCol;
        d->fallbackCol = col;
        if (old != col && d->events.afterRowColChange) {
            const int r = row();
            d->events.afterRowColChange(r, old, r, col);
        }
        return;
    }
    const QModelIndex idx = d->model->index(cur.row(), col);
    QItemSelectionModel::SelectionFlags f = QItemSelectionModel::NoUpdate;
    // Only free selection moves the selection with the current cell; in the row and column modes
    // the selection stays as it was.
    if (d->selectionMode == flexSelectionFree)
        f = QItemSelectionModel::ClearAndSelect;
    d->sel->setCurrentIndex(idx, f);
}

int GridObject::mouseRow() const
{
    return d->mouseRow;
}

int GridObject::mouseCol() const
{
    return d->mouseCol;
}

QPoint GridObject::lastMousePos() const
{
    return d->lastMouse;
}

void GridObject::showCell(int row, int col)
{
    if (!d->view)
        return;
    // The column is clamped, so showCell(row, 99) still scrolls the row into view.
    const QModelIndex idx = d->modelIndex(row, std::clamp(col, 0, std::max(0, d->colCount() - 1)));
    if (idx.isValid())
        d->view->scrollTo(idx);
}

bool GridObject::editCell(int row, int col)
{
    if (!d->view)
        return false;
    const QModelIndex idx = d->modelIndex(row, col);
    // A cell the model does not flag editable (such as a fixed column) is refused before editAt is
    // reached.
    if (!idx.isValid() || !(d->model->flags(idx) & Qt::ItemIsEditable))
        return false;
    return d->editAt(idx);
}

QList<int> GridObject::selectedRowList() const
{
    QList<int> out;
    if (d->selectionMode == flexSelectionListBox) {
        // selSeq is keyed by row id, not by grid row, so the id-to-row map is rebuilt first. Rows
        // that sorting or removal has moved are then found at their present place, and ids of
        // removed rows are skipped.
        d->rebuildIdMap();
        std::vector<std::pair<quint64, int>> order;
        order.reserve(d->selSeq.size());
        for (const auto& [id, seq] : d->selSeq) {
            auto it = d->idToRow.find(id);
            if (it != d->idToRow.end())
                order.emplace_back(seq, it->second);
        }
        // The pairs sort by sequence number, putting the rows in the order they were selected;
        // each row is then taken from its pair.
        std::sort(order.begin(), order.end());
        out.reserve(int(order.size()));
        for (const auto& p : order)
            out << p.second;
        return out;
    }
    std::vector<int> rows;
    // Selection ranges can overlap or cover several cells of one row (free mode: two cells picked
    // in row 3 give row 3 twice), hence the sort and unique.
    for (const QItemSelectionRange& range : d->sel->selection())
        for (int m = range.top(); m <= range.bottom(); ++m)
            rows.push_back(m + d->fixedRows);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows)
        out << r;
    return out;
}

int GridObject::selectedRows() const
{
    // The rows are counted without building and sorting the ordered list.
    if (d->selectionMode == flexSelectionListBox) {
        d->rebuildIdMap();
        int n = 0;
        for (const auto& entry : d->selSeq)
            if (d->idToRow.count(entry.first))
                ++n;
        return n;
    }
    return int(selectedRowList().size());
}

int GridObject::selectedRow(int index) const
{
    const QList<int> list = selectedRowList();
    return index >= 0 && index < list.size() ? list[index] : -1;
}

bool GridObject::isSelected(int row) const
{
    if (!d->isDataRow(row))
        return false;
    // One selected cell is enough to count the whole row as selected, even in free mode.
    return d->sel->rowIntersectsSelection(row - d->fixedRows, QModelIndex());
}

void GridObject::select(int row, bool selected)
{
    if (!d->isDataRow(row) || d->colCount() == 0)
        return;
    // idx is used only in free mode, where a single cell of the row is selected.
    const QModelIndex idx = d->model->index(row - d->fixedRows, d->selectableCol());
    QItemSelectionModel::SelectionFlags f = selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    // Outside list-box mode, selecting replaces the selection, while deselecting removes only this
    // row. In list-box mode rows are added to, or taken from, what is already selected.
    if (d->selectionMode != flexSelectionListBox && selected)
        f = QItemSelectionModel::ClearAndSelect;
    // Every mode but free widens the selection to whole rows.
    if (d->selectionMode != flexSelectionFree)
        f |= QItemSelectionModel::Rows;
    const QItemSelection range(d->model->index(row - d->fixedRows, 0),
                               d->model->index(row - d->fixedRows, d->colCount() - 1));
    d->sel->select(d->selectionMode == flexSelectionFree ? QItemSelection(idx, idx) : range, f);
}

void GridObject::clearSelection()
{
    d->sel->clearSelection();
    d->selSeq.clear();
}

void GridObject::sort(int col, bool ascending)
{
    d->doSort(col, ascending);
}

void GridObject::arrangeRows(int col, bool ascending)
{
    // false: the rows are ordered, but the stored sort state is left alone and afterSort is not
    // called.
    d->doSort(col, ascending, false);
}

int GridObject::sortCol() const
{
    return d->sortColumn;
}

bool GridObject::sortAscending() const
{
    return d->sortAsc;
}

// The data rows row1..row2 of a column sum: all of them by default.
static void sumRows(const GridObject::Impl& d, int& row1, int& row2)
{
    // With rows() 5 and one fixed row, the defaults cover rows 1..4; row2 = 10 is cut to 4. When
    // row1 ends above row2 the loop adds nothing.
    if (row1 < 0)
        row1 = d.fixedRows;
    if (row2 < 0)
        row2 = int(d.rows.size()) - 1;
    row1 = std::max(row1, d.fixedRows);
    row2 = std::min(row2, int(d.rows.size()) - 1);
}

namespace {

// Units of a cell that are added as a whole number: those of any amount a
// money column holds, so that no count of rows overflows their sum.
constexpr __int128 kMaxCellUnits = __int128(1) << 64;

}  // namespace

double GridObject::sum(int col, int row1, int row2) const
{
    if (col < 0 || col >= d->colCount())
        return 0;
    sumRows(*d, row1, row2);
    double s = 0;
    for (int r = row1; r <= row2; ++r) {
        // A NULL of the row store counts 0 without its value being made.
        if (const char* p = d->storeCell(r, col)) {
            if (d->store->typeIdOf(p) != QMetaType::UnknownType)
                s += grid::toNumber(GridObject::Impl::shownStoreValue(d->store->valueAt(p)));
            continue;
        }
        s += grid::toNumber(d->cell(r, col));
    }
    return s;
}

Decimal GridObject::shownSum(int col, int row1, int row2, int maxPlaces) const
{
    Decimal s;
    if (col < 0 || col >= d->colCount())
        return s;
    sumRows(*d, row1, row2);
    const QString& format = d->cols[col].format;
    // A number under a format of digits alone is added as whole units of
    // its last shown place, which is what its text shows without making
    // the text; every other cell by its shown text. Units of more places
    // than asked for would need rounding again: those cells go the long way.
    int places = PlainNumberFormatPlaces(format);
    // A format that shows more places than maxPlaces would need every figure rounded again, so the
    // unit path is turned off.
    if (maxPlaces >= 0 && places > maxPlaces)
        places = -1;
    // A cell's units fit 64 bits, so no count of rows a grid holds
    // overflows their 128-bit sum.
    __int128 units = 0;
    // Each figure is rounded on its own before it is added, so the total equals the sum of the
    // rounded figures.
    const auto add = [&](const Decimal& figure) { s += maxPlaces >= 0 ? figure.roundedTo(maxPlaces) : figure; };
    for (int r = row1; r <= row2; ++r) {
        // An engine's exact decimal (a NUMERIC of the row store) by its
        // digits; a double (SQLite's REAL) by the fifteen digits it shows.
        const char* p = d->storeCell(r, col);
        if (const std::optional<Decimal> exact = p ? d->store->numericOf(p) : std::nullopt) {
            const std::optional<__int128> x = places >= 0 ? exact->toUnits(places) : std::nullopt;
            // A cell's units must stay within ±2^64 to be added as an integer. Larger amounts go
            // through ShownDecimal as exact decimals.
            if (x && *x > -kMaxCellUnits && *x < kMaxCellUnits) {
                units += *x;
                continue;
            }
            // If ShownDecimal gives none, the cell falls through to the text path below.
            if (const std::optional<Decimal> shown = ShownDecimal(*exact, format)) {
                add(*shown);
                continue;
            }
        } else if (places >= 0) {
            const QVariant v = d->cell(r, col);
            qint64 x = 0;
            // Only numeric values become units. A text cell, even one reading a number, goes by
            // its shown text.
            if (IsNumericVariant(v) && ShownUnits(v.toDouble(), places, &x)) {
                units += x;
                continue;
            }
        }
        // The shown text, parsed exactly, is the figure. A text that is not wholly a number gives
        // none and goes on to the next step.
        if (const std::optional<Decimal> x = Decimal::fromText(d->displayText(r, col))) {
            add(*x);
            continue;
        }
        // A number shown with text around it ("10.01元"): its figure.
        bool ok = false;
        // toNumber finds a figure inside a text, such as "10.01元". That figure is rounded the way
        // the format shows it.
        const double v = grid::toNumber(d->cell(r, col), &ok);
        if (const std::optional<Decimal> x = ok ? Decimal::fromDouble(v) : std::nullopt) {
            if (const std::optional<Decimal> shown = ShownDecimal(*x, format))
                add(*shown);
        }
    }
    // The integer units are added once, after the loop. When places is negative no cell added
    // units.
    if (places >= 0)
        s += Decimal::fromUnits(units, places);
    return s;
}

// ---- data source --------------------------------------------------------------

void GridObject::setDataSource(const RecordsetObject& recordset)
{
    // The lambda captures its own copy of the recordset object, so each refresh asks it again. A
    // state of 0 (closed) gives nullopt and the grid keeps what it shows. The rows come only
    // through the shared row store, with no value lists.
    setDataSource(GridDataSource([rs = recordset]() -> std::optional<GridData> {
        if (rs.state() == 0)
            return std::nullopt;
        return GridData{rs.fieldNames(), {}, rs.rowStore()};
    }));
}

void GridObject::setDataSource(GridDataSource source)
{
    // The source is stored before the refresh, so that dataRefresh reads it; later calls of
    // dataRefresh reload from it.
    d->source = std::move(source);
    dataRefresh();
}

void GridObject::setData(const GridData& data)
{
    // After a one-off fill there is no source, so dataRefresh does nothing.
    d->source = nullptr;
    d->load(data);
}

bool GridObject::hasDataSource() const
{
    return bool(d->source);
}

void GridObject::dataRefresh()
{
    if (!d->source)
        return;
    // The copy keeps the callable alive and unchanged even if a load handler calls setDataSource
    // while it runs.
    const GridDataSource source = d->source;  // a handler may bind another source
    std::optional<GridData> data = source();
    // A source with no result leaves the rows, formatting and selection untouched.
    if (!data)
        return;
    d->load(*data);
}

void GridObject::clearDataSource()
{
    d->source = nullptr;
}

void GridObject::setRowColors(std::vector<GridRowColor> rules)
{
    // The rules colour only loads that come later; rows already shown keep their colours.
    d->rowColors = std::move(rules);
}

// ---- printing -----------------------------------------------------------------

QList<int> GridObject::printColumns() const
{
    QList<int> out;
    // The scan starts after the fixed columns and skips columns flagged hidden. A column of width
    // 0 is not flagged, so it stays in the list.
    for (int c = d->effFixedCols(); c < d->colCount(); ++c)
        if (!d->cols[c].hidden)
            out << c;
    if (d->view) {
        QHeaderView* h = d->view->horizontalHeader();
        // Without a view the columns stay in index order. With one, a stable sort by visual index
        // follows columns the user dragged to a new place.
        std::stable_sort(out.begin(), out.end(), [h](int a, int b) { return h->visualIndex(a) < h->visualIndex(b); });
    }
    return out;
}
