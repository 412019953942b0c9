#pragma once
// The grid object: the data grid every list and document window shows.
//
// A table model over row vectors with a table view on top (no item object
// per cell), so that lists of 100,000 rows load and sort at once. It keeps
// the grid's own conventions, which the windows rely on:
//   - row 0 is the header row (FixedRows 1); data rows are 1 .. rows()-1;
//     columns count from 0, the first fixedCols() of them are fixed (grey,
//     never edited, never printed);
//   - textMatrix(row, col) reads and writes the text of any cell, the header
//     row included; an index out of range reads "" and writes nothing;
//   - widths and heights are in twips (1/1440 inch; 15 twips a pixel at
//     96 dpi); colours are 0x00BBGGRR values (FromWinColor);
//   - a bound recordset shows its field names in row 0 and its rows from
//     row 1; the grid keeps the rows as the recordset read them (shared,
//     not copied) and takes its own copy of a row when one of its cells is
//     written, so lines can then be added, edited and removed like any
//     others, and neither side sees the other's changes.
//
// Copying a GridObject shares the one grid instance; create() and
// createOver() make a new instance (the previous one lives on in other
// copies). Without a view (before create) every member works on the data.
//
// Events are std::function members of events(); a window sets the ones it
// needs after creating the grid:
//   grid.events().beforeEdit = [](int row, int col, bool& cancel) { ... };

#include "platform/text/Decimal.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTableView;
class QWidget;
class RecordsetObject;
class RowStore;

// SelectionMode
enum GridSelectionMode {
    flexSelectionFree = 0,
    flexSelectionByRow = 1,
    flexSelectionByColumn = 2,
    flexSelectionListBox = 3,  // several rows, Ctrl and Shift as in a list box
};

// Editable
enum GridEditable {
    flexEDNone = 0,
    flexEDKbd = 1,       // F2 or typing starts an edit
    flexEDKbdMouse = 2,  // and a double-click
};

// ExplorerBar
enum GridExplorerBar {
    flexExNone = 0,
    flexExSort = 1,             // click a header to sort
    flexExMove = 2,             // drag headers to move columns on screen
    flexExSortAndMove = 3,
    flexExSortShow = 5,         // sort, with the sort sign shown
    flexExSortShowAndMove = 7,
};

// ColAlignment and cell alignment
enum GridAlignment {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,  // numbers right, texts left
};

// ColDataType (only the boolean type changes what the grid does)
enum GridDataType {
    flexDTEmpty = 0,
    flexDTShort = 2,
    flexDTLong = 3,
    flexDTSingle = 4,
    flexDTDouble = 5,
    flexDTCurrency = 6,
    flexDTDate = 7,
    flexDTString = 8,
    flexDTBoolean = 11,  // a check box; checked holds -1, unchecked 0
    flexDTVariant = 12,
};

// Cell check boxes
enum GridCheck {
    flexNoCheckbox = 0,
    flexChecked = 1,
    flexUnchecked = 2,
};

// GridLines and GridLinesFixed
enum GridLineStyle {
    flexGridNone = 0,
    flexGridFlat = 1,
    flexGridInset = 2,
    flexGridRaised = 3,
    flexGridFlatHorz = 4,
    flexGridInsetHorz = 5,
    flexGridRaisedHorz = 6,
    flexGridSkipHorz = 7,
    flexGridFlatVert = 8,
    flexGridInsetVert = 9,
    flexGridRaisedVert = 10,
    flexGridSkipVert = 11,
    flexGridExplorer = 12,
    flexGridExcel = 13,
    flexGridDataGrid = 14,
};

// AllowUserResizing
enum GridResize {
    flexResizeNone = 0,
    flexResizeColumns = 1,
    flexResizeRows = 2,
    flexResizeBoth = 3,
};

// Clear(where, what)
enum GridClearWhere {
    flexClearEverywhere = 0,
    flexClearScrollable = 1,  // the non-fixed cells
    flexClearSelection = 2,   // the selected cells
};
enum GridClearWhat {
    flexClearEverything = 0,  // texts, row data and cell formatting
    flexClearText = 1,
    flexClearFormatting = 2,
};

// The grid's events. Rows and columns are grid indexes (row 0 the header).
struct GridEvents {
    // An edit is about to start in (row, col); setting cancel refuses it.
    // Also asked before a check box is toggled by the user.
    std::function<void(int row, int col, bool& cancel)> beforeEdit;
    // The user ends an edit of (row, col) with that text, before it is
    // stored. The handler may put into text what the cell is to hold (a
    // typed figure as it will be stored). Setting cancel refuses the text
    // (the handler says why): the cell keeps what it held, and its edit
    // opens again with the typed text selected, for the user to correct it
    // (or to give it up with Esc).
    std::function<void(int row, int col, QString& text, bool& cancel)> validateEdit;
    // An edit (or a check box toggle by the user) has been stored.
    std::function<void(int row, int col)> afterEdit;
    // The grid was filled from its data source (setDataSource, dataRefresh).
    std::function<void()> afterDataRefresh;
    // While data is loaded, once per cell of every data row, before
    // afterDataRefresh: the value may be changed and the row's cells
    // coloured. The flag is handed through; the grid does not act on it.
    std::function<void(int row, int col, QVariant& value, bool& flag)> filterData;
    // While data is loaded, once per data row (after filterData has seen its
    // cells), before afterDataRefresh: the row's cells may be read, changed
    // and coloured. For a hook that judges a row by one of its cells, this
    // spares a call and a read for every other cell of a long list.
    std::function<void(int row)> filterRow;
    // Mouse events on the grid (data area and header row). lastMousePos()
    // holds the pointer position of the event.
    std::function<void()> click;
    std::function<void()> dblClick;
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
    // pos in pixels of the grid window. Setting cancel drops the press.
    std::function<void(int button, int shift, QPoint pos, bool& cancel)> beforeMouseDown;
    // The current cell changed (by the user or by code).
    std::function<void(int oldRow, int oldCol, int newRow, int newCol)> afterRowColChange;
    // A character typed on the grid (its Unicode value); set it to 0 to
    // swallow the key, otherwise the grid handles it as usual.
    std::function<void(int& keyAscii)> keyPress;
    // The rows were sorted by a header click or sort().
    std::function<void(int col)> afterSort;
};

// Colours a loaded row takes by the text of one of its cells: a data row
// whose cell in the column keyed `key` reads `text` (textMatrix) has its
// cells from column firstCol to the last coloured, as setCellForeColor and
// setCellBackColor would (-1: that colour is left alone). Rules are applied
// whenever data is loaded, after filterData and filterRow have seen every
// row: a list coloured by a state or a level needs no hook reading each row.
struct GridRowColor {
    QString key;
    QString text;
    qint64 fore = -1;
    qint64 back = -1;
    int firstCol = 0;
};

// Rows and field names of a data source: the rows as value lists, or a
// recordset's row store, which the grid reads without copying it.
struct GridData {
    QStringList fieldNames;
    std::vector<QVariantList> rows;
    std::shared_ptr<const RowStore> store = {};
};
// Reads the data source again; nullopt when it holds no result (a closed
// recordset), in which case the grid keeps what it shows.
using GridDataSource = std::function<std::optional<GridData>()>;

class GridObject {
public:
    GridObject();  // an instance without a view
    ~GridObject();
    GridObject(const GridObject&);
    GridObject& operator=(const GridObject&);

    // ---- hosting -------------------------------------------------------
    // A new grid filling the placeholder control and following its size;
    // the placeholder stays underneath. The view is named after the
    // placeholder with "_grid" appended.
    static GridObject createOver(QWidget* placeholder);
    // A new grid as a child of parent at rect (pixels). A null parent gives
    // a grid without a view.
    static GridObject create(QWidget* parent, const QRect& rect);
    // Moves a grid made with create(); a grid over a placeholder follows the
    // placeholder and ignores this.
    void move(const QRect& rect);
    void move(int left, int top, int width, int height) { move(QRect(left, top, width, height)); }
    // The grid window (null before create or once its window has closed).
    QTableView* widget() const;
    bool hasView() const { return widget() != nullptr; }
    void setFocus();
    bool sameInstance(const GridObject& other) const { return d == other.d; }

    GridEvents& events();

    // ---- size and layout -----------------------------------------------
    int rows() const;
    void setRows(int rows);  // adds empty rows at the end or drops the last
    int cols() const;
    void setCols(int cols);  // adds columns at the right or drops the last
    int fixedRows() const;   // 0 or 1
    int fixedCols() const;
    void setFixedCols(int cols);
    // Columns after the fixed ones that stay in place when scrolling
    // sideways.
    int frozenCols() const;
    void setFrozenCols(int cols);
    // "行号|<名称|^数量": sets the number of columns and the header texts;
    // "<", "^", ">" before a text align the column left, centre, right.
    // Columns are sized to their header texts. A part after ";" is ignored.
    void setFormatString(const QString& format);

    // ---- cells -----------------------------------------------------------
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The stored value (a bound cell keeps its field value, a typed cell is
    // text); setValue stores any value, shown through the column format.
    QVariant value(int row, int col) const;
    // The stored value as an exact decimal, the way money is taken from a
    // grid: a bound NUMERIC by the digits the server wrote, a double as the
    // grid shows it (its fifteen digits), whole numbers and decimal texts
    // exactly; none for an empty cell and what is no number.
    std::optional<Decimal> decimal(int row, int col) const;
    // A number cell's figure written whole (every digit decimal() reads, no
    // cut to thirteen), where textMatrix writes a number as the grid shows
    // it; a text cell's text as it stands.
    QString figureText(int row, int col) const;
    void setValue(int row, int col, const QVariant& value);
    // The text as shown: the column format applied, check cells empty.
    QString textDisplay(int row, int col) const;
    // The value read as a number (a text that is no number counts 0).
    double valueMatrix(int row, int col) const;

    // The first column whose header text (row 0) is exactly header, -1 when
    // there is none.
    int colByHeader(const QString& header) const;
    // Keys: a bound column's key is its field name.
    QString colKey(int col) const;
    int colIndex(const QString& key) const;  // -1 when no column has the key

    // Adds a row: its cells from the tab-separated text starting at column 0;
    // before row index when given (index >= fixedRows), else at the end.
    void addItem(const QString& item, int index = -1);
    void removeItem(int row);
    // Empties cells; rows() and cols() stay as they are (call setRows(1) to
    // drop the lines). By default texts, row data and cell formatting of
    // every cell, the header row included.
    void clear(GridClearWhere where = flexClearEverywhere, GridClearWhat what = flexClearEverything);

    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& data);
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);

    // ---- columns -------------------------------------------------------
    // Width in twips; a width of 0 shows no column (colHidden stays false).
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    // Number format for numeric cells, e.g. "#,##0.00" or "0#.##"; ""
    // shows values as they are. Formatted by FormatNumber, as reports are.
    QString colFormat(int col) const;
    void setColFormat(int col, const QString& format);
    GridAlignment colAlignment(int col) const;
    void setColAlignment(int col, GridAlignment alignment);
    GridDataType colDataType(int col) const;
    // flexDTBoolean shows check boxes; the column's values become -1 or 0.
    void setColDataType(int col, GridDataType type);
    // Sizes columns col1..col2 to their widest text (header included), but
    // no wider than half the grid (20 Chinese characters in a narrower one)
    // unless the header is.
    void autoSize(int col1, int col2 = -1);
    // When the shown columns are wider than the grid, narrows the widest to
    // one width so that all come into view, none below the room of 20
    // Chinese characters (the cap of a narrow grid): one long text no longer
    // pushes the columns after it out of sight.
    void fitColumnsToView();
    // The column's left edge in twips from the grid's left edge (scrolled
    // position, as on screen) and the row's top edge in twips.
    int colPos(int col) const;
    int rowPos(int row) const;
    // The cell's rectangle in pixels of the grid window (empty when not shown).
    QRect cellRect(int row, int col) const;

    // Row heights in twips. Row 0 is the header; data rows share one height
    // unless a row's height was set.
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int rowHeightMin() const;
    void setRowHeightMin(int twips);

    // ---- cell formatting -------------------------------------------------
    // Colours 0x00BBGGRR of one cell, set for the range (row1, col1)-(row2,
    // col2); -1 as colour removes the cell's own colour.
    qint64 cellBackColor(int row, int col) const;  // -1 when the cell has none
    void setCellBackColor(int row1, int col1, int row2, int col2, qint64 color);
    qint64 cellForeColor(int row, int col) const;
    void setCellForeColor(int row1, int col1, int row2, int col2, qint64 color);
    // Alignment of one cell (row 0: the header cell of the column).
    void setCellAlignment(int row, int col, GridAlignment alignment);
    // Check boxes: in a boolean column the value (-1 checked, 0 unchecked);
    // any other cell may carry a check box of its own.
    GridCheck cellChecked(int row, int col) const;
    void setCellChecked(int row, int col, GridCheck check);

    // ---- look ------------------------------------------------------------
    quint32 backColorSel() const;
    void setBackColorSel(quint32 color);
    quint32 foreColorSel() const;
    void setForeColorSel(quint32 color);
    // The colour of every second data row; unset means none.
    std::optional<quint32> backColorAlternate() const;
    void setBackColorAlternate(quint32 color);
    quint32 backColorFixed() const;
    void setBackColorFixed(quint32 color);
    void setForeColorFixed(quint32 color);
    // The area of the grid window without cells.
    void setBackColorBkg(quint32 color);
    // Taken and not drawn: the grid's frame is the style's own.
    void setSheetBorder(quint32 color);
    GridLineStyle gridLines() const;
    void setGridLines(GridLineStyle style);
    GridLineStyle gridLinesFixed() const;
    void setGridLinesFixed(GridLineStyle style);
    // Taken and not drawn (0 flat, 1 3D, 2 3D light): the grid is drawn in
    // the style's own way.
    void setAppearance(int appearance);
    void setBorderStyle(int style);  // 0 none, 1 single
    // Taken and not kept: automatic sizing is always by column widths (0).
    void setAutoSizeMode(int mode);
    // Taken and not kept: the view always scrolls while dragging.
    void setScrollTrack(bool on);
    GridResize allowUserResizing() const;
    void setAllowUserResizing(GridResize mode);
    // The last visible column stretches to the grid's right edge.
    bool extendLastCol() const;
    void setExtendLastCol(bool on);
    // Columns are sized to their contents whenever data is loaded (default).
    void setAutoResize(bool on);

    // ---- behaviour -----------------------------------------------------------
    GridSelectionMode selectionMode() const;
    void setSelectionMode(GridSelectionMode mode);
    GridEditable editable() const;
    void setEditable(GridEditable mode);
    GridExplorerBar explorerBar() const;
    void setExplorerBar(GridExplorerBar mode);

    // The current cell. row() is 0 when the header row is current (no data
    // row), -1 when the grid has no rows. setRow(0) leaves no data row
    // current or selected; setRow(r >= 1) makes r current and, except in the
    // list-box mode, the selected row.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // The cell under the mouse at the last mouse event (-1 when none).
    int mouseRow() const;
    int mouseCol() const;
    // The pointer position of the last mouse press, click or double-click,
    // in pixels of the grid window (its top-left corner is 0,0).
    QPoint lastMousePos() const;
    // Scrolls the cell into view.
    void showCell(int row, int col);
    // Starts editing a cell as the user would (beforeEdit is asked).
    bool editCell(int row, int col);

    // The selected data rows: in the list-box mode in the order the user
    // (or select()) selected them, otherwise top to bottom.
    int selectedRows() const;
    int selectedRow(int index) const;  // -1 out of range
    QList<int> selectedRowList() const;
    bool isSelected(int row) const;
    // Selects or deselects a data row (list-box mode: adds it last).
    void select(int row, bool selected = true);
    void clearSelection();

    // Sorts the data rows by a column: numbers as numbers, texts as texts
    // (Chinese by pinyin), empty cells first when ascending; stable.
    void sort(int col, bool ascending = true);
    // Orders the rows as sort() does, for code that arranges them under the
    // user's sort (groups): the last sort stays as it was (sortCol(),
    // sortAscending(), the header's sign, the direction of the next click on
    // a header) and afterSort is not called.
    void arrangeRows(int col, bool ascending = true);
    // The column and direction of the last sort (-1 when none).
    int sortCol() const;
    bool sortAscending() const;

    // The sum of the column's numbers over data rows row1..row2 (all data
    // rows by default); texts that are no number count 0.
    double sum(int col, int row1 = -1, int row2 = -1) const;
    // The sum of the column's figures as the grid shows them (each cell's
    // number rounded as its format shows it), added exactly: a total of
    // money that equals the sum of the amounts on the screen. Cells that
    // hold no number count 0 (a text is a number when the whole of it is
    // one: "3,5" is none). With maxPlaces, each figure is rounded again to
    // at most that many places (a total in whole fen of a column that
    // shows more). The one routine of every shown total of a grid.
    Decimal shownSum(int col, int row1 = -1, int row2 = -1, int maxPlaces = -1) const;

    // ---- data source -------------------------------------------------------
    // Fills the grid from a recordset: fixed columns first, then one column
    // per field (header = field name = key), one row per record. Column
    // settings start afresh; the first data row becomes current. A closed
    // recordset leaves the grid as it is. Then filterData for every cell and
    // filterRow for every row, the row colours (setRowColors), the automatic
    // sizing (autoResize) and afterDataRefresh. The grid keeps the
    // recordset for dataRefresh().
    void setDataSource(const RecordsetObject& recordset);
    // The same with any source of rows.
    void setDataSource(GridDataSource source);
    // Fills the grid once from given rows (no data source kept).
    void setData(const GridData& data);
    bool hasDataSource() const;
    // Reads the data source again (rows removed or changed in the grid come
    // back as the source holds them).
    void dataRefresh();
    // Forgets the data source; the rows stay.
    void clearDataSource();
    // The rules that colour rows as data is loaded (kept for every load;
    // none by default).
    void setRowColors(std::vector<GridRowColor> rules);

    // ---- printing and export ---------------------------------------------------
    // The columns a report shows: not fixed, not hidden, in screen order.
    QList<int> printColumns() const;

    struct Impl;

private:
    explicit GridObject(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> d;
};
