// The asset logs: each kind lists its rows of the period, filtered by the
// company where the kind has one, the query dialog's preselection and
// hand-over to the log window, the tree's kind switch, a failed query said.

#include "assets/AssetHandOver.h"
#include "assets/AssetLogData.h"
#include "assets/AssetLogQueryWindow.h"
#include "assets/AssetLogWindow.h"
#include "assets/AssetMainWindow.h"
#include "masterdata/GoodsTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Every kind gets four rows: asset A1 (company 20001) inside the period,
// A2 (company 20002) late on its last day, A1 the next midnight and A2 one
// second before the period. The change log adds a copy of A3 whose
// department belongs to no company.
class AssetLogsTest : public GoodsTest {
protected:
    // Builds on the base goods data: a second company 20002 with department 30002 under it,
    // department 30009 under 99999 (which has no 公司信息 row), and assets A1 and A2 in the two
    // companies, before filling every log kind's table.
    void SetUp() override
    {
        GoodsTest::SetUp();
        // A fatal failure in the base setup leaves no data to build on, so the inserts are skipped
        // and the test stops with that failure.
        if (HasFatalFailure())
            return;
        run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20002', '第二公司')"));
        run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30002', '财务部', '20002'), ('30009', '无主部', '99999')"));
        const QString asset = QStringLiteral("INSERT INTO 固定资产 (资产编号, 公司编号, 物品编号, 状态) VALUES (?, ?, ?, 1)");
        run(asset, {"A1", "20001", "BG13000004"});
        // The transfer-log rows carry no goods number, so the 无线鼠标 that the kind 2 test expects
        // for A2 comes through this row's goods 13000006.
        run(asset, {"A2", "20002", "13000006"});
        const struct {
            const char* asset;
            QDateTime when;
            const char* department;
        } rows[] = {
            {"A1", QDateTime(QDate(2024, 3, 10), QTime(10, 0)), "30001"},
            {"A2", QDateTime(QDate(2024, 3, 31), QTime(22, 0)), "30002"},
            {"A1", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), "30001"},
            {"A2", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), "30002"},
        };
        // Each period row goes into all six log tables with the same asset and time, so a kind's
        // listing differs only by its own filters. Of the four times, only 10 March 10:00 and 31
        // March 22:00 fall within 1–31 March. 1 April 00:00 and 29 February 23:59:59 each sit just
        // outside, and since the sorted listings keep duplicates, an A1 or A2 shown twice would
        // reveal a boundary row let in.
        for (const auto& r : rows) {
            run(QStringLiteral("INSERT INTO 资产修改备份 (资产编号, 物品编号, 使用部门编号, 最后修改时间) VALUES (?, ?, ?, ?)"),
                {r.asset, "BG13000004", r.department, r.when});
            run(QStringLiteral("INSERT INTO 转移日志 (资产编号, 原使用人, 操作时间) VALUES (?, '甲', ?)"), {r.asset, r.when});
            run(QStringLiteral("INSERT INTO 维修信息 (资产编号, 修理日期, 申请人) VALUES (?, ?, '1000001')"), {r.asset, r.when});
            run(QStringLiteral("INSERT INTO 清理日志 (资产编号, 资产名称, 清理日期) VALUES (?, '名', ?)"), {r.asset, r.when});
            run(QStringLiteral("INSERT INTO 删除日志 (资产编号, 资产名称, 删除日期) VALUES (?, '名', ?)"), {r.asset, r.when});
            // The loan number is built from the time, so each row's key differs: 2024-03-10 10:00
            // gives JH0310100000.
            run(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借出备注) VALUES (?, ?, ?, '借')"),
                {QStringLiteral("JH") + r.when.toString(QStringLiteral("MMddHHmmss")), r.asset, r.when});
        }
        // A3 has no 固定资产 row and its department leads to no company; kind 1 lists it only when
        // every company is asked for.
        run(QStringLiteral("INSERT INTO 资产修改备份 (资产编号, 物品编号, 使用部门编号, 最后修改时间) VALUES ('A3', 'BG13000004', '30009', ?)"),
            {QDateTime(QDate(2024, 3, 5), QTime(9, 0))});
    }

    // Writes the shared last query that the log window lists from. The period is always 1–31
    // March, and company "-1" asks for every company, as the cases below show.
    static void setQuery(int kind, const QString& company)
    {
        LastAssetLogQuery() = AssetLogQuery{{QDate(2024, 3, 1), QDate(2024, 3, 31), company}, kind};
    }

    AssetLogWindow* openLog()
    {
        // The window is opened by name through the runtime and cast; a null result means it is not
        // an AssetLogWindow, which callers assert on.
        auto* w = qobject_cast<AssetLogWindow*>(rt.openWindow(QStringLiteral("AssetLogWindow")));
        // Pending events run before the caller reads the grid, so whatever the window posts on
        // opening has finished.
        ProcessEvents();
        return w;
    }

    // The 资产编号 of the rows listed, sorted.
    static QStringList listedAssets(GridObject& grid)
    {
        QStringList assets;
        // Row 0 holds the headers, so data is read from row 1 on; a missing header column records
        // a failure, but the loop still runs.
        const int col = grid.colByHeader(QStringLiteral("资产编号"));
        EXPECT_GE(col, 0);
        for (int r = 1; r < grid.rows(); ++r)
            assets << grid.textMatrix(r, col);
        // Sorting makes the comparison independent of listing order while keeping duplicates.
        assets.sort();
        return assets;
    }
};

TEST_F(AssetLogsTest, EachKindListsItsRowsOfThePeriodAndTheCompany)
{
    const QStringList both = {"A1", "A2"};
    const QStringList first = {"A1"};
    // Kinds 4 and 5 list both assets even for company 20001, so their listings ignore the company.
    // Only kind 1 lists A3, and the other kinds keep just the chosen company's asset.
    const struct {
        int kind;
        const char* company;
        QStringList expected;
    } cases[] = {
        {1, "-1", {"A1", "A2", "A3"}}, {1, "20001", first}, {1, "20002", {"A2"}},
        {2, "-1", both},               {2, "20001", first}, {3, "-1", both},
        {3, "20002", {"A2"}},          {4, "-1", both},     {4, "20001", both},
        {5, "-1", both},               {5, "20001", both},  {6, "-1", both},
        {6, "20001", first},
    };
    // One window serves every case: each case rewrites the shared query and calls RequeryAssetLog,
    // so the same grid is refilled.
    setQuery(1, QStringLiteral("-1"));
    AssetLogWindow* w = openLog();
    ASSERT_TRUE(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 company %2").arg(c.kind).arg(QString::fromUtf8(c.company)).toStdString());
        setQuery(c.kind, QString::fromUtf8(c.company));
        w->RequeryAssetLog();
        EXPECT_EQ(listedAssets(w->logGrid()), c.expected);
    }
    // Across all thirteen requeries, no message box was shown.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetLogsTest, TheLogsShowTheirColumnsWithTheAssetName)
{
    setQuery(3, QStringLiteral("20001"));
    AssetLogWindow* w = openLog();
    GridObject& grid = w->logGrid();
    // The two rows are the header and A1's single repair row in the period for company 20001.
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(0, 0), QStringLiteral("资产编号"));
    EXPECT_EQ(grid.textMatrix(0, 1), QStringLiteral("资产名称"));
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("签字笔"));
    // The stored 申请人 code 1000001 is shown as the user name admin rather than as the code.
    EXPECT_EQ(grid.textMatrix(1, grid.colByHeader(QStringLiteral("申请人"))), QStringLiteral("admin"));

    // The loan log's 备注 column shows the 借出备注 written in setup.
    setQuery(6, QStringLiteral("20001"));
    w->RequeryAssetLog();
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(1, grid.colByHeader(QStringLiteral("备注"))), QStringLiteral("借"));

    // Kind 2 for company 20002 keeps A2 alone, named 无线鼠标 after its goods 13000006.
    setQuery(2, QStringLiteral("20002"));
    w->RequeryAssetLog();
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(1, grid.colByHeader(QStringLiteral("资产名称"))), QStringLiteral("无线鼠标"));
}

TEST_F(AssetLogsTest, AKindOutsideTheListListsNothingWithoutAMessage)
{
    // Kind 0 lies outside 1 to 6, so the grid keeps only its header row.
    setQuery(0, QStringLiteral("-1"));
    AssetLogWindow* w = openLog();
    EXPECT_EQ(w->logGrid().rows(), 1);
    // Kind 7 likewise builds no SQL, and neither kind brings up a message.
    EXPECT_TRUE(AssetLogStatement(7, LastAssetLogQuery().period).sql.isEmpty());
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetLogsTest, TheTreeListsAnotherKindForTheSamePeriod)
{
    setQuery(1, QStringLiteral("20001"));
    AssetLogWindow* w = openLog();
    // The tree's root 日志分类 holds one child per kind; child 3, counting from zero, is 清理, kind 4.
    QTreeWidget* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 6);
    EXPECT_EQ(root->text(0), QStringLiteral("日志分类"));
    QTreeWidgetItem* clearing = root->child(3);
    EXPECT_EQ(clearing->text(0), QStringLiteral("清理"));
    // Choosing the child lists the clearing log for the same period at once. Company 20001 does
    // not narrow clearing rows, so both assets show, with 备注 as the last column.
    tree->setCurrentItem(clearing);
    EXPECT_EQ(w->logGrid().textMatrix(0, w->logGrid().cols() - 1), QStringLiteral("备注"));
    EXPECT_EQ(listedAssets(w->logGrid()), QStringList({"A1", "A2"}));
    // The switch leaves the shared last query at kind 1, so the tree changes only what this window
    // lists.
    EXPECT_EQ(LastAssetLogQuery().kind, 1);
    // The root lists nothing new.
    tree->setCurrentItem(root);
    EXPECT_EQ(listedAssets(w->logGrid()), QStringList({"A1", "A2"}));
}

TEST_F(AssetLogsTest, AFailedQuerySaysTheDatabasesError)
{
    // Dropping the delete-log table makes the kind 5 query fail; the one message box is answered
    // with OK in advance.
    run(QStringLiteral("DROP TABLE 删除日志"));
    setQuery(5, QStringLiteral("-1"));
    driver.answerMessages({IDOK});
    AssetLogWindow* w = openLog();
    ASSERT_EQ(driver.messages.size(), 1u);
    // The message carries the database's error, which names the missing table.
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("删除日志"))) << driver.messages[0].text.toStdString();
    // After the failure, the grid holds its header row alone.
    EXPECT_EQ(w->logGrid().rows(), 1);
}

TEST_F(AssetLogsTest, TheDialogPreselectsTheKindAndHandsTheQueryToTheLogWindow)
{
    // With today set to 20 March, the dialog's start date is the first of that month.
    driver.setNow(QDateTime(QDate(2024, 3, 20), QTime(15, 30)));
    // The hand-over kind 3 preselects 维修日志 in the kind box.
    rt.handOver<AssetHandOver>().logQueryKind = 3;
    auto* dialog = qobject_cast<AssetLogQueryWindow*>(rt.openWindow(QStringLiteral("AssetLogQueryWindow")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->form()->windowTitle(), QStringLiteral("日志查询"));
    auto* kind = dialog->control<QComboBox>(QStringLiteral("CB_日志类型"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("维修日志"));
    auto* company = dialog->control<QComboBox>(QStringLiteral("CB_公司"));
    // The company box holds 所有公司 first and then the two companies, with all companies chosen.
    ASSERT_EQ(company->count(), 3);
    EXPECT_EQ(company->itemText(0), QStringLiteral("所有公司"));
    EXPECT_EQ(company->currentIndex(), 0);
    EXPECT_EQ(dialog->control<QDateEdit>(QStringLiteral("Time_开始时间"))->date(), QDate(2024, 3, 1));
    dialog->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(QDate(2024, 3, 31));
    company->setCurrentIndex(company->findData(QStringLiteral("20002")));

    QPointer<AssetLogQueryWindow> guard(dialog);
    // Clicking 查询 closes the dialog. Once events run, the log window lists company 20002's repair
    // rows alone, and one 系统日志 entry records the viewing.
    dialog->control<QPushButton>(QStringLiteral("Button_查询"))->click();
    EXPECT_TRUE(dialog->isClosed());
    ProcessEvents();
    EXPECT_FALSE(rt.isOpen(QStringLiteral("AssetLogQueryWindow")));
    auto* log = qobject_cast<AssetLogWindow*>(rt.findWindow(QStringLiteral("AssetLogWindow")));
    ASSERT_TRUE(log);
    EXPECT_EQ(listedAssets(log->logGrid()), QStringList({"A2"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '查看了固定资产操作日志'")), 1);

    // 查找条件 opens the dialog modally, with the same kind preselected; its
    // query lists the open window again.
    driver.onModal(QStringLiteral("AssetLogQueryWindow"), [](WindowBase* w) {
        auto* kinds = w->control<QComboBox>(QStringLiteral("CB_日志类型"));
        EXPECT_EQ(kinds->currentText(), QStringLiteral("维修日志"));
        kinds->setCurrentIndex(3);
        w->control<QDateEdit>(QStringLiteral("Time_开始时间"))->setDate(QDate(2024, 3, 1));
        w->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(QDate(2024, 3, 31));
        w->control<QPushButton>(QStringLiteral("Button_查询"))->click();
    });
    bool found = false;
    // Every action captioned 查找条件 is triggered; found shows that at least one exists.
    for (QAction* action : log->control<QToolBar>(QStringLiteral("工具条1"))->actions())
        if (action->text() == QStringLiteral("查找条件")) {
            found = true;
            action->trigger();
        }
    EXPECT_TRUE(found);
    ProcessEvents();
    EXPECT_EQ(LastAssetLogQuery().kind, 4);
    EXPECT_EQ(listedAssets(log->logGrid()), QStringList({"A1", "A2"}));
    // The requery went to the open log window; no second one was created.
    EXPECT_EQ(rt.findWindow(QStringLiteral("AssetLogWindow")), log);
}

TEST_F(AssetLogsTest, AMenuItemChoosesItsKindAlsoInTheDialogAlreadyOpen)
{
    // The menu items reach the query dialog through the main window's 资产管理 menu.
    auto* main = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
    ASSERT_TRUE(main);
    const auto item = [main](const QString& text) -> QAction* {
        for (QAction* a : main->form()->findChild<QMenu*>(QStringLiteral("Menu_资产管理"))->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    // Reads the kind box of whichever query dialog is open, or gives an empty string if none is.
    const auto chosen = [this] {
        auto* dialog = rt.findWindow(QStringLiteral("AssetLogQueryWindow"));
        return dialog ? dialog->control<QComboBox>(QStringLiteral("CB_日志类型"))->currentText() : QString();
    };
    item(QStringLiteral("维修日志"))->trigger();
    ProcessEvents();
    WindowBase* dialog = rt.findWindow(QStringLiteral("AssetLogQueryWindow"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(chosen(), QStringLiteral("维修日志"));
    // While the dialog is still open, each further item switches its kind box instead of opening a
    // second dialog.
    for (const char* kind : {"调拨日志", "删除日志", "清理日志"}) {
        item(QString::fromUtf8(kind))->trigger();
        ProcessEvents();
        EXPECT_EQ(rt.findWindow(QStringLiteral("AssetLogQueryWindow")), dialog);
        EXPECT_EQ(chosen(), QString::fromUtf8(kind));
    }
    dialog->control<QPushButton>(QStringLiteral("Button_查询"))->click();
    ProcessEvents();
    // The last item chosen, 清理日志, is kind 4, and the query runs with it.
    EXPECT_EQ(LastAssetLogQuery().kind, 4);
}

}  // namespace
