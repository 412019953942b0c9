/*
 * Shows the goods flow report for the hand-over's goods item and period. It loads the template,
 * binds the flow query, and sets the period and the received, issued and balance totals as
 * parameters. Then it starts the viewer. When the report finishes processing, FitGoodsFlowColumns
 * spreads the width over the trailing columns. Resizes relay out the 40 px title band, the viewer
 * and the bottom button band.
 */
#include "queries/GoodsFlowWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/WriteResult.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/text/Paths.h"
#include "platform/text/WinColor.h"
#include "queries/QueryData.h"
#include "queries/QueryHandOver.h"

#include <QEvent>

WB_REGISTER_WINDOW(GoodsFlowWindow);

GoodsFlowWindow::GoodsFlowWindow() : WindowBase(QStringLiteral("GoodsFlowWindow"))
{
    setupForm(ui);
}

void GoodsFlowWindow::onCreate()
{
    Runtime& rt = Runtime::instance();
    const QString goodsId = handOver<MasterDataHandOver>().goodsId;
    const QueryHandOver& given = handOver<QueryHandOver>();
    QWidget* f = form();
    // The viewer starts below the 40 px title band and leaves 80 px in all for the two bands,
    // matching layoutControls.
    m_viewer.create(f, 0, 40, f->width(), f->height() - 80);
    // The handler is set before the viewer starts, so the column fitting runs after each
    // processing of the report.
    m_report.setProcessEndHandler([this] { FitGoodsFlowColumns(); });

    const QString file = ProgramPath(QStringLiteral("Reports/mx.grf"));
    // If the template fails to load, no query is bound and only 确定 is connected.
    if (!m_report.loadFromFile(file)) {
        // Said in the title band: the window stays usable to be closed.
        ui.Label_TitleBG->setText(QStringLiteral("　 报表模板不能读取：") + file);
        connect(ui.Button_确定, &QPushButton::clicked, this, [this] { close(); });
        return;
    }
    m_report.setConnection(gConnection);
    const BoundQuery query = GoodsFlowQuery(gConnection.dialect(), goodsId, given.periodStart, given.periodEnd,
                                            gCurrentUser.Employee.code);
    m_report.setQuery(query.sql, query.values);
    m_period = given.periodStart.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" ～ ")
               + given.periodEnd.toString(QStringLiteral("yyyy-MM-dd"));
    // The period is set only when the template declares a 参数 parameter.
    if (m_report.hasParameter(QStringLiteral("参数")))
        m_report.setParameter(QStringLiteral("参数"), m_period);
    // Receipts and issues are listed alike, as quantities without sign: what
    // they come to is said apart, in the template's footer.
    const Lookup<GoodsFlowTotals> totals =
        SumGoodsFlow(gConnection, goodsId, given.periodStart, given.periodEnd, gCurrentUser.Employee.code);
    // If the totals are not found, the three footer parameters stay unset and the lookup's message
    // is shown.
    if (totals.isFound()) {
        m_report.setParameter(QStringLiteral("入库合计"), totals.value().received.toText());
        m_report.setParameter(QStringLiteral("出库合计"), totals.value().issued.toText());
        m_report.setParameter(QStringLiteral("结存"), totals.value().balance().toText());
    } else {
        ShowQueryError(totals.words());
    }

    m_viewer.setReport(m_report);
    m_viewer.setSelectionColors(FromWinColor(16772829), FromWinColor(255));
    m_viewer.start();
    m_viewer.resizeColumnToFitText();
    // Errors from processing surface only after start(), so this check has to follow it.
    if (!m_report.lastError().isEmpty())
        rt.message(QueryErrorMessage(m_report.lastError()));
    connect(ui.Button_确定, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.Button_打印, &QPushButton::clicked, this, [this] { m_report.printPreview(true); });
}

void GoodsFlowWindow::onFirstActivate()
{
    // The buttons are painted on first activation, after creation has finished.
    m_painter.AttachCanvas(ui.按钮缓冲板);
    for (QPushButton* b : {ui.Button_帮助, ui.Button_打印, ui.Button_确定})
        m_painter.PaintButton(b);
}

void GoodsFlowWindow::onDestroy()
{
    // The period text is cleared so nothing of it carries over once the window is destroyed.
    m_period.clear();
}

// Summing all widths and converting the form width to report units gives the spare room. Columns
// from index 5 on each get the last column's width plus an equal share of that room, minus 0.52.
// With 8 columns, a total of 20, 23.52 available and a last width of 2, each of the last 3 becomes
// 2 + (23.52 − 20 − 0.52) / 3 = 3. With 3 or fewer trailing columns this runs even without spare
// room, so those columns can shrink.
void GoodsFlowWindow::FitGoodsFlowColumns()
{
    // Laying out again may resize the viewer, which must not fit anew.
    if (m_fitting)
        return;
    // Set before layoutControls, which may resize the viewer and re-enter this method through the
    // report handler.
    m_fitting = true;
    layoutControls();
    QList<ReportColumn>& columns = m_report.definition().detail.columns;
    double total = 0;
    for (const ReportColumn& c : columns)
        total += c.width;
    const double available = ReportObject::pixelsToUnit(form()->width());
    // The columns after the fifth share what is left of the width.
    const qsizetype n = columns.size() - 5;
    if (n > 0 && (available - total > 1e-7 || n <= 3)) {
        const double width = columns.last().width + (available - total - 0.52) / double(n);
        for (qsizetype i = 5; i < columns.size(); ++i)
            columns[i].width = width;
    }
    // Cleared only after the widths are written, so a nested call during the loop returns at once.
    m_fitting = false;
}

bool GoodsFlowWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

// Title band at the top and bottom band at the bottom, each 40 px. The buttons sit 32 px above the
// bottom, right-aligned from 确定 with 5 px gaps. The viewer is moved only once it has a window, and
// its height never goes below 0.
void GoodsFlowWindow::layoutControls()
{
    const int w = form()->width();
    const int h = form()->height();
    ui.Label_TitleBG->setGeometry(0, 0, w, 40);
    if (m_viewer.window())
        m_viewer.move(0, 40, w, std::max(0, h - 80));
    ui.Label_BottomBG->setGeometry(0, h - 40, w, 40);
    const int top = h - 32;
    ui.Button_确定->move(w - 10 - ui.Button_确定->width(), top);
    ui.Button_打印->move(ui.Button_确定->x() - 5 - ui.Button_打印->width(), top);
    ui.Button_帮助->move(ui.Button_打印->x() - 5 - ui.Button_帮助->width(), top);
}
