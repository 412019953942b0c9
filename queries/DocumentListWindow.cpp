/*
 * Implements both document list windows, which differ only by mode. Static registration gives each
 * window name a factory. onCreate builds the tool bar, context menu, kind tree and grid, then
 * refresh lists processed documents. Tree choices, search text and reversals all reload through
 * load. load keeps the query in m_shown, so a delete or reversal can run it again. Summaries and
 * preloaded issue documents pass their data to the next window through Runtime's handOver objects,
 * which are filled before that window opens.
 */
#include "queries/DocumentListWindow.h"

#include "approval/Approval.h"
#include "approval/ReviewOpeners.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "core/Rights.h"
#include "documents/DocumentHandOver.h"
#include "platform/text/NumberText.h"
#include "queries/QueryHandOver.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Runs at static initialisation, so both names are known to the runtime before any window is
// opened.
const bool kRegistered = [] {
    Runtime::instance().registerWindow(QStringLiteral("DocumentListWindow"),
                                       [] { return new DocumentListWindow(DocListMode::All); });
    Runtime::instance().registerWindow(QStringLiteral("MyDocumentsWindow"),
                                       [] { return new DocumentListWindow(DocListMode::Mine); });
    return true;
}();

// Must match the names registered above; it is the window name given to WindowBase.
QString windowNameOf(DocListMode mode)
{
    return mode == DocListMode::Mine ? QStringLiteral("MyDocumentsWindow") : QStringLiteral("DocumentListWindow");
}

// What a tree item lists: its kind group and state (no group: nothing).
constexpr int kGroupRole = Qt::UserRole;
// The root and the five group nodes carry no group data, so selecting them changes nothing.
constexpr int kStateRole = Qt::UserRole + 2;

// The grid's header row is 25 pixels high: a double-click there opens nothing.
constexpr int kHeaderHeight = 25;

}  // namespace

DocumentListWindow::DocumentListWindow(DocListMode mode) : WindowBase(windowNameOf(mode)), m_mode(mode)
{
    setupForm(ui);
    form()->setObjectName(windowName());
}

void DocumentListWindow::onCreate()
{
    form()->setWindowTitle(m_mode == DocListMode::Mine ? QStringLiteral("我的单据") : QStringLiteral("单据查询"));
    buildToolbar();
    buildMenu();
    buildTree();
    // Initial split: 160 px for the tree, 740 px for the grid.
    ui.分隔条1->setSizes({160, 740});

    m_totalPane = new QLabel(ui.状态条1);
    m_totalPane->setObjectName(QStringLiteral("Pane_金额总计"));
    m_totalPane->setMinimumWidth(200);
    ui.状态条1->addWidget(m_totalPane);

    m_list.setActiveConnection(gConnection);
    SetupGrid(form(), m_grid, ui.外形框1, 0);
    m_grid.setSelectionMode(flexSelectionListBox);
    m_grid.setEditable(flexEDNone);
    m_grid.setExtendLastCol(true);
    m_grid.events().afterDataRefresh = [this] { afterDataRefresh(); };
    // A reversed document shows red.
    m_grid.setRowColors({GridRowColor{QStringLiteral("状态"), QStringLiteral("3"), 255}});
    m_grid.events().dblClick = [this] { gridDoubleClick(); };
    // Mouse button 2 pops the context menu up at the cursor, whatever cell it is over.
    m_grid.events().beforeMouseDown = [this](int button, int, QPoint, bool&) {
        if (button == 2)
            m_menu->popup(QCursor::pos());
    };
    connect(ui.Edit_搜索, &QLineEdit::textChanged, this, [this](const QString& text) { searchChanged(text); });
    // Runs last because load writes to m_totalPane, which must exist by then.
    refresh();
}

void DocumentListWindow::onDestroy()
{
    m_list.close();
}

void DocumentListWindow::buildToolbar()
{
    // Each caption is also the action's object name and the key toolbarClick compares, so a rename
    // must change both.
    QStringList captions{QStringLiteral("仓库盘点"), QStringLiteral("物品调拨"), QStringLiteral("查看明细"),
                         QStringLiteral("查找单据"), QStringLiteral("打印列表")};
    if (m_mode == DocListMode::Mine)
        captions << QStringLiteral("设置列数");
    else
        captions << QStringLiteral("单据反冲") << QStringLiteral("删除单据");
    captions << QStringLiteral("退出");
    for (const QString& caption : captions) {
        QAction* action = ui.工具条1->addAction(caption);
        action->setObjectName(caption);
        connect(action, &QAction::triggered, this, [this, caption] { toolbarClick(caption); });
    }
}

void DocumentListWindow::buildMenu()
{
    m_menu = new QMenu(form());
    m_menu->setObjectName(QStringLiteral("menu"));
    // Generic lambda, so each slot keeps its own lambda type. Menu actions are named "menu_" plus
    // their text.
    auto add = [this](QMenu* menu, const QString& text, auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("menu_") + text);
        connect(action, &QAction::triggered, this, slot);
    };
    add(m_menu, QStringLiteral("选中汇总"), [this] { SummariseDocumentGoods(); });
    add(m_menu, QStringLiteral("全部汇总"), [this] { SummariseDocumentGoods(true); });
    QMenu* issue = m_menu->addMenu(QStringLiteral("转出库单"));
    issue->setObjectName(QStringLiteral("menu_转出库单"));
    add(issue, QStringLiteral("销售出库"), [this] { preloadIssue(DocumentKind::SalesIssue); });
    add(issue, QStringLiteral("采购退货"), [this] { preloadIssue(DocumentKind::PurchaseReturn); });
    add(issue, QStringLiteral("生产资料"), [this] { preloadIssue(DocumentKind::MaterialIssue); });
    add(issue, QStringLiteral("其它出库"), [this] { preloadIssue(DocumentKind::OtherIssue); });
    if (m_mode == DocListMode::All) {
        m_menu->addSeparator();
        add(m_menu, QStringLiteral("单据反冲"), [this] { deleteOrReverse(true); });
        add(m_menu, QStringLiteral("删除单据"), [this] { deleteOrReverse(false); });
    }
}

void DocumentListWindow::buildTree()
{
    QTreeWidget* tree = ui.树型框1;
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("所有分类")});
    // Each group node gets 已处理 and 被拒绝 children that carry its group code. Only the user's own
    // list adds 未处理.
    const std::pair<const char*, int> groups[] = {
        {"申领单据", 13}, {"入库单据", 1}, {"出库单据", 2}, {"装拆单据", 3}, {"调拨单据", 5}};
    for (const auto& [text, group] : groups) {
        auto* node = new QTreeWidgetItem(root, {QString::fromUtf8(text)});
        auto child = [node, group = group](const QString& caption, DocStateFilter state) {
            auto* item = new QTreeWidgetItem(node, {caption});
            item->setData(0, kGroupRole, group);
            item->setData(0, kStateRole, int(state));
        };
        child(QStringLiteral("已处理"), DocStateFilter::Processed);
        child(QStringLiteral("被拒绝"), DocStateFilter::Rejected);
        if (m_mode == DocListMode::Mine)
            child(QStringLiteral("未处理"), DocStateFilter::Waiting);
    }
    // 盘点 and 报损 are leaves themselves and list processed documents only.
    for (const auto& [text, group] : {std::pair{"盘点单据", 6}, std::pair{"报损单据", 14}}) {
        auto* item = new QTreeWidgetItem(root, {QString::fromUtf8(text)});
        item->setData(0, kGroupRole, group);
        item->setData(0, kStateRole, int(DocStateFilter::Processed));
    }
    tree->expandAll();
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { treeItemChanged(); });
}

bool DocumentListWindow::ownDocumentsOnly() const
{
    // Without the right of document query a user sees only what he or she handled.
    return m_mode == DocListMode::Mine || !HasPermission(gCurrentUser.Employee.code, Right::QueryDocuments);
}

void DocumentListWindow::refresh()
{
    // Always lists processed documents of the mode's criteria, whatever tree item is current.
    const DocListCriteria& criteria = DocListCriteriaOf(m_mode);
    load(DocumentListQuery(criteria.kindGroup, DocStateFilter::Processed, criteria, gCurrentUser.Employee.code,
                           ownDocumentsOnly()));
}

void DocumentListWindow::treeItemChanged()
{
    const QTreeWidgetItem* item = ui.树型框1->currentItem();
    if (!item || !item->data(0, kGroupRole).isValid())
        return;
    load(DocumentListQuery(item->data(0, kGroupRole).toInt(), DocStateFilter(item->data(0, kStateRole).toInt()),
                           DocListCriteriaOf(m_mode), gCurrentUser.Employee.code, ownDocumentsOnly()));
}

void DocumentListWindow::searchChanged(const QString& text)
{
    // Text too short to search leaves the current list as it is.
    if (!SearchTextLongEnough(text))
        return;
    load(DocumentSearchQuery(text, m_mode, gCurrentUser.Employee.code, ownDocumentsOnly()));
}

void DocumentListWindow::load(const BoundQuery& query)
{
    // Stored even when the query fails, so a later reload repeats exactly what was last asked for.
    m_shown = query;
    m_grid.clear();
    // A query that fails (no kind group chosen) leaves the list empty;
    // nothing is said.
    if (query.isEmpty() || !m_list.open(query.sql, query.values)) {
        m_list.close();
        m_grid.clearDataSource();
        m_grid.setRows(1);
        m_grid.setCols(0);
        m_totalPane->clear();
        return;
    }
    m_grid.setDataSource(m_list);
}

void DocumentListWindow::afterDataRefresh()
{
    int amountCol = -1;
    for (int col = 0; col < m_grid.cols(); ++col) {
        const QString header = m_grid.textMatrix(0, col);
        if (header == u"单据类型" || header == u"状态")
            m_grid.setColHidden(col, true);
        QString format = m_grid.colFormat(col);
        format.remove(QLatin1Char('$'));
        // Currency formats become 0#.##. The 金额 column is forced to 0#.##, and its index is kept
        // for the total.
        format.replace(QStringLiteral("Currency"), QStringLiteral("0#.##"));
        if (header == u"金额") {
            format = QStringLiteral("0#.##");
            amountCol = col;
        }
        // Only formats that actually changed are written back.
        if (format != m_grid.colFormat(col))
            m_grid.setColFormat(col, format);
    }
    // The amounts as shown, added exactly.
    m_totalPane->setText(amountCol >= 0 ? QStringLiteral("金额总计:") + m_grid.shownSum(amountCol).toText() : QString());
    if (m_grid.cols() > 3)
        m_grid.setColAlignment(3, flexAlignLeftCenter);
    SetMoneyColumnFormat(m_grid, 2, true);
}

QString DocumentListWindow::totalText() const
{
    return m_totalPane ? m_totalPane->text() : QString();
}

void DocumentListWindow::gridDoubleClick()
{
    if (m_grid.lastMousePos().y() <= kHeaderHeight)
        return;
    openCurrent();
}

void DocumentListWindow::openCurrent()
{
    const int row = m_grid.row();
    // Row 0 is the header, so a click with no data row chosen opens nothing.
    if (row < 1)
        return;
    // Passes the first two columns; column 1 is the document number, as documentNumbers also
    // reads.
    OpenDocForAudit(m_grid.textMatrix(row, 0), m_grid.textMatrix(row, 1));
}

void DocumentListWindow::toolbarClick(const QString& caption)
{
    Runtime& rt = Runtime::instance();
    if (caption == u"仓库盘点") {
        rt.openWindow(QString::fromUtf8(DocumentKindInfoOf(DocumentKind::Stocktake).windowName));
    } else if (caption == u"物品调拨") {
        rt.openWindow(QString::fromUtf8(DocumentKindInfoOf(DocumentKind::Transfer).windowName));
    } else if (caption == u"查看明细") {
        openCurrent();
    } else if (caption == u"查找单据") {
        // The dialog queries for the list it was opened from.
        rt.handOver<QueryHandOver>().queryMode = int(m_mode);
        rt.openModal(QStringLiteral("DocumentQueryWindow"));
    } else if (caption == u"打印列表") {
        // Only the whole list prints; in 我的单据 the button does nothing.
        if (m_mode == DocListMode::All)
            PrintGrid(m_grid, QStringLiteral("单据查询"));
    } else if (caption == u"单据反冲") {
        deleteOrReverse(true);
    } else if (caption == u"删除单据") {
        deleteOrReverse(false);
    } else if (caption == u"退出") {
        close();
    }
}

QStringList DocumentListWindow::documentNumbers(bool allRows) const
{
    QStringList numbers;
    if (allRows) {
        // Starts at row 1 to skip the header.
        for (int row = 1; row < m_grid.rows(); ++row)
            numbers << m_grid.textMatrix(row, 1);
    } else {
        for (int row : m_grid.selectedRowList())
            numbers << m_grid.textMatrix(row, 1);
    }
    return numbers;
}

void DocumentListWindow::SummariseDocumentGoods(bool allRows)
{
    const QStringList numbers = documentNumbers(allRows);
    // With no document chosen, no summary window opens.
    if (numbers.isEmpty())
        return;
    Runtime& rt = Runtime::instance();
    rt.handOver<QueryHandOver>().summaryDocuments = numbers;
    rt.openWindow(QStringLiteral("GoodsSummaryWindow"));
}

void DocumentListWindow::preloadIssue(DocumentKind kind)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    // Kinds that take no preload are ignored without a message.
    if (!info.takesPreload)
        return;
    Runtime& rt = Runtime::instance();
    // Both hand-over fields are set before the window opens, so it finds them when it starts.
    rt.handOver<DocumentHandOver>().preloadKind = KindCode(kind);
    rt.handOver<DocumentHandOver>().preloadDocuments = documentNumbers(false);
    rt.openWindow(QString::fromUtf8(info.windowName));
}

void DocumentListWindow::deleteOrReverse(bool reverse)
{
    const int row = m_grid.row();
    if (row < 1) {
        // Without the right the refusal is said even with no document chosen.
        CheckPermission(reverse ? Right::ReverseDocument : Right::DeleteDocument);
        return;
    }
    const QString number = m_grid.textMatrix(row, 1);
    // Reloads only on success, so the list shows the change and the same selection criteria.
    if (reverse ? ReverseStockDoc(number) : DeleteStockDoc(number))
        load(m_shown);
}
