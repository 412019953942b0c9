#include "approval/WorkReminderWindow.h"

#include "approval/ReviewOpeners.h"
#include "core/Flows.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "core/WriteResult.h"
#include "core/widgets/ButtonPainter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <utility>

WB_REGISTER_WINDOW(WorkReminderWindow);

namespace {

// The header row of the grid is taken to be this high: a double-click
// above it is on the header.
constexpr int kHeaderRowPixels = 25;

const QString kPendingHeader = QStringLiteral("单据编号");
const QString kKindHeader = QStringLiteral("流程类型");

// A count that could not be read shows neither a number nor its unit.
QString countCaption(const QString& label, const QString& countText, const QString& unit)
{
    return countText.isEmpty() ? label + QStringLiteral("未知") : label + countText + unit;
}

}  // namespace

WorkReminderWindow::WorkReminderWindow() : WindowBase(QStringLiteral("WorkReminderWindow"))
{
    setupForm(ui);
}

WorkReminderWindow::~WorkReminderWindow()
{
    m_counter.reset();  // the worker ends before the window it reports to
}

void WorkReminderWindow::onCreate()
{
    // One home page: whoever opens it again brings up the open one.
    Runtime& rt = Runtime::instance();
    for (WindowBase* other : rt.openWindows())
        if (other != this && other->windowName() == windowName() && !other->isClosed()) {
            rt.bringToFront(windowName());
            close();
            return;
        }
    QWidget* f = form();
    f->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place = f->geometry();
        place.moveCenter(screen->availableGeometry().center());
        f->move(place.topLeft());
    }
    ui.图形按钮1->setIcon(ButtonPainter::StandardPicture(QStyle::SP_TitleBarCloseButton, ui.图形按钮1->iconSize()));
    ui.图形按钮2->setIcon(ButtonPainter::StandardPicture(QStyle::SP_TitleBarMinButton, ui.图形按钮2->iconSize()));

    GridSetupColors colors;
    colors.backColorAlternate = 0xFFFFFF;
    colors.backColorSel = 0xFEF8F5;  // RGB 245, 248, 254
    SetupGrid(f, m_grid, ui.外形框1, 0, colors);
    m_grid.setBackColorFixed(0xFFF4F0);  // RGB 240, 244, 255
    m_grid.setGridLines(flexGridNone);
    m_grid.setBackColorBkg(0xFFFFFF);
    m_grid.setSheetBorder(0xFFFFFF);
    m_grid.setGridLinesFixed(flexGridNone);
    m_grid.setForeColorFixed(0xC06000);  // RGB 0, 96, 192
    m_grid.setBorderStyle(0);
    m_grid.setAppearance(2);
    m_grid.events().afterDataRefresh = [this] { FormatReminderList(); };
    m_grid.events().dblClick = [this] { OpenPendingDocument(); };
    m_grid.setAutoSizeMode(0);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDNone);

    showList(List::Pending);
    showPendingCount();

    connect(this, &WorkReminderWindow::countersCounted, this, &WorkReminderWindow::showCounters,
            Qt::QueuedConnection);
    const auto showing = [this](List list) {
        return [this, list] {
            showList(list);
            reportFailure();
        };
    };
    connect(ui.超级按钮1, &QPushButton::clicked, this, showing(List::Pending));
    connect(ui.Cbutton_本日生日员工, &QPushButton::clicked, this, showing(List::BirthdaysToday));
    connect(ui.Cbutton_本月生日员工, &QPushButton::clicked, this, showing(List::BirthdaysThisMonth));
    connect(ui.Cbutton_库存上下限警报, &QPushButton::clicked, this, showing(List::StockAlarms));
    connect(ui.超级链接框2, &QPushButton::clicked, this, &WorkReminderWindow::ListPendingDocuments);
    connect(ui.超级链接框3, &QPushButton::clicked, this, [this] { PrintGrid(m_grid, m_listTitle, QString(), false, true); });
    connect(ui.超级链接框4, &QPushButton::clicked, this, [this] { PrintGrid(m_grid, m_listTitle, QString(), false, false); });
    connect(ui.超级链接框1, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.图形按钮1, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.图形按钮2, &QPushButton::clicked, this, [this] { form()->showMinimized(); });
}

void WorkReminderWindow::onDestroy()
{
    m_counter.reset();
    m_recordset.close();
}

void WorkReminderWindow::onFirstActivate()
{
    RefreshWorkCounters(true);
}

void WorkReminderWindow::waitForCounters()
{
    if (m_counter)
        m_counter->wait();
}

void WorkReminderWindow::showList(List list)
{
    // A list whose query fails leaves the grid as it was.
    bool opened = false;
    QString title;
    switch (list) {
    case List::Pending:
        opened = OpenPendingList(m_recordset, gConnection, CurrentFlowUser());
        title = kPendingListTitle;
        break;
    case List::BirthdaysToday:
        opened = OpenBirthdaysToday(m_recordset, gConnection);
        title = kBirthdaysTodayTitle;
        break;
    case List::BirthdaysThisMonth:
        opened = OpenBirthdaysThisMonth(m_recordset, gConnection);
        title = kBirthdaysThisMonthTitle;
        break;
    case List::StockAlarms:
        opened = OpenStockAlarms(m_recordset, gConnection);
        title = kStockAlarmTitle;
        break;
    }
    if (!opened) {
        noteFailure(gConnection.firstErrorText());
        return;
    }
    m_grid.setDataSource(m_recordset);
    m_listTitle = title;
}

void WorkReminderWindow::noteFailure(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why.isEmpty() ? QStringLiteral("The query failed") : why;
}

void WorkReminderWindow::reportFailure()
{
    if (m_failure.isEmpty())
        return;
    // As every other window says a query that failed.
    Runtime::instance().message(QueryErrorMessage(std::exchange(m_failure, QString())), MB_ICONINFORMATION);
}

void WorkReminderWindow::showPendingCount()
{
    // The count is the list's own rows, so caption and list agree; a list
    // that could not be read has no count.
    const bool listed = m_recordset.state() == 1 && m_listTitle == kPendingListTitle;
    ui.超级按钮1->setText(countCaption(QStringLiteral("需要审核的单据："),
                                       listed ? WorkCountText(m_recordset.recordCount()) : QString(),
                                       QStringLiteral("个")));
}

void WorkReminderWindow::FormatReminderList()
{
    for (int c = 0; c < m_grid.cols(); ++c) {
        if (m_grid.textMatrix(0, c) == kKindHeader)
            m_grid.setColHidden(c, true);
        QString format = m_grid.colFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_grid.setColFormat(c, format);
    }
    m_grid.setColAlignment(3, flexAlignLeftCenter);
}

void WorkReminderWindow::ListPendingDocuments()
{
    showList(List::Pending);
    showPendingCount();
    RefreshWorkCounters(false);
}

void WorkReminderWindow::refreshPending()
{
    if (m_listTitle == kPendingListTitle) {
        showList(List::Pending);
        showPendingCount();
        return;
    }
    // Another list is shown and stays: only the count is read again. The
    // window that approved has spoken; a count not read just shows so.
    const Lookup<qint64> pending = CountPendingDocuments(gConnection, CurrentFlowUser());
    ui.超级按钮1->setText(countCaption(QStringLiteral("需要审核的单据："),
                                       pending.isFound() ? WorkCountText(pending.value()) : QString(),
                                       QStringLiteral("个")));
}

void RefreshPendingWork()
{
    WindowBase* open = Runtime::instance().findWindow(QStringLiteral("WorkReminderWindow"));
    if (auto* home = qobject_cast<WorkReminderWindow*>(open))
        home->refreshPending();
}

void WorkReminderWindow::RefreshWorkCounters(bool onWorker)
{
    QStringList handed;
    {
        QMutexLocker lock(&gWorkLock);
        handed.swap(gHomeResults);  // the start-up counts serve one showing only
    }
    if (handed.size() >= 4) {
        showCounters({handed.at(0), handed.at(1), handed.at(2), handed.at(3), QString()});
        return;
    }
    if (!onWorker) {
        // The list has just met a server that is gone: so would the counts.
        if (!m_failure.isEmpty() && gConnection.lastFailure() == FailureKind::ConnectionLost)
            showCounters(HomeCounterTexts{});
        else
            showCounters(CountHomeCounters(gConnection));
        return;
    }
    if (m_counter && !m_counter->finished())
        return;  // already counting
    m_counter.reset();
    // Qt SQL connections belong to the thread that opened them: the worker
    // opens its own and touches no widget.
    const QString connectionString = gConnection.connectionString();
    m_counter = WorkerThread::start([this, connectionString] {
        HomeCounterTexts texts;
        {
            ConnectionObject connection;
            if (connection.open(connectionString))
                texts = CountHomeCounters(connection);
            else
                texts.failure = WithServerDetail(kServerUnreachableMessage, connection.firstErrorText());
        }
        emit countersCounted(texts);
    });
}

void WorkReminderWindow::showCounters(const HomeCounterTexts& texts)
{
    ui.LB_固定资产数量->setText(countCaption(QStringLiteral("已录固定资产数："), texts.assets, QStringLiteral("条")));
    ui.Cbutton_本日生日员工->setText(
        countCaption(QStringLiteral("本日生日的员工："), texts.birthdaysToday, QStringLiteral("个")));
    ui.Cbutton_本月生日员工->setText(
        countCaption(QStringLiteral("本月生日的员工："), texts.birthdaysThisMonth, QStringLiteral("个")));
    ui.Cbutton_库存上下限警报->setText(
        countCaption(QStringLiteral("库存上下限警报："), texts.stockAlarms, QStringLiteral("个")));
    // What the list and the counters met is said once.
    if (!texts.failure.isEmpty())
        noteFailure(texts.failure);
    reportFailure();
}

void WorkReminderWindow::OpenPendingDocument()
{
    const int row = m_grid.row();
    if (m_grid.lastMousePos().y() <= kHeaderRowPixels)
        return;
    // The review window opened next must be able to come in front.
    QWidget* f = form();
    if (f->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const bool shown = f->isVisible();
        f->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (shown)
            f->show();
    }
    if (row < 1 || m_grid.textMatrix(0, 0) != kPendingHeader)
        return;
    OpenPendingDocumentOf(m_grid.textMatrix(row, 4), m_grid.textMatrix(row, 0));
}
