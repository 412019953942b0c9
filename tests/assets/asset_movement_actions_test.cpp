// Transfer, clearing, deletion and repair: what each writes, its checks
// and messages, the failures that leave nothing behind, and what the asset
// list does afterwards.

#include "AssetMovementFixture.h"

#include "assets/AssetClearingWindow.h"
#include "assets/AssetDeleteWindow.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMovementData.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>

namespace {

// These tests drive the transfer, clearing, deletion and repair windows through the fixture: they
// fill boxes, queue message-box answers on the driver and click buttons. Afterwards they read the
// database tables, the system log lines and the main window's asset list. Loop tests reset the
// rows, logs and driver messages they touched at the top of each pass, so one case cannot leak
// into the next. Failures are forced by breaking a log table, by renaming the asset's row or by
// taking the asset off the books first, and each must leave no log row, no log line and no holding
// change. TransferAsset, ClearAssetRow, DeleteAssetRow, InsertAssetRepair and DeleteAsset are also
// called directly to check the result each returns.
const QString kTransferred = QStringLiteral("固定资产转移成功！");
// The refusal expected when save is clicked with no department, person or place chosen.
const QString kNothingPicked = QStringLiteral("请选择转入部门、转交人员或存放地点！");

// One transfer log row, columns in table order.
QString transferLogSql()
{
    // Each column is joined with '|' and a NULL becomes '-', so a whole log row compares as one
    // string. For example, a transfer with no receiver shows "...|仓管员|-|主仓库..." in the third
    // field.
    return QStringLiteral("SELECT COALESCE(资产编号,'-') || '|' || COALESCE(原使用人,'-') || '|' || COALESCE(接收人员,'-') "
                          "|| '|' || COALESCE(原存放地点,'-') || '|' || COALESCE(现存放地点,'-') || '|' || "
                          "COALESCE(原使用部门,'-') || '|' || COALESCE(现使用部门,'-') || '|' || COALESCE(使用情况,'-') "
                          "|| '|' || COALESCE(操作人员,'-') || '|' || COALESCE(备注,'-') AS 行 FROM 转移日志");
}

// The asset's department, company, user and place.
QString holdingSql()
{
    // The starting holding of M1, "30001|20001|1000002|80001", is what every refused or failed
    // movement must still read back.
    return QStringLiteral("SELECT COALESCE(使用部门编号,'-') || '|' || COALESCE(公司编号,'-') || '|' || "
                          "COALESCE(使用人编号,'-') || '|' || COALESCE(存放地点编号,'-') AS 行 FROM 固定资产 "
                          "WHERE 资产编号 = 'M1'");
}

// Adds the main asset list to the shared movement fixture, so tests can check what a movement does
// to the list.
class AssetMovementActionTest : public AssetMovementTest {
protected:
    // The asset main window with the company's assets listed (M1 and M2).
    AssetMainWindow* openMain()
    {
        // qobject_cast yields null if the window opened under that name is not an AssetMainWindow,
        // and callers assert against that.
        auto* w = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
        if (w) {
            // Pending events are run after activated() so that the grid is already filled when a
            // test first reads it.
            w->activated();
            ProcessEvents();
        }
        return w;
    }
    static QStringList listed(AssetMainWindow* w)
    {
        QStringList numbers;
        // Row 0 is skipped and column 1 of each later row is read. With M1 and M2 listed this
        // returns exactly {"M1", "M2"}, which shows that row 0 holds no asset.
        for (int r = 1; r < w->assetGrid().rows(); ++r)
            numbers << w->assetGrid().textMatrix(r, 1);
        return numbers;
    }
};

// ------------------------------------------------------------------ transfer

TEST_F(AssetMovementActionTest, ATransferWithNothingPickedIsRefused)
{
    // With no department, person or place set, saving must stop before any write.
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    // A single OK is queued to dismiss the refusal box.
    driver.answerMessages({IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), QStringList{kNothingPicked});
    EXPECT_EQ(rowsOf(QStringLiteral("转移日志")), 0);
    EXPECT_EQ(scalar(holdingSql()), QStringLiteral("30001|20001|1000002|80001"));
    // The window stays open so the user can still make a choice.
    EXPECT_FALSE(w->isClosed());
}

TEST_F(AssetMovementActionTest, ATransferMovesWhatWasPickedAndKeepsTheRest)
{
    // Each case pairs what is picked with the holding and log row expected. A department alone
    // clears the user to '-'. A company tag used as the department (20002) fills both the
    // department and company columns. A place alone keeps the department and the user. A person
    // without a department keeps the department but changes the user.
    const struct {
        const char* name;
        const char* person;      // "tag|text", "" none
        const char* department;  // "tag|text", "" none
        const char* place;       // the item's text, "" none
        const char* holding;     // department|company|user|place afterwards
        const char* log;         // the 转移日志 row
    } cases[] = {
        {"a person of another company", "1000003|二部员工", "30003|二部", "", "30003|20002|1000003|80001",
         "M1|仓管员|二部员工|主仓库|主仓库|仓储部|二部|在用|admin|交接"},
        {"a department alone: no user then", "", "30002|财务部", "", "30002|20001|-|80001",
         "M1|仓管员|-|主仓库|主仓库|仓储部|财务部|在用|admin|交接"},
        {"a company as the department", "", "20002|二公司", "", "20002|20002|-|80001",
         "M1|仓管员|-|主仓库|主仓库|仓储部|二公司|在用|admin|交接"},
        {"a place alone: department and user kept", "", "", "分仓库", "30001|20001|1000002|80002",
         "M1|仓管员|-|主仓库|分仓库|仓储部|仓储部|在用|admin|交接"},
        {"a person without a department keeps the department", "1000003|二部员工", "", "分仓库",
         "30001|20001|1000003|80002", "M1|仓管员|二部员工|主仓库|分仓库|仓储部|仓储部|在用|admin|交接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets M1 to its starting holding, since the previous pass moved it.
        run(QStringLiteral("UPDATE 固定资产 SET 使用部门编号='30001', 公司编号='20001', 使用人编号='1000002', "
                           "存放地点编号='80001' WHERE 资产编号='M1'"));
        run(QStringLiteral("DELETE FROM 转移日志"));
        run(QStringLiteral("DELETE FROM 系统日志"));
        driver.messages.clear();
        WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        // Splits "tag|text" and sets the box only when there are exactly two parts. An empty value
        // splits to one empty part, so that box is left untouched.
        const auto setPair = [&](const char* name, const char* value) {
            const QStringList parts = QString::fromUtf8(value).split(QLatin1Char('|'));
            if (parts.size() == 2)
                setBox(w, name, parts[0], parts[1]);
        };
        setPair("Edit_转交人员", c.person);
        setPair("Edit_转入部门", c.department);
        // Tests the first character, so an empty place string leaves the combo as it was opened.
        if (*c.place)
            chooseByText(combo(w, "CB_转入地点"), QString::fromUtf8(c.place));
        // The remark is padded with spaces, and the log row expects it stored trimmed as 交接.
        memo(w, "Edit_备注")->setPlainText(QStringLiteral("  交接 "));
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), QStringList{kTransferred});
        EXPECT_EQ(scalar(holdingSql()), QString::fromUtf8(c.holding));
        EXPECT_EQ(scalar(transferLogSql()), QString::fromUtf8(c.log));
        // The operation time is filled in by the save, not taken from the window.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 转移日志 WHERE 操作时间 IS NOT NULL")), 1);
        // One system log line is written, naming the asset by its name rather than its number.
        EXPECT_EQ(logLines(), QStringList{QStringLiteral("转移固定资产:笔记本")});
        EXPECT_TRUE(w->isClosed());
        // Runs pending events after the window closes, before the next pass opens a new one.
        ProcessEvents();
    }
}

TEST_F(AssetMovementActionTest, ATransferRelistsTheAssetsInPlace)
{
    // The main list must be open before the transfer so that the effect of the re-list can be
    // seen.
    AssetMainWindow* main = openMain();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(listed(main).contains(QStringLiteral("M1")));
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    chooseByText(combo(w, "CB_转入地点"), QStringLiteral("分仓库"));
    driver.answerMessages({IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), QStringList{kTransferred});
    // The re-list took the keep-place flag.
    EXPECT_EQ(gAssetListKeepPlace, 0);
    // A transfer keeps the asset on the books, so M1 stays listed after the re-list.
    EXPECT_TRUE(listed(main).contains(QStringLiteral("M1")));
}

TEST_F(AssetMovementActionTest, ATransferThatFailsLeavesNothingBehind)
{
    // Each case names the thing that fails and the exact message shown. A missing asset row adds a
    // detail line after "\r\n".
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"转移日志", "保存转移日志出错！"},
        {"固定资产", "更新资产信息出错！\r\n记录已不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        chooseByText(combo(w, "CB_转入地点"), QStringLiteral("分仓库"));
        // A broken log table is restored after the click, and a renamed asset row is renamed back,
        // so the next pass starts clean.
        const bool logFails = QLatin1String(c.name) == QLatin1String("转移日志");
        if (logFails)
            breakTable(QStringLiteral("转移日志"));
        else  // the asset went while the window was open
            run(QStringLiteral("UPDATE 固定资产 SET 资产编号='M1x' WHERE 资产编号='M1'"));
        driver.messages.clear();
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(w->isClosed());
        if (logFails) {
            // The table is renamed back before the holding is read. An unchanged holding shows
            // that a failed log write leaves the asset as it was.
            run(QStringLiteral("ALTER TABLE 转移日志_gone RENAME TO 转移日志"));
            EXPECT_EQ(scalar(holdingSql()), QStringLiteral("30001|20001|1000002|80001"));
        } else {
            run(QStringLiteral("UPDATE 固定资产 SET 资产编号='M1' WHERE 资产编号='M1x'"));
        }
        // No log row remains in either case, whichever write failed.
        EXPECT_EQ(rowsOf(QStringLiteral("转移日志")), 0);
        EXPECT_TRUE(logLines().isEmpty());
        // The failed save leaves the window open, so it is closed here.
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetMovementActionTest, TextsWithQuotesAndCommasAreStoredAsTyped)
{
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    chooseByText(combo(w, "CB_转入地点"), QStringLiteral("分仓库"));
    // Quotes, doubled quotes, commas and a non-ASCII character must all come back unchanged from
    // the 备注 column.
    const QString remark = QStringLiteral("it's ,, '' 好");
    memo(w, "Edit_备注")->setPlainText(remark);
    driver.answerMessages({IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(scalar(QStringLiteral("SELECT 备注 FROM 转移日志")), remark);
}

// ------------------------------------------------------------------ clearing

TEST_F(AssetMovementActionTest, ClearingWantsAPersonAndAMethod)
{
    // The third case lacks both and expects the person message, so the person is checked before
    // the method.
    const struct {
        bool person;
        const char* method;
        const char* message;
    } cases[] = {
        {false, "报废", "请选择清理人员!"},
        {true, "", "请选择/输入清理方式!"},
        {false, "", "请选择清理人员!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WindowBase* w = openFor(QStringLiteral("AssetClearingWindow"), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        if (c.person)
            setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
        // An empty edit text stands for no method chosen.
        combo(w, "CB_清理方式")->setEditText(QString::fromUtf8(c.method));
        driver.messages.clear();
        driver.answerMessages({IDOK});
        click(w, "Button_清理");
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        // A 状态 of "1" is the asset's starting status, and it must survive every refusal.
        EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
        EXPECT_FALSE(w->isClosed());
        w->close();
        ProcessEvents();
    }
}

// An asset used by a whole company shows the company as 使用部门 when it is
// cleared, as when it is deleted.
TEST_F(AssetMovementActionTest, ClearingAndDeletionShowTheSameUsingDepartment)
{
    const struct {
        const char* asset;
        const char* unit;  // tag|text
    } cases[] = {{"M1", "30001|仓储部"}, {"M2", "20001|演示公司"}};
    for (const auto& c : cases) {
        for (const char* window : {"AssetClearingWindow", "AssetDeleteWindow"}) {
            SCOPED_TRACE(std::string(c.asset) + " in " + window);
            WindowBase* w = openFor(QString::fromUtf8(window), QString::fromUtf8(c.asset));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(box(w, "Edit_使用部门"), QString::fromUtf8(c.unit));
            w->close();
            ProcessEvents();
        }
    }
    // Opening either window shows no message box for either asset.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetMovementActionTest, ClearingAnsweredNoWritesNothing)
{
    WindowBase* w = openFor(QStringLiteral("AssetClearingWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
    chooseByText(combo(w, "CB_清理方式"), QStringLiteral("报废"));
    // Answering No to the confirmation must stop the clearing with nothing written.
    driver.answerMessages({IDNO});
    click(w, "Button_清理");
    // Exactly one box, the confirmation question, is shown, and no message follows after No.
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("将清理固定资产:笔记本,是否继续?"));
    EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
    EXPECT_EQ(rowsOf(QStringLiteral("清理日志")), 0);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(w->isClosed());
}

TEST_F(AssetMovementActionTest, ClearingTakesTheAssetOffTheBooksAndOutOfTheList)
{
    AssetMainWindow* main = openMain();
    ASSERT_NE(main, nullptr);
    // The list starts with both assets, and the status pane shows its count pair before the
    // clearing.
    ASSERT_EQ(listed(main), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    ASSERT_EQ(main->statusPaneText(1), QStringLiteral("当前显示资产数量:2/4"));
    // The list's order changed since the window opened: the row handed
    // over no longer holds the asset.
    WindowBase* w = openFor(QStringLiteral("AssetClearingWindow"), QStringLiteral("M1"), QStringLiteral("笔记本"), 2);
    ASSERT_NE(w, nullptr);
    setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
    // A method typed rather than chosen is stored as typed.
    combo(w, "CB_清理方式")->setEditText(QStringLiteral("捐赠"));
    w->control<QDateEdit>(QStringLiteral("Trm_清理日期"))->setDate(QDate(2026, 12, 1));
    memo(w, "Edit_备注")->setPlainText(QStringLiteral("已淘汰"));
    driver.answerMessages({IDYES});
    // One Yes is queued for the confirmation, and a successful clearing shows no further box.
    click(w, "Button_清理");
    EXPECT_EQ(driver.messages.size(), 1u);
    // A 状态 of "3" is the cleared status, the same one the already-cleared asset M3 carries in a
    // later test.
    EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 资产编号 || '|' || 资产名称 || '|' || 操作人员 || '|' || 清理方式 || '|' || "
                                    "清理原因 || '|' || 清理人员 AS 行 FROM 清理日志")),
              QStringLiteral("M1|笔记本|admin|捐赠|已淘汰|仓管员"));
    // The date box's day in 操作日期, the server's time in 清理日期.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 操作日期 FROM 清理日志")).startsWith(QStringLiteral("2026-12-01")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 清理日志 WHERE 清理日期 IS NOT NULL")), 1);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("清理固定资产:笔记本")});
    // Row 2 was handed over, yet M1 leaves the list and M2 stays. The list therefore drops the
    // asset by its number, not by the row it was given.
    EXPECT_EQ(listed(main), QStringList{QStringLiteral("M2")});
    // Both figures in the status pane are refreshed after the clearing.
    EXPECT_EQ(main->statusPaneText(1), QStringLiteral("当前显示资产数量:1/2"));
    EXPECT_TRUE(w->isClosed());
}

TEST_F(AssetMovementActionTest, AnAssetNoLongerOnTheBooksIsNotClearedOrDeleted)
{
    // M3 is already cleared, with 状态 3, in the fixture data, and both windows must refuse it.
    for (const char* window : {"AssetClearingWindow", "AssetDeleteWindow"}) {
        SCOPED_TRACE(window);
        const bool clearing = QLatin1String(window) == QLatin1String("AssetClearingWindow");
        WindowBase* w = openFor(QString::fromUtf8(window), QStringLiteral("M3"));
        ASSERT_NE(w, nullptr);
        if (clearing) {
            setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
            chooseByText(combo(w, "CB_清理方式"), QStringLiteral("报废"));
        }
        driver.messages.clear();
        // Yes passes the confirmation, and OK dismisses the refusal that comes second, at index 1.
        driver.answerMessages({IDYES, IDOK});
        click(w, clearing ? "Button_清理" : "Button_删除");
        EXPECT_EQ(driver.messageTexts().value(1), clearing ? QStringLiteral("固定资产 M3 已清理,不能清理！")
                                                           : QStringLiteral("固定资产 M3 已清理,不能删除！"));
        EXPECT_EQ(assetField(QStringLiteral("状态"), QStringLiteral("M3")), QStringLiteral("3"));
        EXPECT_EQ(rowsOf(QStringLiteral("清理日志")) + rowsOf(QStringLiteral("删除日志")), 0);
        EXPECT_TRUE(logLines().isEmpty());
        EXPECT_FALSE(w->isClosed());
        // The window's result stays 0 because nothing was done.
        EXPECT_EQ(w->result(), 0);
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetMovementActionTest, AnAssetLentAndNotReturnedIsNotClearedOrDeletedAndTheLoanIsNamed)
{
    // The loan rows are bound as parameters, so the NULL borrower in the third row is stored as
    // NULL.
    const QString loan = QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借用人, 借用数量, 是否归还) "
                                        "VALUES (?, 'M1', ?, ?, 1, ?)");
    // The first loan is already returned (是否归还 = 1), so the refusal must leave it out.
    run(loan, {"ZCJY20261101001", QDate(2026, 11, 1), "仓管员", 1});
    run(loan, {"ZCJY20261201001", QDate(2026, 12, 1), "二部员工", 0});
    run(loan, {"ZCJY20261202001", QDate(2026, 12, 2), QVariant(), 0});
    for (const char* window : {"AssetClearingWindow", "AssetDeleteWindow"}) {
        SCOPED_TRACE(window);
        const bool clearing = QLatin1String(window) == QLatin1String("AssetClearingWindow");
        const QString action = clearing ? QStringLiteral("清理") : QStringLiteral("删除");
        // The previous pass ended by marking every loan returned. This resets all but the first to
        // still out.
        run(QStringLiteral("UPDATE 资产借还信息 SET 是否归还 = 0 WHERE 编号 <> 'ZCJY20261101001'"));
        // The previous pass cleared or deleted M1, so its status is put back to 1.
        run(QStringLiteral("UPDATE 固定资产 SET 状态 = 1 WHERE 资产编号 = 'M1'"));
        run(QStringLiteral("DELETE FROM 清理日志"));
        WindowBase* w = openFor(QString::fromUtf8(window), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        if (clearing) {
            setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
            chooseByText(combo(w, "CB_清理方式"), QStringLiteral("报废"));
        }
        const char* button = clearing ? "Button_清理" : "Button_删除";
        driver.messages.clear();
        driver.answerMessages({IDYES, IDOK});
        click(w, button);
        // The loans still out are named; the one returned is not.
        EXPECT_EQ(driver.messageTexts().value(1),
                  QStringLiteral("固定资产 M1 还有借出未归还:ZCJY20261201001(借用人 二部员工)、ZCJY20261202001,不能") +
                      action + QStringLiteral("！"));
        EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
        EXPECT_EQ(rowsOf(QStringLiteral("清理日志")) + rowsOf(QStringLiteral("删除日志")), 0);
        EXPECT_TRUE(logLines().isEmpty());
        EXPECT_FALSE(w->isClosed());

        // Once everything is back the same window goes on.
        run(QStringLiteral("UPDATE 资产借还信息 SET 是否归还 = 1"));
        driver.messages.clear();
        driver.answerMessages({IDYES});
        click(w, button);
        EXPECT_EQ(driver.messages.size(), 1u);
        // Clearing sets 状态 to 3 and deletion sets it to 2.
        EXPECT_EQ(assetField(QStringLiteral("状态")), clearing ? QStringLiteral("3") : QStringLiteral("2"));
        EXPECT_TRUE(w->isClosed());
        ProcessEvents();
        // The system log line from this pass is removed, so the next pass's logLines() check
        // starts empty.
        run(QStringLiteral("DELETE FROM 系统日志"));
    }
}

TEST_F(AssetMovementActionTest, AWindowOpenedBeforeTheAssetLeftTheBooksChangesNothing)
{
    const struct {
        const char* window;
        bool cleared;  // else deleted
        const char* message;
    } cases[] = {
        {"AssetTransferWindow", true, "固定资产 M1 已清理,不能转移！"},
        {"AssetTransferWindow", false, "固定资产 M1 已删除,不能转移！"},
        {"AssetRepairWindow", true, "保存失败！\r\n固定资产 M1 已清理,不能维修！"},
        {"AssetRepairWindow", false, "保存失败！\r\n固定资产 M1 已删除,不能维修！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.cleared ? " cleared" : " deleted"));
        // Puts M1 back on the books, since the previous pass took it off.
        run(QStringLiteral("UPDATE 固定资产 SET 状态 = 1 WHERE 资产编号 = 'M1'"));
        const bool transfer = QLatin1String(c.window) == QLatin1String("AssetTransferWindow");
        WindowBase* w = openFor(QString::fromUtf8(c.window), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        if (transfer) {
            setBox(w, "Edit_转入部门", QStringLiteral("30003"), QStringLiteral("二部"));
            chooseByText(combo(w, "CB_转入地点"), QStringLiteral("分仓库"));
        }
        // Meanwhile the asset goes off the books, as another desk does it.
        const WriteResult gone =
            c.cleared ? ClearAssetRow(gConnection, {QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"),
                                                    kToday, QStringLiteral("报废"), QString(), QStringLiteral("仓管员")},
                                      QStringLiteral("清理固定资产:笔记本"))
                      : DeleteAssetRow(gConnection, QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"),
                                       QString());
        // The test only makes sense if the direct write succeeded, so its message is printed when
        // it did not.
        ASSERT_TRUE(gone.stored) << gone.message.toStdString();
        // Drops the log line of that direct write, so any line left afterwards must have come from
        // the window.
        run(QStringLiteral("DELETE FROM 系统日志"));

        driver.messages.clear();
        // A transfer shows only its refusal. A repair asks for confirmation first, so it needs Yes
        // before the OK.
        if (transfer)
            driver.answerMessages({IDOK});
        else
            driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        // The last message is checked because a repair's refusal follows its confirmation
        // question.
        EXPECT_EQ(driver.messageTexts().last(), QString::fromUtf8(c.message));
        // The department picked for the transfer must not reach the asset.
        EXPECT_EQ(scalar(holdingSql()), QStringLiteral("30001|20001|1000002|80001"));
        EXPECT_EQ(rowsOf(QStringLiteral("转移日志")) + rowsOf(QStringLiteral("维修信息")), 0);
        EXPECT_TRUE(logLines().isEmpty());
        EXPECT_FALSE(w->isClosed());
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetMovementActionTest, AnAssetGoneMeanwhileIsRefusedByEveryMovement)
{
    // Another desk took the asset's row away after the window read it: each
    // movement refuses in the words every write has for a row gone.
    run(QStringLiteral("UPDATE 固定资产 SET 资产编号='M1x' WHERE 资产编号='M1'"));
    AssetTransferInput transfer;
    transfer.assetNumber = QStringLiteral("M1");
    // Only a new place is set on the transfer input, which is enough to reach the update of the
    // asset row.
    transfer.newPlace = QStringLiteral("80002");
    AssetRepairInput repair;
    repair.assetNumber = QStringLiteral("M1");
    repair.repairDate = kToday;
    const struct {
        const char* name;
        WriteResult result;
        const char* message;
        WriteResult::Tone tone;  // a repair's words come with the warning icon
    } cases[] = {
        {"transfer", TransferAsset(gConnection, transfer), "更新资产信息出错！\r\n记录已不存在",
         WriteResult::Tone::Information},
        {"clearing",
         ClearAssetRow(gConnection, {QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"), kToday,
                                     QStringLiteral("报废"), QString(), QStringLiteral("仓管员")},
                       QStringLiteral("清理固定资产:笔记本")),
         "资产清理出错了!\r\n记录已不存在", WriteResult::Tone::Information},
        {"deletion",
         DeleteAssetRow(gConnection, QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"), QString()),
         "资产删除出错了!\r\n记录已不存在", WriteResult::Tone::Information},
        {"repair", InsertAssetRepair(gConnection, repair), "保存失败！\r\n记录已不存在", WriteResult::Tone::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each result must count as Refused rather than stored.
        EXPECT_EQ(c.result.outcome(), WriteResult::Outcome::Refused);
        EXPECT_EQ(c.result.tone, c.tone);
        EXPECT_EQ(c.result.message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(rowsOf(QStringLiteral("转移日志")) + rowsOf(QStringLiteral("清理日志")) + rowsOf(QStringLiteral("删除日志")) +
                  rowsOf(QStringLiteral("维修信息")),
              0);
    // The row under its new number keeps status 1, so no movement touched it under any name.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 固定资产 WHERE 资产编号 = 'M1x'")), QStringLiteral("1"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AssetMovementActionTest, AFailedLogUndoesTheClearingOrDeletion)
{
    const struct {
        const char* window;
        const char* table;
        const char* message;
    } cases[] = {
        {"AssetClearingWindow", "清理日志", "写清理日志出错了!"},
        {"AssetDeleteWindow", "删除日志", "写删除日志出错了!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const bool clearing = QLatin1String(c.window) == QLatin1String("AssetClearingWindow");
        WindowBase* w = openFor(QString::fromUtf8(c.window), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        if (clearing) {
            setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
            chooseByText(combo(w, "CB_清理方式"), QStringLiteral("报废"));
        }
        // Breaks the log table after the boxes are filled, so that only the log write fails.
        breakTable(QString::fromUtf8(c.table));
        driver.messages.clear();
        driver.answerMessages({IDYES, IDOK});
        click(w, clearing ? "Button_清理" : "Button_删除");
        // The log error comes second, after the confirmation that Yes answered.
        EXPECT_EQ(driver.messageTexts().value(1), QString::fromUtf8(c.message));
        // Status 1 shows that the status change was undone when the log write failed.
        EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
        EXPECT_TRUE(logLines().isEmpty());
        EXPECT_FALSE(w->isClosed());
        // Renames the table back for the next pass and for the later tests.
        run(QStringLiteral("ALTER TABLE ") + QString::fromUtf8(c.table) + QStringLiteral("_gone RENAME TO ") +
            QString::fromUtf8(c.table));
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetMovementActionTest, TheClearingVoucherShowsTheAssetAndTheEntries)
{
    // The voucher template is copied into the Reports folder under home, where the window looks
    // for it.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/清理凭证.grf"),
                            home + QStringLiteral("/Reports/清理凭证.grf")));
    std::vector<ReportObject> previews;
    // SetPreviewHandler returns the previous handler. The lambda stores copies of each report
    // previewed, which the test reads instead of showing a preview.
    const ReportObject::PreviewHandler old =
        ReportObject::SetPreviewHandler([&](ReportObject& r) { previews.push_back(r); });
    auto* w = qobject_cast<AssetClearingWindow*>(openFor(QStringLiteral("AssetClearingWindow"), QStringLiteral("M1")));
    ASSERT_NE(w, nullptr);
    setBox(w, "Edit_清理人员", QStringLiteral("1000002"), QStringLiteral("仓管员"));
    chooseByText(combo(w, "CB_清理方式"), QStringLiteral("出售"));
    click(w, "Button_打印凭证");
    // The old handler is restored before any ASSERT can return early, so the handler never refers
    // to the local vector after the test ends.
    ReportObject::SetPreviewHandler(old);
    ASSERT_EQ(previews.size(), 1u);
    ReportObject& r = previews[0];
    // The parameters come from the asset number and from the person and method chosen in the
    // window.
    EXPECT_EQ(r.parameter(QStringLiteral("资产编号")), QStringLiteral("M1"));
    EXPECT_EQ(r.parameter(QStringLiteral("清理人员")), QStringLiteral("仓管员"));
    EXPECT_EQ(r.parameter(QStringLiteral("清理方式")), QStringLiteral("出售"));
    EXPECT_EQ(r.parameter(QStringLiteral("清理日期")), QStringLiteral("2026-12-13"));
    // The report's record set holds exactly the one asset, with its department name and spec.
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.recordValue(0, QStringLiteral("使用部门")).toString(), QStringLiteral("仓储部"));
    EXPECT_EQ(r.recordValue(0, QStringLiteral("规格")).toString(), QStringLiteral("X1"));
    // Printing changes nothing.
    EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
    // Printing shows no message box when the template loads.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetMovementActionTest, AMissingVoucherTemplateIsSaid)
{
    WindowBase* w = openFor(QStringLiteral("AssetClearingWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    // No template is copied this time, so loading fails and an OK is queued for that box.
    driver.answerMessages({IDOK});
    click(w, "Button_打印凭证");
    // Only the start of the message is fixed, since the load error that follows it is not checked.
    EXPECT_TRUE(driver.messageTexts().value(0).startsWith(QStringLiteral("无法载入报表模板：")));
}

// ------------------------------------------------------------------ deletion

TEST_F(AssetMovementActionTest, ADeletionAnsweredNoWritesNothing)
{
    // onModal runs this callback once the delete window opens as a modal. It answers No, checks
    // the window is still open and then closes it.
    driver.onModal(QStringLiteral("AssetDeleteWindow"), [&](WindowBase* w) {
        driver.answerMessages({IDNO});
        click(w, "Button_删除");
        EXPECT_FALSE(w->isClosed());
        w->close();
    });
    // The window reads the asset from the hand-over, so it must be filled in before openModal.
    rt.handOver<AssetHandOver>().assetNumber = QStringLiteral("M1");
    rt.handOver<AssetHandOver>().assetName = QStringLiteral("笔记本");
    // A deletion declined and then closed yields result 0.
    EXPECT_EQ(rt.openModal(QStringLiteral("AssetDeleteWindow")), 0);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("将删除固定资产:笔记本,是否继续?")});
    EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
    EXPECT_EQ(rowsOf(QStringLiteral("删除日志")), 0);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AssetMovementActionTest, ADeletionTakesTheAssetOutOfTheRegisterAndTheList)
{
    AssetMainWindow* main = openMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(listed(main), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    // The modal callback fills the reason and answers Yes. A successful deletion closes the window
    // on its own.
    driver.onModal(QStringLiteral("AssetDeleteWindow"), [&](WindowBase* w) {
        memo(w, "Edit_备注")->setPlainText(QStringLiteral("重复登记"));
        driver.answerMessages({IDYES});
        click(w, "Button_删除");
        EXPECT_TRUE(w->isClosed());
    });
    rt.handOver<AssetHandOver>().assetNumber = QStringLiteral("M1");
    rt.handOver<AssetHandOver>().assetName = QStringLiteral("笔记本");
    // The hand-over list row is 2, yet M1 is the one dropped from the list below.
    rt.handOver<AssetHandOver>().assetListRow = 2;
    // A completed deletion ends the modal with result 1.
    EXPECT_EQ(rt.openModal(QStringLiteral("AssetDeleteWindow")), 1);
    // A 状态 of "2" is the deleted status. The row stays in 固定资产 and is only marked.
    EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 资产编号 || '|' || 资产名称 || '|' || 操作人员 || '|' || 删除原因 AS 行 "
                                    "FROM 删除日志 WHERE 删除日期 IS NOT NULL")),
              QStringLiteral("M1|笔记本|admin|重复登记"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("删除固定资产:笔记本")});
    EXPECT_EQ(listed(main), QStringList{QStringLiteral("M2")});
    EXPECT_EQ(main->statusPaneText(1), QStringLiteral("当前显示资产数量:1/2"));
    EXPECT_EQ(driver.messages.size(), 1u);
}

TEST_F(AssetMovementActionTest, DeleteAssetReportsItsOutcomeToTheCompletionRoutine)
{
    std::vector<int> outcomes;
    driver.answerMessages({IDNO});
    // On No, DeleteAsset returns an empty optional and never calls the completion routine.
    EXPECT_FALSE(DeleteAsset(QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"), QString(),
                             [&](int o) { outcomes.push_back(o); })
                     .has_value());
    EXPECT_TRUE(outcomes.empty());
    driver.answerMessages({IDYES});
    // On Yes the deletion succeeds, and both the return value and the routine report 1.
    EXPECT_EQ(DeleteAsset(QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"), QString(),
                          [&](int o) { outcomes.push_back(o); }),
              1);
    // An empty reason is stored as NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 删除日志 WHERE 删除原因 IS NULL")), 1);
    // The asset is now deleted, so a second attempt is refused. Yes passes the confirmation, OK
    // dismisses the refusal, and both the return value and the routine give 0.
    driver.answerMessages({IDYES, IDOK});
    EXPECT_EQ(DeleteAsset(QStringLiteral("M1"), QStringLiteral("笔记本"), QStringLiteral("admin"), QString(),
                          [&](int o) { outcomes.push_back(o); }),
              0);
    EXPECT_EQ(outcomes, (std::vector<int>{1, 0}));
    // The refused attempt wrote no second 删除日志 row.
    EXPECT_EQ(rowsOf(QStringLiteral("删除日志")), 1);
}

// ------------------------------------------------------------------ repair

TEST_F(AssetMovementActionTest, ARepairIsRecordedForTheAsset)
{
    WindowBase* w = openFor(QStringLiteral("AssetRepairWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    w->control<QDateEdit>(QStringLiteral("日期框1"))->setDate(QDate(2026, 12, 2));
    edit(w, "Edit_修理原因")->setText(QStringLiteral("屏幕闪烁"));
    edit(w, "Edit_修理费用")->setText(QStringLiteral("12.5"));
    memo(w, "Edit_修理描述")->setPlainText(QStringLiteral("更换屏线"));
    // The applicant's tag is stored, not its shown text, as the row read back below shows.
    setBox(w, "Edit_申请人", QStringLiteral("1000002"), QStringLiteral("仓管员"));
    edit(w, "Edit_备注")->setText(QStringLiteral("保内"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    // The confirmation question comes first and the success notice second.
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{QStringLiteral("是否确定本次维修信息？"), QStringLiteral("维修信息保存成功。")}));
    // 部门编号 30001 is the asset's own department, taken from the asset because the window has no box
    // for it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 资产编号 || '|' || 修理原因 || '|' || 修理描述 || '|' || 申请人 || '|' || "
                                    "备注 || '|' || 部门编号 AS 行 FROM 维修信息 WHERE 登记时间 IS NOT NULL")),
              QStringLiteral("M1|屏幕闪烁|更换屏线|1000002|保内|30001"));
    // The cost is compared as a number, so its stored form does not matter here.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 修理费用 FROM 维修信息")).toDouble(), 12.5);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 修理日期 FROM 维修信息")).startsWith(QStringLiteral("2026-12-02")));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("维修固定资产:笔记本")});
    EXPECT_TRUE(w->isClosed());
    // The asset itself is unchanged.
    EXPECT_EQ(assetField(QStringLiteral("状态")), QStringLiteral("1"));
}

// The cost is read as typed, one way: the box says when it is left what
// the save refuses, in the same words; what is stored is the figure at the
// four places the column keeps.
TEST_F(AssetMovementActionTest, TheRepairCostIsANumberOrNothing)
{
    const QString past = pastTheLargest();
    // Builds the refusal for a text that is not a number, ending with the text exactly as typed.
    const auto noNumber = [](const char* typed) {
        return QStringLiteral("修理费用不是有效的数字：") + QString::fromUtf8(typed);
    };
    // Empty input is stored as NULL. ASCII and full-width spaces around a number are trimmed.
    // Full-width digits and minus signs, and the U+2212 minus, are read as their ASCII forms, but
    // a comma decimal, "inf" and trailing letters are refused. 0.00005 is stored as 0.0001 at four
    // places. Too large a value gets the tooLarge message rather than the not-a-number one.
    const struct {
        QString typed;
        QString refusal;   // "" when stored
        const char* cost;  // as read back; "" NULL
    } cases[] = {
        {QString(), QString(), ""},
        {QStringLiteral(" 8 "), QString(), "8"},
        {QStringLiteral("abc"), noNumber("abc"), ""},
        {QStringLiteral("1,5"), noNumber("1,5"), ""},
        {QStringLiteral("inf"), noNumber("inf"), ""},
        {QStringLiteral("１２ａ"), noNumber("１２ａ"), ""},
        {QStringLiteral("－１２．５"), QString(), "-12.5"},
        {QStringLiteral("1e401"), tooLarge(QStringLiteral("修理费用"), QStringLiteral("1e401")), ""},
        {QStringLiteral("12abc"), noNumber("12abc"), ""},
        {QStringLiteral("　12　"), QString(), "12"},
        {QStringLiteral("−5"), QString(), "-5"},
        {QStringLiteral("0.00005"), QString(), "0.0001"},
        {past, tooLarge(QStringLiteral("修理费用"), past), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        run(QStringLiteral("DELETE FROM 维修信息"));
        driver.messages.clear();
        WindowBase* w = openFor(QStringLiteral("AssetRepairWindow"), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        // Checks that leaving the cost box shows the same refusal the save will give, or no
        // message for a valid cost.
        expectSaidWhenLeft(w, "Edit_修理费用", c.typed, c.refusal);
        // Yes answers the confirmation, and OK dismisses either the success notice or the failure.
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        // An empty refusal means the case is expected to save.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(driver.messageTexts().value(1), QStringLiteral("维修信息保存成功。"));
            EXPECT_EQ(rowsOf(QStringLiteral("维修信息")), 1);
            EXPECT_EQ(scalar(QStringLiteral("SELECT 修理费用 FROM 维修信息")), QString::fromUtf8(c.cost));
            // Without a picked applicant, and with empty texts, NULL.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 维修信息 WHERE 申请人 IS NULL AND 修理原因 IS NULL "
                                           "AND 备注 IS NULL")),
                      1);
            EXPECT_TRUE(w->isClosed());
        } else {
            // The reason comes with the failure.
            ASSERT_EQ(driver.messages.size(), 2u);
            // The refusal follows the save-failure heading after "\r\n".
            EXPECT_EQ(driver.messages[1].text, QStringLiteral("保存失败！\r\n") + c.refusal);
            // A repair failure uses the warning icon alone, unlike the information tone of the
            // other movements.
            EXPECT_EQ(driver.messages[1].style, MB_ICONWARNING);
            EXPECT_EQ(rowsOf(QStringLiteral("维修信息")), 0);
            EXPECT_FALSE(w->isClosed());
            w->close();
        }
        ProcessEvents();
    }
}

TEST_F(AssetMovementActionTest, ARepairAnsweredNoWritesNothing)
{
    WindowBase* w = openFor(QStringLiteral("AssetRepairWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    // A single No answers the confirmation, so nothing after it is shown or written.
    driver.answerMessages({IDNO});
    click(w, "Button_保存");
    EXPECT_EQ(rowsOf(QStringLiteral("维修信息")), 0);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(w->isClosed());
}

}  // namespace
