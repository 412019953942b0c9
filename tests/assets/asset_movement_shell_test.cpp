// What the movement windows share: the full layout's loader, its
// accessory page and grid, the person and department pickers, the painted
// buttons and the life cycle; the summary layout's loader.

#include "AssetMovementFixture.h"

#include "assets/AssetHandOver.h"
#include "assets/AssetMovementShell.h"
#include "core/widgets/ButtonPainter.h"

#include <QPalette>

namespace {

const char* const kFullWindows[] = {"AssetTransferWindow", "AssetClearingWindow"};

TEST_F(AssetMovementTest, TheFullLayoutLoadsTheAssetIntoItsBoxes)
{
    // SCOPED_TRACE tags every failure in this loop with the window name, because both windows run
    // the same assertions.
    for (const char* name : kFullWindows) {
        SCOPED_TRACE(name);
        WindowBase* w = openFor(QString::fromUtf8(name), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        // Each entry pairs a box with the text expected for asset M1; for example, 资产总值 20 matches
        // 数量 2 times 单价 10.
        const struct {
            const char* box;
            const char* text;
        } boxes[] = {
            {"Edit_资产编号", "M1"},  {"Edit_资产名称", "笔记本"},     {"Edit_规格", "X1"},
            {"Edit_生产日期", "2025-01-02"}, {"Edit_过保日期", "2027-01-02"}, {"Edit_单位", "台"},
            {"Edit_数量", "2"},       {"Edit_单价", "10"},          {"Edit_资产总值", "20"},
            {"Edit_使用人员", "仓管员"}, {"Edit_使用部门", "仓储部"},
        };
        for (const auto& b : boxes) {
            EXPECT_EQ(edit(w, b.box)->text(), QString::fromUtf8(b.text)) << b.box;
            // The boxes the loader fills are grey.
            EXPECT_EQ(edit(w, b.box)->palette().color(QPalette::Base), QColor(236, 236, 236)) << b.box;
        }
        // Besides their text, the name, person and department boxes carry a tag holding the
        // record's number, which differs from the shown text.
        EXPECT_EQ(ControlTag(edit(w, "Edit_资产名称")), QStringLiteral("9601"));
        EXPECT_EQ(ControlTag(edit(w, "Edit_使用人员")), QStringLiteral("1000002"));
        EXPECT_EQ(ControlTag(edit(w, "Edit_使用部门")), QStringLiteral("30001"));
        EXPECT_EQ(combo(w, "CB_供应商")->currentText(), QStringLiteral("华东五金"));
        EXPECT_EQ(combo(w, "CB_使用情况")->currentText(), QStringLiteral("在用"));
        EXPECT_EQ(memo(w, "Edit_备注")->toPlainText(), QStringLiteral("旧备注"));
        // Transfer and clearing share the boxes above but differ in their title, place combos and
        // date control.
        if (QLatin1String(name) == QLatin1String("AssetTransferWindow")) {
            EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("资产转移"));
            EXPECT_EQ(combo(w, "CB_存放地点")->currentText(), QStringLiteral("主仓库"));
            // No new place is chosen at first; both places are offered.
            EXPECT_EQ(combo(w, "CB_转入地点")->currentIndex(), -1);
            EXPECT_EQ(combo(w, "CB_转入地点")->count(), 2);
            // The transfer date starts at the fixture's kToday.
            EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("日期框1"))->date(), kToday);
        } else {
            EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("清理资产"));
            // The clearing method starts blank among four choices. The clearing date is filled
            // with today but disabled, so it cannot be changed.
            EXPECT_EQ(combo(w, "CB_清理方式")->currentText(), QString());
            EXPECT_EQ(combo(w, "CB_清理方式")->count(), 4);
            EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("Trm_清理日期"))->date(), kToday);
            EXPECT_FALSE(w->control<QDateEdit>(QStringLiteral("Trm_清理日期"))->isEnabled());
        }
        // Loading a known asset raises no message box.
        EXPECT_TRUE(driver.messages.empty());
        w->close();
        // Pending events are run after the close so the window's shutdown work finishes before the
        // next name is opened.
        ProcessEvents();
    }
}

// M2 holds department 20001 and no person. box() gives tag and text joined by "|". The full layout
// keeps the number but leaves the text empty, while the summary layout below shows the company's
// name.
TEST_F(AssetMovementTest, AnAssetKeptByACompanyShowsNoDepartmentInTheFullLayoutButTheCompanyInTheSummary)
{
    WindowBase* full = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M2"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(box(full, "Edit_使用部门"), QStringLiteral("20001|"));
    EXPECT_EQ(box(full, "Edit_使用人员"), QStringLiteral("|"));
    // Neither a place nor a usage the asset does not hold is shown.
    EXPECT_EQ(combo(full, "CB_存放地点")->currentIndex(), -1);
    // The usage combo still shows the asset's own usage, 闲置.
    EXPECT_EQ(combo(full, "CB_使用情况")->currentText(), QStringLiteral("闲置"));

    WindowBase* summary = openFor(QStringLiteral("AssetRepairWindow"), QStringLiteral("M2"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(box(summary, "Edit_使用部门"), QStringLiteral("20001|演示公司"));
}

// An unknown number finds no row. The transfer window stays open with empty boxes and no message,
// unlike the summary windows, which close when they have no asset.
TEST_F(AssetMovementTest, AnUnknownAssetLeavesTheBoxesEmptyWithoutAMessage)
{
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("NOSUCH"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), QString());
    EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QString());
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_FALSE(w->isClosed());
}

TEST_F(AssetMovementTest, TheAccessoriesAreReadWhenTheirPageIsFirstShown)
{
    auto* w = qobject_cast<AssetMovementWindow*>(openFor(QStringLiteral("AssetClearingWindow"), QStringLiteral("M1")));
    ASSERT_NE(w, nullptr);
    // A reference to the window's grid, so its row count can be watched before and after the page
    // is shown.
    GridObject& grid = w->accessoryGrid();
    // Not at opening.
    EXPECT_LE(grid.rows(), 1);
    showTab(w, QStringLiteral("附属资产"));
    // Three rows are the header plus M1's two accessories.
    ASSERT_EQ(grid.rows(), 3);
    const QStringList headers = {"编号", "物品编号", "名称", "规格", "单位", "单价", "数量", "入帐日期", "过保日期", "备注"};
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(grid.textMatrix(0, c), headers[c]);
        // Only the first two columns, 编号 and 物品编号, are hidden.
        EXPECT_EQ(grid.colHidden(c), c < 2) << c;
    }
    EXPECT_EQ(grid.colWidth(grid.colByHeader(QStringLiteral("入帐日期"))), 1080);
    EXPECT_EQ(grid.colWidth(grid.colByHeader(QStringLiteral("过保日期"))), 1080);
    EXPECT_EQ(grid.textMatrix(1, 2), QStringLiteral("扩展坞"));
    EXPECT_EQ(grid.textMatrix(1, 7), QStringLiteral("2025-02-03"));
    EXPECT_EQ(grid.textMatrix(2, 5), QStringLiteral("80.5"));
    // The grid is read-only and stretches its last column.
    EXPECT_EQ(grid.editable(), flexEDNone);
    EXPECT_TRUE(grid.extendLastCol());

    // Once read, another visit keeps the rows.
    run(QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES('F3','M1','9602',1,1)"));
    showTab(w, QStringLiteral("主资产"));
    showTab(w, QStringLiteral("附属资产"));
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_TRUE(driver.messages.empty());
}

// M2 has no accessories, so its first visit shows only the header row. Because nothing was read,
// the next visit queries again and picks up the row inserted in between, giving 2 rows.
TEST_F(AssetMovementTest, AnAssetWithoutAccessoriesIsAskedAgainOnEveryVisit)
{
    auto* w = qobject_cast<AssetMovementWindow*>(openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M2")));
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("附属资产"));
    EXPECT_EQ(w->accessoryGrid().rows(), 1);
    run(QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES('F3','M2','9602',1,1)"));
    showTab(w, QStringLiteral("主资产"));
    showTab(w, QStringLiteral("附属资产"));
    EXPECT_EQ(w->accessoryGrid().rows(), 2);
}

TEST_F(AssetMovementTest, AFailingAccessoryQueryShowsTheDatabasesText)
{
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    // Breaking the accessory table makes the page's query fail. The queued IDOK answers the error
    // box it raises.
    breakTable(QStringLiteral("附属设备"));
    driver.answerMessages({IDOK});
    showTab(w, QStringLiteral("附属资产"));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：")));
    // The text runs past the prefix and its line break, so the database's own error text follows.
    EXPECT_GT(driver.messages[0].text.size(), QStringLiteral("程序出错了，出错信息：\r\n").size());
}

TEST_F(AssetMovementTest, ThePictureButtonsArePaintedAndLeaveCloses)
{
    const struct {
        const char* window;
        const char* buttons[3];
    } cases[] = {
        {"AssetTransferWindow", {"Button_保存", "Button_离开", "Button_打印凭证"}},
        {"AssetClearingWindow", {"Button_清理", "Button_离开", "Button_打印凭证"}},
        {"AssetRepairWindow", {"Button_保存", "Button_离开", "Button_帮助"}},
        {"AssetDeleteWindow", {"Button_删除", "Button_离开", "Button_帮助"}},
    };
    // Each window shows three picture buttons. A non-null NormalPicture means the button was
    // painted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        WindowBase* w = openFor(QString::fromUtf8(c.window), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        for (const char* button : c.buttons)
            EXPECT_FALSE(ButtonPainter::NormalPicture(w->control<QPushButton>(QString::fromUtf8(button))).isNull())
                << button;
        QPointer<WindowBase> guard(w);
        click(w, "Button_离开");
        // Leaving closes the window at once, before any events are processed.
        EXPECT_TRUE(w->isClosed());
        ProcessEvents();
        EXPECT_TRUE(driver.messages.empty());
    }
}

// Picking an employee fills both the receiving person and that person's department: 1000003 in
// 30003 二部.
TEST_F(AssetMovementTest, ThePersonPickerSetsPersonAndDepartment)
{
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    pickEmployee(QStringLiteral("二部员工"));
    EXPECT_EQ(box(w, "Edit_转交人员"), QStringLiteral("1000003|二部员工"));
    EXPECT_EQ(box(w, "Edit_转入部门"), QStringLiteral("30003|二部"));
    // The picker closed itself.
    EXPECT_EQ(rt.findWindow(QStringLiteral("StaffWindow")), nullptr);
}

// Re-picking the person's own department 二部 keeps the person. Picking 演示公司 (20001) empties the
// person to "|".
TEST_F(AssetMovementTest, AnotherDepartmentLetsThePersonGoTheSameKeepsIt)
{
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    pickEmployee(QStringLiteral("二部员工"));

    click(w, "Button_选择部门1");
    pickUnit(QStringLiteral("二部"));
    EXPECT_EQ(box(w, "Edit_转交人员"), QStringLiteral("1000003|二部员工"));
    EXPECT_EQ(box(w, "Edit_转入部门"), QStringLiteral("30003|二部"));

    click(w, "Button_选择部门1");
    pickUnit(QStringLiteral("演示公司"));
    EXPECT_EQ(box(w, "Edit_转交人员"), QStringLiteral("|"));
    EXPECT_EQ(box(w, "Edit_转入部门"), QStringLiteral("20001|演示公司"));
}

// In clearing and repair, the picker fills only that window's person box and leaves the department
// alone.
TEST_F(AssetMovementTest, TheOnePersonPickersSetTheirBoxOnly)
{
    const struct {
        const char* window;
        const char* box;
    } cases[] = {{"AssetClearingWindow", "Edit_清理人员"}, {"AssetRepairWindow", "Edit_申请人"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        WindowBase* w = openFor(QString::fromUtf8(c.window), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        click(w, "Button_选择人员");
        pickEmployee(QStringLiteral("二部员工"));
        EXPECT_EQ(box(w, c.box), QStringLiteral("1000003|二部员工"));
        // The asset's own department stays.
        EXPECT_EQ(ControlTag(edit(w, "Edit_使用部门")), QStringLiteral("30001"));
        w->close();
        ProcessEvents();
    }
}

// The picker is still open when its window closes. The late pick is dropped without raising a
// message.
TEST_F(AssetMovementTest, APickAfterTheWindowClosedIsIgnored)
{
    WindowBase* w = openFor(QStringLiteral("AssetTransferWindow"), QStringLiteral("M1"));
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    w->close();
    ProcessEvents();
    pickEmployee(QStringLiteral("二部员工"));
    EXPECT_TRUE(driver.messages.empty());
}

// The summary layout shows fewer fields, with the department as number and name, and the entry
// date 2025-02-03.
TEST_F(AssetMovementTest, TheSummaryLayoutLoadsTheAsset)
{
    for (const char* name : {"AssetDeleteWindow", "AssetRepairWindow"}) {
        SCOPED_TRACE(name);
        WindowBase* w = openFor(QString::fromUtf8(name), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(edit(w, "Edit_资产编号")->text(), QStringLiteral("M1"));
        EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QStringLiteral("笔记本"));
        EXPECT_EQ(edit(w, "Edit_规格")->text(), QStringLiteral("X1"));
        EXPECT_EQ(box(w, "Edit_使用部门"), QStringLiteral("30001|仓储部"));
        EXPECT_EQ(edit(w, "Edit_入账日期")->text(), QStringLiteral("2025-02-03"));
        EXPECT_EQ(edit(w, "Edit_过期日期")->text(), QStringLiteral("2027-01-02"));
        const bool deletion = QLatin1String(name) == QLatin1String("AssetDeleteWindow");
        // The two summary windows differ only in title, the caption of 标签8 and the last field.
        EXPECT_EQ(w->form()->windowTitle(), deletion ? QStringLiteral("删除固定资产") : QStringLiteral("固定资产维修"));
        EXPECT_EQ(w->control<QLabel>(QStringLiteral("标签8"))->text(),
                  deletion ? QStringLiteral("将要删除的固定资产信息") : QStringLiteral("需要维修的固定资产"));
        // Deletion fills the applicant with admin, while repair fills its date with today.
        if (deletion)
            EXPECT_EQ(edit(w, "Edit_申请人")->text(), QStringLiteral("admin"));
        else
            EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("日期框1"))->date(), kToday);
        w->close();
        ProcessEvents();
    }
}

// Opening a summary window with an empty asset number hands back no window and leaves none
// registered as open.
TEST_F(AssetMovementTest, ASummaryWindowWithoutAnAssetClosesAtOnce)
{
    for (const char* name : {"AssetDeleteWindow", "AssetRepairWindow"}) {
        SCOPED_TRACE(name);
        // The runtime hands back no window that closed as it was made.
        EXPECT_EQ(openFor(QString::fromUtf8(name), QString()), nullptr);
        EXPECT_FALSE(rt.isOpen(QString::fromUtf8(name)));
        EXPECT_TRUE(driver.messages.empty());
    }
}

TEST_F(AssetMovementTest, ClosingEmptiesTheHandedOverAssetExceptTheDeletions)
{
    const struct {
        const char* window;
        bool keeps;
    } cases[] = {{"AssetTransferWindow", false}, {"AssetClearingWindow", false}, {"AssetRepairWindow", false},
                 {"AssetDeleteWindow", true}};
    // After each close, the handed-over number is emptied for transfer, clearing and repair but
    // kept as M1 for deletion.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        WindowBase* w = openFor(QString::fromUtf8(c.window), QStringLiteral("M1"));
        ASSERT_NE(w, nullptr);
        w->close();
        ProcessEvents();
        EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, c.keeps ? QStringLiteral("M1") : QString());
    }
    // The name outlives every close, so closing clears only the number.
    EXPECT_EQ(rt.handOver<AssetHandOver>().assetName, QStringLiteral("笔记本"));
}

}  // namespace
