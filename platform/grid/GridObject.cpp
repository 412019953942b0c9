// The public grid object: creating it, its size and layout, cells and
// columns. Formatting, look, the current cell and selection, sorting, the
// data source and printing are in GridObjectBehaviour.cpp.

#include "platform/grid/AutoSize.h"
#include "platform/grid/GridPrivate.h"

#include <functional>

using namespace grid;

// Backs the public grid object, a handle that shares one Impl among all its copies: the grid's
// rows, columns, selection model and the views built over it. The row vector holds the fixed
// header rows first, shown through the horizontal header, then the data rows, which the model
// numbers from zero, so model row = grid row - fixedRows. Each size or content change is announced
// to the model with begin/end insert, remove or reset calls, marks the id map dirty when row
// positions move, and then pushes widths, heights or looks to the views. Sizes are kept in twips
// and turned into pixels only when they reach a view; without a view, positions come from the
// stored widths and heights.
GridObject::Impl::Impl()
{
    model = std::make_unique<GridModel>(this);
    // The selection model is built over the model, so the model must exist first.
    sel = std::make_unique<QItemSelectionModel>(model.get());
    // The connections are kept so the destructor can cut them; both lambdas capture this.
    selConn = QObject::connect(sel.get(), &QItemSelectionModel::selectionChanged,
                               [this](const QItemSelection& s, const QItemSelection& d) { onSelectionChanged(s, d); });
    curConn = QObject::connect(sel.get(), &QItemSelectionModel::currentChanged,
                               [this](const QModelIndex& c, const QModelIndex& p) { onCurrentChanged(c, p); });
    // A new grid has one header row and no columns, as SetupGrid leaves it.
    rows.push_back(newRow());
    // Every row gets its own id from takeId; removeItem uses it to drop the row's selSeq entry.
    rows.back().id = takeId();
}

GridObject::Impl::~Impl()
{
    // Disconnected first, so signals raised while the members are torn down cannot reach handlers
    // of a dying Impl.
    QObject::disconnect(selConn);
    QObject::disconnect(curConn);
    // Either view may be null. The views outlive this Impl through deleteLater, so their back
    // pointers and their delegate's back pointer are cleared, and the model this Impl owns is
    // detached from them.
    for (GridTableView* v : {frozen.data(), view.data()}) {
        if (!v)
            continue;
        v->g = nullptr;
        if (auto* dlg = dynamic_cast<GridDelegate*>(v->itemDelegate()))
            dlg->g = nullptr;
        v->hide();
        v->setModel(nullptr);
        v->deleteLater();
    }
}

// ---------------------------------------------------------------------------
// GridObject
// ---------------------------------------------------------------------------

GridObject::GridObject() : d(std::make_shared<Impl>()) {}
// Wraps an existing Impl, so the new handle shares its state.
GridObject::GridObject(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
GridObject::~GridObject() = default;
// Copies share one Impl and act on the same grid.
GridObject::GridObject(const GridObject&) = default;
GridObject& GridObject::operator=(const GridObject&) = default;

// With a null placeholder this returns a grid that has no view. Otherwise the view fills the
// placeholder's layout, which is created with zero margins and spacing if missing.
GridObject GridObject::createOver(QWidget* placeholder)
{
    GridObject g;
    if (!placeholder)
        return g;
    QLayout* lay = placeholder->layout();
    if (!lay) {
        lay = new QVBoxLayout(placeholder);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
    } else {
        // A grid made over this placeholder before gives way.
        while (QLayoutItem* item = lay->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->hide();
            delete item;
        }
    }
    // A recorded placeholder makes move do nothing, since the layout places the view.
    g.d->placeholder = placeholder;
    g.d->buildView(placeholder);
    g.d->view->setObjectName(placeholder->objectName() + QStringLiteral("_grid"));
    lay->addWidget(g.d->view);
    g.d->view->show();
    return g;
}

// A null parent gives a grid with no view. Otherwise the view is placed at rect in the parent.
GridObject GridObject::create(QWidget* parent, const QRect& rect)
{
    GridObject g;
    if (!parent)
        return g;
    g.d->buildView(parent);
    g.d->view->setGeometry(rect);
    g.d->view->show();
    return g;
}

void GridObject::move(const QRect& rect)
{
    // Layout-managed grids and grids without a view ignore the call.
    if (!d->view || d->placeholder)
        return;
    d->view->setGeometry(rect);
}

QTableView* GridObject::widget() const
{
    return d->view.data();
}

void GridObject::setFocus()
{
    if (d->view)
        d->view->setFocus();
}

GridEvents& GridObject::events()
{
    return d->events;
}

// ---- size and layout --------------------------------------------------------

int GridObject::rows() const
{
    return int(d->rows.size());
}

void GridObject::setRows(int n)
{
    // Negative counts become 0.
    n = std::max(0, n);
    const int cur = int(d->rows.size());
    if (n == cur)
        return;
    // Model row signals cannot express a header row coming or going, so a full reset is used.
    // Example: fixedRows 1, cur 0, n 3 adds the header and two data rows in one reset.
    if (cur < d->fixedRows || n < d->fixedRows) {
        // The header row comes or goes.
        d->beginReset();
        while (int(d->rows.size()) < n) {
            d->rows.push_back(d->newRow());
            d->rows.back().id = d->takeId();
        }
        // Shrinks when n < cur; the loop above only grows the vector.
        d->rows.resize(size_t(n));
        d->endReset();
        return;
    }
    if (n > cur) {
        // Example: fixedRows 1, cur 3, n 5 inserts model rows 2..3, which are grid rows 3..4.
        d->model->doBeginInsertRows(cur - d->fixedRows, n - 1 - d->fixedRows);
        d->rows.reserve(size_t(n));
        for (int i = cur; i < n; ++i) {
            d->rows.push_back(d->newRow());
            d->rows.back().id = d->takeId();
        }
        // Row positions changed, so the id map must be rebuilt.
        d->idMapDirty = true;
        d->model->doEndInsertRows();
    } else {
        d->model->doBeginRemoveRows(n - d->fixedRows, cur - 1 - d->fixedRows);
        d->rows.resize(size_t(n));
        d->idMapDirty = true;
        d->model->doEndRemoveRows();
    }
}

int GridObject::cols() const
{
    return d->colCount();
}

void GridObject::setCols(int n)
{
    // Negative counts become 0.
    n = std::max(0, n);
    const int cur = d->colCount();
    if (n == cur)
        return;
    if (n > cur)
        d->model->doBeginInsertColumns(cur, n - 1);
    else
        d->model->doBeginRemoveColumns(n, cur - 1);
    d->cols.resize(size_t(n));
    // Rows reading the row store show nothing beyond the columns they had.
    d->storeCols = std::clamp(n - d->storeFirstCol, 0, d->storeCols);
    for (GridRow& r : d->rows) {
        // Rows whose src is 0 or more read from the row store and keep their own cells untouched.
        // Styles are only shortened, never lengthened.
        if (r.src < 0)
            r.cells.resize(n);
        if (r.style && int(r.style->size()) > n)
            r.style->resize(size_t(n));
    }
    if (n > cur)
        d->model->doEndInsertColumns();
    else
        d->model->doEndRemoveColumns();
    // Header texts live in row 0 and appear in the horizontal header, so that header is told about
    // them.
    if (d->fixedRows > 0 && n > 0)
        d->model->headerDataChanged(Qt::Horizontal, 0, n - 1);
    d->applyColumns();
}

int GridObject::fixedRows() const
{
    return d->fixedRows;
}

int GridObject::fixedCols() const
{
    return d->fixedCols;
}

void GridObject::setFixedCols(int n)
{
    n = std::max(0, n);
    if (n == d->fixedCols)
        return;
    // The change is wrapped in a full model reset, then the look is applied again.
    d->beginReset();
    d->fixedCols = n;
    d->endReset();
    d->applyLook();
}

int GridObject::frozenCols() const
{
    return d->frozenCols;
}

void GridObject::setFrozenCols(int n)
{
    n = std::max(0, n);
    if (n == d->frozenCols)
        return;
    // Only the column layout changes; the model is not signalled.
    d->frozenCols = n;
    d->applyColumns();
}

// Only the text before the first ';' is read, split on '|' into one column per part. A leading
// '<', '^' or '>' gives left, centre or right alignment and is dropped; the rest becomes the
// header text. Example: "<Name|>Amount" makes two columns, Name left-centre and Amount
// right-centre.
void GridObject::setFormatString(const QString& format)
{
    QString head = format;
    const int semi = head.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        head = head.left(semi);
    const QStringList parts = head.split(QLatin1Char('|'));
    setCols(int(parts.size()));
    // With a header row wanted but no rows, setRows(1) takes its reset path and creates it.
    if (d->fixedRows > 0 && d->rows.empty())
        setRows(1);
    for (int c = 0; c < int(parts.size()); ++c) {
        QString text = parts[c];
        int align = flexAlignGeneral;
        if (text.startsWith(QLatin1Char('<')))
            align = flexAlignLeftCenter;
        else if (text.startsWith(QLatin1Char('^')))
            align = flexAlignCenterCenter;
        else if (text.startsWith(QLatin1Char('>')))
            align = flexAlignRightCenter;
        if (align != flexAlignGeneral)
            text = text.mid(1);
        d->cols[c].alignment = align;
        // Without a header row the texts are discarded and only the alignments remain.
        if (d->fixedRows > 0)
            d->cellRef(0, c) = text;
    }
    if (d->fixedRows > 0 && d->colCount() > 0)
        d->model->headerDataChanged(Qt::Horizontal, 0, d->colCount() - 1);
    d->allChanged();
    if (d->colCount() > 0) {
        // Sized to the header texts only.
        const QFontMetrics fm = d->view ? d->view->horizontalHeader()->fontMetrics()
                                        : QFontMetrics(QApplication::font());
        for (int c = 0; c < d->colCount(); ++c) {
            // Width is header text width plus 12 pixels, with a floor of 8. Example: a 40-pixel
            // header "Amount" gives 52 pixels; a grid with no header row gives 12.
            const int w = fm.horizontalAdvance(d->fixedRows > 0 ? d->displayText(0, c) : QString()) + 12;
            d->cols[c].widthTwips = d->pxToTwipsX(std::max(w, 8));
        }
        d->applyColumns();
    }
}

// ---- cells --------------------------------------------------------------------

QString GridObject::textMatrix(int row, int col) const
{
    return d->cellText(row, col);
}

void GridObject::setTextMatrix(int row, int col, const QString& text)
{
    setValue(row, col, text);
}

QVariant GridObject::value(int row, int col) const
{
    if (!d->validCell(row, col))
        return {};
    return d->cell(row, col);
}

std::optional<Decimal> GridObject::decimal(int row, int col) const
{
    if (!d->validCell(row, col))
        return std::nullopt;
    // A cell read from the row store is asked first for its exact numeric value. Otherwise the
    // cell's variant is converted.
    if (const char* p = d->storeCell(row, col)) {
        if (std::optional<Decimal> exact = d->store->numericOf(p))
            return exact;
    }
    return Decimal::fromVariant(d->cell(row, col));
}

QString GridObject::figureText(int row, int col) const
{
    const QVariant v = value(row, col);
    // Strings, invalid and null values give the cell text. Other values give their decimal text,
    // or the cell text if no decimal can be made.
    if (v.typeId() == QMetaType::QString || !v.isValid() || v.isNull())
        return textMatrix(row, col);
    const std::optional<Decimal> figure = decimal(row, col);
    return figure ? figure->toText() : textMatrix(row, col);
}

void GridObject::setValue(int row, int col, const QVariant& value)
{
    if (!d->validCell(row, col))
        return;
    d->cellRef(row, col) = value;
    d->cellsChanged(row, col, row, col);
}

QString GridObject::textDisplay(int row, int col) const
{
    if (!d->validCell(row, col))
        return QString(QLatin1String(""));
    // Data cells of a boolean column show no text; header cells still do.
    if (row >= d->fixedRows && d->isBoolCol(col))
        return QString(QLatin1String(""));
    return d->displayText(row, col);
}

double GridObject::valueMatrix(int row, int col) const
{
    // Invalid cells read as 0.
    if (!d->validCell(row, col))
        return 0;
    return grid::toNumber(d->cell(row, col));
}

int GridObject::colByHeader(const QString& header) const
{
    // Without a header row there is nothing to match. Otherwise the first column whose row-0 text
    // equals header wins.
    if (d->fixedRows < 1 || d->rows.empty())
        return -1;
    for (int c = 0; c < d->colCount(); ++c)
        if (d->cellText(0, c) == header)
            return c;
    return -1;
}

QString GridObject::colKey(int col) const
{
    if (col < 0 || col >= d->colCount())
        return QString();
    return d->cols[col].key;
}

int GridObject::colIndex(const QString& key) const
{
    // First column with that key, or -1.
    for (int c = 0; c < d->colCount(); ++c)
        if (d->cols[c].key == key)
            return c;
    return -1;
}

void GridObject::addItem(const QString& item, int index)
{
    const int count = int(d->rows.size());
    // Out-of-range positions append. Example: fixedRows 1 and 4 rows; index 0 becomes 4.
    if (index < d->fixedRows || index > count)
        index = count;
    // With no header row yet, the item goes through setRows's reset path and itself fills the next
    // row, which may be the header.
    if (count < d->fixedRows) {
        // No header row yet: the row simply follows.
        setRows(count + 1);
        index = count;
    } else {
        d->model->doBeginInsertRows(index - d->fixedRows, index - d->fixedRows);
        GridRow r = d->newRow();
        r.id = d->takeId();
        d->rows.insert(d->rows.begin() + index, std::move(r));
        d->idMapDirty = true;
        d->model->doEndInsertRows();
    }
    // Tab-separated parts fill columns from the left; parts beyond the column count are dropped.
    const QStringList parts = item.split(QLatin1Char('\t'));
    for (int c = 0; c < int(parts.size()) && c < d->colCount(); ++c)
        d->cellRef(index, c) = parts[c];
    d->rowChanged(index);
}

void GridObject::removeItem(int row)
{
    // Header rows and out-of-range rows are ignored.
    if (!d->isDataRow(row))
        return;
    const int m = row - d->fixedRows;
    d->model->doBeginRemoveRows(m, m);
    // The removed row's selection sequence entry is dropped by its id.
    d->selSeq.erase(d->rows[row].id);
    d->rows.erase(d->rows.begin() + row);
    d->idMapDirty = true;
    d->model->doEndRemoveRows();
}

void GridObject::clear(GridClearWhere where, GridClearWhat what)
{
    // Everything clears both text and formatting.
    const bool text = what == flexClearEverything || what == flexClearText;
    const bool format = what == flexClearEverything || what == flexClearFormatting;
    auto clearCell = [&](int r, int c) {
        if (!d->validCell(r, c))
            return;
        if (text)
            d->cellRef(r, c) = QVariant();
        if (format && d->rows[r].style && c < int(d->rows[r].style->size()))
            (*d->rows[r].style)[c] = CellStyle{};
    };
    if (where == flexClearSelection) {
        // Selection ranges are in model rows, so fixedRows is added back. Formatting is reset only
        // in cells that already have a style entry.
        for (const QItemSelectionRange& range : d->sel->selection())
            for (int m = range.top(); m <= range.bottom(); ++m)
                for (int c = range.left(); c <= range.right(); ++c)
                    clearCell(m + d->fixedRows, c);
        d->allChanged();
        return;
    }
    // Scrollable starts after the header rows and effFixedCols; any other where value starts at
    // row and column 0.
    const int r0 = where == flexClearScrollable ? d->fixedRows : 0;
    const int c0 = where == flexClearScrollable ? d->effFixedCols() : 0;
    for (int r = r0; r < int(d->rows.size()); ++r) {
        GridRow& row = d->rows[r];
        // Whole rows are reset at once: a fresh empty cell list, a detach from the row store, and
        // row data removed only on Everything. Clearing text alone keeps the row data.
        if (c0 == 0) {
            if (text) {
                row.cells = QVariantList(d->cols.size());
                row.src = -1;
                if (what == flexClearEverything)
                    row.data.reset();
            }
            if (format)
                row.style.reset();
        } else {
            for (int c = c0; c < d->colCount(); ++c)
                clearCell(r, c);
        }
    }
    d->allChanged();
}

QVariant GridObject::rowData(int row) const
{
    // Returns a copy of the stored row data, or an invalid QVariant if the row has none.
    return d->validRow(row) && d->rows[row].data ? *d->rows[row].data : QVariant();
}

void GridObject::setRowData(int row, const QVariant& data)
{
    if (d->validRow(row))
        d->rows[row].data = std::make_unique<QVariant>(data);
}

bool GridObject::rowHidden(int row) const
{
    return d->validRow(row) && d->rows[row].hidden;
}

void GridObject::setRowHidden(int row, bool hidden)
{
    if (!d->validRow(row))
        return;
    d->rows[row].hidden = hidden;
    // The flag is only ever set here, never cleared.
    if (hidden)
        d->anyHiddenRows = true;
    // Hiding a header row hides the horizontal header in every view.
    if (row < d->fixedRows) {
        for (GridTableView* v : d->views())
            v->horizontalHeader()->setVisible(!hidden);
        return;
    }
    for (GridTableView* v : d->views())
        v->setRowHidden(row - d->fixedRows, hidden);
}

// ---- columns ------------------------------------------------------------------

int GridObject::colWidth(int col) const
{
    if (col < 0 || col >= d->colCount())
        return 0;
    // A negative stored width means the default column width, turned into twips.
    const int w = d->cols[col].widthTwips;
    if (w >= 0)
        return w;
    return d->pxToTwipsX(kDefaultColPx);
}

void GridObject::setColWidth(int col, int twips)
{
    if (col < 0 || col >= d->colCount())
        return;
    // Negative widths become 0. The frozen view is laid out again since the column may be frozen.
    d->cols[col].widthTwips = std::max(0, twips);
    d->applyColumn(col);
    d->layoutFrozen();
}

bool GridObject::colHidden(int col) const
{
    return col >= 0 && col < d->colCount() && d->cols[col].hidden;
}

void GridObject::setColHidden(int col, bool hidden)
{
    if (col < 0 || col >= d->colCount())
        return;
    d->cols[col].hidden = hidden;
    d->applyColumn(col);
    d->layoutFrozen();
}

QString GridObject::colFormat(int col) const
{
    return col >= 0 && col < d->colCount() ? d->cols[col].format : QString();
}

void GridObject::setColFormat(int col, const QString& format)
{
    // The same format again changes no cell: nothing to redraw.
    if (col < 0 || col >= d->colCount() || d->cols[col].format == format)
        return;
    d->cols[col].format = format;
    // Header cells are not redrawn, only data rows.
    d->cellsChanged(d->fixedRows, col, int(d->rows.size()) - 1, col);
}

GridAlignment GridObject::colAlignment(int col) const
{
    return col >= 0 && col < d->colCount() ? GridAlignment(d->cols[col].alignment) : flexAlignGeneral;
}

void GridObject::setColAlignment(int col, GridAlignment alignment)
{
    if (col < 0 || col >= d->colCount())
        return;
    d->cols[col].alignment = alignment;
    // Header rows are included, since alignment applies to them too.
    d->cellsChanged(0, col, int(d->rows.size()) - 1, col);
}

GridDataType GridObject::colDataType(int col) const
{
    return col >= 0 && col < d->colCount() ? GridDataType(d->cols[col].dataType) : flexDTEmpty;
}

void GridObject::setColDataType(int col, GridDataType type)
{
    if (col < 0 || col >= d->colCount())
        return;
    d->cols[col].dataType = type;
    // Turning a column boolean rewrites its data cells as -1 or 0. Numbers give -1 if nonzero;
    // strings that do not convert as numbers give -1 only for "true", trimmed and ignoring case.
    // Example: 2 becomes -1, " TRUE " becomes -1, "no" becomes 0. Empty cells and other types are
    // left, and a cell is written only when its value changes.
    if (type == flexDTBoolean) {
        for (int r = d->fixedRows; r < int(d->rows.size()); ++r) {
            const QVariant v = d->cell(r, col);
            if (v.isNull() || !v.isValid())
                continue;
            bool ok = false;
            const double n = grid::toNumber(v, &ok);
            QVariant checked;
            if (ok)
                checked = n != 0 ? -1 : 0;
            else if (v.typeId() == QMetaType::QString)
                checked = v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? -1 : 0;
            else
                continue;
            if (checked != v)
                d->cellRef(r, col) = checked;
        }
    }
    d->cellsChanged(d->fixedRows, col, int(d->rows.size()) - 1, col);
}

void GridObject::autoSize(int col1, int col2)
{
    d->autoSizeColumns(col1, col2);
}

// Does nothing without a view or when the visible columns already fit the viewport.
void GridObject::fitColumnsToView()
{
    if (!d->view)
        return;
    const int room = d->pxToTwipsX(d->view->viewport()->width());
    // No column is cut below this floor, even if the columns then still overflow.
    const int least = d->pxToTwipsX(AutoSizeWidthCap(d->view->fontMetrics(), 0));
    std::vector<int> widths;
    int total = 0;
    for (int c = 0; c < d->colCount(); ++c)
        if (!d->cols[c].hidden) {
            widths.push_back(colWidth(c));
            total += widths.back();
        }
    if (total <= room)
        return;
    // The k widest cut to one width w, the others as they are: the smallest
    // k whose w leaves the next column whole.
    std::sort(widths.begin(), widths.end(), std::greater<>());
    int rest = total;
    int width = least;
    // Example: room 100 and widths 60, 30, 20 (total 110). At k 0, rest is 50 and w is 50, which
    // is at least the next width 30, so width is 50. Only the 60 column shrinks, and the total
    // becomes 100.
    for (size_t k = 0; k < widths.size(); ++k) {
        rest -= widths[k];
        const int w = (room - rest) / int(k + 1);
        if (k + 1 == widths.size() || w >= widths[k + 1]) {
            width = std::max(least, w);
            break;
        }
    }
    for (int c = 0; c < d->colCount(); ++c)
        if (!d->cols[c].hidden && colWidth(c) > width) {
            d->cols[c].widthTwips = width;
            d->applyColumn(c);
        }
    d->layoutFrozen();
}

int GridObject::colPos(int col) const
{
    if (col < 0 || col >= d->colCount())
        return 0;
    if (d->view) {
        // Frozen columns are measured in the frozen view when it is shown. Without a view, the
        // visible widths before col are summed.
        int x = d->view->columnViewportPosition(col);
        if (col < d->frozenCount() && d->frozen && d->frozen->isVisible())
            x = d->frozen->columnViewportPosition(col);
        return d->pxToTwipsX(x);
    }
    int x = 0;
    for (int c = 0; c < col; ++c)
        if (!d->cols[c].hidden)
            x += colWidth(c);
    return x;
}

int GridObject::rowPos(int row) const
{
    if (!d->validRow(row))
        return 0;
    // Header rows sit at 0. Data rows sit below the header's height when it is visible.
    if (row < d->fixedRows)
        return 0;
    if (d->view) {
        const int header = d->view->horizontalHeader()->isVisible() ? d->view->horizontalHeader()->height() : 0;
        return d->pxToTwipsY(d->view->rowViewportPosition(row - d->fixedRows) + header);
    }
    // Without a view: the header height plus the heights of the visible data rows above.
    int y = d->fixedRows > 0 ? rowHeight(0) : 0;
    for (int r = d->fixedRows; r < row; ++r)
        if (!d->rows[r].hidden)
            y += rowHeight(r);
    return y;
}

QRect GridObject::cellRect(int row, int col) const
{
    if (!d->view || !d->validCell(row, col))
        return {};
    QTableView* v = d->view;
    // Frozen columns are read from the frozen view while it is visible. The rectangle is mapped
    // into the main view's coordinates.
    if (col < d->frozenCount() && d->frozen && d->frozen->isVisible())
        v = d->frozen;
    if (row < d->fixedRows) {
        QHeaderView* h = v->horizontalHeader();
        const QRect r(h->sectionViewportPosition(col), 0, h->sectionSize(col), h->height());
        return QRect(h->viewport()->mapTo(d->view.data(), r.topLeft()), r.size());
    }
    const QRect r = v->visualRect(d->model->index(row - d->fixedRows, col));
    // Cells scrolled out of sight give an invalid rect, returned as empty.
    if (!r.isValid())
        return {};
    return QRect(v->viewport()->mapTo(d->view.data(), r.topLeft()), r.size());
}

int GridObject::rowHeight(int row) const
{
    if (!d->validRow(row))
        return 0;
    if (row < d->fixedRows) {
        // A stored header height wins, then the live header's height, then the default row height.
        if (d->headerHeightTwips >= 0)
            return d->headerHeightTwips;
        if (d->view)
            return d->pxToTwipsY(d->view->horizontalHeader()->height());
        return d->pxToTwipsY(d->defaultRowPx());
    }
    if (d->rows[row].heightTwips >= 0)
        return d->rows[row].heightTwips;
    return d->pxToTwipsY(d->defaultRowPx());
}

void GridObject::setRowHeight(int row, int twips)
{
    if (!d->validRow(row))
        return;
    twips = std::max(0, twips);
    // A header row's height is stored once for the header and applied through applyLook.
    if (row < d->fixedRows) {
        d->headerHeightTwips = twips;
        d->applyLook();
        return;
    }
    d->rows[row].heightTwips = twips;
    d->anyRowHeights = true;
    for (GridTableView* v : d->views())
        v->setRowHeight(row - d->fixedRows, std::max(1, d->twipsToPxY(twips)));
}

int GridObject::rowHeightMin() const
{
    return d->rowHeightMinTwips;
}

void GridObject::setRowHeightMin(int twips)
{
    // Negative minimums become 0; the rows are then laid out again.
    d->rowHeightMinTwips = std::max(0, twips);
    d->applyRows();
}
