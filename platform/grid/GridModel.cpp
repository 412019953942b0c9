// The table model of the grid object and the data side of its shared
// instance: cell texts and styles, loading rows, sorting.

#include "platform/grid/GridPrivate.h"

#include <charconv>

namespace grid {

Qt::Alignment qtAlignment(int a)
{
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    switch (a) {
    case flexAlignLeftTop: h = Qt::AlignLeft; v = Qt::AlignTop; break;
    case flexAlignLeftCenter: h = Qt::AlignLeft; break;
    case flexAlignLeftBottom: h = Qt::AlignLeft; v = Qt::AlignBottom; break;
    case flexAlignCenterTop: h = Qt::AlignHCenter; v = Qt::AlignTop; break;
    case flexAlignCenterCenter: h = Qt::AlignHCenter; break;
    case flexAlignCenterBottom: h = Qt::AlignHCenter; v = Qt::AlignBottom; break;
    case flexAlignRightTop: h = Qt::AlignRight; v = Qt::AlignTop; break;
    case flexAlignRightCenter: h = Qt::AlignRight; break;
    case flexAlignRightBottom: h = Qt::AlignRight; v = Qt::AlignBottom; break;
    default: break;
    }
    return h | v;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : g->dataRowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : g->colCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row() + g->fixedRows;
    const int c = index.column();
    if (!g->validCell(r, c))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return g->isBoolCol(c) ? QVariant() : QVariant(g->displayText(r, c));
    case Qt::EditRole:
        return g->cellText(r, c);
    case Qt::CheckStateRole: {
        const int chk = g->checkOf(r, c);
        if (chk == flexNoCheckbox)
            return {};
        return chk == flexChecked ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        return int(g->alignmentOf(r, c));
    case Qt::BackgroundRole: {
        const CellStyle* s = g->style(r, c);
        quint32 color;
        if (s && s->back >= 0)
            color = quint32(s->back);
        else if (c < g->effFixedCols())
            color = g->backColorFixed;
        else if (g->backColorAlternate && ((r - g->fixedRows) % 2) == 1)
            color = *g->backColorAlternate;
        else
            color = g->backColor;
        return QBrush(FromWinColor(color));
    }
    case Qt::ForegroundRole: {
        const CellStyle* s = g->style(r, c);
        quint32 color;
        if (s && s->fore >= 0)
            color = quint32(s->fore);
        else if (c < g->effFixedCols())
            color = g->foreColorFixed;
        else
            color = g->foreColor;
        return QBrush(FromWinColor(color));
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || g->fixedRows < 1 || g->rows.empty() || section < 0
        || section >= g->colCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return g->displayText(0, section);
    case Qt::TextAlignmentRole:
        return int(g->alignmentOf(0, section));
    // The header's own colours are its palette's. A colour here is put into
    // a copy of that palette at every paint of the section, and the style
    // keeps a new pixmap for each copy: only a header cell given a colour
    // of its own has one.
    case Qt::BackgroundRole: {
        const CellStyle* s = g->style(0, section);
        return s && s->back >= 0 ? QVariant(QBrush(FromWinColor(quint32(s->back)))) : QVariant();
    }
    case Qt::ForegroundRole: {
        const CellStyle* s = g->style(0, section);
        return s && s->fore >= 0 ? QVariant(QBrush(FromWinColor(quint32(s->fore)))) : QVariant();
    }
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int r = index.row() + g->fixedRows;
    const int c = index.column();
    if (c < g->effFixedCols())
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (g->editable != flexEDNone) {
        if (g->checkOf(r, c) != flexNoCheckbox)
            f |= Qt::ItemIsUserCheckable;
        if (!g->isBoolCol(c))
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int r = index.row() + g->fixedRows;
    const int c = index.column();
    if (!g->validCell(r, c))
        return false;
    if (role == Qt::EditRole) {
        g->userEdit(r, c, value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole)
        return g->userToggle(r, c, value.toInt() == Qt::Checked);
    return false;
}

void GridModel::doChangePersistent(const QModelIndexList& from, const QModelIndexList& to)
{
    changePersistentIndexList(from, to);
}

}  // namespace grid

using namespace grid;

QVariant GridObject::Impl::cell(int r, int c) const
{
    const GridRow& row = rows[size_t(r)];
    if (row.src < 0)
        return row.cells[c];
    const int k = c - storeFirstCol;
    if (k < 0 || k >= storeCols)
        return QVariant();
    return shownStoreValue(store->value(row.src, k));
}

// A boolean field shows check boxes and holds -1 / 0 (markBooleanColumns).
QVariant GridObject::Impl::shownStoreValue(QVariant v)
{
    if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? -1 : 0;
    return v;
}

const char* GridObject::Impl::storeCell(int r, int c) const
{
    const GridRow& row = rows[size_t(r)];
    const int k = c - storeFirstCol;
    if (row.src < 0 || k < 0 || k >= storeCols)
        return nullptr;
    return store->cellAt(row.src, k);
}

namespace {

// The text of a store cell as valueText gives it, without making the value;
// a null string where the value must be made (booleans show as -1 / 0).
QString plainStoreText(const RowStore& store, const char* p, int type)
{
    if (type == QMetaType::Bool)
        return QString();
    if (type == QMetaType::UnknownType)
        return QString(QLatin1String(""));
    QString text = store.textOf(p);
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// A value of this type is never read as a number (toNumber).
bool neverNumber(int type)
{
    return type == QMetaType::UnknownType || type == QMetaType::QDateTime || type == QMetaType::QDate
           || type == QMetaType::QTime || type == QMetaType::QByteArray;
}

}  // namespace

void GridObject::Impl::ownCells(GridRow& row) const
{
    if (row.src < 0)
        return;
    QVariantList cells(cols.size());
    for (int c = storeFirstCol; c < storeFirstCol + storeCols && c < colCount(); ++c) {
        // An engine's exact decimal that a double cannot carry (NUMERIC past
        // fifteen digits) keeps its digits as text: a row the user edits
        // must not lose the figures of its other cells.
        const std::optional<Decimal> exact = store->numericOf(store->cellAt(row.src, c - storeFirstCol));
        cells[c] = exact && !exact->fitsDouble() ? QVariant(exact->toText())
                                                 : shownStoreValue(store->value(row.src, c - storeFirstCol));
    }
    row.cells = std::move(cells);
    row.src = -1;
}

QVariant& GridObject::Impl::cellRef(int r, int c)
{
    GridRow& row = rows[size_t(r)];
    ownCells(row);
    return row.cells[c];
}

CellStyle* GridObject::Impl::style(int r, int c, bool create)
{
    if (!validCell(r, c))
        return nullptr;
    GridRow& row = rows[r];
    if (!row.style) {
        if (!create)
            return nullptr;
        row.style = std::make_unique<std::vector<CellStyle>>(cols.size());
    }
    if (int(row.style->size()) < colCount())
        row.style->resize(cols.size());
    return &(*row.style)[c];
}

const CellStyle* GridObject::Impl::style(int r, int c) const
{
    if (!validCell(r, c) || !rows[r].style || c >= int(rows[r].style->size()))
        return nullptr;
    return &(*rows[r].style)[c];
}

QString GridObject::Impl::cellText(int r, int c) const
{
    if (!validCell(r, c))
        return QString(QLatin1String(""));
    if (const char* p = storeCell(r, c))
        return storeCellText(p);
    return grid::valueText(cell(r, c));
}

QString GridObject::Impl::storeCellText(const char* p) const
{
    QString text = plainStoreText(*store, p, store->typeIdOf(p));
    return text.isNull() ? grid::valueText(shownStoreValue(store->valueAt(p))) : text;
}

QString GridObject::Impl::displayText(int r, int c) const
{
    if (!validCell(r, c))
        return QString();
    if (const char* p = storeCell(r, c)) {
        const QString text = storeDisplayText(c, p);
        if (!text.isNull())
            return text;
    }
    const QVariant v = cell(r, c);
    if (r >= fixedRows) {
        const QString& fmt = cols[c].format;
        // A figure held as text (typed, or kept whole) is formatted by its
        // digits.
        const std::optional<Decimal> typed =
            !fmt.isEmpty() && v.typeId() == QMetaType::QString ? Decimal::fromText(v.toString()) : std::nullopt;
        if (typed) {
            const QString s = FormatDecimal(*typed, fmt);
            if (!s.isNull())
                return s;
        }
        if (!fmt.isEmpty()) {
            bool ok = false;
            const double d = grid::toNumber(v, &ok);
            if (ok) {
                const QString s = FormatNumber(d, fmt);
                if (!s.isNull())
                    return s;
            }
        }
    }
    return grid::valueText(v);
}

QString GridObject::Impl::storeDisplayText(int c, const char* p) const
{
    // A store cell that no format applies to (a format writes numbers only)
    // is written from the store.
    const int type = store->typeIdOf(p);
    if (cols[c].format.isEmpty() || neverNumber(type))
        return plainStoreText(*store, p, type);
    // An engine's exact decimal (PostgreSQL's NUMERIC) is formatted by its
    // digits, never through its double.
    if (const std::optional<Decimal> exact = store->numericOf(p))
        return FormatDecimal(*exact, cols[c].format);
    return QString();
}

bool GridObject::Impl::storeDisplayUtf8(int c, const char* p, char* buf, QByteArrayView* utf8) const
{
    // The cases of storeDisplayText whose text is the stored bytes, the
    // digits of a whole number or empty.
    const int type = store->typeIdOf(p);
    if (!cols[c].format.isEmpty() && !neverNumber(type))
        return false;
    switch (type) {
    case QMetaType::UnknownType:
        *utf8 = QByteArrayView(buf, 0);
        return true;
    case QMetaType::QString:
        return store->textBytesOf(p, utf8);
    case QMetaType::QDateTime:
        static_assert(kWholeNumberChars >= 19);
        if (!store->dateTimeBytesOf(p, buf))
            return false;
        *utf8 = QByteArrayView(buf, 19);
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const std::to_chars_result end =
            type == QMetaType::ULongLong ? std::to_chars(buf, buf + kWholeNumberChars, store->unsignedNumberOf(p))
                                         : std::to_chars(buf, buf + kWholeNumberChars, store->wholeNumberOf(p));
        *utf8 = QByteArrayView(buf, end.ptr - buf);
        return true;
    }
    default:
        return false;
    }
}

Qt::Alignment GridObject::Impl::alignmentOf(int r, int c) const
{
    int a = cols[c].alignment;
    if (const CellStyle* s = style(r, c); s && s->align >= 0)
        a = s->align;
    if (a == flexAlignGeneral) {
        bool numeric = false;
        const char* p = r >= fixedRows ? storeCell(r, c) : nullptr;
        const int type = p ? store->typeIdOf(p) : int(QMetaType::QString);
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::ULongLong
            || type == QMetaType::Bool)
            numeric = true;  // whole numbers are always finite
        else if (r >= fixedRows && !neverNumber(type))
            grid::toNumber(cell(r, c), &numeric);
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    return qtAlignment(a);
}

int GridObject::Impl::checkOf(int r, int c) const
{
    if (!validCell(r, c))
        return flexNoCheckbox;
    if (isBoolCol(c) && r >= fixedRows) {
        const QVariant v = cell(r, c);
        bool ok = false;
        double d = grid::toNumber(v, &ok);
        if (!ok && v.typeId() == QMetaType::QString)
            d = v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? -1 : 0;
        return d != 0 ? flexChecked : flexUnchecked;
    }
    const CellStyle* s = style(r, c);
    return s ? s->check : flexNoCheckbox;
}

double GridObject::Impl::dpiX() const
{
    if (view)
        return view->logicalDpiX();
    if (auto* s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchX();
    return 96.0;
}

double GridObject::Impl::dpiY() const
{
    if (view)
        return view->logicalDpiY();
    if (auto* s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchY();
    return 96.0;
}

int GridObject::Impl::defaultRowPx() const
{
    const QFontMetrics fm = view ? view->fontMetrics() : QFontMetrics(QApplication::font());
    return std::max(twipsToPxY(rowHeightMinTwips), fm.height() + 4);
}

void GridObject::Impl::cellsChanged(int r1, int c1, int r2, int c2)
{
    if (quiet || colCount() == 0)
        return;
    c1 = std::clamp(c1, 0, colCount() - 1);
    c2 = std::clamp(c2, 0, colCount() - 1);
    if (r1 < fixedRows) {
        if (fixedRows > 0)
            model->headerDataChanged(Qt::Horizontal, c1, c2);
        r1 = fixedRows;
    }
    if (r2 >= int(rows.size()))
        r2 = int(rows.size()) - 1;
    if (r1 > r2)
        return;
    model->dataChanged(model->index(r1 - fixedRows, c1), model->index(r2 - fixedRows, c2));
}

void GridObject::Impl::beginReset()
{
    model->doBeginReset();
}

void GridObject::Impl::endReset()
{
    model->doEndReset();
    selSeq.clear();
    idMapDirty = true;
    applyColumns();
    applyRows();
}

void GridObject::Impl::rebuildIdMap() const
{
    if (!idMapDirty)
        return;
    idToRow.clear();
    idToRow.reserve(rows.size());
    for (int r = fixedRows; r < int(rows.size()); ++r)
        idToRow.emplace(rows[r].id, r);
    idMapDirty = false;
}

// A field whose first value is a boolean shows check boxes and holds -1 / 0.
// The first value of every field is found in one pass over the rows: a row
// of the row store is walked once for all its fields, and the pass ends as
// soon as each field has shown a value (a field of NULLs reads every row).
void GridObject::Impl::markBooleanColumns(int c1, int c2)
{
    if (c1 > c2)
        return;
    // A row store that never held a boolean has none to show: only rows of
    // the grid's own could.
    if (!(store && store->holdsBooleans())
        && std::all_of(rows.begin() + std::min(fixedRows, int(rows.size())), rows.end(),
                       [](const GridRow& row) { return row.src >= 0; }))
        return;
    std::vector<int> firstType(size_t(c2 - c1 + 1), int(QMetaType::UnknownType));
    int open = c2 - c1 + 1;
    std::vector<const char*> places(store ? size_t(store->columnCount()) : 0);
    for (int r = fixedRows; r < int(rows.size()) && open > 0; ++r) {
        const GridRow& row = rows[size_t(r)];
        if (row.src >= 0)
            store->cellsOf(row.src, places.data());
        for (int c = c1; c <= c2; ++c) {
            int& first = firstType[size_t(c - c1)];
            if (first != QMetaType::UnknownType)
                continue;
            // A cell of the row store tells its type without being made.
            int type = QMetaType::UnknownType;
            if (row.src >= 0) {
                const int k = c - storeFirstCol;
                if (k >= 0 && k < storeCols)
                    type = store->typeIdOf(places[size_t(k)]);
            } else {
                const QVariant& v = row.cells[c];
                type = v.isNull() || !v.isValid() ? int(QMetaType::UnknownType) : v.typeId();
            }
            if (type != QMetaType::UnknownType) {
                first = type;
                --open;
            }
        }
    }
    for (int c = c1; c <= c2; ++c) {
        if (firstType[size_t(c - c1)] != QMetaType::Bool)
            continue;
        cols[c].dataType = flexDTBoolean;
        // Rows reading the row store turn booleans into -1 / 0 as they read.
        for (int r = fixedRows; r < int(rows.size()); ++r) {
            if (rows[size_t(r)].src >= 0)
                continue;
            QVariant& v = rows[size_t(r)].cells[c];
            if (!v.isNull())
                v = v.toBool() ? -1 : 0;
        }
    }
}

// Every loaded cell passes the filterData event, which may change it, and
// every loaded row the filterRow event. Only a value the hook changed is
// written back: a row it leaves alone keeps reading the row store instead of
// taking a copy of its cells.
void GridObject::Impl::filterLoadedRows()
{
    quiet = true;
    std::vector<const char*> places(store ? size_t(store->columnCount()) : 0);
    for (int r = fixedRows; r < int(rows.size()); ++r) {
        if (events.filterData)
            filterCellsOfRow(r, places.data());
        if (events.filterRow && validRow(r))
            events.filterRow(r);
    }
    quiet = false;
    applyRows();
    allChanged();
}

void GridObject::Impl::filterCellsOfRow(int r, const char** places)
{
    // The row's values found in one pass over its bytes (valid while the
    // hook writes none of them).
    const int src = rows[size_t(r)].src;
    if (src >= 0)
        store->cellsOf(src, places);
    for (int c = fixedCols; c < colCount() && validRow(r); ++c) {
        const int k = c - storeFirstCol;
        const bool unwritten = src >= 0 && rows[size_t(r)].src == src && k >= 0 && k < storeCols;
        const QVariant before = unwritten ? shownStoreValue(store->valueAt(places[k])) : cell(r, c);
        QVariant v = before;
        bool flag = false;
        events.filterData(r, c, v, flag);
        if (validCell(r, c) && (v.metaType() != before.metaType() || v != before))
            cellRef(r, c) = v;
    }
}

// The text a rule looks for, read once as the whole number it may be written
// as: the text of a whole number is its shortest form.
static std::optional<qint64> wholeNumberOf(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok && QString::number(n) == text)
        return n;
    return std::nullopt;
}

bool GridObject::Impl::storeCellTextIs(const char* p, const QString& text, QByteArrayView utf8,
                                       std::optional<qint64> number) const
{
    switch (store->typeIdOf(p)) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return number && *number == store->wholeNumberOf(p);
    case QMetaType::ULongLong:
        // A value beyond the signed range has a text no qint64 is written as.
        if (!number)
            return QString::number(store->unsignedNumberOf(p)) == text;
        return *number >= 0 && quint64(*number) == store->unsignedNumberOf(p);
    case QMetaType::UnknownType:
        return text.isEmpty();
    case QMetaType::QString: {
        // The same bytes are the same text; other bytes that are all ASCII
        // are another text. Only the rest is decoded to be compared.
        QByteArrayView bytes;
        store->textBytesOf(p, &bytes);
        if (bytes == utf8)
            return true;
        if (std::all_of(bytes.begin(), bytes.end(), [](char ch) { return uchar(ch) < 0x80; }))
            return false;
        break;
    }
    default:
        break;
    }
    return storeCellText(p) == text;
}

// Each row's cell of a rule's column is found once and compared as it is
// stored: a whole number as the number the rule's text may be, a stored
// text by its bytes.
void GridObject::Impl::colorRows()
{
    quiet = true;
    for (const GridRowColor& rule : rowColors) {
        int col = -1;
        for (int c = 0; c < colCount() && col < 0; ++c)
            if (cols[c].key == rule.key)
                col = c;
        if (col < 0)
            continue;
        const std::optional<qint64> number = wholeNumberOf(rule.text);
        const QByteArray utf8 = rule.text.toUtf8();
        const int k = col - storeFirstCol;
        const bool inStore = store && k >= 0 && k < storeCols;
        for (int r = fixedRows; r < int(rows.size()); ++r) {
            const int src = rows[size_t(r)].src;
            const bool is = src >= 0 && inStore ? storeCellTextIs(store->cellAt(src, k), rule.text, utf8, number)
                                                : cellText(r, col) == rule.text;
            if (!is)
                continue;
            for (int c = std::max(0, rule.firstCol); c < colCount(); ++c) {
                CellStyle* s = style(r, c, true);
                if (rule.fore >= 0)
                    s->fore = rule.fore;
                if (rule.back >= 0)
                    s->back = rule.back;
            }
        }
    }
    quiet = false;
    allChanged();
}

// The first data row becomes current.
void GridObject::Impl::selectFirstRow()
{
    if (dataRowCount() == 0)
        return;
    const QModelIndex idx = model->index(0, std::min(effFixedCols(), colCount() - 1));
    QItemSelectionModel::SelectionFlags f = QItemSelectionModel::NoUpdate;
    if (selectionMode == flexSelectionByRow)
        f = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    else if (selectionMode == flexSelectionFree)
        f = QItemSelectionModel::ClearAndSelect;
    sel->setCurrentIndex(idx, f);
}

void GridObject::Impl::load(const GridData& data)
{
    const int nf = int(data.fieldNames.size());
    const int fc = fixedCols;
    beginReset();
    cols.assign(size_t(fc + nf), GridColumn{});
    for (int i = 0; i < nf; ++i)
        cols[fc + i].key = data.fieldNames[i];
    rows.clear();
    rows.reserve(size_t(fixedRows) + data.rows.size());
    if (fixedRows > 0) {
        GridRow h = newRow();
        h.id = takeId();
        for (int i = 0; i < nf; ++i)
            h.cells[fc + i] = data.fieldNames[i];
        rows.push_back(std::move(h));
    }
    store = data.store;
    storeFirstCol = fc;
    storeCols = store ? std::min(nf, store->columnCount()) : 0;
    if (store) {
        rows.reserve(size_t(fixedRows) + size_t(store->rowCount()));
        for (int i = 0; i < store->rowCount(); ++i) {
            GridRow r;
            r.id = takeId();
            r.src = i;
            rows.push_back(std::move(r));
        }
    }
    for (const QVariantList& src : data.rows) {
        GridRow r;
        r.id = takeId();
        r.cells = src;
        if (r.cells.size() != nf)
            r.cells.resize(nf);
        if (fc > 0)
            r.cells = QVariantList(fc) + r.cells;
        rows.push_back(std::move(r));
    }
    markBooleanColumns(fc, fc + nf - 1);
    sortColumn = -1;
    anyHiddenRows = false;
    anyRowHeights = false;
    endReset();
    applyLook();

    if (events.filterData || events.filterRow)
        filterLoadedRows();
    if (!rowColors.empty())
        colorRows();
    if (autoResize && colCount() > 0)
        autoSizeColumns(0, colCount() - 1);

    selectFirstRow();
    if (events.afterDataRefresh)
        events.afterDataRefresh();
}

std::vector<int> GridObject::Impl::sortOrder(int col, bool ascending) const
{
    const int first = fixedRows;
    const int n = dataRowCount();
    // Keys: empty cells, then numbers, then texts (pinyin order for Chinese).
    // Numbers sort by their doubles: an order, no figure shown or added (two
    // amounts past 1e11 that one double holds sort as equals).
    std::vector<int> cls(static_cast<size_t>(n));
    std::vector<double> num(static_cast<size_t>(n), 0.0);
    std::vector<QCollatorSortKey> keys;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    bool anyText = false;
    for (int i = 0; i < n; ++i) {
        const QVariant v = cell(first + i, col);
        bool ok = false;
        const double x = grid::toNumber(v, &ok);
        if (ok) {
            cls[i] = 1;
            num[i] = x;
        } else {
            const QString t = grid::valueText(v);
            cls[i] = t.isEmpty() ? 0 : 2;
            anyText = anyText || cls[i] == 2;
        }
    }
    if (anyText) {
        keys.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            keys.push_back(collator.sortKey(cls[i] == 2 ? grid::valueText(cell(first + i, col))
                                                         : QString()));
    }
    std::vector<int> perm(static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    auto less = [&](int a, int b) {
        if (cls[a] != cls[b])
            return cls[a] < cls[b];
        if (cls[a] == 1)
            return num[a] < num[b];
        if (cls[a] == 2)
            return keys[a].compare(keys[b]) < 0;
        return false;
    };
    if (ascending)
        std::stable_sort(perm.begin(), perm.end(), less);
    else
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return less(b, a); });
    return perm;
}

void GridObject::Impl::doSort(int col, bool ascending, bool userSort)
{
    if (col < 0 || col >= colCount())
        return;
    const int first = fixedRows;
    const int n = dataRowCount();
    if (userSort) {
        sortColumn = col;
        sortAsc = ascending;
    }
    if (n > 1) {
        emit model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

        const std::vector<int> perm = sortOrder(col, ascending);
        GridRows sorted;
        sorted.reserve(size_t(n));
        std::vector<int> newPos(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            sorted.push_back(std::move(rows[size_t(first + perm[i])]));
            newPos[perm[i]] = i;
        }
        for (int i = 0; i < n; ++i)
            rows[size_t(first + i)] = std::move(sorted[i]);
        idMapDirty = true;

        const QModelIndexList from = model->persistentList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& idx : from)
            to << (idx.isValid() && idx.row() < n ? model->index(newPos[idx.row()], idx.column()) : QModelIndex());
        model->doChangePersistent(from, to);
        emit model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        applyRows();
    }
    if (!userSort)
        return;
    for (GridTableView* v : views()) {
        const bool showSign = explorerBar == flexExSortShow || explorerBar == flexExSortShowAndMove;
        v->horizontalHeader()->setSortIndicatorShown(showSign);
        v->horizontalHeader()->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    if (events.afterSort)
        events.afterSort(col);
}
