/*
 * Shows the goods catalogue: a category tree beside a grid fed from the m_list recordset, whose
 * query BuildGoodsListQuery builds for the chosen node, a search or a special list. Opened
 * normally, a double click opens the goods or package editor. Opened through OpenGoodsPicker, a
 * double click hands the row to the picker callback. With a warehouse, the first pick switches the
 * grid to the item's stock batches (m_batchMode) and the second pick hands one batch over.
 * Tool-bar actions are dispatched by caption, and each category dialog is followed by buildTree,
 * so the tree shows what is stored.
 */
#include "masterdata/GoodsCatalogWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/GridSetup.h"
#include "core/PluginHost.h"
#include "core/Rights.h"
#include "masterdata/GoodsEditWindow.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterTrees.h"
#include "masterdata/PickerRequest.h"
#include "platform/text/Decimal.h"

#include <QLabel>
#include <QSet>
#include <QTableView>
#include <QTreeWidget>

WB_REGISTER_WINDOW(GoodsCatalogWindow);

namespace {
// Columns of the goods list (the batch list adds 发票号 and 数量).
enum { ColCode, ColName, ColSpec, ColUnit, ColPrice, ColOrigin, ColRemark, ColLevel, ColBatch, ColQuantity };
constexpr qint64 kPackageRowColor = 16709118;
// Joins a batch's quantity and remark in the last field handed to the picker.
const QString kBatchSeparator = QStringLiteral("{$分隔符}");
}  // namespace

int OpenGoodsPicker(PickerContext::Callback callback, WindowBase* opener, const QString& warehouseId)
{
    // An empty warehouse means picking without batches.
    PickerRequest request{std::move(callback), opener};
    request.warehouseId = warehouseId;
    return OpenPickerModal(QStringLiteral("GoodsCatalogWindow"), std::move(request));
}

GoodsCatalogWindow::GoodsCatalogWindow() : WindowBase(QStringLiteral("GoodsCatalogWindow"))
{
    setupForm(ui);
    // Outside picking, m_pickerWarehouse stays empty.
    if (const std::optional<PickerRequest> request = TakePickerRequest(windowName(), m_picker, this))
        m_pickerWarehouse = request->warehouseId;
}

void GoodsCatalogWindow::onCreate()
{
    // The connection is set before the first loadList opens the recordset.
    m_list.setActiveConnection(gConnection);
    buildTree();

    SetupGrid(form(), m_grid, ui.外形框1, 0, GridSetupColors{11337727, 16644855});
    m_grid.setSelectionMode(flexSelectionListBox);
    m_grid.setExplorerBar(flexExSortShowAndMove);
    m_grid.setExtendLastCol(true);
    m_grid.setAutoResize(true);
    m_grid.events().dblClick = [this] { PickGoods(); };
    m_grid.events().afterDataRefresh = [this] { formatColumns(); };
    // Package rows (级别 2) stand out by their colour.
    m_grid.setRowColors({GridRowColor{QStringLiteral("级别"), QStringLiteral("2"), -1, kPackageRowColor, 0}});
    // The window opens on the Opened list.
    loadList(GoodsListKind::Opened);

    m_hint = new QLabel(QStringLiteral("提示"), ui.状态条1);
    m_hint->setObjectName(QStringLiteral("状态条1_提示"));
    ui.状态条1->addWidget(m_hint, 1);
    ui.状态条1->addPermanentWidget(ui.Chk_不关闭);
    // The keep-open box matters only when picking.
    ui.Chk_不关闭->setVisible(isPicker());

    connect(ui.树型框1, &QTreeWidget::currentItemChanged, this, [this] { currentNodeChanged(); });
    // Every keystroke reloads the list with a search for the text.
    connect(ui.Edit_搜索, &QLineEdit::textChanged, this,
            [this](const QString& text) { loadList(GoodsListKind::Search, text); });
    for (QAction* a : ui.工具条1->actions())
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this, [this, a] { GoodsToolbarClick(a->text()); });
    // Kept hidden until currentNodeChanged finds a top-level category chosen.
    ui.Action_分类授权->setVisible(false);
    m_grid.setFocus();
}

void GoodsCatalogWindow::onDestroy()
{
    m_picker.clear();
    m_list.close();
    m_batchMode = false;
}

// ---- tree and lists

QTreeWidgetItem* GoodsCatalogWindow::root() const
{
    return ui.树型框1->topLevelItem(0);
}

QTreeWidgetItem* GoodsCatalogWindow::currentNode() const
{
    return ui.树型框1->currentItem();
}

qint64 GoodsCatalogWindow::nodeData(const QTreeWidgetItem* item)
{
    // 0 stands for no node, which deleteCategory refuses.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void GoodsCatalogWindow::buildTree()
{
    // The blocker stops the refill from firing currentItemChanged, and so from reloading the list,
    // during the rebuild.
    const QSignalBlocker quiet(ui.树型框1);
    // The chosen node is remembered by its number, since the refill replaces every item.
    const qint64 current = nodeData(currentNode());
    QTreeWidgetItem* top = FillCategoryTree(gConnection, ui.树型框1);
    removeUngrantedCategories(top);
    // After a category dialog the node chosen before stays chosen.
    if (current != 0)
        for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it)
            if (nodeData(*it) == current) {
                ui.树型框1->setCurrentItem(*it);
                break;
            }
}

void GoodsCatalogWindow::removeUngrantedCategories(QTreeWidgetItem* top)
{
    if (!top)
        return;
    const Lookup<QStringList> granted = GrantedCategories(gConnection, gCurrentUser.Employee.code);
    // On failure the allowed set stays empty, so every top-level category is removed.
    if (granted.isFailed())
        ShowQueryError(granted.words());  // nothing is granted then
    QSet<qint64> allowed;
    for (const QString& code : granted.valueOr({}))
        allowed.insert(CodeToItemData(code).toLongLong());
    // The loop counts down so that takeChild does not shift children not yet visited. Only
    // top-level categories are checked; their subcategories go with them.
    for (int i = top->childCount() - 1; i >= 0; --i)
        if (!allowed.contains(top->child(i)->data(0, Qt::UserRole).toLongLong()))
            delete top->takeChild(i);
}

std::optional<QStringList> GoodsCatalogWindow::VisibleCategoryList() const
{
    // A look-up that failed narrows the list to what the tree shows.
    if (MaySearchEveryCategory(gConnection, gCurrentUser.Employee.code).valueOr(false))
        return std::nullopt;
    QStringList codes;
    // Every node except the root is listed, nested ones included.
    for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it)
        if (*it != root())
            codes << (*it)->data(0, Qt::UserRole).toString();
    return codes;
}

void GoodsCatalogWindow::loadList(GoodsListKind kind, const QString& key)
{
    const BoundQuery q =
        BuildGoodsListQuery(gConnection.dialect(), kind, key, m_pickerWarehouse, VisibleCategoryList());
    // Any new list leaves batch mode.
    m_batchMode = false;
    // On failure the grid keeps its previous data source.
    if (!m_list.open(q.sql, q.values)) {
        ShowQueryError(gConnection);
        return;
    }
    m_grid.setDataSource(m_list);
    m_grid.setRow(0);
}

void GoodsCatalogWindow::currentNodeChanged()
{
    QTreeWidgetItem* node = currentNode();
    // Rights are granted by top-level category only.
    ui.Action_分类授权->setVisible(node && node->parent() && node->parent() == root());
    if (!node)
        return;
    if (node == root())
        loadList(GoodsListKind::Root);
    else
        loadList(GoodsListKind::Category, node->data(0, Qt::UserRole).toString());
}

void GoodsCatalogWindow::formatColumns()
{
    const QString money = MoneyColumnFormat(0, false);
    for (int c = 0; c < m_grid.cols(); ++c) {
        const QString header = m_grid.textMatrix(0, c);
        // The 数量 column is hidden from employees without the stock-viewing right.
        if (header == QStringLiteral("数量"))
            m_grid.setColHidden(c, !HasPermission(gCurrentUser.Employee.code, Right::ViewStock));
        if (header == QStringLiteral("级别"))
            m_grid.setColHidden(c, true);
        // "$" is dropped and "Currency" is replaced by the money format, so "$Currency" becomes
        // the money format.
        QString format = m_grid.colFormat(c).remove(QLatin1Char('$')).replace(QLatin1String("Currency"), money);
        if (header == QStringLiteral("单价"))
            format = money;
        m_grid.setColFormat(c, format);
        // Money columns are resized to fit their figures.
        if (format == money)
            m_grid.autoSize(c);
    }
    m_grid.autoSize(0);
}

// ---- picking

void GoodsCatalogWindow::PickGoods()
{
    const int row = m_grid.row();
    // The header row and the strip just below the grid's top edge pick nothing.
    if (m_grid.lastMousePos().y() <= 25 || row <= 0)
        return;
    pickRow(row);
}

void GoodsCatalogWindow::pickRow(int row)
{
    Runtime& rt = Runtime::instance();
    auto cell = [&](int col) { return m_grid.textMatrix(row, col); };
    // Browsing: level 1 opens the goods editor and level 2 the package editor, each only when it
    // is not already open.
    if (!isPicker()) {
        const QString level = cell(ColLevel);
        if (level == QLatin1String("1") && !rt.isOpen(QStringLiteral("GoodsEditWindow")))
            openEditor(QStringLiteral("GoodsEditWindow"), cell(ColCode), {});
        else if (level == QLatin1String("2") && !rt.isOpen(QStringLiteral("PackageEditWindow")))
            openEditor(QStringLiteral("PackageEditWindow"), cell(ColCode), {});
        return;
    }
    const QString warehouse = m_pickerWarehouse;
    // With a warehouse, the first pick lists batches instead of handing the item over.
    if (!warehouse.isEmpty() && !m_batchMode) {
        // The first pick lists the item's batches in the warehouse.
        RecordsetObject batches;
        batches.setActiveConnection(gConnection);
        if (!OpenStockBatches(batches, cell(ColCode), warehouse)) {
            ShowQueryError(gConnection);
            return;
        }
        // An item without stock leaves the goods list in place.
        if (batches.recordCount() < 1) {
            rt.message(QStringLiteral("该物品暂无库存!"), MB_ICONWARNING);
            return;
        }
        // The batches replace the goods list. The next loadList reopens the goods query.
        m_list = batches;
        m_grid.setDataSource(m_list);
        m_batchMode = true;
        m_grid.setRow(0);
        return;
    }
    if (m_batchMode) {
        // The batch's stock and price whole: the document holds its lines to
        // that stock and stores that price.
        const QString quantity = m_grid.figureText(row, ColQuantity);
        // The eighth field is left empty, and the ninth joins quantity and remark. Quantity "12"
        // and remark "R" give "12{$分隔符}R".
        m_picker.pick({cell(ColCode), cell(ColName), cell(ColSpec), cell(ColUnit), m_grid.figureText(row, ColPrice),
                       cell(ColOrigin), cell(ColBatch), QString(), quantity + kBatchSeparator + cell(ColRemark)});
    } else if (cell(ColLevel) == QLatin1String("2")) {
        pickPackage(row);
        return;
    } else {
        m_picker.pick({cell(ColCode), cell(ColName), cell(ColSpec), cell(ColUnit), m_grid.figureText(row, ColPrice),
                       cell(ColOrigin), QString(), QString(), cell(ColRemark)});
    }
    afterPick(row);
}

void GoodsCatalogWindow::pickPackage(int row)
{
    Runtime& rt = Runtime::instance();
    bool answered = false;
    const QString answer =
        rt.services().inputText(QStringLiteral("提示"), QStringLiteral("请输入数量"), QStringLiteral("1"), &answered);
    bool whole = false;
    // A cancel gives no whole number. "abc" fails to convert, and "0" converts to 0, below the
    // minimum of 1.
    const int count = answered ? answer.trimmed().toInt(&whole) : 0;
    // A cancelled box, or a count that is no whole number of at least one, hands nothing.
    if (!whole || count < 1)
        return;
    RecordsetObject contents;
    contents.setActiveConnection(gConnection);
    if (!OpenPackageContents(contents, m_grid.textMatrix(row, ColCode))) {
        rt.message(gConnection.firstErrorText(), MB_ICONINFORMATION);
        return;
    }
    for (; !contents.eof(); contents.moveNext()) {
        auto text = [&](int i) { return contents.text(i); };
        // A line's price and quantity by their digits, the quantity times the count.
        const QString price = contents.value(4).isNull() ? QString() : contents.decimal(4).value_or(Decimal()).toText();
        // Example: 2 per package with a count of 3 gives 6.
        const Decimal quantity = contents.decimal(6).value_or(Decimal()) * Decimal::fromUnits(count, 0);
        m_picker.pick({text(0), text(1), text(2), text(3), price, text(5), QString(), quantity.toText(), text(7)});
    }
    afterPick(row);
}

void GoodsCatalogWindow::afterPick(int row)
{
    // The picker callback may have closed the window.
    if (isClosed())
        return;
    if (ui.Chk_不关闭->isChecked())
        m_hint->setText(QStringLiteral("『") + m_grid.textMatrix(row, ColName) + QStringLiteral("』挑选完毕"));
    else
        close();
}

void GoodsCatalogWindow::openEditor(const QString& windowName, const QString& code, const CodeNamePair& category)
{
    // Filled for the editor to read as it opens, then cleared so that a later open sees none of
    // it.
    MasterDataHandOver& h = Runtime::instance().handOver<MasterDataHandOver>();
    h.goodsCode = code;
    h.goodsCategoryCode = category.code;
    h.goodsCategoryName = category.name;
    WindowBase* w = Runtime::instance().openWindow(windowName);
    h.goodsCode.clear();
    h.goodsCategoryCode.clear();
    h.goodsCategoryName.clear();
    // Only an editor that is a GoodsEditWindow reports its saves back to this list.
    if (auto* editor = qobject_cast<GoodsEditWindow*>(w))
        connect(editor, &GoodsEditWindow::goodsSaved, this, &GoodsCatalogWindow::goodsSaved);
}

void GoodsCatalogWindow::goodsSaved(const GoodsRecord& r, bool added)
{
    if (m_batchMode)
        return;  // the batch list has other columns
    // The eighth text sets 级别 to 1 for an added row.
    const QStringList texts{r.编号, r.名称, r.规格, r.单位, r.单价, r.产地, r.备注, QStringLiteral("1")};
    int row = -1;
    if (added) {
        row = m_grid.rows();
        m_grid.setRows(row + 1);
    } else {
        // The scan starts below the header and stops at the first matching code.
        for (int i = 1; i < m_grid.rows() && row < 0; ++i)
            if (m_grid.textMatrix(i, ColCode) == r.编号)
                row = i;
        if (row < 0)
            return;
    }
    // Added rows get all eight texts. Changed rows keep their own 级别.
    const int columns = added ? 8 : 7;
    for (int c = 0; c < columns; ++c)
        m_grid.setTextMatrix(row, c, texts[c]);
}

// ---- tool bar

void GoodsCatalogWindow::GoodsToolbarClick(const QString& caption)
{
    if (caption == QStringLiteral("添加分类"))
        addCategory();
    else if (caption == QStringLiteral("修改分类"))
        editCategory();
    else if (caption == QStringLiteral("删除分类"))
        deleteCategory();
    else if (caption == QStringLiteral("分类授权"))
        grantCategory();
    else if (caption == QStringLiteral("添加物品"))
        addGoods(QStringLiteral("GoodsEditWindow"));
    else if (caption == QStringLiteral("添加包裹"))
        addGoods(QStringLiteral("PackageEditWindow"));
    else if (caption == QStringLiteral("修改物品"))
        editGoods();
    else if (caption == QStringLiteral("删除物品"))
        deleteGoods();
    else if (caption == QStringLiteral("隐藏商品"))
        loadList(GoodsListKind::Hidden);
    else if (caption == QStringLiteral("流动明细"))
        showGoodsFlow();
    else if (caption == QStringLiteral("退出"))
        close();
}

namespace {
// "未知分类" and its direct children take no changes.
bool inUnknownGroup(const QTreeWidgetItem* node)
{
    // A missing node or parent counts as 0.
    auto data = [](const QTreeWidgetItem* i) { return i ? i->data(0, Qt::UserRole).toInt() : 0; };
    return node && (data(node) == kUnknownGroupData || data(node->parent()) == kUnknownGroupData);
}
}  // namespace

void GoodsCatalogWindow::addCategory()
{
    QTreeWidgetItem* node = currentNode();
    if (inUnknownGroup(node)) {
        Runtime::instance().message(QStringLiteral("本分类不能添加子类！"));
        return;
    }
    // The chosen node's number is handed over as the new parent, 0 when no node is chosen.
    Runtime::instance().handOver<MasterDataHandOver>().newCategoryParent = int(nodeData(node));
    // The tree is rebuilt afterwards whatever the dialog's result.
    Runtime::instance().openModal(QStringLiteral("AddGoodsCategoryWindow"));
    // The new category is placed by its stored parent.
    buildTree();
}

void GoodsCatalogWindow::editCategory()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::EditGoods))
        return;
    QTreeWidgetItem* node = currentNode();
    if (inUnknownGroup(node)) {
        rt.message(QStringLiteral("本分类不能修改子类！"));
        return;
    }
    if (!node || node == root()) {
        rt.message(QStringLiteral("请先选择想修改的分类"), MB_ICONINFORMATION, QStringLiteral("提示"));
        return;
    }
    rt.handOver<MasterDataHandOver>().editCategoryId = node->data(0, Qt::UserRole).toString();
    rt.openModal(QStringLiteral("EditGoodsCategoryWindow"));
    // A changed name or parent shows where the stored row says.
    buildTree();
}

void GoodsCatalogWindow::deleteCategory()
{
    Runtime& rt = Runtime::instance();
    QTreeWidgetItem* node = currentNode();
    const qint64 d = nodeData(node);
    // No node, a node whose data is 0, and the unknown group cannot be deleted.
    if (d == 0 || d == kUnknownGroupData) {
        rt.message(QStringLiteral("该分类不能删除！请重新选择。"));
        return;
    }
    const QString code = QString::number(d);
    // Any visible goods under the category refuse the delete. A failed count is shown and stops
    // it.
    const Lookup<qint64> under = CountVisibleUnderCategory(gConnection, code);
    if (!FoundOrShown(under))
        return;
    if (under.value() != 0) {
        rt.message(QStringLiteral("该分类下仍有物品信息不允许删除！请重新选择。"));
        return;
    }
    const QString name = node->text(0);
    if (rt.message(QStringLiteral("即将删除") + name + QStringLiteral("分类，请确认。"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    const WriteResult result = DeleteCategory(gConnection, code, name);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // Deleting the node removes it, and any children, from the tree.
    delete node;
    // The result is shown on success too.
    ShowWriteResult(result);
    WriteSystemLog(QStringLiteral("删除了物品分类:") + name);
}

void GoodsCatalogWindow::grantCategory()
{
    QTreeWidgetItem* node = currentNode();
    if (!node || node == root())
        return;
    // Grants are set for top-level categories only.
    if (node->parent() != root()) {
        Runtime::instance().message(QStringLiteral("只能对大分类设置授权,如有其它需求请联系我们。"));
        return;
    }
    if (!CheckPermission(Right::GrantGoodsCategories))
        return;
    CodeNamePair category{node->data(0, Qt::UserRole).toString(), node->text(0)};
    // The plugin gets the category's code and name.
    CallPlugin(QStringLiteral("\\Lutmeg.dll"), &category);
}

void GoodsCatalogWindow::addGoods(const QString& editor)
{
    QTreeWidgetItem* node = currentNode();
    if (!node || node == root())
        return;
    // A new item starts in the chosen category, handed over by its number and name.
    openEditor(editor, QString(), {node->data(0, Qt::UserRole).toString(), node->text(0)});
}

void GoodsCatalogWindow::editGoods()
{
    Runtime& rt = Runtime::instance();
    const int row = m_grid.row();
    if (row <= 0) {
        rt.message(QStringLiteral("请先选择要修改的商品！"));
        return;
    }
    const QString level = m_grid.textMatrix(row, ColLevel);
    QString editor;
    if (level == QLatin1String("1"))
        editor = QStringLiteral("GoodsEditWindow");
    else if (level == QLatin1String("2"))
        editor = QStringLiteral("PackageEditWindow");
    else
        return;
    // An open editor is brought to the front instead of being reused for another item.
    if (rt.isOpen(editor)) {
        rt.message(QStringLiteral("添加商品窗口已打开，为了防止数据出错，请关闭后再执行修改操作！"), MB_ICONWARNING);
        rt.bringToFront(editor);
        return;
    }
    openEditor(editor, m_grid.textMatrix(row, ColCode), {});
}

void GoodsCatalogWindow::deleteGoods()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::DeleteGoods))
        return;
    const QList<int> rows = m_grid.selectedRowList();
    if (rows.isEmpty()) {
        rt.message(QStringLiteral("请先选择商品！"));
        return;
    }
    if (rt.message(QStringLiteral("是否删除选中的") + QString::number(rows.size()) + QStringLiteral("条商品信息！"),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::vector<GoodsToRemove> chosen;
    // Built in the same order as rows, so removals[i] belongs to rows[i].
    for (int row : rows)
        chosen.push_back({m_grid.textMatrix(row, ColCode), m_grid.textMatrix(row, ColName),
                          m_grid.textMatrix(row, ColLevel)});
    const GoodsRemovalResult result = RemoveGoods(gConnection, chosen);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const GoodsRemoval removal = result.removals[size_t(i)];
        // Skipped rows stay visible.
        if (removal == GoodsRemoval::Skipped)
            continue;
        m_grid.setRowHidden(rows[i], true);
        // Package removals are always logged. Goods are logged only when hidden.
        if (chosen[size_t(i)].level == QLatin1String("2"))
            WriteSystemLog(QStringLiteral("删除了包裹信息:") + chosen[size_t(i)].name);
        else if (removal == GoodsRemoval::Hidden)
            WriteSystemLog(QStringLiteral("删除了物品信息:") + chosen[size_t(i)].name);
    }
    m_grid.clearSelection();
}

void GoodsCatalogWindow::showGoodsFlow()
{
    const int row = m_grid.row();
    // Only the header row or an empty code leaves the flow query unopened.
    if (row <= 0 || m_grid.textMatrix(row, ColCode).isEmpty())
        return;
    Runtime& rt = Runtime::instance();
    // The code goes through the hand-over for the flow query to read.
    rt.handOver<MasterDataHandOver>().goodsId = m_grid.textMatrix(row, ColCode);
    rt.openModal(QStringLiteral("GoodsFlowQueryWindow"));
}
