// 归还资产: the loan and its asset as the window shows them, whole and
// partial returns with what they store, the quantity checks before the
// call, the procedure's refusal and "returned already", a call that fails,
// the person pickers, and the way in from 借出记录.
#include "asset_loan_fixture.h"

#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetReturnWindow.h"
#include "assets/LoanRecordsWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace loantest;

namespace {

// The loan number each test here stores and, by default, hands to the return window.
const QString kReturnLoan = QStringLiteral("ZCJY20261201001");
// The success message of a return.
const QString kReturned = QStringLiteral("归还资产成功！");
// Shown when the procedure refuses the return; a call that fails shows it followed by CRLF and the
// database's reason.
const QString kRefused = QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢");
// The refusal for any quantity that does not read as above zero, including text that is no number.
const QString kZero = QStringLiteral("归还数量为0,请重新设定!");
// Said when the loan is settled already at the time of the save; the window closes after it.
const QString kAlready = QStringLiteral("该资产已经归还,本操作自动撤销！");

// Every test opens the return window on a loan it inserted first, with the loan number passed
// through the runtime's shared AssetHandOver.
class AssetReturnTest : public AssetLoanTest {
protected:
    AssetReturnWindow* openReturn(const QString& loan = kReturnLoan)
    {
        // The loan number goes into the runtime's shared hand-over before the window opens,
        // because the window reads its loan from there.
        rt.handOver<AssetHandOver>().loanNumber = loan;
        return openActivated<AssetReturnWindow>(QStringLiteral("AssetReturnWindow"));
    }

    QString returnWith(AssetReturnWindow* w, const QString& quantity)
    {
        // Types the quantity into the current-return box and saves; the result is compared against
        // the message texts the save raised.
        return saveWithQuantity(w, "Edit_现还数量", quantity);
    }

    // Each recorded return adds one row to this log, so its count tells whether a save went
    // through.
    int returnRows() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志")); }
};

}  // namespace

TEST_F(AssetReturnTest, TheWindowShowsTheLoanAndItsAsset)
{
    // Two of the mouse's three are lent to 张三 and none is back yet, with a planned return on 20
    // December.
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 2, 0, QDate(2026, 12, 20), QStringLiteral("张三"));
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("归还资产"));
    // Each box with its expected text; 资产总值 237 is 3 × 79, and 现还数量 starts empty for the user to
    // fill.
    const std::pair<const char*, const char*> boxes[] = {
        {"Edit_资产编号", "GDZC2026000001"}, {"Edit_资产名称", "无线鼠标"}, {"Edit_规格", "M185"},
        {"Edit_单位", "个"},                 {"Edit_数量", "3"},            {"Edit_单价", "79"},
        {"Edit_资产总值", "237"},            {"Edit_生产日期", "2025-10-01"}, {"Edit_过保日期", "2027-01-05"},
        {"Edit_借出人员", "仓管员"},         {"Edit_借出部门", "仓储部"},   {"Edit_拟还日期", "2026-12-20"},
        {"Edit_借用数量", "2"},              {"Edit_已还数量", "0"},        {"Edit_归还人员", "张三"},
        {"Edit_现还数量", ""},
    };
    for (const auto& [box, text] : boxes)
        EXPECT_EQ(edit(w, box)->text(), QString::fromUtf8(text)) << box;
    // The accepting person defaults to the logged-in user's name.
    EXPECT_EQ(edit(w, "Edit_验收人员")->text(), gCurrentUser.Employee.name);
    // The name box carries no tag here, unlike in the loan window, where its tag is set.
    EXPECT_EQ(ControlTag(edit(w, "Edit_资产名称")), QString());
    EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_供应商"))->currentText(), QStringLiteral("华东五金有限公司"));
    EXPECT_EQ(w->control<QPlainTextEdit>(QStringLiteral("Edit_备注"))->toPlainText(), QStringLiteral("借出备注"));
    // The return date starts on today.
    EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("Trm_归还日期"))->date(), kToday);
    EXPECT_EQ(w->assetNumber(), kMouse);

    // The accessory page shows the loan's asset's accessories.
    auto* tabs = w->control<QTabWidget>(QStringLiteral("资产信息夹"));
    // Page 1 is the accessory page; the events are processed before the grid is read.
    tabs->setCurrentIndex(1);
    ProcessEvents();
    // Two rows: the header and one accessory.
    EXPECT_EQ(w->accessoryGrid().rows(), 2);
    EXPECT_TRUE(driver.messages.empty());
}


// The quantity is read as typed, one way, and compared by its digits at the
// four places the columns keep: the box says when it is left what the save
// refuses, in the same words.
TEST_F(AssetReturnTest, ATypedQuantityIsReadOneWayWhenTheBoxIsLeftAndAtTheSave)
{
    const QString past = pastTheLargest();
    // Each case types one text, expects the same refusal when the box is left and at the save,
    // and, when the return is recorded, the 已还数量 stored. Full-width digits, point and spaces read
    // as their plain forms, so １．５ stores 1.5 and a padded 1 stores 1; inf, a trailing letter and
    // the − sign are refused as 0. Four places are kept: 0.00004 rounds to 0 and is refused, while
    // 2.00004 stores 2.
    const struct {
        QString typed;
        QString refusal;      // "" when the return is recorded
        const char* stored;  // 已还数量
    } cases[] = {
        {QStringLiteral("inf"), kZero, nullptr},
        {QStringLiteral("１２ａ"), kZero, nullptr},
        {QStringLiteral("１．５"), QString(), "1.5"},
        {QStringLiteral("12abc"), kZero, nullptr},
        {QStringLiteral("　1　"), QString(), "1"},
        {QStringLiteral("−1"), kZero, nullptr},
        {QStringLiteral("0.00004"), kZero, nullptr},
        {QStringLiteral("2.00004"), QString(), "2"},
        {past, tooLarge(QStringLiteral("归还数量"), past), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The loans and the return log are emptied and the loan of two stored again, so each case
        // starts with nothing returned.
        run(QStringLiteral("DELETE FROM 资产借还信息"));
        run(QStringLiteral("DELETE FROM 归还日志"));
        insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 2);
        AssetReturnWindow* w = openReturn();
        ASSERT_NE(w, nullptr);
        // Checks the message raised on leaving the box before the save is tried.
        expectSaidWhenLeft(w, "Edit_现还数量", c.typed, c.refusal);
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
        // Exactly one message: the success or the same refusal seen on leaving the box.
        EXPECT_EQ(driver.messageTexts(), QStringList{c.refusal.isEmpty() ? kReturned : c.refusal});
        if (c.stored) {
            EXPECT_EQ(loanField(kReturnLoan, QStringLiteral("已还数量")), QString::fromUtf8(c.stored));
            EXPECT_EQ(returnRows(), 1);
        } else {
            EXPECT_EQ(loanField(kReturnLoan, QStringLiteral("已还数量")), QStringLiteral("0"));
            EXPECT_EQ(returnRows(), 0);
            // A refused window stays open, so it is closed before the next case opens another.
            w->close();
        }
        ProcessEvents();
    }
}

TEST_F(AssetReturnTest, ALoanWithoutPlannedDateOrAnUnknownLoanLeavesBoxesEmpty)
{
    // The keyboard loan has no planned date, and the keyboard has no production date, so both
    // boxes stay empty while the name still shows.
    insertLoan(kReturnLoan, kKeyboard, QDate(2026, 12, 1), 1);
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QStringLiteral("键盘"));
    EXPECT_EQ(edit(w, "Edit_拟还日期")->text(), QString());
    EXPECT_EQ(edit(w, "Edit_生产日期")->text(), QString());
    w->close();
    ProcessEvents();

    // A loan number with no row: the boxes stay empty, 已还数量 shows 0 and no message is raised on
    // opening.
    w = openReturn(QStringLiteral("ZCJY19990101001"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), QString());
    EXPECT_EQ(edit(w, "Edit_已还数量")->text(), QStringLiteral("0"));
    EXPECT_TRUE(driver.messages.empty());
    // Saving it is refused by the quantity check: nothing is out.
    EXPECT_EQ(returnWith(w, QStringLiteral("1")),
              QStringLiteral("归还数量超过了尚未归还的数量0,请重新设定!"));
}

TEST_F(AssetReturnTest, AWholeReturnSettlesTheLoanAndLogsIt)
{
    // One lent to 张三, with no planned date.
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 1, 0, QVariant(), QStringLiteral("张三"));
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    w->control<QDateEdit>(QStringLiteral("Trm_归还日期"))->setDate(QDate(2026, 12, 12));
    EXPECT_EQ(returnWith(w, QStringLiteral("1")), kReturned);
    EXPECT_TRUE(w->isClosed());
    EXPECT_EQ(loanField(kReturnLoan, "是否归还"), QStringLiteral("1"));
    EXPECT_EQ(loanField(kReturnLoan, "已还数量"), QStringLiteral("1"));
    // The chosen return date is stored as a date-time at midnight.
    EXPECT_EQ(loanField(kReturnLoan, "归还日期"), QStringLiteral("2026-12-12 00:00:00"));
    EXPECT_EQ(loanField(kReturnLoan, "归还人"), QStringLiteral("张三"));
    // The log number is ZCGH, today's date 20261213 and 001, not the chosen return date of 12
    // December; the accepter and the operator are both the logged-in user.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志 WHERE 编号 = 'ZCGH20261213001' AND 借据编号 = ? "
                                   "AND 资产编号 = ? AND 归还数量 = 1 AND 归还人 = '张三' AND 验收人 = ? AND 操作人员 = ?"),
                    {kReturnLoan, kMouse, gCurrentUser.Employee.name, gCurrentUser.Employee.name}),
              1);
    // One log line naming the asset.
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("归还固定资产:无线鼠标")}));
}

TEST_F(AssetReturnTest, PartialReturnsAddUpUntilAllIsBack)
{
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 2);
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    // Half of two back: the loan stays open.
    EXPECT_EQ(returnWith(w, QStringLiteral("0.5")), kReturned);
    EXPECT_EQ(loanField(kReturnLoan, "是否归还"), QStringLiteral("0"));

    w = openReturn();
    ASSERT_NE(w, nullptr);
    // A fresh window shows the 0.5 already back.
    EXPECT_EQ(edit(w, "Edit_已还数量")->text(), QStringLiteral("0.5"));
    // 2 exceeds the 1.5 still out (2 − 0.5); the message names that remainder, and 0xF0 masks the
    // icon bits of the message style.
    EXPECT_EQ(returnWith(w, QStringLiteral("2")), QStringLiteral("归还数量超过了尚未归还的数量1.5,请重新设定!"));
    EXPECT_EQ(driver.messages[0].style & 0xF0, MB_ICONWARNING);
    EXPECT_FALSE(w->isClosed());
    // 1.5 brings the total to 2, so the flag is set, and each of the two returns left one log row.
    EXPECT_EQ(returnWith(w, QStringLiteral("1.5")), kReturned);
    EXPECT_EQ(loanField(kReturnLoan, "是否归还"), QStringLiteral("1"));
    EXPECT_EQ(loanField(kReturnLoan, "已还数量"), QStringLiteral("2"));
    EXPECT_EQ(returnRows(), 2);
}

TEST_F(AssetReturnTest, AQuantityThatIsNoneOrNotAboveZeroIsRefusedBeforeTheCall)
{
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 2);
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    // Empty, zero, negative, non-numeric and 0.00000001, which is 0 at four places, all get the
    // same warning before any call, and the window stays open through all five.
    for (const char* typed : {"", "0", "-1", "abc", "0.00000001"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(returnWith(w, QString::fromUtf8(typed)), kZero);
        EXPECT_EQ(driver.messages[0].style & 0xF0, MB_ICONWARNING);
    }
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(returnRows(), 0);
    EXPECT_EQ(loanField(kReturnLoan, "已还数量"), QStringLiteral("0"));
}

TEST_F(AssetReturnTest, WhatChangedMeanwhileIsRefusedByTheProcedure)
{
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 2);
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    // Another return took back most of it after the window opened.
    run(QStringLiteral("UPDATE 资产借还信息 SET 已还数量 = 1.5 WHERE 编号 = ?"), {kReturnLoan});
    EXPECT_EQ(returnWith(w, QStringLiteral("1")), kRefused);
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(returnRows(), 0);
    // The refused call leaves the stored quantity as the update set it.
    EXPECT_EQ(loanField(kReturnLoan, "已还数量"), QStringLiteral("1.5"));

    // And then the rest: the loan is returned already; the window closes.
    run(QStringLiteral("UPDATE 资产借还信息 SET 已还数量 = 2, 是否归还 = 1 WHERE 编号 = ?"), {kReturnLoan});
    // With the flag set even 0.5 is answered with the "returned already" message, and the window
    // closes without a log row or a log line.
    EXPECT_EQ(returnWith(w, QStringLiteral("0.5")), kAlready);
    EXPECT_TRUE(w->isClosed());
    EXPECT_EQ(returnRows(), 0);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AssetReturnTest, ACallThatFailsIsAnErrorNeverASuccess)
{
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 1);
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    // A return log that cannot take the row.
    run(QStringLiteral("DROP TABLE 归还日志"));
    run(QStringLiteral("CREATE TABLE 归还日志 (编号 TEXT)"));
    const QString message = returnWith(w, QStringLiteral("1"));
    // The refusal, CRLF, then a nonempty reason from the database.
    EXPECT_TRUE(message.startsWith(kRefused + QStringLiteral("\r\n"))) << message.toStdString();
    EXPECT_GT(message.size(), kRefused.size() + 2);
    EXPECT_FALSE(w->isClosed());
    // No transaction is left open and the loan keeps its quantities and flag, so nothing of the
    // failed call stays.
    EXPECT_FALSE(gConnection.inTransaction());
    EXPECT_EQ(loanField(kReturnLoan, "已还数量"), QStringLiteral("0"));
    EXPECT_EQ(loanField(kReturnLoan, "是否归还"), QStringLiteral("0"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AssetReturnTest, ThePickersSetTheReturningAndTheAcceptingPerson)
{
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 1);
    AssetReturnWindow* w = openReturn();
    ASSERT_NE(w, nullptr);
    // Button_选择人员 sets the returning person, with the picked employee's code 1000002 as the box's
    // tag.
    click(w, "Button_选择人员");
    pickInStaffWindow(QStringLiteral("仓管员"));
    EXPECT_EQ(edit(w, "Edit_归还人员")->text(), QStringLiteral("仓管员"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_归还人员")), QStringLiteral("1000002"));
    // Button_选择人员1 sets the accepting person.
    click(w, "Button_选择人员1");
    pickInStaffWindow(QStringLiteral("仓管员"));
    EXPECT_EQ(edit(w, "Edit_验收人员")->text(), QStringLiteral("仓管员"));
    EXPECT_EQ(returnWith(w, QStringLiteral("1")), kReturned);
    // Both picked names reach the log row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志 WHERE 归还人 = '仓管员' AND 验收人 = '仓管员'")), 1);
}

TEST_F(AssetReturnTest, TheLoanListOpensTheReturnOfTheSelectedLoan)
{
    insertLoan(kReturnLoan, kMouse, QDate(2026, 12, 1), 1);
    insertLoan(QStringLiteral("ZCJY20261201002"), kKeyboard, QDate(2026, 12, 1), 1);
    auto* list = qobject_cast<LoanRecordsWindow*>(rt.openWindow(QStringLiteral("LoanRecordsWindow")));
    ASSERT_NE(list, nullptr);
    ProcessEvents();
    // Row 2 is the keyboard loan, the second one inserted.
    list->loanGrid().setRow(2);
    click(list, "Cbutton_归还");
    auto* w = qobject_cast<AssetReturnWindow*>(rt.findWindow(QStringLiteral("AssetReturnWindow")));
    ASSERT_NE(w, nullptr);
    // The window found is activated by hand and the events processed before its boxes are read.
    w->activated();
    ProcessEvents();
    EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QStringLiteral("键盘"));

    // A second loan waits until this return is done.
    list->loanGrid().setRow(1);
    driver.answerMessages({IDOK});
    click(list, "Cbutton_归还");
    // The second loan is refused while the first window is open, and the same window stays.
    EXPECT_EQ(driver.messageTexts(), QStringList({QStringLiteral("正在归还处理,请处理完后再操作!")}));
    EXPECT_EQ(rt.findWindow(QStringLiteral("AssetReturnWindow")), w);

    // The return settles only the keyboard loan; the mouse loan, refused earlier, stays open.
    EXPECT_EQ(returnWith(w, QStringLiteral("1")), kReturned);
    EXPECT_EQ(loanField(QStringLiteral("ZCJY20261201002"), "是否归还"), QStringLiteral("1"));
    EXPECT_EQ(loanField(kReturnLoan, "是否归还"), QStringLiteral("0"));
}
