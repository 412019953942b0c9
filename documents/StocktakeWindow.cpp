/*
 * Runs a stock count. query lists a warehouse's stock, optionally limited to ticked goods
 * categories, into a grid bound to the window's recordset. The user types counts, notes and, in a
 * full count, prices of goods with no recorded stock. The count can be parked and loaded again,
 * printed, or handed to StocktakeResultWindow for saving. m_scope records what the grid was listed
 * for and gates every edit, park and save; each listing or load replaces it.
 */
#include "documents/StocktakeWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/Pinyin.h"
#include "core/PrintGrid.h"
#include "core/TypedFigures.h"
#include "core/widgets/ButtonPainter.h"
#include "documents/DocumentGone.h"
#include "documents/DocumentKinds.h"
#include "documents/StocktakePrint.h"
#include "documents/StocktakeResultWindow.h"
#include "masterdata/CategoryData.h"
#include "masterdata/MasterTrees.h"
#include "platform/data/MoneyColumns.h"

#include <QPointer>

#include <functional>
#include <QResizeEvent>
#include <QStyle>
#include <QTreeWidgetItemIterator>

WB_REGISTER_WINDOW(StocktakeWindow);

namespace {

// Columns are found by their header text in grid row 0, so these names must match the headers the
// listing gives.
const QString kCountColumn = QStringLiteral("盘点数量");
const QString kPriceColumn = QStringLiteral("平均单价");
const QString kNoteColumn = QStringLiteral("摘要");
const QString kNameColumn = QStringLiteral("物品名称");
const QString kBatchColumn = QStringLiteral("发票号");
// The columns of figures: the stock on hand, the price, the cost, the count.
const QStringList kFigureColumns = {QStringLiteral("数量"), kPriceColumn, QStringLiteral("成本"), kCountColumn};
const QString kNoScope = QStringLiteral("未指定公司或仓库，不能保存！");

// The columns the grid shows before anything is listed, with their widths
// in pixels.
const QString kInitialFormat = QStringLiteral("编号|名称|规格|单位|数量|平均单价|成本|发票号|盘点数量|摘要");
// Each width is multiplied by 15 when onCreate sets it.
const int kInitialWidths[] = {36, 96, 96, 55, 41, 55, 55, 60, 96, 90};

// Returns the current choice's item data as text, or an empty string when nothing is chosen; query
// and loadParked treat that as no warehouse or company.
QString ItemCode(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

}  // namespace

StocktakeWindow::StocktakeWindow() : WindowBase(QStringLiteral("StocktakeWindow"))
{
    setupForm(ui);
}

void StocktakeWindow::onCreate()
{
    // A stocktake moves stock: the window asks for its right whoever opened it.
    if (!MayEnterDocument(DocumentKind::Stocktake)) {
        close();
        return;
    }
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Button_保存, ui.Button_查询, ui.Button_打印, ui.Button_打印历史, ui.Button_确认,
                           ui.Button_关闭})
        m_painter.PaintButton(b);
    ui.图形按钮1->setIcon(ButtonPainter::StandardPicture(QStyle::SP_FileDialogDetailedView, ui.图形按钮1->iconSize()));
    ui.图形按钮1->setToolTip(QStringLiteral("打印"));

    SetupEditGrid(m_grid, ui.外形框1);
    m_grid.setAutoSizeMode(0);
    m_grid.setFormatString(kInitialFormat);
    for (int c = 0; c < int(std::size(kInitialWidths)); ++c)
        m_grid.setColWidth(c, kInitialWidths[c] * 15);
    GridEvents& events = m_grid.events();
    // The grid calls these hooks around each edit, after each rebinding and on keys; validateEdit
    // cancels the edit when acceptFigure returns false.
    events.beforeEdit = [this](int row, int col, bool& cancel) { beforeEdit(row, col, cancel); };
    events.validateEdit = [this](int row, int col, const QString& text, bool& cancel) {
        cancel = !acceptFigure(row, col, text);
    };
    events.afterEdit = [this](int row, int col) { afterEdit(row, col); };
    events.afterDataRefresh = [this] { afterDataRefresh(); };
    events.keyPress = [this](int& key) { keyPress(key); };
    // The recordset serves every listing and load, and is closed only in onDestroy.
    m_recordset.setActiveConnection(gConnection);

    ui.Edit_操作人员->setText(gCurrentUser.Employee.name);
    ui.Edit_日期->setText(Runtime::instance().today().toString(QStringLiteral("yyyy-MM-dd")));

    // Each tick opens the box of its choices.
    connect(ui.Chk_按仓库, &QCheckBox::toggled, ui.分组框2, &QWidget::setEnabled);
    connect(ui.Chk_分类, &QCheckBox::toggled, ui.分组框3, &QWidget::setEnabled);
    // The history and parked lists are cleared and refilled each time their tick is set, so they
    // include documents saved since the window opened.
    connect(ui.Chk_历史, &QCheckBox::toggled, this, [this](bool on) {
        ui.分组框1->setEnabled(on);
        if (on)
            fillHistoryList();
    });
    connect(ui.Chk_暂存, &QCheckBox::toggled, this, [this](bool on) {
        ui.分组框4->setEnabled(on);
        if (on)
            fillParkedList();
    });
    // activated fires only on a user choice, not on the setCurrentIndex(-1) that ends each refill,
    // so a refill never loads a count.
    connect(ui.Cb_临时盘点, &QComboBox::activated, this, &StocktakeWindow::loadParked);
    connect(ui.图形按钮1, &QPushButton::clicked, this, &StocktakeWindow::printHistory);
    connect(ui.Button_选择分类, &QPushButton::clicked, ui.外形框4, &QWidget::show);
    connect(ui.Button_关闭, &QPushButton::clicked, ui.外形框4, &QWidget::hide);
    connect(ui.Button_确认, &QPushButton::clicked, this, &StocktakeWindow::confirmCategories);
    // itemChanged also fires for the ticks CheckSubtree sets; categoryTicked guards against that
    // re-entry.
    connect(ui.树型框1, &QTreeWidget::itemChanged, this, &StocktakeWindow::categoryTicked);
    connect(ui.Button_查询, &QPushButton::clicked, this, &StocktakeWindow::query);
    connect(ui.Button_打印历史, &QPushButton::clicked, this, &StocktakeWindow::park);
    connect(ui.Button_保存, &QPushButton::clicked, this, &StocktakeWindow::goToResult);
    connect(ui.Button_打印, &QPushButton::clicked, this, &StocktakeWindow::printSheet);
    // Resize events of the form re-run layoutControls; the call below lays the controls out for
    // the starting size.
    form()->installEventFilter(this);
    layoutControls();
}

void StocktakeWindow::onFirstActivate()
{
    FillComboFromTable(ui.Cb_公司, QStringLiteral("公司信息"), false);
    const BoundQuery warehouses = VisibleWarehousesQuery(gCurrentUser.Employee.code);
    FillComboFromTable(ui.Cb_仓库, warehouses.sql, true, warehouses.values);
    QTreeWidgetItem* root =
        FillTreeUnderRoot(gConnection, ui.树型框1, QStringLiteral("物品分类"), GoodsCategoryTreeSql());
    MakeTreeCheckable(ui.树型框1);
    if (root)
        root->setExpanded(true);
}

void StocktakeWindow::onDestroy()
{
    m_recordset.close();
}

bool StocktakeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

void StocktakeWindow::layoutControls()
{
    const int w = form()->width();
    const int h = form()->height();
    // The command buttons keep to the right edge; the grid takes the rest.
    int left = w - 9;
    for (QPushButton* b : {ui.Button_打印, ui.Button_保存, ui.Button_打印历史, ui.Button_查询}) {
        left -= b->width();
        b->move(left, b->y());
        left -= 8;
    }
    // The grid reaches to 9 pixels from the right and bottom edges; max keeps the size from going
    // negative on a small form.
    ui.外形框1->resize(std::max(0, w - ui.外形框1->x() - 9), std::max(0, h - ui.外形框1->y() - 9));
}

// ----- the category panel

QStringList StocktakeWindow::collectCheckedCategories(QStringList* names) const
{
    QStringList codes;
    QStringList texts;
    const bool subtrees = ui.Chk_子类->isChecked();
    auto append = [&](const QTreeWidgetItem* item) {
        // The group of categories without a parent is no category itself.
        if (item->parent() && !item->parent()->parent() && item->data(0, Qt::UserRole).toInt() == kUnknownGroupData)
            return;
        const QString code = item->data(0, Qt::UserRole).toString();
        // A category reached both by its own tick and through a ticked ancestor's sub-tree is
        // listed once, and names stay parallel to codes.
        if (codes.contains(code))
            return;
        codes << code;
        texts << item->text(0);
    };
    std::function<void(const QTreeWidgetItem*)> appendBelow = [&](const QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            append(item->child(i));
            appendBelow(item->child(i));
        }
    };
    // The root has no parent and is never taken. Every other ticked item is taken, and with 包含子类
    // so is its whole sub-tree, unticked descendants included.
    for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        if (!item->parent() || item->checkState(0) != Qt::Checked)
            continue;
        append(item);
        if (subtrees)
            appendBelow(item);
    }
    if (names)
        *names = texts;
    return codes;
}

void StocktakeWindow::confirmCategories()
{
    QStringList names;
    // Only the names are shown; query collects the codes again from the tree, so the text box is
    // for display only.
    collectCheckedCategories(&names);
    ui.Edit_分类->setText(names.join(QLatin1Char(',')));
    ui.外形框4->hide();
}

void StocktakeWindow::categoryTicked(QTreeWidgetItem* item)
{
    // m_propagating keeps the itemChanged signals raised by CheckSubtree from starting another
    // propagation; without 包含子类 a tick stays on its own item.
    if (m_propagating || !item || !ui.Chk_子类->isChecked())
        return;
    m_propagating = true;
    CheckSubtree(item);
    m_propagating = false;
}

// ----- listing and loading

void StocktakeWindow::listingFailed(const QString& what, const QString& reason)
{
    Runtime::instance().message(what + QStringLiteral("\r\n") + reason);
    // Unbinding and keeping only the header row empties the grid; clearing limited refuses edits,
    // parking and saving until the next listing that succeeds.
    m_grid.clearDataSource();
    m_grid.setRows(1);
    m_scope.limited = false;
    m_scope.saved = false;
}

void StocktakeWindow::showListing(bool opened, const QString& failure)
{
    if (!opened)
        return listingFailed(failure, gConnection.firstErrorText());
    // Rows are cut back to the header row before the recordset is bound.
    m_grid.setRows(1);
    m_grid.setDataSource(m_recordset);
}

void StocktakeWindow::query()
{
    ui.外形框4->hide();
    // A fresh Scope clears parked and saved, so a new listing starts a new count that may be saved
    // again.
    Scope scope;
    scope.fullCount = ui.Chk_全盘->isChecked();
    scope.merged = ui.Chk_合并->isChecked();
    StocktakeListing listing{scope.merged, scope.fullCount, {}, {}, {}};
    // Without 按仓库 no warehouse or company is set, so the listing can be viewed and printed but not
    // counted, parked or saved.
    if (ui.Chk_按仓库->isChecked()) {
        scope.warehouse = ItemCode(ui.Cb_仓库);
        // The name is kept only for a chosen warehouse; printSheet leaves its subtitle empty
        // otherwise.
        scope.warehouseName = scope.warehouse.isEmpty() ? QString() : ui.Cb_仓库->currentText();
        scope.company = ItemCode(ui.Cb_公司);
        listing.warehouse = scope.warehouse;
        listing.company = scope.company;
    }
    // Only a listing of one company's stock in one warehouse is a count.
    scope.limited = !scope.warehouse.isEmpty() && !scope.company.isEmpty();
    if (ui.Chk_分类->isChecked())
        listing.categories = collectCheckedCategories();

    // m_scope is replaced before the listing opens; if opening fails, listingFailed clears limited
    // again.
    m_scope = scope;
    showListing(OpenStocktakeListing(m_recordset, listing), QStringLiteral("查询库存出错！"));
}

void StocktakeWindow::fillParkedList()
{
    ui.Cb_临时盘点->clear();
    const Lookup<QStringList> numbers = RecentParkedCounts(gConnection);
    if (!numbers.isFound()) {
        ShowQueryError(numbers.words());
        return;
    }
    ui.Cb_临时盘点->addItems(numbers.value());
    // No entry is selected after a refill, so a parked count loads only when the user picks one.
    ui.Cb_临时盘点->setCurrentIndex(-1);
}

void StocktakeWindow::loadParked(int index)
{
    if (index < 0)
        return;
    const QString number = ui.Cb_临时盘点->itemText(index);
    const Lookup<ParkedCount> found =
        FindParkedCount(gConnection, number).orRefused(ParkedCountGoneMessage(number));
    if (!found.isFound()) {
        listingFailed(QStringLiteral("载入暂存盘点出错！"), found.words());
        return;
    }
    const ParkedCount& parked = found.value();
    // The combo boxes move to the parked count's warehouse and company. The name is kept only when
    // that warehouse is now the combo's current item, otherwise it stays empty.
    SelectComboItemByData(ui.Cb_仓库, CodeToItemData(parked.warehouse).toLongLong());
    SelectComboItemByData(ui.Cb_公司, CodeToItemData(parked.company).toLongLong());
    Scope scope;
    scope.warehouse = parked.warehouse;
    scope.warehouseName = ItemCode(ui.Cb_仓库) == parked.warehouse ? ui.Cb_仓库->currentText() : QString();
    scope.company = parked.company;
    // The parked number travels with the count to the result window and into the saved document.
    scope.parked = number;
    scope.merged = parked.merged;
    // The full-count flag is carried over from the last listing, and it still decides whether
    // prices may be edited.
    scope.fullCount = m_scope.fullCount;
    scope.limited = !scope.warehouse.isEmpty() && !scope.company.isEmpty();
    m_scope = scope;
    showListing(OpenParkedCountRows(m_recordset, number), QStringLiteral("载入暂存盘点出错！"));
}

// ----- the count grid

std::vector<StocktakeRow> StocktakeWindow::countRows() const
{
    // Column positions are looked up once per call; a header missing from the grid gives -1 and an
    // empty field.
    const QStringList headers = StocktakeRowHeaders();
    QList<int> cols;
    for (const QString& h : headers)
        cols << m_grid.colByHeader(h);
    auto cell = [&](int row, int i) {
        if (cols[i] < 0)
            return QString();
        // A figure listed or loaded is taken by its digits, not by the
        // short text of a number (13 digits); one typed is a text, read
        // when it is taken.
        if (kFigureColumns.contains(headers[i])) {
            const QVariant value = m_grid.value(row, cols[i]);
            if (value.typeId() != QMetaType::QString)
                if (const std::optional<Decimal> figure = m_grid.decimal(row, cols[i]))
                    return figure->toText();
        }
        return m_grid.textMatrix(row, cols[i]);
    };
    std::vector<StocktakeRow> rows;
    // Row 0 holds the headers; each later row becomes one StocktakeRow, with its fields in
    // StocktakeRowHeaders order.
    for (int r = 1; r < m_grid.rows(); ++r)
        rows.push_back({cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 4), cell(r, 5), cell(r, 6),
                        cell(r, 7), cell(r, 8), cell(r, 9)});
    return rows;
}

void StocktakeWindow::beforeEdit(int row, int col, bool& cancel)
{
    Runtime& rt = Runtime::instance();
    const QString header = m_grid.textMatrix(0, col);
    // Only 盘点数量, 摘要 and 平均单价 can be edited; any other cell is refused silently.
    if (header != kCountColumn && header != kNoteColumn && header != kPriceColumn) {
        cancel = true;
        return;
    }
    auto refuse = [&](const QString& message) {
        cancel = true;
        // A refusal moves the cursor to column 1 of that row, and shows a message only when it has
        // one.
        m_grid.setRow(row);
        m_grid.setCol(1);
        if (!message.isEmpty())
            rt.message(message);
    };
    // When the listing is not limited, counts and notes are refused with a message and prices
    // silently.
    if (!m_scope.limited)
        return refuse(header == kPriceColumn
                          ? QString()
                          : QStringLiteral("未指定仓库，不能盘点。如需盘点，请选定仓库查询后才能盘点！！"));
    // Prices may change only in a full count and only on rows with an empty 数量. When the grid has
    // no 数量 column, that last test is skipped.
    if (header == kPriceColumn && !m_scope.fullCount)
        return refuse(QStringLiteral("只在全盘的时候才能修改！！"));
    const int quantityCol = m_grid.colByHeader(QStringLiteral("数量"));
    if (header == kPriceColumn && quantityCol >= 0 && !m_grid.textMatrix(row, quantityCol).isEmpty())
        return refuse(QStringLiteral("请不要修改已经记录的物品的平均单价，以免数据出现混乱！！"));
}

bool StocktakeWindow::acceptFigure(int row, int col, const QString& text)
{
    const QString header = m_grid.textMatrix(0, col);
    // Notes, and any column other than count and price, are taken as typed.
    if (header != kCountColumn && header != kPriceColumn)
        return true;
    // Refused with the words the saves use, naming the goods and the batch.
    const auto cell = [&](const QString& column) {
        const int c = m_grid.colByHeader(column);
        return c < 0 ? QString() : m_grid.textMatrix(row, c);
    };
    // An empty refusal accepts the text; otherwise the message is shown and validateEdit cancels
    // the edit.
    const QString refusal = StocktakeFigureRefusal(cell(kNameColumn), cell(kBatchColumn), header, text,
                                                   gConnection.dialect());
    if (refusal.isEmpty())
        return true;
    Runtime::instance().message(refusal);
    return false;
}

void StocktakeWindow::afterEdit(int row, int col)
{
    const QString header = m_grid.textMatrix(0, col);
    if (header != kCountColumn && header != kPriceColumn)
        return;
    // The cell holds the figure as it is stored ("1e2" is 100, "１２" 12),
    // so that what the user counts against is what the saves take.
    const TypedFigure figure = ReadTypedFigure(m_grid.textMatrix(row, col), gConnection.dialect());
    // When the text yields no value, the cell is left as typed.
    if (figure.value)
        m_grid.setTextMatrix(row, col, figure.value->toText());
}

void StocktakeWindow::afterDataRefresh()
{
    // Money fields come without currency signs. The figures show every
    // place they are kept with (four), not a number's short text of 13
    // digits: the user counts against the stock shown, and a count typed as
    // the stock is shown must be the stock, or a difference is posted that
    // nobody counted.
    const QString whole = MoneyColumnFormat(kMoneyPlaces, true);
    for (int c = 0; c < m_grid.cols(); ++c) {
        QString format = m_grid.colFormat(c);
        // Currency markers are removed from every column's format, figure or not.
        format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency"));
        const QString header = m_grid.textMatrix(0, c);
        const bool figure = kFigureColumns.contains(header);
        if (figure)
            format = whole;
        m_grid.setColFormat(c, format);
        if (figure)
            m_grid.autoSize(c);  // to the figures as shown now
        // Goods numbers and batches are codes, left-aligned even when digits.
        if (header == u"物品编号" || header == u"发票号")
            m_grid.setColAlignment(c, flexAlignLeftCenter);
    }
    // A long name leaves the columns that are typed into (盘点数量, 摘要) in view.
    m_grid.fitColumnsToView();
}

void StocktakeWindow::keyPress(int& key)
{
    // In the columns that are typed into every key belongs to the edit.
    const QString header = m_grid.textMatrix(0, m_grid.col());
    if (header == kCountColumn || header == kPriceColumn || header == kNoteColumn)
        return;
    // Elsewhere a letter jumps to the next row whose name starts with it.
    const QChar typed = QChar(key).toLower();
    const int nameCol = m_grid.colByHeader(kNameColumn);
    if (nameCol < 0 || !typed.isLetter())
        return;
    // The search starts below the current row and does not wrap. From row 5, "b" goes to the first
    // later row whose name's pinyin initials begin with b, and does nothing if no such row
    // follows.
    for (int r = std::max(1, m_grid.row() + 1); r < m_grid.rows(); ++r) {
        const QString initials = PinyinInitials(m_grid.textMatrix(r, nameCol));
        if (!initials.isEmpty() && initials.at(0).toLower() == typed) {
            m_grid.setRow(r);
            m_grid.showCell(r, m_grid.col());
            return;
        }
    }
}

// ----- parking, result, prints

bool StocktakeWindow::numbersAreValid(const std::vector<StocktakeRow>& rows) const
{
    const QString refusal = CountRefusal(rows, gConnection.dialect());
    if (!refusal.isEmpty())
        Runtime::instance().message(refusal);
    return refusal.isEmpty();
}

void StocktakeWindow::park()
{
    Runtime& rt = Runtime::instance();
    // The user is asked before the scope is checked, so declining never shows the scope message.
    if (rt.message(QStringLiteral("请确认本次盘点是否暂存,继续请点击是。"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_scope.limited) {
        rt.message(kNoScope);
        return;
    }
    const std::vector<StocktakeRow> rows = countRows();
    if (!numbersAreValid(rows))
        return;
    // A merged listing can be parked; its merged flag is stored with it and comes back as
    // scope.merged on loading.
    const AddResult result =
        ParkStocktake(gConnection, m_scope.company, m_scope.warehouse, m_scope.merged, rt.today(), rows);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    WriteSystemLog(QStringLiteral("保存临时盘点单:") + result.code);
    ShowWriteResult(result);
    close();
}

void StocktakeWindow::goToResult()
{
    Runtime& rt = Runtime::instance();
    if (!m_scope.limited) {
        rt.message(kNoScope);
        return;
    }
    // Merged rows join several batches of one goods item, so they cannot be saved; parking them is
    // still allowed.
    if (m_scope.merged) {
        rt.message(QStringLiteral("合并显示的盘点不能保存，请取消合并后重新查询！"));
        return;
    }
    // saved stays set until a new query or load replaces the scope.
    if (m_scope.saved) {
        rt.message(QStringLiteral("本次盘点的结果已经保存，如需再次盘点，请重新查询或载入暂存盘点！"));
        return;
    }
    std::vector<StocktakeRow> rows = countRows();
    if (!numbersAreValid(rows))
        return;
    // The callbacks hold a QPointer, so they do nothing if this window is gone when the result
    // window calls them.
    QPointer<StocktakeWindow> self(this);
    // m_resultNumber hands back a number that an earlier failed or declined save drew, so retries
    // from this window reuse it.
    StocktakeCount count{std::move(rows), m_scope.warehouse, m_scope.company, m_resultNumber,
                         m_scope.parked, [self](const QString& number) {
                             if (self)
                                 self->m_resultNumber = number;
                         },
                         [self] {
                             if (self)
                                 self->m_scope.saved = true;
                         }};
    auto* result = new StocktakeResultWindow(std::move(count));
    result->create();
    if (!result->isClosed())
        rt.runModal(result);
}

void StocktakeWindow::printSheet()
{
    PrintGrid(m_grid, QStringLiteral("库存盘点一览表"),
              m_scope.warehouseName.isEmpty() ? QString() : QStringLiteral("盘点仓库:") + m_scope.warehouseName, false,
              true);
}

void StocktakeWindow::fillHistoryList()
{
    ui.Cb_历史盘点->clear();
    const Lookup<std::vector<StocktakeHistoryItem>> items = RecentStocktakes(gConnection);
    if (!items.isFound()) {
        ShowQueryError(items.words());
        return;
    }
    for (const StocktakeHistoryItem& item : items.value())
        ui.Cb_历史盘点->addItem(item.time.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('(') + item.number +
                                QLatin1Char(')'));
    ui.Cb_历史盘点->setCurrentIndex(-1);
}

void StocktakeWindow::printHistory()
{
    if (ui.Cb_历史盘点->currentIndex() < 0) {
        Runtime::instance().message(QStringLiteral("请先选择要打印的历史盘点单据！"));
        return;
    }
    const QString text = ui.Cb_历史盘点->currentText();
    // For an entry "yyyy-MM-dd(ABC)", the text after '(' is "ABC)", and chopping one character
    // leaves "ABC".
    const QString number = text.mid(text.indexOf(QLatin1Char('(')) + 1).chopped(1);
    PrintStocktakeHistory(number);
    // The log entry is written only after the print preview closes.
    WriteSystemLog(QStringLiteral("打印已存盘点单:") + number);
}
