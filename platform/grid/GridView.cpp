// The grid window: the table view (and the overlay over fixed and frozen
// columns), its delegate, and the view side of the shared instance (look,
// frozen columns, selection, editing, mouse, header clicks, column sizes).

#include "platform/grid/AutoSize.h"
#include "platform/grid/GridPrivate.h"

#include <QPaintEngine>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTextLayout>

#include <array>
#include <climits>
#include <memory>
#include <utility>

namespace grid {

namespace {

// Whether the style draws an item of a view as the common style does (its
// background, then its text laid out on one line, then the focus frame):
// Fusion and Windows do. A style sheet or a proxy may draw otherwise.
bool drawsItemsAsCommonStyle(const QStyle* style)
{
    const char* name = style->metaObject()->className();
    return qstrcmp(name, "QFusionStyle") == 0 || qstrcmp(name, "QWindowsStyle") == 0;
}

}  // namespace

struct GridDelegate::LineCache {
    struct Key {
        QString text;
        QFont font;
        int width;
        int alignment;
        bool operator==(const Key& o) const
        {
            return width == o.width && alignment == o.alignment && text == o.text && font == o.font;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept
        {
            return qHashMulti(0, k.text, k.font, k.width, k.alignment);
        }
    };
    struct Line {
        std::unique_ptr<QTextLayout> layout;
        QSize size;         // the laid-out text's bounding size
        bool fits = false;  // one line, all of the text, within the width
    };
    // Enough for the cells of a few screens; then it starts again.
    static constexpr size_t kMaxLines = 256;
    std::unordered_map<Key, Line, KeyHash> lines;

    // The text of a left-to-right cell laid out on one line of that width.
    const Line& lineFor(const QString& text, const QFont& font, int width, Qt::Alignment alignment)
    {
        Key key{text, font, width, int(alignment)};
        auto found = lines.find(key);
        if (found != lines.end())
            return found->second;
        if (lines.size() >= kMaxLines)
            lines.clear();
        Line made;
        made.layout = std::make_unique<QTextLayout>(text, font);
        QTextLayout& layout = *made.layout;
        // Keeps the glyphs shaped for the line's width for drawing (the
        // layout would otherwise throw them away at its end).
        layout.setCacheEnabled(true);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(Qt::LeftToRight);
        textOption.setAlignment(QStyle::visualAlignment(Qt::LeftToRight, alignment));
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
        }
        const bool oneLine = line.isValid() && !layout.createLine().isValid();
        layout.endLayout();
        made.fits = oneLine && line.textLength() == text.size() && line.height() > 0
                    && line.naturalTextWidth() <= width;
        made.size = layout.boundingRect().size().toSize();
        return lines.emplace(std::move(key), std::move(made)).first->second;
    }
};

namespace {

// Draws a cell of one line of text, without check box, picture, focus frame
// or elision, exactly as the common style does, but laying its text out once
// (the style lays it out three times: to size it, to elide it and to draw
// it), which is most of what showing a list costs. False, with nothing
// drawn, for any other cell: the style draws it.
bool paintPlainCell(QPainter* p, const QStyleOptionViewItem& o, const QStyle* style, GridDelegate::LineCache& cache)
{
    const auto special = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                         | QStyleOptionViewItem::WrapText;
    if ((o.features & special) || (o.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        || !o.showDecorationSelected || o.direction != Qt::LeftToRight || !drawsItemsAsCommonStyle(style))
        return false;
    const QWidget* widget = o.widget;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = o.rect.adjusted(margin, 0, -margin, 0);
    const GridDelegate::LineCache::Line* line = nullptr;
    QPointF position;
    if (!o.text.isEmpty()) {
        line = &cache.lineFor(o.text, o.font, textRect.width(), o.displayAlignment);
        if (!line->fits)
            return false;
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, o.displayAlignment, line->size, textRect);
        position = QPointF(textRect.x(), placed.top());
    }

    p->save();
    p->setClipRect(o.rect);
    QPalette::ColorGroup cg = (widget ? widget->isEnabled() : bool(o.state & QStyle::State_Enabled))
                                  ? QPalette::Normal
                                  : QPalette::Disabled;
    if (cg == QPalette::Normal && !(o.state & QStyle::State_Active))
        cg = QPalette::Inactive;
    const bool selected = o.state & QStyle::State_Selected;
    if (selected && style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &o, widget)) {
        p->fillRect(o.rect, o.palette.brush(cg, QPalette::Highlight));
    } else if (o.backgroundBrush.style() != Qt::NoBrush) {
        const QPointF origin = p->brushOrigin();
        p->setBrushOrigin(o.rect.topLeft());
        p->fillRect(o.rect, o.backgroundBrush);
        p->setBrushOrigin(origin);
    }
    if (selected)  // the text's part of the cell, which is all of it here
        p->fillRect(o.rect, o.palette.brush(cg, QPalette::Highlight));
    if (!o.text.isEmpty()) {
        QPalette::ColorGroup textGroup = (o.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (textGroup == QPalette::Normal && !(o.state & QStyle::State_Active))
            textGroup = QPalette::Inactive;
        p->setPen(o.palette.color(textGroup, selected ? QPalette::HighlightedText : QPalette::Text));
        line->layout->draw(p, position);
    }
    p->restore();
    return true;
}

// Whether a line of a one-pixel pen covers exactly its pixels' rectangle:
// on a raster device, untransformed, without antialiasing, over the normal
// composition.
bool fillsLinesAsPen(const QPainter* p)
{
    const QPaintEngine* engine = p->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && p->worldTransform().type() == QTransform::TxNone
           && !p->testRenderHint(QPainter::Antialiasing) && p->compositionMode() == QPainter::CompositionMode_SourceOver;
}

}  // namespace

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    if (g && index.model() == g->model.get())
        fillOption(opt, index);
    else
        initStyleOption(&opt, index);
    const QStyle* look = option.widget ? option.widget->style() : QApplication::style();
    if (!lineCache)
        lineCache = std::make_shared<LineCache>();
    if (!paintPlainCell(painter, opt, look, *lineCache))
        look->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
    if (!g)
        return;
    const bool fixed = index.column() < g->effFixedCols();
    const int style = fixed ? g->gridLinesFixed : g->gridLines;
    if (style == flexGridNone)
        return;
    const bool horz = !(style >= flexGridFlatVert && style <= flexGridSkipVert);
    const bool vert = !(style >= flexGridFlatHorz && style <= flexGridSkipHorz);
    const QColor color = FromWinColor(fixed ? g->gridColorFixed : g->gridColor);
    const QRect r = option.rect;
    if (fillsLinesAsPen(painter)) {
        // The pixels a one-pixel pen covers, filled: far cheaper than
        // stroking a line.
        if (horz)
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        if (vert)
            painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
        return;
    }
    painter->save();
    painter->setPen(color);
    if (horz)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (vert)
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    Q_UNUSED(option);
    Q_UNUSED(index);
    return e;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (g && g->editorText && line) {
        // A refused text, back for correction: all of it selected, so that
        // what is typed next replaces it and a cursor key keeps it.
        line->setText(*g->editorText);
        line->selectAll();
        g->againEditor = line;
        g->againText = *g->editorText;
        g->editorText.reset();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
    if (g && line && line == g->againEditor)
        g->againText = line->text();  // the cell set meanwhile
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The keys that end an edit on purpose: a refused text they commit
    // (Return a moment later) is judged again (GridTableView::commitData).
    if (g && event->type() == QEvent::KeyPress && object == g->againEditor) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        g->againKeyed = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

GridTableView::GridTableView(GridObject::Impl* g, bool overlay, QWidget* parent)
    : SharedPaletteTableView(parent), g(g), overlay(overlay)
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

void GridTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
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

namespace {

// The first character of a typed text: a character beyond U+FFFF (an emoji)
// is a pair of UTF-16 units, whose first alone is no character. 0 for none.
char32_t firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

}  // namespace

bool GridTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!g || !index.isValid())
        return QTableView::edit(index, trigger, event);
    const bool wanted = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    const bool editableItem = model()->flags(index) & Qt::ItemIsEditable;
    if (wanted && editableItem && state() != QAbstractItemView::EditingState) {
        if (trigger == QAbstractItemView::AnyKeyPressed) {
            auto* ke = event && event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
            if (!ke || !QChar::isPrint(firstCharacter(ke->text()))
                || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                return false;
        }
        if (!g->askBeforeEdit(index.row() + g->fixedRows, index.column()))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void GridTableView::commitData(QWidget* editor)
{
    // A refused text left as it came back by anything but Return or Tab (a
    // click on another cell or a button, the window closing) is given up as
    // Esc gives it up: said once, not refused again.
    if (g && editor == g->againEditor && !std::exchange(g->againKeyed, false) && g->againEditor->text() == g->againText)
        return;
    QTableView::commitData(editor);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (g && g->judging)
        return;  // the commit that is judging closes it when it is done
    // A refused text is edited again where it was typed: Tab does not move on.
    if (g && g->refused)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
}

void GridTableView::keyPressEvent(QKeyEvent* e)
{
    if (g && g->events.keyPress && !e->text().isEmpty() && state() != QAbstractItemView::EditingState) {
        int key = int(firstCharacter(e->text()));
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

void GridTableView::mousePressEvent(QMouseEvent* e)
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

void GridTableView::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    if (g && e->button() == Qt::LeftButton) {
        g->noteMouse(viewport(), e->position().toPoint());
        if (g->events.click)
            g->events.click();
    }
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (g)
        g->noteMouse(viewport(), e->position().toPoint());
    QPointer<GridTableView> self(this);
    QTableView::mouseDoubleClickEvent(e);
    if (self && g && e->button() == Qt::LeftButton && g->events.dblClick)
        g->events.dblClick();
}

bool GridTableView::eventFilter(QObject* watched, QEvent* event)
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

QModelIndex GridTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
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

void GridTableView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (!overlay && g)
        g->layoutFrozen();
}

void GridTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (!overlay && g)
        g->layoutFrozen();
}

int GridTableView::buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int GridTableView::shiftCode(Qt::KeyboardModifiers m)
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

}  // namespace grid

using namespace grid;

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

// Selection and editing as the grid's modes say.
void GridObject::Impl::applyBehaviour(GridTableView* v) const
{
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
}

namespace {

// The grid's look is applied again on every change of a property: what is
// already so is left alone, as setting it again costs a layout of every
// section or a resolve of the widget's palette.
void setPaletteOf(QWidget* w, const QPalette& palette)
{
    const QPalette& now = w->palette();
    if (w->testAttribute(Qt::WA_SetPalette) && now == palette && now.resolveMask() == palette.resolveMask())
        return;
    w->setPalette(palette);
}

void setResizeMode(QHeaderView* h, int& applied, QHeaderView::ResizeMode mode)
{
    if (applied == int(mode))
        return;
    h->setSectionResizeMode(mode);
    applied = int(mode);
}

}  // namespace

// The header row: visible, sortable, movable and sizable as the grid says,
// in the fixed cells' colours.
void GridObject::Impl::configureHeader(GridTableView* v, bool overlay) const
{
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
    setResizeMode(h, v->columnResizeMode,
                  (allowUserResizing & flexResizeColumns) && !overlay ? QHeaderView::Interactive : QHeaderView::Fixed);
    h->setStretchLastSection(!overlay && extendLastCol);
    // In every state, a disabled grid's header included.
    QPalette hp = h->palette();
    hp.setColor(QPalette::Button, FromWinColor(backColorFixed));
    hp.setColor(QPalette::Window, FromWinColor(backColorFixed));
    hp.setColor(QPalette::ButtonText, FromWinColor(foreColorFixed));
    setPaletteOf(h, hp);
    if (headerHeightTwips >= 0)
        h->setFixedHeight(std::max(1, twipsToPxY(headerHeightTwips)));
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
    setPaletteOf(v, pal);
    const QFrame::Shape frame = borderStyle == 0 ? QFrame::NoFrame : QFrame::StyledPanel;
    if (!overlay && v->frameShape() != frame)
        v->setFrameShape(frame);

    applyBehaviour(v);

    configureHeader(v, overlay);

    QHeaderView* vh = v->verticalHeader();
    vh->hide();
    setResizeMode(vh, v->rowResizeMode,
                  (allowUserResizing & flexResizeRows) && !overlay ? QHeaderView::Interactive : QHeaderView::Fixed);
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

bool GridObject::Impl::askBeforeEdit(int r, int c)
{
    if (!events.beforeEdit)
        return true;
    bool cancel = false;
    events.beforeEdit(r, c, cancel);
    return !cancel;
}

void GridObject::Impl::userEdit(int r, int c, const QString& typed)
{
    if (!validCell(r, c))
        return;
    QString text = typed;
    if (events.validateEdit) {
        bool cancel = false;
        {
            const QScopedValueRollback<bool> busy(judging, true);
            events.validateEdit(r, c, text, cancel);
        }
        if (!validCell(r, c))
            return;
        if (cancel) {
            // Once the editor that carried it has closed, the text goes
            // back into the cell's editor.
            refused = RefusedEdit{rows[r].id, c, typed};
            if (view)
                QMetaObject::invokeMethod(view.data(), [v = view] {
                    if (v && v->g)
                        v->g->editRefused();
                }, Qt::QueuedConnection);
            return;
        }
    }
    cellRef(r, c) = text;
    cellsChanged(r, c, r, c);
    if (events.afterEdit)
        events.afterEdit(r, c);
}

void GridObject::Impl::editRefused()
{
    if (!refused)
        return;
    const RefusedEdit again = std::move(*refused);
    refused.reset();
    if (!view || !view->isVisible() || view->isEditing())
        return;
    rebuildIdMap();
    const auto row = idToRow.find(again.row);
    if (row == idToRow.end())
        return;  // the row is gone meanwhile
    const QModelIndex idx = modelIndex(row->second, again.col);
    if (!idx.isValid())
        return;
    view->setFocus();
    editorText = again.text;
    editAt(idx);
    editorText.reset();
}

bool GridObject::Impl::editAt(const QModelIndex& idx)
{
    sel->setCurrentIndex(idx, selectionMode == flexSelectionListBox ? QItemSelectionModel::NoUpdate
                              : QItemSelectionModel::ClearAndSelect
                                    | (selectionMode == flexSelectionByRow ? QItemSelectionModel::Rows
                                                                           : QItemSelectionModel::NoUpdate));
    view->startEdit(idx);
    return view->isEditing();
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
        cellRef(r, c) = checked ? -1 : 0;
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

namespace {

// Widths of texts in one font for sizing columns. Shaping a whole text costs
// far more than adding up the advances of its characters, each measured once;
// that sum, rounded as the shaped width is rounded, bounds the shaped width
// (kerning only takes away). So of a column's texts only those whose bound
// reaches the widest width found so far are shaped: in a column of texts of
// one width (codes, dates) that is one text, not every one.
// The advances of characters in one font at one resolution, kept from one
// sizing to the next (a list opened again measures the same names): printable
// ASCII in a table, other characters in a cache by their low bits, where a
// miss only measures again.
struct AdvanceCache {
    QFont font;
    qreal dpi = 0;
    struct Entry {
        char16_t ch = 0;  // 0 (a control character) is never looked up
        qreal advance = 0;
    };
    std::array<Entry, 4096> others{};
    std::array<qreal, 0x60> ascii{};
};

AdvanceCache& advanceCacheOf(const QFontMetricsF& fm, const QFont& font)
{
    thread_local std::unique_ptr<AdvanceCache> cache;
    if (!cache || cache->dpi != fm.fontDpi() || cache->font != font) {
        cache = std::make_unique<AdvanceCache>();
        cache->font = font;
        cache->dpi = fm.fontDpi();
        // Printable ASCII measured at once: the texts of a list are mostly
        // made of it, and a full table needs no check for a miss.
        for (char16_t u = 0x20; u < 0x80; ++u)
            cache->ascii[u - 0x20] = fm.horizontalAdvance(QChar(u));
    }
    return *cache;
}

class TextWidths {
public:
    TextWidths(const QFontMetrics& fm, const QFont& font)
        : m_fm(fm), m_fmf(fm), m_cache(advanceCacheOf(m_fmf, font))
    {
    }

    // INT_MAX for a text whose characters alone cannot tell (combining,
    // complex scripts, controls): it is always shaped.
    int bound(const QString& text)
    {
        qreal sum = 0;
        for (const QChar ch : text)
            if (!add(ch.unicode(), &sum))
                return INT_MAX;
        return qRound(sum);
    }
    // The bound of the text of UTF-8 bytes, the same as bound() of the
    // text made from them, without making it. Bytes that are not plain
    // UTF-8 of one UTF-16 unit a character (a character beyond U+FFFF, a
    // malformed or overlong sequence, which QString::fromUtf8 replaces)
    // give INT_MAX, as does a byte order mark (which fromUtf8 drops at the
    // start).
    int bound(QByteArrayView utf8)
    {
        qreal sum = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
        const auto* const end = p + utf8.size();
        const auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
        while (p < end) {
            char16_t u;
            if (p[0] < 0x80) {
                if (p[0] < 0x20)  // a control character
                    return INT_MAX;
                sum += m_cache.ascii[p[0] - 0x20];
                ++p;
                continue;
            }
            if (p[0] >= 0xC2 && p[0] < 0xE0 && end - p >= 2 && follows(p[1])) {
                u = char16_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
            } else if (p[0] >= 0xE0 && p[0] < 0xF0 && end - p >= 3 && follows(p[1]) && follows(p[2])) {
                u = char16_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
                if (u < 0x800 || (u >= 0xD800 && u < 0xE000))
                    return INT_MAX;
                p += 3;
            } else {
                return INT_MAX;
            }
            if (!add(u, &sum))
                return INT_MAX;
        }
        return qRound(sum);
    }
    int exact(const QString& text) const { return m_fm.horizontalAdvance(text); }

private:
    // Adds a character's advance; false for one whose advance alone cannot
    // tell.
    bool add(char16_t u, qreal* sum)
    {
        if (u >= 0x20 && u < 0x80) {  // digits, Latin letters, signs: a table
            *sum += m_cache.ascii[u - 0x20];
            return true;
        }
        if (!simple(u))
            return false;
        AdvanceCache::Entry& a = m_cache.others[u % m_cache.others.size()];
        if (a.ch != u) {
            a.ch = u;
            a.advance = m_fmf.horizontalAdvance(QChar(u));
        }
        *sum += a.advance;
        return true;
    }
    // Latin, CJK, kana, Hangul and full-width forms: one glyph a character.
    static bool simple(char16_t c)
    {
        return (c >= 0x20 && c < 0x300) || (c >= 0x2000 && c < 0x2070) || (c >= 0x2E80 && c < 0xA000) ||
               (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0);
    }
    const QFontMetrics& m_fm;
    const QFontMetricsF m_fmf;
    AdvanceCache& m_cache;
};

}  // namespace

int AutoSizeWidthCap(const QFontMetrics& fm, int viewWidth)
{
    return std::max(kAutoSizeNarrowCapChars * fm.horizontalAdvance(QStringLiteral("中")) + 10, viewWidth / 2);
}

void GridObject::Impl::autoSizeColumns(int c1, int c2)
{
    if (colCount() == 0)
        return;
    c1 = std::max(0, c1);
    c2 = c2 < 0 ? c1 : std::min(c2, colCount() - 1);
    if (c1 > c2)
        return;
    const QFontMetrics fm = view ? view->fontMetrics() : QFontMetrics(QApplication::font());
    const QFontMetrics hfm = view ? view->horizontalHeader()->fontMetrics() : fm;
    TextWidths widths(fm, view ? view->font() : QApplication::font());
    const int first = fixedRows;
    const int last = int(rows.size()) - 1;
    const int n = last - first + 1;
    // The rows measured: all of a short list, the first and a spread of the
    // rest of a long one.
    std::vector<int> sample;
    if (n <= 2 * kAutoSizeSample) {
        for (int r = first; r <= last; ++r)
            sample.push_back(r);
    } else {
        sample.reserve(2 * kAutoSizeSample);
        for (int r = first; r < first + kAutoSizeSample; ++r)
            sample.push_back(r);
        const double step = double(n - kAutoSizeSample) / kAutoSizeSample;
        for (int i = 0; i < kAutoSizeSample; ++i)
            sample.push_back(first + kAutoSizeSample + int(i * step));
    }
    const int checkWidth = 20;
    const int cap = AutoSizeWidthCap(fm, view ? view->width() : 0);
    const int nc = c2 - c1 + 1;
    // A cell has a check box of its own only in a row with cell styles.
    auto checkAt = [&](int r, int c) {
        return isBoolCol(c) || (rows[size_t(r)].style && checkOf(r, c) != flexNoCheckbox) ? checkWidth : 0;
    };

    // The bound of every measured cell's width (check box included), sample
    // by sample: a row of the row store is walked once for all its cells.
    // Only the bounds are kept; a text is made again when it is shaped.
    std::vector<int> bounds(sample.size() * size_t(nc));
    std::vector<const char*> places(store ? size_t(store->columnCount()) : 0);
    char digits[kWholeNumberChars];
    // Of each column: whether its texts are measured (not check boxes), and
    // whether a stored text shows as it is stored (no format).
    std::vector<char> measured(static_cast<size_t>(nc)), plain(static_cast<size_t>(nc));
    for (int c = c1; c <= c2; ++c) {
        measured[size_t(c - c1)] = !isBoolCol(c);
        plain[size_t(c - c1)] = cols[c].format.isEmpty();
    }
    for (size_t i = 0; i < sample.size(); ++i) {
        const int r = sample[i];
        const int src = rows[size_t(r)].src;
        const bool styled = bool(rows[size_t(r)].style);
        // One column (a column sized after a format) is found by itself.
        if (src >= 0 && nc == 1 && c1 - storeFirstCol >= 0 && c1 - storeFirstCol < storeCols)
            places[size_t(c1 - storeFirstCol)] = store->cellAt(src, c1 - storeFirstCol);
        else if (src >= 0)
            store->cellsOf(src, places.data());
        int* const rowBounds = bounds.data() + i * size_t(nc);
        for (int c = c1; c <= c2; ++c) {
            const size_t j = size_t(c - c1);
            if (!measured[j])
                continue;
            const int k = c - storeFirstCol;
            const char* const p = src >= 0 && k >= 0 && k < storeCols ? places[size_t(k)] : nullptr;
            // Most cells of the row store are measured from its bytes.
            QByteArrayView utf8;
            int bound;
            if (p && ((plain[j] && store->textBytesOf(p, &utf8)) || storeDisplayUtf8(c, p, digits, &utf8))) {
                bound = widths.bound(utf8);
            } else {
                QString text;
                if (p)
                    text = storeDisplayText(c, p);
                if (text.isNull())
                    text = displayText(r, c);
                bound = widths.bound(text);
            }
            rowBounds[j] = bound == INT_MAX ? INT_MAX : bound + (styled ? checkAt(r, c) : 0);
        }
    }

    std::vector<quint64> order;
    for (int c = c1; c <= c2; ++c) {
        int w = 0;
        if (fixedRows > 0 && !rows.empty()) {
            w = hfm.horizontalAdvance(displayText(0, c)) + 12;
            if (explorerBar == flexExSortShow || explorerBar == flexExSortShowAndMove)
                w += 14;
        }
        const int headerWidth = w;
        if (isBoolCol(c)) {
            if (!sample.empty())
                w = std::max(w, checkWidth + 10);
        } else {
            // The widest bounds first; once a bound falls short of the width
            // found, no text after it can widen the column. A shaped text
            // wider than its bound voids the bounds: then every text is
            // shaped.
            order.clear();
            for (size_t i = 0; i < sample.size(); ++i) {
                const int bound = bounds[i * size_t(nc) + size_t(c - c1)];
                if (bound == INT_MAX || bound + 10 > w)
                    order.push_back(quint64(unsigned(bound)) << 32 | quint64(i));
            }
            std::make_heap(order.begin(), order.end());
            bool bounded = true;
            while (!order.empty()) {
                std::pop_heap(order.begin(), order.end());
                const int bound = int(order.back() >> 32);
                const int r = sample[size_t(order.back() & 0xffffffffu)];
                order.pop_back();
                if (bound != INT_MAX && bound + 10 <= w)
                    break;
                const int cw = widths.exact(displayText(r, c)) + checkAt(r, c);
                if (bound != INT_MAX && cw > bound)
                    bounded = false;
                w = std::max(w, cw + 10);
                if (!bounded || w >= cap)
                    break;
            }
            if (!bounded)
                for (const int r : sample) {
                    w = std::max(w, widths.exact(displayText(r, c)) + checkAt(r, c) + 10);
                    if (w >= cap)
                        break;
                }
            w = std::max(headerWidth, std::min(w, cap));
        }
        w = std::max(w, 8);
        cols[c].widthTwips = pxToTwipsX(w);
        applyColumn(c);
    }
    layoutFrozen();
}

// A cell's style option, for the grid delegate's painting.
void grid::GridDelegate::fillOption(QStyleOptionViewItem& o, const QModelIndex& index) const
{
    // The grid's model has no font or decoration role; the rest as Qt's
    // delegate takes them.
    o.index = index;
    const QAbstractItemModel* m = index.model();
    QVariant value = m->data(index, Qt::TextAlignmentRole);
    if (value.isValid() && !value.isNull())
        o.displayAlignment = Qt::Alignment(value.toInt());
    value = m->data(index, Qt::ForegroundRole);
    if (value.canConvert<QBrush>()) {
        const QBrush brush = qvariant_cast<QBrush>(value);
        if (!textPaletteKept || textPaletteOf != o.palette.cacheKey() || textPaletteBrush != brush) {
            textPaletteOf = o.palette.cacheKey();
            textPaletteBrush = brush;
            o.palette.setBrush(QPalette::Text, brush);
            textPalette = o.palette;
            textPaletteKept = true;
        } else {
            const QPalette::ColorGroup current = o.palette.currentColorGroup();
            o.palette = textPalette;
            o.palette.setCurrentColorGroup(current);
        }
    }
    value = m->data(index, Qt::CheckStateRole);
    if (value.isValid() && !value.isNull()) {
        o.features |= QStyleOptionViewItem::HasCheckIndicator;
        o.checkState = static_cast<Qt::CheckState>(value.toInt());
    }
    value = m->data(index, Qt::DisplayRole);
    if (value.isValid() && !value.isNull()) {
        o.features |= QStyleOptionViewItem::HasDisplay;
        o.text = displayText(value, o.locale);
    }
    o.backgroundBrush = qvariant_cast<QBrush>(m->data(index, Qt::BackgroundRole));
    o.styleObject = nullptr;
}
