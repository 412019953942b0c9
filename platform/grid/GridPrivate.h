#pragma once
// What the files of the grid object share; not for its callers: the rows
// and columns of the shared instance, the table model over them, and the
// view with its delegate.

#include "platform/grid/GridObject.h"

#include "platform/data/DataLayer.h"
#include "platform/data/LargeAllocation.h"
#include "platform/data/RowStore.h"
#include "platform/grid/GridFormat.h"
#include "platform/grid/SharedPaletteTableView.h"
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
#include <optional>
#include <unordered_map>

namespace grid {


constexpr int kDefaultColPx = 64;
constexpr int kAutoSizeSample = 1000;  // rows measured at each end of a long list
constexpr int kAutoSizeNarrowCapChars = 20;  // see AutoSizeWidthCap

struct CellStyle {
    qint64 back = -1;
    qint64 fore = -1;
    int align = -1;
    int check = flexNoCheckbox;
};

struct GridRow {
    // Always cols() long, except while the row shows row `src` of the
    // bound row store: then empty until a cell of it is written.
    QVariantList cells;
    int src = -1;
    std::unique_ptr<QVariant> data;  // rowData(), when a row has one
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

// The Qt alignment of a grid alignment (flexAlign...).
Qt::Alignment qtAlignment(int a);

class GridModel;
class GridTableView;

// A long list's rows in large pages (see LargeAllocation.h).
using GridRows = std::vector<GridRow, LargeAllocator<GridRow>>;

}  // namespace grid

// ---------------------------------------------------------------------------
// The shared instance
// ---------------------------------------------------------------------------

struct GridObject::Impl {
    Impl();
    ~Impl();

    // data
    grid::GridRows rows;
    std::vector<grid::GridColumn> cols;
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
    quint32 gridColor = 0xC0C0C0;
    quint32 gridColorFixed = 0x808080;
    int gridLines = flexGridFlat;
    int gridLinesFixed = flexGridInset;
    int borderStyle = 1;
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
    // The row store of the bound recordset, which rows with a src read:
    // its columns are the grid's columns from storeFirstCol on, storeCols
    // of them.
    std::shared_ptr<const RowStore> store;
    int storeFirstCol = 0;
    int storeCols = 0;
    std::vector<GridRowColor> rowColors;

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
    // validateEdit is judging a text: an editor's close asked meanwhile (its
    // focus taken by the handler's message box) waits for the judgement.
    bool judging = false;
    // A typed text validateEdit refused, edited again in its cell once the
    // edit that carried it has closed (editRefused).
    struct RefusedEdit {
        quint64 row = 0;  // the row's id
        int col = 0;
        QString text;
    };
    std::optional<RefusedEdit> refused;
    // The text the next editor opens with, in place of its cell's.
    std::optional<QString> editorText;
    // The editor a refused text came back in, and that text: left as it
    // came back, it is given up as Esc gives it up, not refused again,
    // unless a key that ends an edit on purpose commits it (againKeyed).
    QPointer<QLineEdit> againEditor;
    QString againText;
    bool againKeyed = false;

    std::unique_ptr<grid::GridModel> model;
    std::unique_ptr<QItemSelectionModel> sel;
    QPointer<grid::GridTableView> view;
    QPointer<grid::GridTableView> frozen;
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

    grid::GridRow newRow() const
    {
        grid::GridRow r;
        r.cells = QVariantList(cols.size());
        return r;
    }
    quint64 takeId() { return nextId++; }

    // The value of a valid cell.
    QVariant cell(int r, int c) const;
    // The value of a valid cell, to be written: a row still reading the
    // row store takes its own copy of its cells first.
    QVariant& cellRef(int r, int c);
    // A value of the row store as the grid holds it.
    static QVariant shownStoreValue(QVariant v);
    void ownCells(grid::GridRow& row) const;
    // Where a cell's value starts in the row store, for a row still reading
    // it; nullptr for any other cell.
    const char* storeCell(int r, int c) const;

    grid::CellStyle* style(int r, int c, bool create);
    const grid::CellStyle* style(int r, int c) const;

    QString cellText(int r, int c) const;
    // cellText of a data cell still reading the row store, found at p.
    QString storeCellText(const char* p) const;
    QString displayText(int r, int c) const;
    // displayText of a data cell of column c still reading the row store,
    // its value found at p; a null string where the value must be made.
    QString storeDisplayText(int c, const char* p) const;
    // The same text as UTF-8 bytes where it is a stored text, the digits of
    // a whole number (written into buf, kWholeNumberChars long) or empty;
    // false where the text must be made.
    static constexpr int kWholeNumberChars = 24;
    bool storeDisplayUtf8(int c, const char* p, char* buf, QByteArrayView* utf8) const;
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
    void configureView(grid::GridTableView* v, bool overlay);
    void applyBehaviour(grid::GridTableView* v) const;
    void configureHeader(grid::GridTableView* v, bool overlay) const;
    void applyLook();
    void applyColumns();
    void applyColumn(int c);
    void applyRows();
    void updateFrozen();
    void layoutFrozen();
    QList<grid::GridTableView*> views() const;

    // selection
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCurrentChanged(const QModelIndex& cur, const QModelIndex& prev);
    void rebuildIdMap() const;
    QModelIndex modelIndex(int r, int c) const;
    int selectableCol() const;

    // operations
    void load(const GridData& data);
    void markBooleanColumns(int c1, int c2);
    void filterLoadedRows();
    void filterCellsOfRow(int r, const char** places);
    void colorRows();
    // Whether cellText of a row store cell found at p reads text (utf8 its
    // bytes, number the whole number it may be written as), asked without
    // making the text of a whole number or of a stored text.
    bool storeCellTextIs(const char* p, const QString& text, QByteArrayView utf8,
                         std::optional<qint64> number) const;
    void selectFirstRow();
    void autoSizeColumns(int c1, int c2);
    void userEdit(int r, int c, const QString& text);
    void editRefused();
    // The cell becomes current and its edit starts as the user's would (the
    // before-edit question asked); true when it is being edited. A view.
    bool editAt(const QModelIndex& idx);
    bool userToggle(int r, int c, bool checked);
    bool askBeforeEdit(int r, int c);
    void headerClicked(int section);
    // The data rows' order after sorting by col (indices from the first data row).
    std::vector<int> sortOrder(int col, bool ascending) const;
    // userSort: the sort the grid keeps (sortCol, the header's sign, the
    // next click's direction) and reports by afterSort; false only orders
    // the rows.
    void doSort(int col, bool ascending, bool userSort = true);
    void noteMouse(QWidget* from, QPoint pos);
};

namespace grid {

// ---------------------------------------------------------------------------
// The table model: a view of the rows of the instance, data rows only; the
// header row is the horizontal header.
// ---------------------------------------------------------------------------

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(GridObject::Impl* g) : g(g) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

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
    void doChangePersistent(const QModelIndexList& from, const QModelIndexList& to);
    QModelIndexList persistentList() const { return persistentIndexList(); }

private:
    GridObject::Impl* g;
};

// Draws the cell and the grid lines of the grid's line style.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridObject::Impl* g, QObject* parent) : QStyledItemDelegate(parent), g(g) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    GridObject::Impl* g;
    // Plain cells' texts laid out at their widths, drawn again as they are
    // painted again (and a list repeats many texts down a column).
    struct LineCache;

private:
    mutable std::shared_ptr<LineCache> lineCache;
    // Fills a cell's style option as Qt's own delegate does, asking the
    // grid's model only for the roles it answers.
    void fillOption(QStyleOptionViewItem& o, const QModelIndex& index) const;
    // The view's palette with a cell's text colour, kept for the next cell
    // of that colour (most cells share one).
    mutable QPalette textPalette;
    mutable qint64 textPaletteOf = 0;
    mutable QBrush textPaletteBrush;
    mutable bool textPaletteKept = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

// The grid window: a table view that asks before editing and reports the
// grid's mouse and key events. A second one lies over the left columns when
// some columns are fixed or frozen.
class GridTableView : public SharedPaletteTableView {
public:
    GridTableView(GridObject::Impl* g, bool overlay, QWidget* parent);
    GridObject::Impl* g;
    bool overlay;
    // The resize modes last given to all sections of the headers (-1: none
    // yet): setting a mode lays out every section again even when unchanged.
    int columnResizeMode = -1;
    int rowResizeMode = -1;
    using QTableView::edit;
    // Starts editing as the user would (the before-edit question included).
    bool startEdit(const QModelIndex& index) { return edit(index, QAbstractItemView::AllEditTriggers, nullptr); }
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;

private:
    static int buttonCode(Qt::MouseButton b);
    static int shiftCode(Qt::KeyboardModifiers m);
};

}  // namespace grid
