/*
 * Shows one asset log kind in a read-only grid beside a tree of kinds. Each listing uses the
 * period and company of LastAssetLogQuery, which the query dialog fills. The tree changes only the
 * kind, and the dialog requeries through RequeryAssetLog. The layout follows the form's size
 * through an event filter.
 */
#include "assets/AssetLogWindow.h"

#include "assets/AssetLogData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"

#include <QEvent>
#include <QTreeWidget>

WB_REGISTER_WINDOW(AssetLogWindow);

AssetLogWindow::AssetLogWindow() : WindowBase(QStringLiteral("AssetLogWindow"))
{
    setupForm(ui);
}

void AssetLogWindow::onCreate()
{
    const QStringList buttons = {QStringLiteral("修改历史"), QStringLiteral("当前信息"), QStringLiteral("历史信息"),
                                 QString(),                  QStringLiteral("查找条件"), QString(),
                                 QStringLiteral("打印列表"), QStringLiteral("设置列数"), QString(),
                                 QStringLiteral("退出")};
    for (const QString& caption : buttons) {
        // Empty captions become separators. Of the named buttons, only 查找条件 and 退出 act in
        // toolbarClicked.
        if (caption.isEmpty())
            ui.工具条1->addSeparator();
        else
            connect(ui.工具条1->addAction(caption), &QAction::triggered, this,
                    [this, caption] { toolbarClicked(caption); });
    }

    auto* root = new QTreeWidgetItem(ui.树型框1, {QStringLiteral("日志分类")});
    const QStringList& nodes = AssetLogTreeNames();
    for (int i = 0; i < nodes.size(); ++i) {
        auto* node = new QTreeWidgetItem(root, {nodes[i]});
        // The node's kind is its position plus one, matching AssetLogKind.
        node->setData(0, Qt::UserRole, i + 1);
    }
    ui.树型框1->expandAll();
    connect(ui.树型框1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { treeChanged(item); });

    m_log.setActiveConnection(gConnection);
    SetupGrid(form(), m_grid, ui.外形框1, 0);
    // Runs after each refresh, so every new listing gets the plain formats.
    m_grid.events().afterDataRefresh = [this] { plainColumns(); };
    m_grid.setAutoSizeMode(0);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDNone);

    form()->installEventFilter(this);
    layoutControls();
    listKind(LastAssetLogQuery().kind);
}

void AssetLogWindow::onDestroy()
{
    m_log.close();
}

void AssetLogWindow::RequeryAssetLog()
{
    listKind(LastAssetLogQuery().kind);
}

bool AssetLogWindow::listKind(int kind)
{
    const BoundQuery statement = AssetLogStatement(kind, LastAssetLogQuery().period);
    m_grid.clear();
    // An empty statement (a kind outside 1 to 6) closes the old listing and leaves one row and no
    // columns.
    if (statement.sql.isEmpty()) {
        m_log.close();
        m_grid.setRows(1);
        m_grid.setCols(0);
        return true;
    }
    // A failed query gets the same empty grid, shows the database's error, and returns false.
    if (!m_log.open(statement.sql, statement.values)) {
        m_grid.setRows(1);
        m_grid.setCols(0);
        ShowQueryError(gConnection);
        return false;
    }
    m_grid.setDataSource(m_log);
    return true;
}

void AssetLogWindow::treeChanged(QTreeWidgetItem* item)
{
    // The root has no parent and no kind, so selecting it keeps the current listing.
    if (!item || !item->parent())
        return;
    listKind(item->data(0, Qt::UserRole).toInt());
}

void AssetLogWindow::toolbarClicked(const QString& caption)
{
    if (caption == QStringLiteral("查找条件"))
        Runtime::instance().openModal(QStringLiteral("AssetLogQueryWindow"));
    else if (caption == QStringLiteral("退出"))
        close();
}

// Amounts and prices read as plain numbers, every column left-aligned.
void AssetLogWindow::plainColumns()
{
    // Fixed columns are skipped. Formats without those marks are set back unchanged.
    for (int col = m_grid.fixedCols(); col < m_grid.cols(); ++col) {
        QString format = m_grid.colFormat(col);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_grid.setColFormat(col, format);
        m_grid.setColAlignment(col, flexAlignLeftCenter);
    }
}

bool AssetLogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

void AssetLogWindow::layoutControls()
{
    const int w = form()->width();
    const int h = form()->height();
    ui.工具条1->setGeometry(0, 0, w, ui.工具条1->height());
    QTreeWidget* tree = ui.树型框1;
    // The tree is resized first because the grid copies its height. Both keep a 2-pixel margin and
    // never go below 0.
    tree->resize(tree->width(), std::max(0, h - tree->y() - 2));
    ui.外形框1->setGeometry(ui.外形框1->x(), ui.外形框1->y(), std::max(0, w - ui.外形框1->x() - 2), tree->height());
}
