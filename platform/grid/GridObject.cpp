#include "platform/grid/GridObject.h"

#include "platform/data/DataLayer.h"
#include "platform/grid/GridFormat.h"
#include "platform/text/NumberText.h"
#include "platform/text/WinColor.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

constexpr int kDefaultColPx = 64;
constexpr int kAutoSizeSample = 1000;  // rows measured at each end of a long list

struct CellStyle {
    qint64 back = -1;
    qint64 fore = -1;
    int align = -1;
    int check = flexNoCheckbox;
    bool isEmpty() const { return back < 0 && fore < 0 && align < 0 && check == flexNoCheckbox; }
};

struct GridRow {
    QVariantList cells;  // always cols() long
    QVariant data;
    std::unique_ptr<std::vector<CellStyle>> style;
    quint64 id = 0;
    int heightTwips = -1;
    bool hidden = false;
};

struct GridColumn {
    int widthTwips = -1;  // -1: the default width
    bool hidden = false;
    QString format;
    int alignment = flexAlignGeneral;
    int dataType = flexDTEmpty;
    QString key;
};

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

class GridModel;
class GridTableView;

} // namespace

// ---------------------------------------------------------------------------
// The shared instance
// ---------------------------------------------------------------------------

struct GridObject::Impl {
    Impl();
    ~Impl();

    // data
    std::vector<GridRow> rows;
    std::vector<GridColumn> cols;
    int fixedRows = 1;
    int fixedCols = 0;
    int frozenCols = 0;
    quint64 nextId = 1;

    // look
    quint32 backColor = 0x80000005;
    quint32 foreColor = 0x80000008;
    quint32 backColorSel = 0x8000000D;
    quint32 foreColorSel = 0x8000000E;
    std::optional<quint32> backColorAlternate;
    quint32 backColorFixed = 0x8000000F;
    quint32 foreColorFixed = 0x80000012;
    quint32 backColorBkg = 0x8000000C;
    quint32 sheetBorder = 0x80000005;
    quint32 gridColor = 0xC0C0C0;
    quint32 gridColorFixed = 0x808080;
    int gridLines = flexGridFlat;
    int gridLinesFixed = flexGridInset;
    int appearance = 1;
    int borderStyle = 1;
    int autoSizeMode = 0;
    bool scrollTrack = false;
    int allowUserResizing = flexResizeNone;
    bool extendLastCol = false;
    bool autoResize = true;
    int headerHeightTwips = -1;
    int rowHeightMinTwips = 0;
    bool anyRowHeights = false;
    bool anyHiddenRows = false;

    // behaviour
    int selectionMode = flexSelectionFree;
    int editable = flexEDNone;
    int explorerBar = flexExNone;
    int sortColumn = -1;
    bool sortAsc = true;
    int fallbackCol = 0;

    GridEvents events;
    GridDataSource source;

    // mouse
    QPoint lastMouse;
    int mouseRow = -1;
    int mouseCol = -1;
    bool headerMouseDown = false;

    // selection order (list-box mode): row id -> sequence number
    std::unordered_map<quint64, quint64> selSeq;
    quint64 selCounter = 0;
    mutable std::unordered_map<quint64, int> idToRow;
    mutable bool idMapDirty = true;

    bool quiet = false;  // no model signals while loading
    bool inEdit = false;

    std::unique_ptr<GridModel> model;
    std::unique_ptr<QItemSelectionModel> sel;
    QPointer<GridTableView> view;
    QPointer<GridTableView> frozen;
    QPointer<QWidget> placeholder;
    QMetaObject::Connection selConn, curConn;

    // ---- helpers
    int dataRowCount() const { return std::max(0, int(rows.size()) - fixedRows); }
    int colCount() const { return int(cols.size()); }
    bool validCell(int r, int c) const { return r >= 0 && r < int(rows.size()) && c >= 0 && c < colCount(); }
    bool validRow(int r) const { return r >= 0 && r < int(rows.size()); }
    bool isDataRow(int r) const { return r >= fixedRows && r < int(rows.size()); }
    int effFixedCols() const { return std::min(fixedCols, colCount()); }
    int frozenCount() const { return std::min(fixedCols + frozenCols, colCount()); }
    bool isBoolCol(int c) const { return c >= 0 && c < colCount() && cols[c].dataType == flexDTBoolean; }

    GridRow newRow() const
    {
        GridRow r;
        r.cells = QVariantList(cols.size());
        return r;
    }
    quint64 takeId() { return nextId++; }

    CellStyle* style(int r, int c, bool create);
    const CellStyle* style(int r, int c) const;

    QString cellText(int r, int c) const;
    QString displayText(int r, int c) const;
    Qt::Alignment alignmentOf(int r, int c) const;
    int checkOf(int r, int c) const;

    double dpiX() const;
    double dpiY() const;
    int twipsToPxX(int twips) const { return int(std::lround(twips * dpiX() / 1440.0)); }
    int twipsToPxY(int twips) const { return int(std::lround(twips * dpiY() / 1440.0)); }
    int pxToTwipsX(int px) const { return int(std::lround(px * 1440.0 / dpiX())); }
    int pxToTwipsY(int px) const { return int(std::lround(px * 1440.0 / dpiY())); }
    int defaultRowPx() const;

    // model signals
    void cellsChanged(int r1, int c1, int r2, int c2);
    void rowChanged(int r) { cellsChanged(r, 0, r, colCount() - 1); }
    void allChanged() { cellsChanged(0, 0, int(rows.size()) - 1, colCount() - 1); }
    void beginReset();
    void endReset();

    // views
    void buildView(QWidget* parent);
    void configureView(GridTableView* v, bool overlay);
    void applyLook();
    void applyColumns();
    void applyColumn(int c);
    void applyRows();
    void updateFrozen();
    void layoutFrozen();
    QList<GridTableView*> views() const;

    // selection
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCurrentChanged(const QModelIndex& cur, const QModelIndex& prev);
    void rebuildIdMap() const;
    QModelIndex modelIndex(int r, int c) const;
    int selectableCol() const;

    // operations
    void load(const GridData& data);
    void autoSizeColumns(int c1, int c2);
    void userEdit(int r, int c, const QString& text);
    bool userToggle(int r, int c, bool checked);
    bool askBeforeEdit(int r, int c);
    void headerClicked(int section);
    void doSort(int col, bool ascending);
    void noteMouse(QWidget* from, QPoint pos);
};

namespace {

// ---------------------------------------------------------------------------
// The table model: a view of the rows of the instance, data rows only; the
// header row is the horizontal header.
// ---------------------------------------------------------------------------

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(GridObject::Impl* g) : g(g) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : g->dataRowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : g->colCount();
    }

    QVariant data(const QModelIndex& index, int role) const override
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

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || g->fixedRows < 1 || g->rows.empty() || section < 0
            || section >= g->colCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return g->displayText(0, section);
        case Qt::TextAlignmentRole:
            return int(g->alignmentOf(0, section));
        case Qt::BackgroundRole: {
            const CellStyle* s = g->style(0, section);
            return QBrush(FromWinColor(s && s->back >= 0 ? quint32(s->back) : g->backColorFixed));
        }
        case Qt::ForegroundRole: {
            const CellStyle* s = g->style(0, section);
            return QBrush(FromWinColor(s && s->fore >= 0 ? quint32(s->fore) : g->foreColorFixed));
        }
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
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

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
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

    // The protected notifications, for the instance.
    void doBeginReset() { beginResetModel(); }
    void doEndReset() { endResetModel(); }
    void doBeginInsertRows(int first, int last) { beginInsertRows({}, first, last); }
    void doEndInsertRows() { endInsertRows(); }
    void doBeginRemoveRows(int first, int last) { beginRemoveRows({}, first, last); }
    void doEndRemoveRows() { endRemoveRows(); }
    void doBeginInsertColumns(int first, int last) { beginInsertColumns({}, first, last); }
    void doEndInsertColumns() { endInsertColumns(); }
    void doBeginRemoveColumns(int first, int last) { beginRemoveColumns({}, first, last); }
    void doEndRemoveColumns() { endRemoveColumns(); }
    void doChangePersistent(const QModelIndexList& from, const QModelIndexList& to)
    {
        changePersistentIndexList(from, to);
    }
    QModelIndexList persistentList() const { return persistentIndexList(); }

private:
    GridObject::Impl* g;
};

// Draws the cell and the grid lines of the grid's line style.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridObject::Impl* g, QObject* parent) : QStyledItemDelegate(parent), g(g) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!g)
            return;
        const bool fixed = index.column() < g->effFixedCols();
        const int style = fixed ? g->gridLinesFixed : g->gridLines;
        if (style == flexGridNone)
            return;
        const bool horz = !(style >= flexGridFlatVert && style <= flexGridSkipVert);
        const bool vert = !(style >= flexGridFlatHorz && style <= flexGridSkipHorz);
        painter->save();
        painter->setPen(FromWinColor(fixed ? g->gridColorFixed : g->gridColor));
        const QRect r = option.rect;
        if (horz)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (vert)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        Q_UNUSED(option);
        Q_UNUSED(index);
        return e;
    }

    GridObject::Impl* g;
};

// The grid window: a table view that asks before editing and reports the
// grid's mouse and key events. A second one lies over the left columns when
// some columns are fixed or frozen.
class GridTableView : public QTableView {
public:
    GridTableView(GridObject::Impl* g, bool overlay, QWidget* parent)
        : QTableView(parent), g(g), overlay(overlay)
    {
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setWordWrap(false);
        setShowGrid(false);
        setItemDelegate(new GridDelegate(g, this));
        horizontalHeader()->viewport()->installEventFilter(this);
        // Set once: a new default size resizes every section.
        horizontalHeader()->setMinimumSectionSize(1);
        horizontalHeader()->setDefaultSectionSize(kDefaultColPx);
        verticalHeader()->setMinimumSectionSize(1);
    }

    GridObject::Impl* g;
    bool overlay;

    using QTableView::edit;
    // Starts editing as the user would (the before-edit question included).
    bool startEdit(const QModelIndex& index) { return edit(index, QAbstractItemView::AllEditTriggers, nullptr); }
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        if (!overlay && g && g->frozen && g->frozen->isVisible() && index.column() < g->frozenCount()) {
            // Only the rows scroll for the frozen columns.
            const int h = horizontalScrollBar()->value();
            QTableView::scrollTo(index, hint);
            horizontalScrollBar()->setValue(h);
            return;
        }
        QTableView::scrollTo(index, hint);
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (!g || !index.isValid())
            return QTableView::edit(index, trigger, event);
        const bool wanted = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
        const bool editableItem = model()->flags(index) & Qt::ItemIsEditable;
        if (wanted && editableItem && state() != QAbstractItemView::EditingState) {
            if (trigger == QAbstractItemView::AnyKeyPressed) {
                auto* ke = event && event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
                if (!ke || ke->text().isEmpty() || !ke->text().at(0).isPrint()
                    || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                    return false;
            }
            if (!g->askBeforeEdit(index.row() + g->fixedRows, index.column()))
                return false;
        }
        return QTableView::edit(index, trigger, event);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (g && g->events.keyPress && !e->text().isEmpty() && state() != QAbstractItemView::EditingState) {
            int key = e->text().at(0).unicode();
            QPointer<GridTableView> self(this);
            g->events.keyPress(key);
            if (!self || !g)
                return;
            if (key == 0) {
                e->accept();
                return;
            }
        }
        QTableView::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (g) {
            g->noteMouse(viewport(), e->position().toPoint());
            if (g->events.beforeMouseDown) {
                bool cancel = false;
                QPointer<GridTableView> self(this);
                g->events.beforeMouseDown(buttonCode(e->button()), shiftCode(e->modifiers()), g->lastMouse, cancel);
                if (!self)
                    return;
                if (cancel || !g) {
                    e->accept();
                    return;
                }
            }
        }
        QTableView::mousePressEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QTableView::mouseReleaseEvent(e);
        if (g && e->button() == Qt::LeftButton) {
            g->noteMouse(viewport(), e->position().toPoint());
            if (g->events.click)
                g->events.click();
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (g)
            g->noteMouse(viewport(), e->position().toPoint());
        QPointer<GridTableView> self(this);
        QTableView::mouseDoubleClickEvent(e);
        if (self && g && e->button() == Qt::LeftButton && g->events.dblClick)
            g->events.dblClick();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (g && watched == horizontalHeader()->viewport()) {
            switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                g->noteMouse(horizontalHeader()->viewport(), me->position().toPoint());
                g->headerMouseDown = true;
                if (g->events.beforeMouseDown) {
                    bool cancel = false;
                    QPointer<GridTableView> self(this);
                    g->events.beforeMouseDown(buttonCode(me->button()), shiftCode(me->modifiers()), g->lastMouse,
                                              cancel);
                    if (!self || cancel)
                        return true;
                }
                break;
            }
            case QEvent::MouseButtonRelease:
                g->noteMouse(horizontalHeader()->viewport(), static_cast<QMouseEvent*>(event)->position().toPoint());
                g->headerMouseDown = false;
                break;
            case QEvent::MouseButtonDblClick: {
                auto* me = static_cast<QMouseEvent*>(event);
                g->noteMouse(horizontalHeader()->viewport(), me->position().toPoint());
                if (me->button() == Qt::LeftButton && g->events.dblClick) {
                    QPointer<GridTableView> self(this);
                    g->events.dblClick();
                    if (!self)
                        return true;
                }
                break;
            }
            default:
                break;
            }
        }
        return QTableView::eventFilter(watched, event);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        QModelIndex current = QTableView::moveCursor(action, modifiers);
        if (!overlay && g && g->frozen && g->frozen->isVisible() && action == MoveLeft && current.isValid()
            && current.column() >= g->frozenCount()) {
            const int frozenWidth = g->frozen->width();
            const int x = visualRect(current).topLeft().x();
            if (x < frozenWidth)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth);
        }
        return current;
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QTableView::resizeEvent(e);
        if (!overlay && g)
            g->layoutFrozen();
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        if (!overlay && g)
            g->layoutFrozen();
    }

private:
    static int buttonCode(Qt::MouseButton b)
    {
        switch (b) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::MiddleButton: return 4;
        default: return 0;
        }
    }
    static int shiftCode(Qt::KeyboardModifiers m)
    {
        int s = 0;
        if (m & Qt::ShiftModifier)
            s |= 1;
        if (m & Qt::ControlModifier)
            s |= 2;
        if (m & Qt::AltModifier)
            s |= 4;
        return s;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Impl
// ---------------------------------------------------------------------------

GridObject::Impl::Impl()
{
    model = std::make_unique<GridModel>(this);
    sel = std::make_unique<QItemSelectionModel>(model.get());
    selConn = QObject::connect(sel.get(), &QItemSelectionModel::selectionChanged,
                               [this](const QItemSelection& s, const QItemSelection& d) { onSelectionChanged(s, d); });
    curConn = QObject::connect(sel.get(), &QItemSelectionModel::currentChanged,
                               [this](const QModelIndex& c, const QModelIndex& p) { onCurrentChanged(c, p); });
    // A new grid has one header row and no columns, as SetupGrid leaves it.
    rows.push_back(newRow());
    rows.back().id = takeId();
}

GridObject::Impl::~Impl()
{
    QObject::disconnect(selConn);
    QObject::disconnect(curConn);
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
    return grid::valueText(rows[r].cells[c]);
}

QString GridObject::Impl::displayText(int r, int c) const
{
    if (!validCell(r, c))
        return QString();
    const QVariant& v = rows[r].cells[c];
    if (r >= fixedRows) {
        const QString& fmt = cols[c].format;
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

Qt::Alignment GridObject::Impl::alignmentOf(int r, int c) const
{
    int a = cols[c].alignment;
    if (const CellStyle* s = style(r, c); s && s->align >= 0)
        a = s->align;
    if (a == flexAlignGeneral) {
        bool numeric = false;
        if (r >= fixedRows)
            grid::toNumber(rows[r].cells[c], &numeric);
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    return qtAlignment(a);
}

int GridObject::Impl::checkOf(int r, int c) const
{
    if (!validCell(r, c))
        return flexNoCheckbox;
    if (isBoolCol(c) && r >= fixedRows) {
        const QVariant& v = rows[r].cells[c];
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

QList<GridTableView*> GridObject::Impl::views() const
{
    QList<GridTableView*> out;
    if (view)
        out << view.data();
    if (frozen)
        out << frozen.data();
    return out;
}

void GridObject::Impl::buildView(QWidget* parent)
{
    view = new GridTableView(this, false, parent);
    view->setModel(model.get());
    view->setSelectionModel(sel.get());
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [this](int section) { headerClicked(section); });
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view,
                     [this](int section, int, int newSize) {
                         if (!headerMouseDown || section < 0 || section >= colCount())
                             return;
                         // A width the user dragged.
                         if (newSize > 0)
                             cols[section].widthTwips = pxToTwipsX(newSize);
                         if (frozen && section < frozenCount()) {
                             frozen->setColumnWidth(section, newSize);
                             layoutFrozen();
                         }
                     });
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [this](int v) {
        if (frozen)
            frozen->verticalScrollBar()->setValue(v);
    });
    configureView(view, false);
    applyColumns();
    applyRows();
}

void GridObject::Impl::configureView(GridTableView* v, bool overlay)
{
    QPalette pal = v->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, FromWinColor(backColorBkg));
        pal.setColor(group, QPalette::Window, FromWinColor(backColorBkg));
        pal.setColor(group, QPalette::Text, FromWinColor(foreColor));
        pal.setColor(group, QPalette::Highlight, FromWinColor(backColorSel));
        pal.setColor(group, QPalette::HighlightedText, FromWinColor(foreColorSel));
        pal.setColor(group, QPalette::Button, FromWinColor(backColorFixed));
        pal.setColor(group, QPalette::ButtonText, FromWinColor(foreColorFixed));
    }
    v->setPalette(pal);
    if (!overlay)
        v->setFrameShape(borderStyle == 0 ? QFrame::NoFrame : QFrame::StyledPanel);

    switch (selectionMode) {
    case flexSelectionByRow:
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case flexSelectionByColumn:
        v->setSelectionBehavior(QAbstractItemView::SelectColumns);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case flexSelectionListBox:
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    default:
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setSelectionMode(QAbstractItemView::ContiguousSelection);
        break;
    }

    QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers;
    if (editable == flexEDKbd)
        triggers = QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    else if (editable == flexEDKbdMouse)
        triggers = QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                   | QAbstractItemView::DoubleClicked;
    v->setEditTriggers(triggers);

    QHeaderView* h = v->horizontalHeader();
    h->setVisible(fixedRows > 0 && !(rows.size() > 0 && rows[0].hidden));
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    const bool sortable = explorerBar & 1;
    const bool showSign = explorerBar == flexExSortShow || explorerBar == flexExSortShowAndMove;
    h->setSortIndicatorShown(sortable && showSign && sortColumn >= 0);
    if (sortColumn >= 0)
        h->setSortIndicator(sortColumn, sortAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
    h->setSectionsMovable(!overlay && (explorerBar & 2));
    h->setSectionResizeMode((allowUserResizing & flexResizeColumns) && !overlay ? QHeaderView::Interactive
                                                                                  : QHeaderView::Fixed);
    h->setStretchLastSection(!overlay && extendLastCol);
    QPalette hp = h->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        hp.setColor(group, QPalette::Button, FromWinColor(backColorFixed));
        hp.setColor(group, QPalette::Window, FromWinColor(backColorFixed));
        hp.setColor(group, QPalette::ButtonText, FromWinColor(foreColorFixed));
    }
    h->setPalette(hp);
    if (headerHeightTwips >= 0)
        h->setFixedHeight(std::max(1, twipsToPxY(headerHeightTwips)));

    QHeaderView* vh = v->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode((allowUserResizing & flexResizeRows) && !overlay ? QHeaderView::Interactive
                                                                               : QHeaderView::Fixed);
}

void GridObject::Impl::applyLook()
{
    if (view)
        configureView(view, false);
    if (frozen) {
        configureView(frozen, true);
        if (view)
            frozen->horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
    }
    for (GridTableView* v : views())
        v->viewport()->update();
    layoutFrozen();
}

void GridObject::Impl::applyColumn(int c)
{
    if (c < 0 || c >= colCount())
        return;
    const GridColumn& col = cols[c];
    const bool zero = col.widthTwips == 0;
    const int px = col.widthTwips > 0 ? std::max(1, twipsToPxX(col.widthTwips)) : kDefaultColPx;
    if (view) {
        view->setColumnHidden(c, col.hidden || zero);
        if (!col.hidden && !zero)
            view->setColumnWidth(c, px);
    }
    if (frozen) {
        frozen->setColumnHidden(c, col.hidden || zero || c >= frozenCount());
        if (!col.hidden && !zero)
            frozen->setColumnWidth(c, px);
    }
}

void GridObject::Impl::applyColumns()
{
    if (!view)
        return;
    for (int c = 0; c < colCount(); ++c)
        applyColumn(c);
    updateFrozen();
}

void GridObject::Impl::applyRows()
{
    if (!view)
        return;
    const int def = defaultRowPx();
    for (GridTableView* v : views())
        v->verticalHeader()->setDefaultSectionSize(def);
    if (anyHiddenRows || anyRowHeights) {
        for (int r = fixedRows; r < int(rows.size()); ++r) {
            const GridRow& row = rows[r];
            for (GridTableView* v : views()) {
                if (anyHiddenRows)
                    v->setRowHidden(r - fixedRows, row.hidden);
                if (anyRowHeights && row.heightTwips >= 0)
                    v->setRowHeight(r - fixedRows, std::max(1, twipsToPxY(row.heightTwips)));
            }
        }
    }
}

void GridObject::Impl::updateFrozen()
{
    if (!view)
        return;
    const int n = frozenCount();
    if (n <= 0) {
        if (frozen)
            frozen->hide();
        return;
    }
    if (!frozen) {
        frozen = new GridTableView(this, true, view);
        frozen->setModel(model.get());
        frozen->setSelectionModel(sel.get());
        frozen->setFocusPolicy(Qt::NoFocus);
        frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setFrameShape(QFrame::NoFrame);
        view->viewport()->stackUnder(frozen);
        QObject::connect(frozen->horizontalHeader(), &QHeaderView::sectionClicked, frozen,
                         [this](int section) { headerClicked(section); });
        QObject::connect(frozen->verticalScrollBar(), &QScrollBar::valueChanged, frozen, [this](int v) {
            if (view)
                view->verticalScrollBar()->setValue(v);
        });
        configureView(frozen, true);
    }
    for (int c = 0; c < colCount(); ++c) {
        const GridColumn& col = cols[c];
        const bool hide = col.hidden || col.widthTwips == 0 || c >= n;
        frozen->setColumnHidden(c, hide);
        if (!hide)
            frozen->setColumnWidth(c, view->columnWidth(c));
    }
    frozen->verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
    frozen->horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
    frozen->horizontalHeader()->setVisible(fixedRows > 0);
    frozen->show();
    layoutFrozen();
}

void GridObject::Impl::layoutFrozen()
{
    if (!view || !frozen || !frozen->isVisibleTo(view))
        return;
    const int n = frozenCount();
    int w = 0;
    for (int c = 0; c < n; ++c)
        if (!view->isColumnHidden(c))
            w += view->columnWidth(c);
    const int header = view->horizontalHeader()->isVisible() ? view->horizontalHeader()->height() : 0;
    frozen->horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
    frozen->setGeometry(view->frameWidth(), view->frameWidth(), w, view->viewport()->height() + header);
    frozen->verticalScrollBar()->setValue(view->verticalScrollBar()->value());
}

QModelIndex GridObject::Impl::modelIndex(int r, int c) const
{
    if (!isDataRow(r) || c < 0 || c >= colCount())
        return {};
    return model->index(r - fixedRows, c);
}

int GridObject::Impl::selectableCol() const
{
    return std::min(effFixedCols(), std::max(0, colCount() - 1));
}

void GridObject::Impl::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    for (const QItemSelectionRange& range : deselected) {
        for (int m = range.top(); m <= range.bottom(); ++m) {
            const int r = m + fixedRows;
            if (!isDataRow(r))
                continue;
            if (!sel->rowIntersectsSelection(m, QModelIndex()))
                selSeq.erase(rows[r].id);
        }
    }
    for (const QItemSelectionRange& range : selected) {
        for (int m = range.top(); m <= range.bottom(); ++m) {
            const int r = m + fixedRows;
            if (!isDataRow(r))
                continue;
            selSeq.emplace(rows[r].id, ++selCounter);
        }
    }
}

void GridObject::Impl::onCurrentChanged(const QModelIndex& cur, const QModelIndex& prev)
{
    const int newRow = cur.isValid() ? cur.row() + fixedRows : (rows.empty() ? -1 : (fixedRows > 0 ? 0 : -1));
    const int oldRow = prev.isValid() ? prev.row() + fixedRows : (rows.empty() ? -1 : (fixedRows > 0 ? 0 : -1));
    const int oldCol = prev.isValid() ? prev.column() : fallbackCol;
    if (cur.isValid())
        fallbackCol = cur.column();
    const int newCol = cur.isValid() ? cur.column() : fallbackCol;
    if ((oldRow != newRow || oldCol != newCol) && events.afterRowColChange)
        events.afterRowColChange(oldRow, oldCol, newRow, newCol);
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

bool GridObject::Impl::askBeforeEdit(int r, int c)
{
    if (!events.beforeEdit)
        return true;
    bool cancel = false;
    events.beforeEdit(r, c, cancel);
    return !cancel;
}

void GridObject::Impl::userEdit(int r, int c, const QString& text)
{
    if (!validCell(r, c))
        return;
    rows[r].cells[c] = text;
    cellsChanged(r, c, r, c);
    if (events.afterEdit)
        events.afterEdit(r, c);
}

bool GridObject::Impl::userToggle(int r, int c, bool checked)
{
    if (!validCell(r, c) || editable == flexEDNone)
        return false;
    if (!askBeforeEdit(r, c))
        return false;
    if (!validCell(r, c))
        return false;
    if (isBoolCol(c)) {
        rows[r].cells[c] = checked ? -1 : 0;
    } else if (CellStyle* s = style(r, c, true)) {
        s->check = checked ? flexChecked : flexUnchecked;
    }
    cellsChanged(r, c, r, c);
    if (events.afterEdit)
        events.afterEdit(r, c);
    return true;
}

void GridObject::Impl::noteMouse(QWidget* from, QPoint pos)
{
    if (!view || !from)
        return;
    lastMouse = from->mapTo(view.data(), pos);
    mouseRow = -1;
    mouseCol = -1;
    if (auto* hv = qobject_cast<QHeaderView*>(from->parentWidget())) {
        mouseRow = fixedRows > 0 ? 0 : -1;
        mouseCol = hv->logicalIndexAt(pos);
        return;
    }
    auto* tv = qobject_cast<QTableView*>(from->parentWidget());
    if (!tv)
        return;
    const QModelIndex idx = tv->indexAt(pos);
    if (idx.isValid()) {
        mouseRow = idx.row() + fixedRows;
        mouseCol = idx.column();
    }
}

void GridObject::Impl::headerClicked(int section)
{
    if (section >= 0 && section < colCount() && (explorerBar & 1) && section >= effFixedCols()) {
        const bool asc = section == sortColumn ? !sortAsc : true;
        doSort(section, asc);
    } else {
        // Keep the sign where the grid last sorted.
        for (GridTableView* v : views()) {
            if (sortColumn >= 0)
                v->horizontalHeader()->setSortIndicator(sortColumn, sortAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }
    if (events.click)
        events.click();
}

void GridObject::Impl::autoSizeColumns(int c1, int c2)
{
    if (colCount() == 0)
        return;
    c1 = std::max(0, c1);
    c2 = c2 < 0 ? c1 : std::min(c2, colCount() - 1);
    const QFontMetrics fm = view ? view->fontMetrics() : QFontMetrics(QApplication::font());
    const QFontMetrics hfm = view ? view->horizontalHeader()->fontMetrics() : fm;
    const int first = fixedRows;
    const int last = int(rows.size()) - 1;
    const int n = last - first + 1;
    auto measureRows = [&](auto&& fn) {
        if (n <= 2 * kAutoSizeSample) {
            for (int r = first; r <= last; ++r)
                fn(r);
        } else {
            for (int r = first; r < first + kAutoSizeSample; ++r)
                fn(r);
            const double step = double(n - kAutoSizeSample) / kAutoSizeSample;
            for (int i = 0; i < kAutoSizeSample; ++i)
                fn(first + kAutoSizeSample + int(i * step));
        }
    };
    const int checkWidth = 20;
    for (int c = c1; c <= c2; ++c) {
        int w = 0;
        if (fixedRows > 0 && !rows.empty()) {
            w = hfm.horizontalAdvance(displayText(0, c)) + 12;
            if (explorerBar == flexExSortShow || explorerBar == flexExSortShowAndMove)
                w += 14;
        }
        const bool boolCol = isBoolCol(c);
        measureRows([&](int r) {
            int cw = boolCol ? 0 : fm.horizontalAdvance(displayText(r, c));
            if (boolCol || checkOf(r, c) != flexNoCheckbox)
                cw += checkWidth;
            w = std::max(w, cw + 10);
        });
        w = std::max(w, 8);
        cols[c].widthTwips = pxToTwipsX(w);
        applyColumn(c);
    }
    layoutFrozen();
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
    // Boolean fields show check boxes and hold -1 / 0.
    for (int i = 0; i < nf; ++i) {
        const int c = fc + i;
        bool isBool = false;
        for (int r = fixedRows; r < int(rows.size()); ++r) {
            const QVariant& v = rows[r].cells[c];
            if (v.isNull() || !v.isValid())
                continue;
            isBool = v.typeId() == QMetaType::Bool;
            break;
        }
        if (isBool) {
            cols[c].dataType = flexDTBoolean;
            for (int r = fixedRows; r < int(rows.size()); ++r) {
                QVariant& v = rows[r].cells[c];
                if (!v.isNull())
                    v = v.toBool() ? -1 : 0;
            }
        }
    }
    sortColumn = -1;
    anyHiddenRows = false;
    anyRowHeights = false;
    endReset();
    applyLook();

    if (events.filterData) {
        quiet = true;
        for (int r = fixedRows; r < int(rows.size()); ++r) {
            for (int c = fc; c < colCount(); ++c) {
                QVariant v = rows[r].cells[c];
                bool flag = false;
                events.filterData(r, c, v, flag);
                if (validCell(r, c))
                    rows[r].cells[c] = v;
            }
        }
        quiet = false;
        applyRows();
        allChanged();
    }
    if (autoResize && colCount() > 0)
        autoSizeColumns(0, colCount() - 1);

    // The first data row becomes current.
    if (dataRowCount() > 0) {
        const QModelIndex idx = model->index(0, std::min(effFixedCols(), colCount() - 1));
        QItemSelectionModel::SelectionFlags f = QItemSelectionModel::NoUpdate;
        if (selectionMode == flexSelectionByRow)
            f = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        else if (selectionMode == flexSelectionFree)
            f = QItemSelectionModel::ClearAndSelect;
        sel->setCurrentIndex(idx, f);
    }
    if (events.afterDataRefresh)
        events.afterDataRefresh();
}

// ---------------------------------------------------------------------------
// GridObject
// ---------------------------------------------------------------------------

GridObject::GridObject() : d(std::make_shared<Impl>()) {}
GridObject::GridObject(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
GridObject::~GridObject() = default;
GridObject::GridObject(const GridObject&) = default;
GridObject& GridObject::operator=(const GridObject&) = default;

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
    g.d->placeholder = placeholder;
    g.d->buildView(placeholder);
    g.d->view->setObjectName(placeholder->objectName() + QStringLiteral("_grid"));
    lay->addWidget(g.d->view);
    g.d->view->show();
    return g;
}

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
    if (!d->view || d->placeholder)
        return;
    d->view->setGeometry(rect);
}

QTableView* GridObject::widget() const
{
    return d->view.data();
}

QRect GridObject::screenRect() const
{
    if (!d->view)
        return {};
    return QRect(d->view->mapToGlobal(QPoint(0, 0)), d->view->size());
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
    n = std::max(0, n);
    const int cur = int(d->rows.size());
    if (n == cur)
        return;
    if (cur < d->fixedRows || n < d->fixedRows) {
        // The header row comes or goes.
        d->beginReset();
        while (int(d->rows.size()) < n) {
            d->rows.push_back(d->newRow());
            d->rows.back().id = d->takeId();
        }
        d->rows.resize(size_t(n));
        d->endReset();
        return;
    }
    if (n > cur) {
        d->model->doBeginInsertRows(cur - d->fixedRows, n - 1 - d->fixedRows);
        d->rows.reserve(size_t(n));
        for (int i = cur; i < n; ++i) {
            d->rows.push_back(d->newRow());
            d->rows.back().id = d->takeId();
        }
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
    n = std::max(0, n);
    const int cur = d->colCount();
    if (n == cur)
        return;
    if (n > cur)
        d->model->doBeginInsertColumns(cur, n - 1);
    else
        d->model->doBeginRemoveColumns(n, cur - 1);
    d->cols.resize(size_t(n));
    for (GridRow& r : d->rows) {
        r.cells.resize(n);
        if (r.style && int(r.style->size()) > n)
            r.style->resize(size_t(n));
    }
    if (n > cur)
        d->model->doEndInsertColumns();
    else
        d->model->doEndRemoveColumns();
    if (d->fixedRows > 0 && n > 0)
        d->model->headerDataChanged(Qt::Horizontal, 0, n - 1);
    d->applyColumns();
}

int GridObject::fixedRows() const
{
    return d->fixedRows;
}

void GridObject::setFixedRows(int n)
{
    n = std::clamp(n, 0, 1);
    if (n == d->fixedRows)
        return;
    d->beginReset();
    d->fixedRows = n;
    d->endReset();
    d->applyLook();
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
    d->frozenCols = n;
    d->applyColumns();
}

void GridObject::setFormatString(const QString& format)
{
    QString head = format;
    const int semi = head.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        head = head.left(semi);
    const QStringList parts = head.split(QLatin1Char('|'));
    setCols(int(parts.size()));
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
        if (d->fixedRows > 0)
            d->rows[0].cells[c] = text;
    }
    if (d->fixedRows > 0 && d->colCount() > 0)
        d->model->headerDataChanged(Qt::Horizontal, 0, d->colCount() - 1);
    d->allChanged();
    if (d->colCount() > 0) {
        // Sized to the header texts only.
        const QFontMetrics fm = d->view ? d->view->horizontalHeader()->fontMetrics()
                                        : QFontMetrics(QApplication::font());
        for (int c = 0; c < d->colCount(); ++c) {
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
    return d->rows[row].cells[col];
}

void GridObject::setValue(int row, int col, const QVariant& value)
{
    if (!d->validCell(row, col))
        return;
    d->rows[row].cells[col] = value;
    d->cellsChanged(row, col, row, col);
}

QString GridObject::textDisplay(int row, int col) const
{
    if (!d->validCell(row, col))
        return QString(QLatin1String(""));
    if (row >= d->fixedRows && d->isBoolCol(col))
        return QString(QLatin1String(""));
    return d->displayText(row, col);
}

double GridObject::valueMatrix(int row, int col) const
{
    if (!d->validCell(row, col))
        return 0;
    return grid::toNumber(d->rows[row].cells[col]);
}

int GridObject::colByHeader(const QString& header) const
{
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

void GridObject::setColKey(int col, const QString& key)
{
    if (col < 0 || col >= d->colCount())
        return;
    d->cols[col].key = key;
}

int GridObject::colIndex(const QString& key) const
{
    for (int c = 0; c < d->colCount(); ++c)
        if (d->cols[c].key == key)
            return c;
    return -1;
}

void GridObject::addItem(const QString& item, int index)
{
    const int count = int(d->rows.size());
    if (index < d->fixedRows || index > count)
        index = count;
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
    const QStringList parts = item.split(QLatin1Char('\t'));
    for (int c = 0; c < int(parts.size()) && c < d->colCount(); ++c)
        d->rows[index].cells[c] = parts[c];
    d->rowChanged(index);
}

void GridObject::removeItem(int row)
{
    if (!d->isDataRow(row))
        return;
    const int m = row - d->fixedRows;
    d->model->doBeginRemoveRows(m, m);
    d->selSeq.erase(d->rows[row].id);
    d->rows.erase(d->rows.begin() + row);
    d->idMapDirty = true;
    d->model->doEndRemoveRows();
}

void GridObject::clear(GridClearWhere where, GridClearWhat what)
{
    const bool text = what == flexClearEverything || what == flexClearText;
    const bool format = what == flexClearEverything || what == flexClearFormatting;
    auto clearCell = [&](int r, int c) {
        if (!d->validCell(r, c))
            return;
        if (text)
            d->rows[r].cells[c] = QVariant();
        if (format && d->rows[r].style && c < int(d->rows[r].style->size()))
            (*d->rows[r].style)[c] = CellStyle{};
    };
    if (where == flexClearSelection) {
        for (const QItemSelectionRange& range : d->sel->selection())
            for (int m = range.top(); m <= range.bottom(); ++m)
                for (int c = range.left(); c <= range.right(); ++c)
                    clearCell(m + d->fixedRows, c);
        d->allChanged();
        return;
    }
    const int r0 = where == flexClearScrollable ? d->fixedRows : 0;
    const int c0 = where == flexClearScrollable ? d->effFixedCols() : 0;
    for (int r = r0; r < int(d->rows.size()); ++r) {
        GridRow& row = d->rows[r];
        if (c0 == 0) {
            if (text) {
                row.cells = QVariantList(d->cols.size());
                if (what == flexClearEverything)
                    row.data = QVariant();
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
    return d->validRow(row) ? d->rows[row].data : QVariant();
}

void GridObject::setRowData(int row, const QVariant& data)
{
    if (d->validRow(row))
        d->rows[row].data = data;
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
    if (hidden)
        d->anyHiddenRows = true;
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
    const int w = d->cols[col].widthTwips;
    if (w >= 0)
        return w;
    return d->pxToTwipsX(kDefaultColPx);
}

void GridObject::setColWidth(int col, int twips)
{
    if (col < 0 || col >= d->colCount())
        return;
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
    if (col < 0 || col >= d->colCount())
        return;
    d->cols[col].format = format;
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
    if (type == flexDTBoolean) {
        for (int r = d->fixedRows; r < int(d->rows.size()); ++r) {
            QVariant& v = d->rows[r].cells[col];
            if (v.isNull() || !v.isValid())
                continue;
            bool ok = false;
            const double n = grid::toNumber(v, &ok);
            if (ok)
                v = n != 0 ? -1 : 0;
            else if (v.typeId() == QMetaType::QString)
                v = v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? -1 : 0;
        }
    }
    d->cellsChanged(d->fixedRows, col, int(d->rows.size()) - 1, col);
}

void GridObject::autoSize(int col1, int col2)
{
    d->autoSizeColumns(col1, col2);
}

int GridObject::colPos(int col) const
{
    if (col < 0 || col >= d->colCount())
        return 0;
    if (d->view) {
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
    if (row < d->fixedRows)
        return 0;
    if (d->view) {
        const int header = d->view->horizontalHeader()->isVisible() ? d->view->horizontalHeader()->height() : 0;
        return d->pxToTwipsY(d->view->rowViewportPosition(row - d->fixedRows) + header);
    }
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
    if (col < d->frozenCount() && d->frozen && d->frozen->isVisible())
        v = d->frozen;
    if (row < d->fixedRows) {
        QHeaderView* h = v->horizontalHeader();
        const QRect r(h->sectionViewportPosition(col), 0, h->sectionSize(col), h->height());
        return QRect(h->viewport()->mapTo(d->view.data(), r.topLeft()), r.size());
    }
    const QRect r = v->visualRect(d->model->index(row - d->fixedRows, col));
    if (!r.isValid())
        return {};
    return QRect(v->viewport()->mapTo(d->view.data(), r.topLeft()), r.size());
}

int GridObject::rowHeight(int row) const
{
    if (!d->validRow(row))
        return 0;
    if (row < d->fixedRows) {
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
    d->rowHeightMinTwips = std::max(0, twips);
    d->applyRows();
}

// ---- cell formatting ----------------------------------------------------------

qint64 GridObject::cellBackColor(int row, int col) const
{
    const CellStyle* s = d->style(row, col);
    return s ? s->back : -1;
}

void GridObject::setCellBackColor(int row, int col, qint64 color)
{
    setCellBackColor(row, col, row, col, color);
}

// Sets one colour member of every cell style in a range (-1: none).
static void setRangeColor(GridObject::Impl& d, int row1, int col1, int row2, int col2, qint64 CellStyle::*member,
                          qint64 color)
{
    if (row2 < row1)
        std::swap(row1, row2);
    if (col2 < col1)
        std::swap(col1, col2);
    for (int r = std::max(0, row1); r <= row2 && r < int(d.rows.size()); ++r)
        for (int c = std::max(0, col1); c <= col2 && c < d.colCount(); ++c)
            if (CellStyle* s = d.style(r, c, true))
                s->*member = color < 0 ? -1 : color;
    d.cellsChanged(row1, col1, row2, col2);
}

void GridObject::setCellBackColor(int row1, int col1, int row2, int col2, qint64 color)
{
    setRangeColor(*d, row1, col1, row2, col2, &CellStyle::back, color);
}

qint64 GridObject::cellForeColor(int row, int col) const
{
    const CellStyle* s = d->style(row, col);
    return s ? s->fore : -1;
}

void GridObject::setCellForeColor(int row, int col, qint64 color)
{
    setCellForeColor(row, col, row, col, color);
}

void GridObject::setCellForeColor(int row1, int col1, int row2, int col2, qint64 color)
{
    setRangeColor(*d, row1, col1, row2, col2, &CellStyle::fore, color);
}

void GridObject::setCellAlignment(int row, int col, GridAlignment alignment)
{
    if (CellStyle* s = d->style(row, col, true)) {
        s->align = alignment;
        d->cellsChanged(row, col, row, col);
    }
}

GridAlignment GridObject::cellAlignment(int row, int col) const
{
    const CellStyle* s = d->style(row, col);
    if (s && s->align >= 0)
        return GridAlignment(s->align);
    return colAlignment(col);
}

GridCheck GridObject::cellChecked(int row, int col) const
{
    return GridCheck(d->checkOf(row, col));
}

void GridObject::setCellChecked(int row, int col, GridCheck check)
{
    if (!d->validCell(row, col))
        return;
    if (d->isBoolCol(col) && row >= d->fixedRows) {
        d->rows[row].cells[col] = check == flexChecked ? -1 : 0;
    } else if (CellStyle* s = d->style(row, col, true)) {
        s->check = check;
    }
    d->cellsChanged(row, col, row, col);
}

// ---- look ---------------------------------------------------------------------

#define GRID_COLOR_PROPERTY(getter, setter, member)                                                                    \
    quint32 GridObject::getter() const { return d->member; }                                                         \
    void GridObject::setter(quint32 color)                                                                             \
    {                                                                                                                  \
        d->member = color;                                                                                             \
        d->applyLook();                                                                                                \
    }

GRID_COLOR_PROPERTY(backColor, setBackColor, backColor)
GRID_COLOR_PROPERTY(foreColor, setForeColor, foreColor)
GRID_COLOR_PROPERTY(backColorSel, setBackColorSel, backColorSel)
GRID_COLOR_PROPERTY(foreColorSel, setForeColorSel, foreColorSel)
GRID_COLOR_PROPERTY(backColorFixed, setBackColorFixed, backColorFixed)
GRID_COLOR_PROPERTY(foreColorFixed, setForeColorFixed, foreColorFixed)
GRID_COLOR_PROPERTY(backColorBkg, setBackColorBkg, backColorBkg)
GRID_COLOR_PROPERTY(sheetBorder, setSheetBorder, sheetBorder)
#undef GRID_COLOR_PROPERTY

std::optional<quint32> GridObject::backColorAlternate() const
{
    return d->backColorAlternate;
}

void GridObject::setBackColorAlternate(quint32 color)
{
    d->backColorAlternate = color;
    d->applyLook();
}

GridLineStyle GridObject::gridLines() const { return GridLineStyle(d->gridLines); }
void GridObject::setGridLines(GridLineStyle style) { d->gridLines = style; d->applyLook(); }
GridLineStyle GridObject::gridLinesFixed() const { return GridLineStyle(d->gridLinesFixed); }
void GridObject::setGridLinesFixed(GridLineStyle style) { d->gridLinesFixed = style; d->applyLook(); }
int GridObject::appearance() const { return d->appearance; }
void GridObject::setAppearance(int appearance) { d->appearance = appearance; }
int GridObject::borderStyle() const { return d->borderStyle; }
void GridObject::setBorderStyle(int style) { d->borderStyle = style; d->applyLook(); }
int GridObject::autoSizeMode() const { return d->autoSizeMode; }
void GridObject::setAutoSizeMode(int mode) { d->autoSizeMode = mode; }
bool GridObject::scrollTrack() const { return d->scrollTrack; }
void GridObject::setScrollTrack(bool on) { d->scrollTrack = on; }
GridResize GridObject::allowUserResizing() const { return GridResize(d->allowUserResizing); }
void GridObject::setAllowUserResizing(GridResize mode) { d->allowUserResizing = mode; d->applyLook(); }
bool GridObject::extendLastCol() const { return d->extendLastCol; }
void GridObject::setExtendLastCol(bool on) { d->extendLastCol = on; d->applyLook(); }
bool GridObject::autoResize() const { return d->autoResize; }
void GridObject::setAutoResize(bool on) { d->autoResize = on; }

// ---- behaviour ----------------------------------------------------------------

GridSelectionMode GridObject::selectionMode() const
{
    return GridSelectionMode(d->selectionMode);
}

void GridObject::setSelectionMode(GridSelectionMode mode)
{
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
    if (d->rows.empty())
        return -1;
    const QModelIndex cur = d->sel->currentIndex();
    if (cur.isValid())
        return cur.row() + d->fixedRows;
    return d->fixedRows > 0 ? 0 : -1;
}

void GridObject::setRow(int row)
{
    if (!d->isDataRow(row)) {
        if (row < d->fixedRows && !d->rows.empty()) {
            if (d->selectionMode != flexSelectionListBox)
                d->sel->clearSelection();
            d->sel->clearCurrentIndex();
        }
        return;
    }
    const int c = std::clamp(col(), 0, std::max(0, d->colCount() - 1));
    const QModelIndex idx = d->model->index(row - d->fixedRows, c);
    QItemSelectionModel::SelectionFlags f = QItemSelectionModel::NoUpdate;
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
    return d->fallbackCol;
}

void GridObject::setCol(int col)
{
    if (col < 0 || col >= d->colCount())
        return;
    const QModelIndex cur = d->sel->currentIndex();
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
    const QModelIndex idx = d->modelIndex(row, std::clamp(col, 0, std::max(0, d->colCount() - 1)));
    if (idx.isValid())
        d->view->scrollTo(idx);
}

bool GridObject::editCell(int row, int col)
{
    if (!d->view)
        return false;
    const QModelIndex idx = d->modelIndex(row, col);
    if (!idx.isValid() || !(d->model->flags(idx) & Qt::ItemIsEditable))
        return false;
    d->sel->setCurrentIndex(idx, d->selectionMode == flexSelectionListBox ? QItemSelectionModel::NoUpdate
                                                                          : QItemSelectionModel::ClearAndSelect
                                                                                | (d->selectionMode == flexSelectionByRow
                                                                                       ? QItemSelectionModel::Rows
                                                                                       : QItemSelectionModel::NoUpdate));
    d->view->startEdit(idx);
    return d->view->isEditing();
}

QList<int> GridObject::selectedRowList() const
{
    QList<int> out;
    if (d->selectionMode == flexSelectionListBox) {
        d->rebuildIdMap();
        std::vector<std::pair<quint64, int>> order;
        order.reserve(d->selSeq.size());
        for (const auto& [id, seq] : d->selSeq) {
            auto it = d->idToRow.find(id);
            if (it != d->idToRow.end())
                order.emplace_back(seq, it->second);
        }
        std::sort(order.begin(), order.end());
        out.reserve(int(order.size()));
        for (const auto& p : order)
            out << p.second;
        return out;
    }
    std::vector<int> rows;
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
    return d->sel->rowIntersectsSelection(row - d->fixedRows, QModelIndex());
}

void GridObject::select(int row, bool selected)
{
    if (!d->isDataRow(row) || d->colCount() == 0)
        return;
    const QModelIndex idx = d->model->index(row - d->fixedRows, d->selectableCol());
    QItemSelectionModel::SelectionFlags f = selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    if (d->selectionMode != flexSelectionListBox && selected)
        f = QItemSelectionModel::ClearAndSelect;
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

void GridObject::Impl::doSort(int col, bool ascending)
{
    if (col < 0 || col >= colCount())
        return;
    const int first = fixedRows;
    const int n = dataRowCount();
    sortColumn = col;
    sortAsc = ascending;
    if (n > 1) {
        emit model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

        // Keys: empty cells, then numbers, then texts (pinyin order for Chinese).
        std::vector<int> cls(static_cast<size_t>(n));
        std::vector<double> num(static_cast<size_t>(n), 0.0);
        std::vector<QCollatorSortKey> keys;
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        bool anyText = false;
        for (int i = 0; i < n; ++i) {
            const QVariant& v = rows[size_t(first + i)].cells[col];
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
                keys.push_back(collator.sortKey(cls[i] == 2 ? grid::valueText(rows[size_t(first + i)].cells[col])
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

        std::vector<GridRow> sorted;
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
    for (GridTableView* v : views()) {
        const bool showSign = explorerBar == flexExSortShow || explorerBar == flexExSortShowAndMove;
        v->horizontalHeader()->setSortIndicatorShown(showSign);
        v->horizontalHeader()->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    if (events.afterSort)
        events.afterSort(col);
}

void GridObject::sort(int col, bool ascending)
{
    d->doSort(col, ascending);
}

int GridObject::sortCol() const
{
    return d->sortColumn;
}

bool GridObject::sortAscending() const
{
    return d->sortAsc;
}

double GridObject::sum(int col, int row1, int row2) const
{
    if (col < 0 || col >= d->colCount())
        return 0;
    if (row1 < 0)
        row1 = d->fixedRows;
    if (row2 < 0)
        row2 = int(d->rows.size()) - 1;
    row1 = std::max(row1, d->fixedRows);
    row2 = std::min(row2, int(d->rows.size()) - 1);
    double s = 0;
    for (int r = row1; r <= row2; ++r)
        s += grid::toNumber(d->rows[r].cells[col]);
    return s;
}

// ---- data source --------------------------------------------------------------

void GridObject::setDataSource(const RecordsetObject& recordset)
{
    setDataSource(GridDataSource([rs = recordset]() -> std::optional<GridData> {
        if (rs.state() == 0)
            return std::nullopt;
        return GridData{rs.fieldNames(), rs.rows()};
    }));
}

void GridObject::setDataSource(GridDataSource source)
{
    d->source = std::move(source);
    dataRefresh();
}

void GridObject::setData(const GridData& data)
{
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
    const GridDataSource source = d->source;  // a handler may bind another source
    std::optional<GridData> data = source();
    if (!data)
        return;
    d->load(*data);
}

void GridObject::clearDataSource()
{
    d->source = nullptr;
}

// ---- printing -----------------------------------------------------------------

QList<int> GridObject::printColumns() const
{
    QList<int> out;
    for (int c = d->effFixedCols(); c < d->colCount(); ++c)
        if (!d->cols[c].hidden)
            out << c;
    if (d->view) {
        QHeaderView* h = d->view->horizontalHeader();
        std::stable_sort(out.begin(), out.end(), [h](int a, int b) { return h->visualIndex(a) < h->visualIndex(b); });
    }
    return out;
}
