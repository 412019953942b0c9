/*
 * Lists the processed purchases or sales with one partner over a handed-over period and opens any
 * of them for review. onCreate reads the partner and mode from MasterDataHandOver and the period
 * from QueryHandOver, puts the partner's name in the title, sets up the grid and opens
 * PartnerHistoryQuery. FormatPartnerHistoryGrid runs after each refresh. A double click below the
 * header or 查看单据 passes the current row's columns 0 and 1 (kind and number) to OpenDocForAudit.
 * onDestroy clears the partner hand-over, and form resizes re-lay out the buttons and grid.
 */
#include "queries/PartnerHistoryWindow.h"

#include "approval/ReviewOpeners.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "masterdata/MasterDataHandOver.h"
#include "queries/QueryData.h"
#include "queries/QueryHandOver.h"

#include <QEvent>

WB_REGISTER_WINDOW(PartnerHistoryWindow);

PartnerHistoryWindow::PartnerHistoryWindow() : WindowBase(QStringLiteral("PartnerHistoryWindow"))
{
    setupForm(ui);
}

void PartnerHistoryWindow::onCreate()
{
    const MasterDataHandOver& given = handOver<MasterDataHandOver>();
    const QueryHandOver& period = handOver<QueryHandOver>();
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Cbutton_查看单据, ui.Cbutton_帮助, ui.Cbutton_全部明细, ui.Cbutton_导出})
        m_painter.PaintButton(b);
    // The title's {$合作伙伴} placeholder becomes the partner name in square brackets.
    form()->setWindowTitle(form()->windowTitle().replace(QStringLiteral("{$合作伙伴}"),
                                                          QStringLiteral("[") + given.partnerName + QStringLiteral("]")));

    m_recordset.setActiveConnection(gConnection);
    SetupGrid(form(), m_grid, ui.外形框1, 0);
    m_grid.setAutoSizeMode(0);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDNone);
    m_grid.events().afterDataRefresh = [this] { FormatPartnerHistoryGrid(); };
    m_grid.events().dblClick = [this] {
        // A double click in the top 25 pixels, where the header row sits, opens nothing.
        if (m_grid.lastMousePos().y() > 25)
            OpenPartnerHistoryDocument();
    };
    connect(ui.Cbutton_查看单据, &QPushButton::clicked, this, [this] { OpenPartnerHistoryDocument(); });
    connect(ui.Cbutton_导出, &QPushButton::clicked, this, [this] { exportList(); });
    layoutControls();

    const BoundQuery query = PartnerHistoryQuery(gConnection.dialect(), given.partnerCode, given.partnerHistoryMode,
                                                 period.periodStart, period.periodEnd);
    // On failure the error is shown and the grid is left without a data source.
    if (!OpenQuery(gConnection, m_recordset, query)) {
        ShowQueryError(gConnection);
        return;
    }
    m_grid.setDataSource(m_recordset);
}

void PartnerHistoryWindow::onDestroy()
{
    m_recordset.close();
    // The partner was handed for this history only.
    MasterDataHandOver& next = Runtime::instance().handOver<MasterDataHandOver>();
    next.partnerCode.clear();
    next.partnerName.clear();
    next.partnerHistoryMode = PartnerHistoryMode::Purchases;
}

void PartnerHistoryWindow::FormatPartnerHistoryGrid()
{
    for (int col = 0; col < m_grid.cols(); ++col) {
        const QString header = m_grid.textMatrix(0, col);
        if (header == QStringLiteral("金额"))
            m_grid.setColFormat(col, QStringLiteral("0#.##"));
        else if (header == QStringLiteral("数量"))
            m_grid.setColFormat(col, QString());
        else if (header == QStringLiteral("单据类型"))
            m_grid.setColHidden(col, true);
    }
}

void PartnerHistoryWindow::OpenPartnerHistoryDocument()
{
    const int row = m_grid.row();
    // Row 0 is the header, and a row without a document number in column 1 is skipped.
    if (row < 1 || row >= m_grid.rows() || m_grid.textMatrix(row, 1).isEmpty())
        return;
    OpenDocForAudit(m_grid.textMatrix(row, 0), m_grid.textMatrix(row, 1));
}

void PartnerHistoryWindow::exportList()
{
    const QueryHandOver& period = handOver<QueryHandOver>();
    // The period in the log ends at 23:59:59, matching the end the query uses for the last day.
    WriteSystemLog(QStringLiteral("导出来往明细表:") + handOver<MasterDataHandOver>().partnerName
                   + period.periodStart.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ")
                   + period.periodEnd.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"));
    PrintGrid(m_grid, QStringLiteral("来往明细表"), QString(), false, false);
}

bool PartnerHistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

void PartnerHistoryWindow::layoutControls()
{
    // The buttons are placed right to left, 33 px above the bottom: 导出 10 px from the right edge,
    // then 全部明细 and 查看单据 each 15 px left of the one before; 帮助 keeps its x. For example, with a
    // width of 800 and 导出 80 wide, 导出 sits at x 710. The grid stretches to 10 px from the right
    // and 40 px from the bottom, but never below 10 by 10.
    const int w = form()->width();
    const int h = form()->height();
    const int top = h - 33;
    ui.Cbutton_帮助->move(ui.Cbutton_帮助->x(), top);
    ui.Cbutton_导出->move(w - 10 - ui.Cbutton_导出->width(), top);
    ui.Cbutton_全部明细->move(ui.Cbutton_导出->x() - 15 - ui.Cbutton_全部明细->width(), top);
    ui.Cbutton_查看单据->move(ui.Cbutton_全部明细->x() - 15 - ui.Cbutton_查看单据->width(), top);
    ui.外形框1->setGeometry(ui.外形框1->x(), ui.外形框1->y(), std::max(10, w - 10 - ui.外形框1->x()),
                            std::max(10, h - 40 - ui.外形框1->y()));
}
