/*
 * Lists stock batches in a report viewer, narrowed by a category tree or a search box, with
 * toolbar actions. onCreate builds the toolbar, fills the tree, creates the viewer and lists every
 * batch. Each list passes through list(), which sets the report's query, processes it and refits
 * the viewer. A wait window may be opened first, and the report's process-end handler closes it. A
 * double click or 查看明细 hands the current goods id to GoodsFlowQueryWindow, shown modal. onDestroy
 * detaches the handlers.
 */
#include "queries/StockStatusWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "core/Rights.h"
#include "core/WriteResult.h"
#include "documents/DocumentKinds.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterTrees.h"
#include "platform/text/Paths.h"

#include <QAction>
#include <QLabel>
#include <QEvent>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

WB_REGISTER_WINDOW(StockStatusWindow);

namespace {

const QString kWaitWindow = QStringLiteral("PleaseWaitWindow");
// Resolved against the program's own path by ProgramPath in createViewer.
const QString kTemplate = QStringLiteral("\\Reports\\Stock_I.grf");

// The viewer's place when the window opens; resizing keeps its left and top.
constexpr int kViewerLeft = 187;
constexpr int kViewerTop = 63;

void closeWaitWindow()
{
    if (WindowBase* wait = Runtime::instance().findWindow(kWaitWindow))
        wait->close();
}

// The notice is painted now: the list is read before the event loop runs again.
void paintWaitWindow()
{
    if (WindowBase* wait = Runtime::instance().findWindow(kWaitWindow))
        if (QWidget* f = wait->form())
            f->repaint();
}

}  // namespace

StockStatusWindow::StockStatusWindow() : WindowBase(QStringLiteral("StockStatusWindow"))
{
    setupForm(ui);
}

void StockStatusWindow::onCreate()
{
    WriteSystemLog(QStringLiteral("查看了库存状况"));

    // Empty captions become separators. The others are passed as text to toolbarClicked, which
    // dispatches on that exact text, so a caption renamed here must be renamed there too.
    const QStringList buttons = {QStringLiteral("仓库盘点"), QStringLiteral("物品调拨"), QString(),
                                 QStringLiteral("查看明细"), QStringLiteral("查找物品"), QString(),
                                 QStringLiteral("打印列表"), QStringLiteral("设置列数"), QString(),
                                 QStringLiteral("退出")};
    for (const QString& caption : buttons) {
        if (caption.isEmpty())
            ui.工具条1->addSeparator();
        else
            connect(ui.工具条1->addAction(caption), &QAction::triggered, this,
                    [this, caption] { toolbarClicked(caption); });
    }
    ui.状态条1->addWidget(new QLabel(QStringLiteral("统计"), ui.状态条1));

    // A failed category query has been shown; the list loads all the same.
    FillCategoryTree(gConnection, ui.树型框1);
    ui.树型框1->expandAll();
    connect(ui.树型框1, &QTreeWidget::currentItemChanged, this, &StockStatusWindow::categoryChosen);
    connect(ui.Edit_搜索, &QLineEdit::textChanged, this, &StockStatusWindow::searchChanged);

    createViewer();
    // Without this filter, resizes of the form would not reach eventFilter and layoutControls.
    form()->installEventFilter(this);
    layoutControls();
    // The first list opens no wait window.
    list(StockStatusAll(gConnection.dialect(), gCurrentUser.Employee.code), false);
}

void StockStatusWindow::onDestroy()
{
    // A preview still open shares the report: it must not reach this window.
    m_report.setProcessEndHandler(nullptr);
    m_viewer.setContentCellDblClickHandler(nullptr);
}

void StockStatusWindow::createViewer()
{
    // Starting place and size; layoutControls then fits the viewer to the window.
    m_viewer.create(form(), kViewerLeft, kViewerTop, 709, 465);
    const QString path = ProgramPath(kTemplate);
    if (!m_report.loadFromFile(path)) {
        // The list still shows, with the columns the rows bring.
        m_ownLayout = true;
        ui.状态条1->showMessage(ReportTemplateUnreadStatus(path, m_report.lastError()));
        m_report.setTitle(QStringLiteral("库存状况"));
    }
    m_report.setConnection(gConnection);
    // Whatever the query gives, the notice goes.
    m_report.setProcessEndHandler(closeWaitWindow);
    m_viewer.setReport(m_report);
    m_viewer.setBackgroundColor(QColor(0x80, 0x80, 0x80));
    m_viewer.setResortable(true);
    m_viewer.setColumnMove(false);
    m_viewer.setContentCellDblClickHandler([this] {
        showGoodsFlow();
        form()->update();
    });
}

void StockStatusWindow::list(const BoundQuery& query, bool showWait)
{
    if (showWait)
        Runtime::instance().openOnce(kWaitWindow);
    // The opener may have put the notice up before the first list.
    paintWaitWindow();
    m_report.setQuery(query.sql, query.values);
    const bool ok = m_report.process();
    // Columns, each 2.5 wide, are added only after a successful process and only while none exist,
    // so this happens once.
    if (ok && m_ownLayout && m_report.definition().detail.columns.isEmpty())
        for (const QString& field : m_report.fieldNames())
            m_report.addColumn(field, field, field, 2.5);
    m_viewer.quickRefresh();
    m_viewer.resizeColumnToFitText();
    // The error is shown after the viewer refresh, so the viewer is already repainted with what
    // the report holds.
    if (!ok)
        Runtime::instance().message(QueryErrorMessage(m_report.lastError()));
}

void StockStatusWindow::categoryChosen(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (!current)
        return;
    const QString employee = gCurrentUser.Employee.code;
    // The top-level item stands for the whole list; child items carry their category code in
    // Qt::UserRole.
    if (!current->parent()) {
        // The tree takes its first item as current when it first gets the
        // focus: the whole list is already shown then.
        if (previous)
            list(StockStatusAll(gConnection.dialect(), employee), true);
        return;
    }
    list(StockStatusOfCategory(gConnection.dialect(), employee, current->data(0, Qt::UserRole).toString()), true);
}

void StockStatusWindow::searchChanged(const QString& text)
{
    // Runs on every change of the text, without a wait window.
    list(StockStatusSearch(gConnection.dialect(), gCurrentUser.Employee.code, text), false);
}

void StockStatusWindow::toolbarClicked(const QString& caption)
{
    Runtime& rt = Runtime::instance();
    // Dispatch is on the caption text; 查找物品 has no branch.
    if (caption == QStringLiteral("设置列数"))
        chooseColumns();
    else if (caption == QStringLiteral("打印列表"))
        printList();
    else if (caption == QStringLiteral("物品调拨"))
        rt.openWindow(QString::fromUtf8(DocumentKindInfoOf(DocumentKind::Transfer).windowName));
    else if (caption == QStringLiteral("仓库盘点"))
        rt.openWindow(QString::fromUtf8(DocumentKindInfoOf(DocumentKind::Stocktake).windowName));
    else if (caption == QStringLiteral("退出"))
        close();
    else if (caption == QStringLiteral("查看明细"))
        showGoodsFlow();
    // 查找物品: the search box does it.
}

void StockStatusWindow::showGoodsFlow()
{
    // The goods id comes from the viewer's current row; with no row it is empty and nothing opens.
    const QString goods = VariantToText(m_viewer.currentValue(QStringLiteral("物品编号")));
    if (goods.isEmpty())
        return;
    Runtime& rt = Runtime::instance();
    rt.handOver<MasterDataHandOver>().goodsId = goods;
    rt.openModal(QStringLiteral("GoodsFlowQueryWindow"));
}

void StockStatusWindow::chooseColumns()
{
    if (!m_viewer.showColumnVisibleDialog())
        return;
    m_viewer.postColumnLayout();
    m_viewer.quickRefresh();
}

void StockStatusWindow::printList()
{
    // Stops before any report parameter is set if the permission check fails.
    if (!CheckPermission(Right::PrintStockList))
        return;
    m_viewer.postColumnLayout();
    m_report.setParameter(QStringLiteral("制表人"), gCurrentUser.Employee.name);
    m_report.setParameter(QStringLiteral("制作日期"), Runtime::instance().today().toString(QStringLiteral("yyyy-MM-dd")));
    m_report.printPreview(false);
}

bool StockStatusWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

void StockStatusWindow::layoutControls()
{
    const int w = form()->width();
    const int h = form()->height();
    // The toolbar spans the top and the status bar the bottom. The tree reaches to 2 px above the
    // status bar, and the viewer starts at kViewerLeft and stretches to 10 px from the right edge,
    // as tall as the tree. For example, a width of 900 with the tree at x 0 and 180 wide gives a
    // viewer 710 wide.
    const int barHeight = ui.状态条1->sizeHint().height();
    ui.工具条1->setGeometry(0, 0, w, ui.工具条1->height());
    ui.状态条1->setGeometry(0, h - barHeight, w, barHeight);
    QTreeWidget* tree = ui.树型框1;
    tree->resize(tree->width(), std::max(0, h - tree->y() - barHeight - 2));
    m_viewer.move(kViewerLeft, kViewerTop, std::max(0, w - tree->x() - tree->width() - 10), tree->height());
    // The window is at least 637 wide (its minimum size), so the search box
    // always finds room at the right.
    const int editLeft = std::max(w, 637) - ui.Edit_搜索->width() - 15;
    ui.Edit_搜索->move(editLeft, ui.Edit_搜索->y());
    ui.标签21->move(editLeft - 55, ui.标签21->y());
}
