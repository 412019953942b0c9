/*
 * Implements the detail window. onCreate fills the warehouse list and the default period, sets up
 * grid and buttons, and runs a first query. Each 查询 rebuilds the statement and keeps its period in
 * m_start and m_end. The grid's afterDataRefresh hook reformats the columns after every load. 打印
 * and 导出 build the report from the grid as shown and that stored period. All data access goes
 * through the connection and user lent for the current plugin call.
 */
#include "plugins/detail/DetailWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "platform/text/Paths.h"
#include "plugins/detail/DetailPlugin.h"
#include "queries/QueryData.h"

#include <QEvent>
#include <QFileInfo>

// Each library registers only the window it shows.
#if defined(WB_DETAIL_ISSUE) && WB_DETAIL_ISSUE
WB_REGISTER_WINDOW(IssueDetailWindow);
#else
WB_REGISTER_WINDOW(ReceiptDetailWindow);
#endif

namespace {
const QString kAllWarehouses = QStringLiteral("所有仓库");
const QString kExportFilter = QStringLiteral("Excel文件 (*.xlsx)");
const QString kExportSuffix = QStringLiteral(".xlsx");
constexpr int kClientHeight = 455;
}  // namespace

DetailWindow::DetailWindow(DetailVariant variant)
    : WindowBase(DetailTextsOf(variant).windowName), m_texts(DetailTextsOf(variant)), m_variant(variant)
{
    setupForm(ui);
    form()->setWindowTitle(m_texts.windowTitle);
    ui.标签5->setText(m_texts.band);
}

void DetailWindow::onCreate()
{
    ConnectionObject& connection = DetailConnection();
    const BoundQuery warehouses = VisibleWarehousesQuery(DetailUser().Employee.code);
    FillComboFromTable(connection, ui.CB_仓库, warehouses.sql, true, warehouses.values);
    // Inserted after the fill, at index 0 with data -1. RunDetailQuery reads index 0 or code "-1"
    // as no warehouse filter.
    ui.CB_仓库->insertItem(0, kAllWarehouses, -1);
    ui.CB_仓库->setCurrentIndex(0);

    // From the Sunday of this week (today on a Sunday) to today.
    const QDate today = Runtime::instance().today();
    // dayOfWeek runs from Monday 1 to Sunday 7, and % 7 turns Sunday into 0. A Wednesday (3) steps
    // back three days to Sunday; a Sunday stays today.
    ui.Time_开始->setDate(today.addDays(-(today.dayOfWeek() % 7)));
    ui.Time_结束->setDate(today);

    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Button_查询, ui.Button_打印, ui.Button_导出})
        m_painter.PaintButton(b);

    // The recordset is bound here, before the first RunDetailQuery at the end of onCreate needs
    // it.
    m_recordset.setActiveConnection(connection);
    SetupGrid(form(), m_grid, ui.标签1, 0, GridSetupColors{11337727, 16644855});
    m_grid.setExplorerBar(flexExSortShowAndMove);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDNone);
    // Fires after every setDataSource, so each new result is reformatted.
    m_grid.events().afterDataRefresh = [this] { FormatDetailGrid(); };

    connect(ui.Button_查询, &QPushButton::clicked, this, [this] { RunDetailQuery(); });
    connect(ui.Button_打印, &QPushButton::clicked, this, [this] { PrintDetail(); });
    connect(ui.Button_导出, &QPushButton::clicked, this, [this] { ExportDetail(); });

    // The query runs before the resize. The layoutControls call that follows then fits the grid
    // and buttons to the final height.
    RunDetailQuery();
    form()->resize(form()->width(), kClientHeight);
    layoutControls();
}

void DetailWindow::onDestroy()
{
    m_recordset.close();
}

void DetailWindow::RunDetailQuery()
{
    const QDate from = ui.Time_开始->date();
    const QDate to = ui.Time_结束->date();
    // Set before the query runs, so the stored period follows the chosen dates even when the query
    // fails.
    m_start = from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    m_end = to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    const QString code = ChosenComboCode(ui.CB_仓库);
    // Index 0 (所有仓库) or a code of "-1" becomes an empty warehouse, which DetailQuery reads as
    // every visible warehouse.
    const QString warehouse = ui.CB_仓库->currentIndex() <= 0 || code == QLatin1String("-1") ? QString() : code;

    ConnectionObject& connection = DetailConnection();
    if (!OpenQuery(connection, m_recordset,
                   DetailQuery(m_variant, from, to, DetailUser().Employee.code, warehouse))) {
        // The rows of the previous period must not stand under the new one.
        m_grid.setRows(1);
        ShowQueryError(connection);
        return;
    }
    m_grid.setDataSource(m_recordset);
}

void DetailWindow::FormatDetailGrid()
{
    // Strips currency markers ('$' and "Currency") from every column format before the money
    // columns get their own format.
    for (int c = 0; c < m_grid.cols(); ++c) {
        QString format = m_grid.colFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_grid.setColFormat(c, format);
    }
    SetMoneyColumnFormat(m_grid, 2, true);
    if (m_grid.cols() > 0)
        m_grid.autoSize(0, m_grid.cols() - 1);
}

void DetailWindow::BuildDetailReport()
{
    // left(10) keeps the yyyy-MM-dd part of each stored bound, giving "start/end".
    const QString period = m_start.left(10) + QLatin1Char('/') + m_end.left(10);
    BuildGridReport(m_report, m_grid, m_texts.reportTitle, period, false, DetailUser().Employee.name);
}

void DetailWindow::PrintDetail()
{
    BuildDetailReport();
    m_report.printPreview(true);
}

void DetailWindow::ExportDetail()
{
    QString name = Runtime::instance().services().saveFileName(m_texts.reportTitle, ProgramDir(), kExportFilter);
    if (name.isEmpty())
        return;
    // The case-insensitive check keeps a typed ".XLSX" as it is. Any other name gets the suffix
    // added.
    if (!name.endsWith(kExportSuffix, Qt::CaseInsensitive)) {
        // The dialog asked about the name as typed; the file written is
        // another one, so ask about that one here.
        name += kExportSuffix;
        if (QFileInfo::exists(name) &&
            Runtime::instance().message(QFileInfo(name).fileName() + QStringLiteral(" 已存在。\r\n要替换它吗？"),
                                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
    }
    // The report is built only after a name is settled, so a cancelled dialog builds nothing.
    BuildDetailReport();
    m_report.exportDirect(ReportExportType::Excel, name, false, true);
}

bool DetailWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Relays out on each resize of the form, then lets the base class see the event.
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

// The grid and the buttons follow the window's size; the band keeps its
// height.
void DetailWindow::layoutControls()
{
    const int w = form()->width();
    const int h = form()->height();
    ui.标签5->setGeometry(0, 0, w, ui.标签5->height());
    ui.标签6->setGeometry(0, ui.标签5->height(), w, ui.标签6->height());
    // Buttons sit 8 px from the bottom and right edges, with 12 px between 打印 and 导出. The grid
    // fills from its own top down to 8 px above them, 8 px in from each side and at least 10 px
    // each way. At width 700 the grid is 684 wide.
    const int buttonsTop = h - 8 - ui.Button_导出->height();
    ui.Button_导出->move(w - 8 - ui.Button_导出->width(), buttonsTop);
    ui.Button_打印->move(ui.Button_导出->x() - 12 - ui.Button_打印->width(), buttonsTop);
    ui.标签1->setGeometry(8, ui.标签1->y(), std::max(10, w - 16), std::max(10, buttonsTop - 8 - ui.标签1->y()));
}
