// The home page: the to-do list and count for every kind of approver token,
// the birthday and stock-alarm counters, the double-click on the grid, the
// start-up count that opens the page or not, counters taken only from a
// count that has finished, and the to-do list brought up to date when a
// review window approves or rejects.
#include "approval/ApprovalHandOver.h"
#include "approval/ReviewOpeners.h"
#include "approval/WorkData.h"
#include "approval/WorkReminderWindow.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Startup.h"
#include "database/GeneratedData.h"
#include "platform/grid/GridTestUtil.h"
#include "support/ProgramFixture.h"
#include "support/windows/RuntimeTestWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>

namespace {

using gridtest::cellCenter;
using gridtest::doubleClick;

// Fixture of the home page tests: SetUp adds three handlers in two departments and one without,
// and the helpers insert documents, goods and stock, read the server's date and collect the to-do
// list. TearDown waits on the start-up count and then clears the pending-work counter hook that
// the start-up test sets, so the hook does not reach later tests.
class WorkReminderTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure in the base SetUp leaves the database unusable, so no handlers are
        // added.
        if (HasFatalFailure())
            return;
        // Documents are handled by staff of two departments and by one
        // without a department.
        addEmployee(QStringLiteral("9100001"), QStringLiteral("甲经手"), QStringLiteral("30001"));
        addEmployee(QStringLiteral("9100002"), QStringLiteral("乙经手"), QStringLiteral("30002"));
        addEmployee(QStringLiteral("9100003"), QStringLiteral("丙经手"), QString());
    }
    void TearDown() override
    {
        // Runs before the hook is cleared and the base teardown runs, so a count started by the
        // start-up sequence is not left running against them.
        WaitForStartupCount();
        SetPendingWorkCounter(nullptr);
        ProgramTest::TearDown();
    }
    void addEmployee(const QString& code, const QString& name, const QString& department,
                     const QString& position = QString(), const QVariant& birthday = QVariant())
    {
        // Each employee is at 级别 1, not resigned, and the department goes into 上级. A null QString
        // stores an employee without a department. An ASSERT inside a void helper returns only
        // from the helper, not from the test.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息(编号,名称,级别,上级,职位,离职,生日) "
                                              "VALUES(?,?,1,?,?,0,?)"),
                               {code, name, department, position, birthday}))
            << db.firstErrorText().toStdString();
    }
    // A document of the kind, waiting (状态 0) unless said otherwise, at the
    // step whose tokens are flow.
    void addDocument(const QString& number, const QString& handler, const QString& flow, int kind = 7,
                     int state = 0)
    {
        // Every document is kept in warehouse 80001, dated 2026-03-05 09:30, with 方式 '采购入库' and
        // 流程类型 '1'. The kind ends up in the hidden last column of the to-do grid, and
        // ReviewWindowName turns it into the review window's name.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 库单信息(编号,经手人,仓库编号,操作时间,用户时间,单据类型,"
                                              "状态,流程,方式,流程类型) VALUES(?,?,'80001',?,?,?,?,?,'采购入库','1')"),
                               {number, handler, QDateTime(QDate(2026, 3, 5), QTime(9, 30)), QDate(2026, 3, 5), kind,
                                state, flow}))
            << db.firstErrorText().toStdString();
    }
    // Goods go under 13000001 with the unit 个 and the name 测试 followed by the code. The limits are
    // QVariants and are bound like any other value.
    void addGoods(const QString& code, const QVariant& upper, const QVariant& lower)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位,上限,下限) "
                                              "VALUES(?,?,1,'13000001','个',?,?)"),
                               {code, QStringLiteral("测试") + code, upper, lower}))
            << db.firstErrorText().toStdString();
    }
    void addStock(const QString& goods, const QString& warehouse, const QString& batch, double quantity)
    {
        // One stock row for company 20001 at price 1. A goods item has one row per warehouse and
        // batch, and the alarms add them up.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) "
                                              "VALUES('20001',?,?,?,?,1)"),
                               {warehouse, goods, batch, quantity}))
            << db.firstErrorText().toStdString();
    }
    QDate serverToday()
    {
        // The date is parsed from the server time as "yyyy-MM-dd HH:mm:ss". If the server time
        // cannot be read, valueOr gives an empty string, the date is invalid, the expectation
        // fails, and the invalid date is still returned.
        const QDate today = QDateTime::fromString(GetServerTime(db).valueOr(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss")).date();
        EXPECT_TRUE(today.isValid());
        return today;
    }
    QSet<QString> pendingNumbers(const FlowUser& user)
    {
        RecordsetObject rs;
        // Only column 0, the document number, goes into a set. Row order does not matter, and a
        // number listed twice counts once.
        EXPECT_TRUE(OpenPendingList(rs, db, user)) << db.firstErrorText().toStdString();
        QSet<QString> numbers;
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            numbers.insert(rs.text(0));
        return numbers;
    }
    WorkReminderWindow* openHome()
    {
        // Returns nullptr when the runtime opens no new window, as it does while the page is
        // already open. Callers must ASSERT on the result themselves.
        auto* w = qobject_cast<WorkReminderWindow*>(Runtime::instance().openWindow(QStringLiteral("WorkReminderWindow")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static QString caption(WindowBase* w, const char* control)
    {
        // Button captions are looked up first; a name that matches no push button is read as a
        // label.
        if (auto* b = w->form()->findChild<QPushButton*>(QString::fromUtf8(control)))
            return b->text();
        return w->control<QLabel>(QString::fromUtf8(control))->text();
    }
    // Reads Qt::WindowStaysOnTopHint from the form's flags.
    static bool staysOnTop(WindowBase* w) { return w->form()->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    // Registers a plain window for a review window this build may lack.
    static void standInFor(const QString& name)
    {
        // A window class that already exists is left alone, so a real review window is used
        // wherever it is built.
        if (!Runtime::instance().hasWindowClass(name))
            Runtime::instance().registerWindow(name, [name] { return new RuntimeTestWindow(name); });
    }
};

// In the flow field each {...} names approvers. As the cases show, a token ending in $ names its
// employee, department or position anywhere. A # position counts only when the user's department
// is the handler's department. One matching token is enough.
TEST_F(WorkReminderTest, ListAndCountNameTheUserByEveryKindOfToken)
{
    // 甲经手 works in 30001, 乙经手 in 30002, 丙经手 in no department.
    addDocument(QStringLiteral("D01"), QStringLiteral("9100001"), QStringLiteral("{7000001$}"));
    // {30001$} names 甲经手's department 30001, whoever the handler is.
    addDocument(QStringLiteral("D02"), QStringLiteral("9100002"), QStringLiteral("{30001$}"));
    addDocument(QStringLiteral("D03"), QStringLiteral("9100002"), QStringLiteral("{采购员$}"));
    // Handler 9100001 is in 30001, so this document reaches a 采购员 of 30001 only.
    addDocument(QStringLiteral("D04"), QStringLiteral("9100001"), QStringLiteral("{采购员#}"));
    // Handler 9100002 is in 30002, so this goes to a 采购员 of 30002 and not to the one in 30001.
    addDocument(QStringLiteral("D05"), QStringLiteral("9100002"), QStringLiteral("{采购员#}"));
    // The first token names no one tested; the second names 7000001, and that is enough.
    addDocument(QStringLiteral("D06"), QStringLiteral("9100001"), QStringLiteral("{主管$}{7000001$}"));
    addDocument(QStringLiteral("D07"), QStringLiteral("9100001"), QStringLiteral("{7000002$}"));
    // Its token names 7000001, but 状态 1 keeps it off every list.
    addDocument(QStringLiteral("D08"), QStringLiteral("9100001"), QStringLiteral("{7000001$}"), 7, 1);  // processed
    // Empty tokens must match neither a user without a department nor one without a position.
    addDocument(QStringLiteral("D09"), QStringLiteral("9100003"), QStringLiteral("{$}{#}"));
    addDocument(QStringLiteral("D10"), QStringLiteral("9100003"), QStringLiteral("{7000003$}"));
    // This document reaches both a user of 30002 through the $ token and a 仓管员 there through #,
    // yet it is listed once.
    addDocument(QStringLiteral("D11"), QStringLiteral("9100002"), QStringLiteral("{30002$}{仓管员#}"));
    // The handler has no department. A 采购员 who also has none must not match here, because empty
    // does not count as the same department.
    addDocument(QStringLiteral("D12"), QStringLiteral("9100003"), QStringLiteral("{采购员#}"));
    struct Case {
        const char* what;
        FlowUser user;
        QSet<QString> expected;
    };
    const Case cases[] = {
        {"employee, department, position anywhere and in his own department",
         {QStringLiteral("7000001"), QStringLiteral("30001"), QStringLiteral("采购员")},
         {QStringLiteral("D01"), QStringLiteral("D02"), QStringLiteral("D03"), QStringLiteral("D04"), QStringLiteral("D06")}},
        {"the same position in the other department, and that department's token",
         {QStringLiteral("7000009"), QStringLiteral("30002"), QStringLiteral("采购员")},
         {QStringLiteral("D03"), QStringLiteral("D05"), QStringLiteral("D11")}},
        {"department token of the other department, position # there",
         {QStringLiteral("7000008"), QStringLiteral("30002"), QStringLiteral("仓管员")}, {QStringLiteral("D11")}},
        {"no department and no position: only his own token",
         {QStringLiteral("7000003"), QString(), QString()}, {QStringLiteral("D10")}},
        {"a position without a department: anywhere, never in the handler's missing department",
         {QStringLiteral("7000005"), QString(), QStringLiteral("采购员")}, {QStringLiteral("D03")}},
        {"nobody named", {QStringLiteral("7000004"), QStringLiteral("30009"), QStringLiteral("会计")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // pendingNumbers collapses duplicates, so comparing the count with the set's size also
        // checks that the count agrees with the distinct list.
        EXPECT_EQ(pendingNumbers(c.user), c.expected);
        EXPECT_EQ(CountPendingDocuments(db, c.user).valueOr(-1), c.expected.size());
    }
}

TEST_F(WorkReminderTest, BirthdaysAndStockAlarmsAreCountedAsTheirListsShow)
{
    const QDate today = serverToday();
    // Same month as today, but never today's day: on the 1st the birthday is the 2nd, on any other
    // day it is the 1st. This adds one to the month's count and nothing to the day's.
    const QDate otherDay(1990, today.month(), today.day() == 1 ? 2 : 1);
    // Next month, wrapping December to January: month 12 gives 12 % 12 + 1 = 1, and month 3 gives
    // 4. Day 1 is valid in every month.
    const QDate otherMonth(1985, today.month() % 12 + 1, 1);
    addEmployee(QStringLiteral("9200001"), QStringLiteral("今天生"), QStringLiteral("30001"), QString(),
                QDateTime(QDate(1980, today.month(), today.day()), QTime(0, 0)));
    addEmployee(QStringLiteral("9200002"), QStringLiteral("本月生"), QStringLiteral("30001"), QString(),
                QDateTime(otherDay, QTime(0, 0)));
    addEmployee(QStringLiteral("9200003"), QStringLiteral("下月生"), QStringLiteral("30001"), QString(),
                QDateTime(otherMonth, QTime(0, 0)));
    // Over the upper limit only by the total of two warehouses; below the
    // lower limit; inside the limits; an upper limit without a lower one.
    addGoods(QStringLiteral("T1"), 100, 10);
    // Each warehouse holds 60, under the upper limit of 100. Only the total of 60 + 60 = 120 goes
    // over it.
    addStock(QStringLiteral("T1"), QStringLiteral("80001"), QStringLiteral("a"), 60);
    addStock(QStringLiteral("T1"), QStringLiteral("80002"), QStringLiteral("a"), 60);
    addGoods(QStringLiteral("T2"), 100, 10);
    addStock(QStringLiteral("T2"), QStringLiteral("80001"), QStringLiteral(""), 5);
    addGoods(QStringLiteral("T3"), 100, 10);
    addStock(QStringLiteral("T3"), QStringLiteral("80001"), QStringLiteral(""), 50);
    // T4 has a lower limit of 0 and holds 500, well over its upper limit of 100, yet it is not
    // among the expected alarms.
    addGoods(QStringLiteral("T4"), 100, 0);
    addStock(QStringLiteral("T4"), QStringLiteral("80001"), QStringLiteral(""), 500);

    RecordsetObject rs;
    ASSERT_TRUE(OpenBirthdaysToday(rs, db)) << db.firstErrorText().toStdString();
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("名称")), QStringLiteral("今天生"));
    EXPECT_EQ(rs.text(QStringLiteral("生日")), QDate(1980, today.month(), today.day()).toString(Qt::ISODate));
    ASSERT_TRUE(OpenBirthdaysThisMonth(rs, db));
    EXPECT_EQ(rs.recordCount(), 2);
    ASSERT_TRUE(OpenStockAlarms(rs, db)) << db.firstErrorText().toStdString();
    QStringList alarms;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
        alarms << rs.text(QStringLiteral("商品编号")) + QLatin1Char('=') + rs.text(QStringLiteral("现存数量"));
    alarms.sort();
    EXPECT_EQ(alarms, (QStringList{QStringLiteral("T1=120"), QStringLiteral("T2=5")}));
    // Checked after the loop, on the same recordset: these are the columns the stock-alarm list
    // shows.
    EXPECT_EQ(rs.fieldNames(), (QStringList{QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("分类名称"),
                                            QStringLiteral("现存数量"), QStringLiteral("上限"), QStringLiteral("下限")}));

    // Counter order: assets, today's birthdays, this month's birthdays, stock alarms. Here that is
    // 0, 1 (今天生), 2 (今天生 and 本月生) and 2 (T1 and T2). Each count is five characters wide.
    const HomeCounterTexts texts = CountHomeCounters(db);
    // No asset register yet: no asset on record, and no error.
    EXPECT_EQ(texts.toList(), (QStringList{QStringLiteral("    0"), QStringLiteral("    1"), QStringLiteral("    2"),
                                           QStringLiteral("    2")}));
}

// WorkCountText right-aligns a count in five characters. A longer number keeps its last five
// digits, so 123456 becomes "23456". A count that could not be read becomes five spaces.
TEST_F(WorkReminderTest, CountTextsKeepFiveCharacters)
{
    const struct {
        std::optional<qint64> count;
        const char* text;
    } cases[] = {{3, "    3"}, {0, "    0"}, {12345, "12345"}, {123456, "23456"}, {std::nullopt, "     "}};
    for (const auto& c : cases)
        EXPECT_EQ(WorkCountText(c.count), QString::fromUtf8(c.text));
}

TEST_F(WorkReminderTest, HomePageShowsTheToDoListWithItsCount)
{
    // The counts below show that the administrator is reached by token 1000001 and by the position
    // 系统管理员, but not by 1000002.
    connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    addDocument(QStringLiteral("CGD001"), QStringLiteral("9100001"), QStringLiteral("{1000001$}"));
    addDocument(QStringLiteral("CGD002"), QStringLiteral("9100001"), QStringLiteral("{1000002$}"));
    WorkReminderWindow* w = openHome();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("工作提示"));
    EXPECT_TRUE(staysOnTop(w));
    EXPECT_EQ(caption(w, "超级按钮1"), QStringLiteral("需要审核的单据：    1个"));
    EXPECT_EQ(w->listTitle(), QStringLiteral("待处理单据"));
    GridObject& g = w->grid();
    // The header row plus CGD001; CGD002 names 1000002 and is not listed.
    ASSERT_EQ(g.rows(), 2);
    QStringList headers;
    for (int c = 0; c < g.cols(); ++c)
        headers << g.textMatrix(0, c);
    EXPECT_EQ(headers, (QStringList{QStringLiteral("单据编号"), QStringLiteral("发起人"), QStringLiteral("单据类型"),
                                    QStringLiteral("发起日期"), QStringLiteral("流程类型")}));
    EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("CGD001"));
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("甲经手"));
    EXPECT_EQ(g.textMatrix(1, 2), QStringLiteral("采购入库"));
    // The hidden column holds the document kind 7, under the 流程类型 header. The date column stays
    // visible.
    EXPECT_EQ(g.textMatrix(1, 4), QStringLiteral("7"));
    EXPECT_TRUE(g.colHidden(4));
    EXPECT_FALSE(g.colHidden(3));
    // Opened again, the open page comes up; there is no second one.
    EXPECT_EQ(Runtime::instance().openWindow(QStringLiteral("WorkReminderWindow")), nullptr);
    EXPECT_EQ(Runtime::instance().findWindow(QStringLiteral("WorkReminderWindow")), w);

    // 刷新显示 lists and counts again; the birthday button shows its list.
    addDocument(QStringLiteral("CGD003"), QStringLiteral("9100002"), QStringLiteral("{系统管理员$}"));
    addEmployee(QStringLiteral("9200001"), QStringLiteral("今天生"), QStringLiteral("30001"), QString(),
                QDateTime(serverToday().addYears(-30), QTime(0, 0)));
    // Refreshing queries again, so CGD003, reached by the position token, and the new birthday
    // both show.
    w->control<QPushButton>(QStringLiteral("超级链接框2"))->click();
    EXPECT_EQ(caption(w, "超级按钮1"), QStringLiteral("需要审核的单据：    2个"));
    EXPECT_EQ(caption(w, "Cbutton_本日生日员工"), QStringLiteral("本日生日的员工：    1个"));
    EXPECT_EQ(caption(w, "LB_固定资产数量"), QStringLiteral("已录固定资产数：    0条"));
    // The birthday button swaps the grid's contents and title, but it leaves the to-do count as it
    // was.
    w->control<QPushButton>(QStringLiteral("Cbutton_本日生日员工"))->click();
    EXPECT_EQ(w->listTitle(), QStringLiteral("本日生日员工"));
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("名称"));
    EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("今天生"));
    EXPECT_EQ(caption(w, "超级按钮1"), QStringLiteral("需要审核的单据：    2个"));
}

TEST_F(WorkReminderTest, DoubleClickOpensOnlyADocumentBelowTheHeaderOfTheToDoList)
{
    connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    // The review window for kind 7, the value the hidden column carries.
    const QString review = ReviewWindowName(QStringLiteral("7"));
    standInFor(review);
    addDocument(QStringLiteral("CGD001"), QStringLiteral("9100001"), QStringLiteral("{1000001$}"));
    addEmployee(QStringLiteral("9200001"), QStringLiteral("今天生"), QStringLiteral("30001"), QString(),
                QDateTime(serverToday().addYears(-30), QTime(0, 0)));
    WorkReminderWindow* w = openHome();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    // Openings made while the page came up are dropped, so only the double-clicks are seen.
    driver.windowsOpened.clear();

    // On the header row: nothing at all, the page stays on top.
    QHeaderView* header = g.widget()->horizontalHeader();
    // Ten pixels in, halfway down the header: a header cell, not a data row.
    doubleClick(header->viewport(), QPoint(10, header->height() / 2));
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    EXPECT_TRUE(staysOnTop(w));

    // On the document: its review window with its number; the page lets it
    // come in front.
    doubleClick(g.widget()->viewport(), cellCenter(g, 1, 1));
    EXPECT_EQ(driver.windowsOpened, QStringList{review});
    // The review window learns its document through ApprovalHandOver, filled before it opens.
    EXPECT_EQ(Runtime::instance().handOver<ApprovalHandOver>().documentNumber, QStringLiteral("CGD001"));
    EXPECT_FALSE(staysOnTop(w));
    Runtime::instance().findWindow(review)->close();

    // In the birthday list a double-click opens nothing, but drops the
    // stay-on-top state all the same.
    WorkReminderWindow* again = w;
    // A new page is opened, so the stay-on-top flag dropped above does not carry into the birthday
    // check.
    again->close();
    // The close is handled before opening again, because while the page is open a new open returns
    // nullptr.
    ProcessEvents();
    again = openHome();
    ASSERT_NE(again, nullptr);
    driver.windowsOpened.clear();
    again->control<QPushButton>(QStringLiteral("Cbutton_本日生日员工"))->click();
    // The header plus the one employee born today.
    ASSERT_EQ(again->grid().rows(), 2);
    doubleClick(again->grid().widget()->viewport(), cellCenter(again->grid(), 1, 0));
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    EXPECT_FALSE(staysOnTop(again));
}

TEST_F(WorkReminderTest, AReviewWindowsApprovalOrRejectionRefreshesTheToDoListAndItsCount)
{
    connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    // Two purchases wait for the administrator at the one step of flow 1.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程控制(编号,名称,审批员编号,新流程类型) "
                                          "VALUES('LCKZ1','一步','{1000001$}','1')")));
    addDocument(QStringLiteral("CGD001"), QStringLiteral("9100001"), QStringLiteral("{1000001$}"));
    addDocument(QStringLiteral("CGD002"), QStringLiteral("9100001"), QStringLiteral("{1000001$}"));
    WorkReminderWindow* home = openHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(caption(home, "超级按钮1"), QStringLiteral("需要审核的单据：    2个"));

    // Approved in the window the list opened: the list and the count follow.
    doubleClick(home->grid().widget()->viewport(), cellCenter(home->grid(), 1, 1));
    WindowBase* review = Runtime::instance().findWindow(QStringLiteral("PurchaseReceiptReviewWindow"));
    ASSERT_NE(review, nullptr);
    // Answers the one message box the approval shows; its text is read back afterwards.
    driver.answerMessages({IDOK});
    review->control<QPushButton>(QStringLiteral("Button_审核"))->click();
    // The page's list and count are refreshed only once events have been handled.
    ProcessEvents();
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("更新库存信息成功！"));
    EXPECT_EQ(caption(home, "超级按钮1"), QStringLiteral("需要审核的单据：    1个"));
    // The header plus CGD002, now the only document waiting.
    ASSERT_EQ(home->grid().rows(), 2);
    EXPECT_EQ(home->grid().textMatrix(1, 0), QStringLiteral("CGD002"));

    // Rejected while the page shows another list: that list stays, the count follows.
    home->control<QPushButton>(QStringLiteral("Cbutton_本月生日员工"))->click();
    // Opens the review window for CGD002 directly, without the grid.
    OpenPendingDocumentOf(QStringLiteral("7"), QStringLiteral("CGD002"));
    review = Runtime::instance().findWindow(QStringLiteral("PurchaseReceiptReviewWindow"));
    ASSERT_NE(review, nullptr);
    // IDYES confirms the rejection, and IDOK dismisses the message that follows.
    driver.answerMessages({IDYES, IDOK});
    review->control<QPushButton>(QStringLiteral("Button_拒批"))->click();
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("拒批成功，单据已作废！"));
    EXPECT_EQ(home->listTitle(), QStringLiteral("本月生日员工"));
    EXPECT_EQ(caption(home, "超级按钮1"), QStringLiteral("需要审核的单据：    0个"));
}

TEST_F(WorkReminderTest, StartUpCountOpensTheHomePageOnlyWhenSomethingWaits)
{
    enum Setup { Nothing, WaitingDocument, OtherUsersDocument, BirthdayThisMonth, StockAlarm };
    const struct {
        Setup setup;
        bool opens;
        // The four counters handed over are assets, today's birthdays, this month's birthdays and
        // stock alarms. The pending count is not among them, so a waiting document opens the page
        // with all four at zero.
        QStringList texts;  // the counters handed to the page
    } cases[] = {
        {Nothing, false, {}},
        {OtherUsersDocument, false, {}},
        {WaitingDocument, true, {"    0", "    0", "    0", "    0"}},
        {BirthdayThisMonth, true, {"    0", "    0", "    1", "    0"}},
        {StockAlarm, true, {"    0", "    0", "    0", "    1"}},
    };
    connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    // The start-up sequence counts through this hook; TearDown sets it back to nullptr.
    SetPendingWorkCounter(CountPendingWorkForCurrentUser);
    const QDate today = serverToday();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.setup));
        // Every case starts from the same empty state: no documents, and none of the birthday,
        // goods or stock rows an earlier case added.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 库单信息")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 员工信息 WHERE 编号 = '9200001'")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 库存信息 WHERE 商品编号 = 'T1'")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 商品信息 WHERE 编号 = 'T1'")));
        switch (c.setup) {
        case WaitingDocument:
            addDocument(QStringLiteral("CGD001"), QStringLiteral("9100001"), QStringLiteral("{20001$}"));
            break;
        case OtherUsersDocument:
            // Token 1000002 does not name the administrator, so nothing waits for him and the page
            // stays shut.
            addDocument(QStringLiteral("CGD001"), QStringLiteral("9100001"), QStringLiteral("{1000002$}"));
            break;
        case BirthdayThisMonth:
            addEmployee(QStringLiteral("9200001"), QStringLiteral("本月生"), QStringLiteral("30001"), QString(),
                        QDateTime(QDate(1990, today.month(), today.day() == 1 ? 2 : 1), QTime(0, 0)));
            break;
        case StockAlarm:
            addGoods(QStringLiteral("T1"), 100, 10);
            // 3 is under the lower limit of 10, so there is one alarm.
            addStock(QStringLiteral("T1"), QStringLiteral("80001"), QString(), 3);
            break;
        case Nothing:
            break;
        }
        driver.windowsOpened.clear();
        // Cleared so that the check after activation sees only what this run handed over.
        gHomeResults.clear();
        // Fires the timer the start-up sequence is scheduled on, so it runs now.
        Runtime::instance().fireTimer(ScheduleStartupSequence());
        EXPECT_EQ(driver.windowsOpened.contains(QStringLiteral("WorkReminderWindow")), c.opens);
        // When no page opened, findWindow returns null and the counter checks are skipped.
        if (auto* w = qobject_cast<WorkReminderWindow*>(Runtime::instance().findWindow(QStringLiteral("WorkReminderWindow")))) {
            // The first activation shows the handed counts and uses them up.
            w->activated();
            EXPECT_TRUE(gHomeResults.isEmpty());
            // value(2) is this month's birthdays and value(3) the stock alarms.
            EXPECT_EQ(caption(w, "Cbutton_本月生日员工"), QStringLiteral("本月生日的员工：") + c.texts.value(2) + QStringLiteral("个"));
            EXPECT_EQ(caption(w, "Cbutton_库存上下限警报"), QStringLiteral("库存上下限警报：") + c.texts.value(3) + QStringLiteral("个"));
            // Closed, with events handled, so the next case starts with no page open.
            w->close();
            ProcessEvents();
        }
    }
}

TEST_F(WorkReminderTest, CountersComeFromTheStartUpCountOrFromAFinishedWorker)
{
    connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    addEmployee(QStringLiteral("9200001"), QStringLiteral("今天生"), QStringLiteral("30001"), QString(),
                QDateTime(serverToday().addYears(-30), QTime(0, 0)));

    // Handed over by the start-up sequence: shown as they are, without a
    // query, and only once.
    gHomeResults = QStringList{QStringLiteral("   41"), QStringLiteral("   42"), QStringLiteral("   43"),
                               QStringLiteral("   44")};
    WorkReminderWindow* w = openHome();
    ASSERT_NE(w, nullptr);
    // The first activation shows the handed counts and empties gHomeResults.
    w->activated();
    EXPECT_EQ(caption(w, "LB_固定资产数量"), QStringLiteral("已录固定资产数：   41条"));
    EXPECT_EQ(caption(w, "Cbutton_本日生日员工"), QStringLiteral("本日生日的员工：   42个"));
    EXPECT_EQ(caption(w, "Cbutton_库存上下限警报"), QStringLiteral("库存上下限警报：   44个"));
    EXPECT_TRUE(gHomeResults.isEmpty());
    // The handed counts are used up, so the next page must count for itself.
    w->close();
    ProcessEvents();

    // Counted afresh on the worker: nothing shows until its result arrives
    // on the window's thread after it finished.
    w = openHome();
    ASSERT_NE(w, nullptr);
    // The caption with WorkCountText's five blanks, shown before any count arrives.
    const QString blank = QStringLiteral("本日生日的员工：     个");
    w->activated();
    EXPECT_EQ(caption(w, "Cbutton_本日生日员工"), blank);
    // The worker has finished, but its result has not been delivered yet.
    w->waitForCounters();
    EXPECT_EQ(caption(w, "Cbutton_本日生日员工"), blank);
    // Handling events delivers the result on the window's thread, and only then do the captions
    // change.
    ProcessEvents();
    EXPECT_EQ(caption(w, "Cbutton_本日生日员工"), QStringLiteral("本日生日的员工：    1个"));
    EXPECT_EQ(caption(w, "LB_固定资产数量"), QStringLiteral("已录固定资产数：    0条"));
}

// Counts and a list that cannot be read: the page shows no number for
// them (not a blank count either) and says why once, after the list and
// the counters it was asked for together; 刷新显示 says it once again.
TEST_F(WorkReminderTest, CountsThatCannotBeReadShowNoNumberAndAreSaidOnce)
{
    connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    addDocument(QStringLiteral("CGD001"), QStringLiteral("9100001"), QStringLiteral("{1000001$}"));
    // Renamed away so that the stock-alarm count and list fail.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 库存信息 RENAME TO 旧库存信息")));
    // Dropped so that the to-do list and its count fail.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP VIEW 待办工作")));
    driver.answerMessages({IDOK});
    WorkReminderWindow* w = openHome();
    ASSERT_NE(w, nullptr);
    // Nothing is said while the page opens; the message waits for the counters.
    EXPECT_TRUE(driver.messages.empty()) << "said when the counters are in";
    w->activated();
    w->waitForCounters();
    ProcessEvents();
    // Two failures, the list and the stock count, give a single message.
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("待办工作"))) << driver.messages[0].text.toStdString();
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(caption(w, "超级按钮1"), QStringLiteral("需要审核的单据：未知"));
    EXPECT_EQ(caption(w, "Cbutton_库存上下限警报"), QStringLiteral("库存上下限警报：未知"));
    // The birthday and asset counters do not depend on the broken table or view, so they still
    // give numbers.
    EXPECT_EQ(caption(w, "Cbutton_本日生日员工"), QStringLiteral("本日生日的员工：    0个"));
    EXPECT_EQ(caption(w, "LB_固定资产数量"), QStringLiteral("已录固定资产数：    0条"));

    // 刷新显示: once again, on the window's thread.
    driver.answerMessages({IDOK});
    // Refreshing queries on the window's thread and says the same message again at once, with no
    // waiting.
    w->control<QPushButton>(QStringLiteral("超级链接框2"))->click();
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[1].text, driver.messages[0].text);

    // A list button that cannot show its list says so too.
    driver.answerMessages({IDOK});
    w->control<QPushButton>(QStringLiteral("Cbutton_库存上下限警报"))->click();
    ASSERT_EQ(driver.messages.size(), 3u);
    // The list's own error names the renamed table.
    EXPECT_TRUE(driver.messages[2].text.contains(QStringLiteral("库存信息"))) << driver.messages[2].text.toStdString();

    // Once the table is back, its list and no message.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 旧库存信息 RENAME TO 库存信息")));
    w->control<QPushButton>(QStringLiteral("Cbutton_库存上下限警报"))->click();
    EXPECT_EQ(driver.messages.size(), 3u);
    EXPECT_EQ(w->listTitle(), kStockAlarmTitle);
}

TEST(GeneratedApprovals, TheBusyApproverWaitsForManyDocumentsOfTwoAndThreeStepFlows)
{
    ScratchDatabase scratch;
    QString error;
    ASSERT_TRUE(scratch.setUp(&error)) << error.toStdString();
    // GeneratedBusyApprover(o) picks the approver from these options, and o.departments keeps its
    // default.
    GenerateOptions o;
    o.goods = 200;
    o.batches = 200;
    o.staff = 6;
    o.partners = 8;
    o.documentLines = 6000;
    ASSERT_TRUE(GenerateData(scratch.db, o, &error)) << error.toStdString();
    ConnectionObject& db = scratch.db;
    // Returns -1 when the count cannot be read, after an expectation that prints the SQL and the
    // lookup's words.
    const auto number = [&](const QString& sql, const QVariantList& values = {}) {
        const Lookup<qint64> n = QueryCount(db, sql, values);
        EXPECT_TRUE(n.isFound()) << sql.toStdString() << ": " << n.words().toStdString();
        return n.valueOr(-1);
    };
    // Exactly one flow type has two steps and exactly one has three.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM (SELECT 新流程类型 FROM 流程控制 GROUP BY 新流程类型 "
                                    "HAVING COUNT(*) = 2) t")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM (SELECT 新流程类型 FROM 流程控制 GROUP BY 新流程类型 "
                                    "HAVING COUNT(*) = 3) t")), 1);
    // Every department has the flows bound; every document on a flow
    // waits at one of its steps.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(DISTINCT 部门编号) FROM 流程绑定")), o.departments);
    const qint64 onFlows = number(QStringLiteral(
        "SELECT COUNT(*) FROM 库单信息 d WHERE 状态 = 0 AND EXISTS (SELECT 1 FROM 流程控制 s WHERE s.新流程类型 = d.流程类型)"));
    // A waiting document of a flow type with steps passes this check only if its 流程 equals one
    // step's approver tokens. Equal counts mean every such document waits at a step.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM 库单信息 d WHERE 状态 = 0 AND EXISTS (SELECT 1 FROM 流程控制 s "
                                    "WHERE s.新流程类型 = d.流程类型 AND s.审批员编号 = d.流程)")),
              onFlows);
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // The busy approver's code, department (上级) and position, in the order FlowUser takes them.
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 上级, 职位 FROM 员工信息 WHERE 编号 = ?"), {GeneratedBusyApprover(o)}));
    ASSERT_TRUE(rs.hasRow());
    const Lookup<qint64> counted = CountPendingDocuments(db, FlowUser{rs.text(0), rs.text(1), rs.text(2)});
    ASSERT_TRUE(counted.isFound()) << counted.words().toStdString();
    const qint64 busy = counted.value();
    // For example, with 30 documents on flows he must be waiting for at least 20, since 20 × 3 ≥
    // 30 × 2.
    EXPECT_GE(busy * 3, onFlows * 2);  // two of every three, or more through his position
    EXPECT_GT(busy, 10);
}

}  // namespace
