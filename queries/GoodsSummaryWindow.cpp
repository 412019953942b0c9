/*
 * Shows the goods of the handed-over documents in a read-only grid, with a 总金额 status pane and an
 * export to print. onCreate builds the summary query from QueryHandOver.summaryDocuments, opens it
 * once on the global connection and binds it to the grid. After each data refresh,
 * afterDataRefresh reformats the columns and recomputes the total from the amount column as shown.
 * onDestroy closes the recordset.
 */
#include "queries/GoodsSummaryWindow.h"

#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "platform/text/NumberText.h"
#include "queries/DocumentQueryData.h"
#include "queries/QueryHandOver.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

WB_REGISTER_WINDOW(GoodsSummaryWindow);

GoodsSummaryWindow::GoodsSummaryWindow() : WindowBase(QStringLiteral("GoodsSummaryWindow"))
{
    setupForm(ui);
}

void GoodsSummaryWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    m_painter.PaintButton(ui.Cbutton_导出);
    m_painter.PaintButton(ui.Cbutton_帮助);

    // The pane exists only from here on, so totalText returns an empty text until onCreate has
    // run.
    m_totalPane = new QLabel(QStringLiteral("总金额:"), ui.状态条1);
    m_totalPane->setObjectName(QStringLiteral("Pane_总金额"));
    m_totalPane->setMinimumWidth(200);
    ui.状态条1->addWidget(m_totalPane);

    SetupGrid(form(), m_grid, ui.外形框1, 0);
    m_grid.setEditable(flexEDNone);
    m_grid.setExtendLastCol(true);
    m_grid.events().afterDataRefresh = [this] { afterDataRefresh(); };

    // A failing summary leaves the grid empty; nothing is said.
    const BoundQuery query = GoodsSummaryQuery(handOver<QueryHandOver>().summaryDocuments);
    m_summary.setActiveConnection(gConnection);
    // An empty query, as when no documents were handed over, is not opened, and the grid gets no
    // data source.
    if (!query.isEmpty() && m_summary.open(query.sql, query.values))
        m_grid.setDataSource(m_summary);

    connect(ui.Cbutton_导出, &QPushButton::clicked, this,
            [this] { PrintGrid(m_grid, QStringLiteral("单据物品汇总")); });
}

void GoodsSummaryWindow::onDestroy()
{
    m_summary.close();
}

void GoodsSummaryWindow::afterDataRefresh()
{
    int amountCol = -1;
    for (int col = 0; col < m_grid.cols(); ++col) {
        const QString header = m_grid.textMatrix(0, col);
        QString format = m_grid.colFormat(col);
        // Currency markers are stripped from every column; for example "$#,##0.00" becomes
        // "#,##0.00".
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        if (header == u"金额") {
            format = QStringLiteral("0#.##");
            amountCol = col;
        } else if (header == u"数量") {
            format.clear();
        }
        // A format is written back only when it differs from what the column already has.
        if (format != m_grid.colFormat(col))
            m_grid.setColFormat(col, format);
    }
    // The amounts as shown, added exactly.
    m_totalPane->setText(QStringLiteral("总金额:") + (amountCol >= 0 ? m_grid.shownSum(amountCol).toText() : QString()));
    SetMoneyColumnFormat(m_grid, 2, true);
}

QString GoodsSummaryWindow::totalText() const
{
    return m_totalPane ? m_totalPane->text() : QString();
}
