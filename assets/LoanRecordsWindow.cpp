/*
 * Shows loan records in a read-only grid fed by a recordset, the statement built by
 * LoanListStatement from a LoanListKind and the two date boxes. The tree's two child nodes pick
 * the open or returned lists, the buttons pick the dated list or all of them, and the window
 * starts on FirstOpen. After each data refresh FormatLoanRecordsGrid strips currency formatting
 * and left-aligns the last column. 归还 hands the selected row's loan number to AssetReturnWindow
 * through the runtime's AssetHandOver, unless that row is not an open loan.
 */
#include "assets/LoanRecordsWindow.h"

#include "assets/AssetHandOver.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"

#include <QTreeWidget>

WB_REGISTER_WINDOW(LoanRecordsWindow);

namespace {

// treeChosen matches items by these texts; the root item matches neither and lists nothing.
const QString kOpenNode = QStringLiteral("未归还");
const QString kReturnedNode = QStringLiteral("已归还");
const QString kReturnWindow = QStringLiteral("AssetReturnWindow");

// The columns of the loan list.
constexpr int kReturnedColumn = 0;
constexpr int kLoanNumberColumn = 1;

}  // namespace

LoanRecordsWindow::LoanRecordsWindow() : WindowBase(QStringLiteral("LoanRecordsWindow"))
{
    setupForm(ui);
}

void LoanRecordsWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Cbutton_按时间查询, ui.Cbutton_查询全部, ui.Cbutton_导出, ui.Cbutton_归还, ui.Cbutton_关闭})
        m_painter.PaintButton(b);

    auto* root = new QTreeWidgetItem(ui.树型框1, {QStringLiteral("借出记录")});
    new QTreeWidgetItem(root, {kOpenNode});
    new QTreeWidgetItem(root, {kReturnedNode});
    ui.树型框1->expandAll();
    connect(ui.树型框1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeChosen(item); });

    const QDate today = Runtime::instance().today();
    ui.Time_开始时间->setDate(today);
    ui.Time_结束时间->setDate(today);

    SetupGrid(form(), m_grid, ui.外形框1, 0);
    // Set before the first showLoans, so the very first list is already formatted.
    m_grid.events().afterDataRefresh = [this] { FormatLoanRecordsGrid(); };
    m_grid.setAutoSizeMode(0);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDNone);
    m_loans.setActiveConnection(gConnection);
    // The initial list is read before any button is connected.
    showLoans(LoanListKind::FirstOpen);

    connect(ui.Cbutton_按时间查询, &QPushButton::clicked, this, [this] { showLoans(LoanListKind::Period); });
    connect(ui.Cbutton_查询全部, &QPushButton::clicked, this, [this] { showLoans(LoanListKind::All); });
    connect(ui.Cbutton_导出, &QPushButton::clicked, this,
            [this] { PrintGrid(m_grid, QStringLiteral("固定资产借出情况")); });
    connect(ui.Cbutton_归还, &QPushButton::clicked, this, [this] { OpenReturnForSelectedLoan(); });
    connect(ui.Cbutton_关闭, &QPushButton::clicked, this, [this] { close(); });

    WriteSystemLog(QStringLiteral("查看借还记录"));
}

void LoanRecordsWindow::onDestroy()
{
    m_loans.close();
}

bool LoanRecordsWindow::showLoans(LoanListKind kind)
{
    const BoundQuery statement =
        LoanListStatement(gConnection, kind, ui.Time_开始时间->date(), ui.Time_结束时间->date());
    m_grid.clear();
    if (!m_loans.open(statement.sql, statement.values)) {
        // No rows of an earlier list beside the error.
        m_grid.setRows(1);
        m_grid.setCols(0);
        ShowQueryError(gConnection);
        return false;
    }
    // Bound only after a successful open, so a failed query never leaves the grid showing the
    // recordset.
    m_grid.setDataSource(m_loans);
    return true;
}

void LoanRecordsWindow::treeChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->text(0) == kOpenNode)
        showLoans(LoanListKind::Open);
    else if (item->text(0) == kReturnedNode)
        showLoans(LoanListKind::Returned);
}

void LoanRecordsWindow::FormatLoanRecordsGrid()
{
    for (int col = 0; col < m_grid.cols(); ++col) {
        // Strips the '$' and "Currency" markers from each column's format; the 是否归还 column loses
        // its format entirely.
        QString format = m_grid.colFormat(col);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        if (m_grid.textMatrix(0, col) == QStringLiteral("是否归还"))
            format.clear();
        m_grid.setColFormat(col, format);
    }
    // Guarded because a failed query leaves the grid with zero columns.
    if (m_grid.cols() > 0)
        m_grid.setColAlignment(m_grid.cols() - 1, flexAlignLeftCenter);
}

void LoanRecordsWindow::OpenReturnForSelectedLoan()
{
    Runtime& rt = Runtime::instance();
    const int row = m_grid.row();
    // The header row, or no row at all, reads as returned.
    if (row < 0 || row >= m_grid.rows() || m_grid.cols() <= kLoanNumberColumn
        || m_grid.textMatrix(row, kReturnedColumn) != QStringLiteral("0")) {
        // Any value other than exactly "0", including an empty cell, is treated as returned.
        rt.message(QStringLiteral("该资产已经归还!"));
        return;
    }
    // When a return window is already open the hand-over is left untouched, so the return being
    // entered keeps its loan number; openOnce is called in both cases.
    if (rt.isOpen(kReturnWindow))
        rt.message(QStringLiteral("正在归还处理,请处理完后再操作!"));
    else
        rt.handOver<AssetHandOver>().loanNumber = m_grid.textMatrix(row, kLoanNumberColumn);
    rt.openOnce(kReturnWindow);
}
