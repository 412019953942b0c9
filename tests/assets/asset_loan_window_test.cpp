// 借用资产: the asset and the defaults it opens with, the planned return
// date box, the borrower pickers, a loan stored as the window shows it,
// the quantity checks (the asset's quantity, earlier loans still out, a
// quantity that is no number or not above 0), an asset that may not be
// lent, a failing insert that says why after its rollback, the loan
// voucher, and the way in from the asset main window.
#include "asset_loan_fixture.h"

#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetLoanWindow.h"
#include "assets/AssetMainWindow.h"
#include "assets/LoanRecordsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

using namespace loantest;

namespace {

// The success message, shown with the information icon; every refusal below uses the warning icon.
const QString kSaved = QStringLiteral("固定资产借用申请成功,请等待上级的审核！");
// Said when the typed quantity exceeds the asset's own, e.g. 4 or 3.01 of a quantity of 3.
const QString kTooMany = QStringLiteral("现在数量不足,请重新设定!");
// Said for an empty, zero or negative quantity.
const QString kNotPositive = QStringLiteral("借用数量必须大于0,请重新设定!");
// Said for text that does not read as a number, such as abc or 1,5; a failing insert adds CRLF and
// the reason.
const QString kSaveFailed = QStringLiteral("保存借用信息出错！");
// Said for an asset that has been cleared.
const QString kUnavailable = QStringLiteral("该资产已清理、删除或不存在,不能借出!");

class AssetLoanWindowTest : public AssetLoanTest {
protected:
    void TearDown() override
    {
        // Removes the preview handler the voucher test installs, because that lambda captures a
        // local vector by reference and must not be called once the test has ended.
        ReportObject::SetPreviewHandler(nullptr);
        AssetLoanTest::TearDown();
    }

    AssetLoanWindow* openLoan(const QString& asset = kMouse)
    {
        // The asset number goes into the runtime's shared hand-over, where the loan window reads
        // its asset from.
        rt.handOver<AssetHandOver>().assetNumber = asset;
        return openActivated<AssetLoanWindow>(QStringLiteral("AssetLoanWindow"));
    }

    // The borrower as the pickers leave him.
    static void setBorrower(AssetLoanWindow* w)
    {
        // The tags hold the codes and the texts the names; the save stores the names.
        SetControlTag(edit(w, "Edit_借用人员"), QStringLiteral("1000001"));
        edit(w, "Edit_借用人员")->setText(QStringLiteral("admin"));
        SetControlTag(edit(w, "Edit_借用部门"), QStringLiteral("20001"));
        edit(w, "Edit_借用部门")->setText(QStringLiteral("演示公司"));
    }

    QString saveWith(AssetLoanWindow* w, const QString& quantity)
    {
        return saveWithQuantity(w, "Edit_借出数量", quantity);
    }

    int loans(const QString& asset = kMouse)
    {
        // Counts the loans of one asset, so another asset's loans never enter a check.
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产借还信息 WHERE 资产编号 = ?"), {asset});
    }
};

}  // namespace

TEST_F(AssetLoanWindowTest, TheWindowShowsTheAssetAndItsDefaults)
{
    AssetLoanWindow* w = openLoan();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("借用资产"));
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), kMouse);
    EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QStringLiteral("无线鼠标"));
    // The name box's tag carries a code that comes with the asset, 13000006 for the mouse.
    EXPECT_EQ(ControlTag(edit(w, "Edit_资产名称")), QStringLiteral("13000006"));
    EXPECT_EQ(edit(w, "Edit_数量")->text(), QStringLiteral("3"));
    EXPECT_EQ(edit(w, "Edit_借出人员")->text(), QStringLiteral("仓管员"));
    EXPECT_EQ(edit(w, "Edit_借出部门")->text(), QStringLiteral("仓储部"));
    EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_使用情况"))->currentText(), QStringLiteral("闲置"));
    EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_供应商"))->currentText(), QStringLiteral("华东五金有限公司"));
    EXPECT_EQ(w->control<QPlainTextEdit>(QStringLiteral("Edit_备注"))->toPlainText(), QStringLiteral("收发台"));
    // The quantity to lend starts at 1 and the loan date at today.
    EXPECT_EQ(edit(w, "Edit_借出数量")->text(), QStringLiteral("1"));
    EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("Trm_借出日期"))->date(), kToday);

    // The planned return date is entered exactly while the box is ticked.
    auto* planned = w->control<QDateEdit>(QStringLiteral("Trm_拟还日期"));
    auto* tick = w->control<QCheckBox>(QStringLiteral("选择框1"));
    // The box starts unticked, so the date is disabled, and each click on the box toggles it.
    EXPECT_FALSE(planned->isEnabled());
    tick->click();
    EXPECT_TRUE(planned->isEnabled());
    tick->click();
    EXPECT_FALSE(planned->isEnabled());

    // An asset kept by the company shows no department name.
    w->close();
    ProcessEvents();
    w = openLoan(kKeyboard);
    ASSERT_NE(w, nullptr);
    // The keyboard's lending department shows as empty text while its tag still holds 20001.
    EXPECT_EQ(edit(w, "Edit_借出部门")->text(), QString());
    EXPECT_EQ(ControlTag(edit(w, "Edit_借出部门")), QStringLiteral("20001"));
}

TEST_F(AssetLoanWindowTest, ThePickersSetTheBorrowerAndHisDepartment)
{
    AssetLoanWindow* w = openLoan();
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    // Picking a person fills the borrower and his department, each with its tag.
    pickInStaffWindow(QStringLiteral("仓管员"));
    EXPECT_EQ(edit(w, "Edit_借用人员")->text(), QStringLiteral("仓管员"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_借用人员")), QStringLiteral("1000002"));
    EXPECT_EQ(edit(w, "Edit_借用部门")->text(), QStringLiteral("仓储部"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_借用部门")), QStringLiteral("30001"));

    // The same department keeps the borrower; another one lets him go.
    click(w, "Button_选择部门1");
    pickInStaffWindow(QStringLiteral("仓储部"), true);
    EXPECT_EQ(edit(w, "Edit_借用人员")->text(), QStringLiteral("仓管员"));
    click(w, "Button_选择部门1");
    // 演示公司 (20001) differs from the borrower's 仓储部, so the borrower box is emptied.
    pickInStaffWindow(QStringLiteral("演示公司"), true);
    EXPECT_EQ(edit(w, "Edit_借用部门")->text(), QStringLiteral("演示公司"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_借用部门")), QStringLiteral("20001"));
    EXPECT_EQ(edit(w, "Edit_借用人员")->text(), QString());
}

TEST_F(AssetLoanWindowTest, ALoanIsStoredAsTheWindowShowsIt)
{
    AssetLoanWindow* w = openLoan();
    ASSERT_NE(w, nullptr);
    setBorrower(w);
    // Loan date 10 December; the tick enables the planned date, which is set to 31 December.
    w->control<QDateEdit>(QStringLiteral("Trm_借出日期"))->setDate(QDate(2026, 12, 10));
    w->control<QCheckBox>(QStringLiteral("选择框1"))->click();
    w->control<QDateEdit>(QStringLiteral("Trm_拟还日期"))->setDate(QDate(2026, 12, 31));
    // The remark holds a comma and single quotes and must be stored as typed.
    w->control<QPlainTextEdit>(QStringLiteral("Edit_备注"))->setPlainText(QStringLiteral("出差用, 含'引号'"));
    EXPECT_EQ(saveWith(w, QStringLiteral("2")), kSaved);
    EXPECT_TRUE(w->isClosed());

    // The first loan saved today gets ZCJY, today's date and 001; the loan date of 10 December
    // does not enter the number.
    const QString loan = QStringLiteral("ZCJY20261213001");
    EXPECT_EQ(loanField(loan, "资产编号"), kMouse);
    EXPECT_EQ(loanField(loan, "借出日期"), QStringLiteral("2026-12-10 00:00:00"));
    EXPECT_EQ(loanField(loan, "拟还日期"), QStringLiteral("2026-12-31 00:00:00"));
    // The lending department and person are the asset's keeper as the window showed them.
    EXPECT_EQ(loanField(loan, "借出部门"), QStringLiteral("仓储部"));
    EXPECT_EQ(loanField(loan, "借出人"), QStringLiteral("仓管员"));
    EXPECT_EQ(loanField(loan, "借用部门"), QStringLiteral("演示公司"));
    EXPECT_EQ(loanField(loan, "借用人"), QStringLiteral("admin"));
    EXPECT_EQ(loanField(loan, "借用数量"), QStringLiteral("2"));
    EXPECT_EQ(loanField(loan, "借出备注"), QStringLiteral("出差用, 含'引号'"));
    EXPECT_EQ(loanField(loan, "是否归还"), QStringLiteral("0"));
    // A new loan starts unreturned, with nothing back.
    EXPECT_EQ(loanField(loan, "已还数量"), QStringLiteral("0"));
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("借出固定资产:无线鼠标")}));
    // Lending changes nothing of the asset.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 使用人编号 FROM 固定资产 WHERE 资产编号 = ?"), {kMouse}), QStringLiteral("1000002"));

    // Without a planned date, borrower or remark those are NULL; the next
    // loan of the day takes the next number.
    w = openLoan();
    ASSERT_NE(w, nullptr);
    // The remark is cleared and no borrower is set, so those and the planned date are stored as
    // NULL, not as empty text.
    w->control<QPlainTextEdit>(QStringLiteral("Edit_备注"))->clear();
    EXPECT_EQ(saveWith(w, QStringLiteral("1")), kSaved);
    // The second loan of the same day takes 002.
    const QString next = QStringLiteral("ZCJY20261213002");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产借还信息 WHERE 编号 = ? AND 拟还日期 IS NULL AND "
                                   "借用人 IS NULL AND 借用部门 IS NULL AND 借出备注 IS NULL"),
                    {next}),
              1);
}

TEST_F(AssetLoanWindowTest, TheQuantityMustBeANumberAboveZeroAndWithinTheAssets)
{
    // The asset's quantity is 3, so 3 and 0.5 are stored while 4 and 3.01 are too many; empty, 0
    // and -1 are not above zero; abc and 1,5 do not read as numbers and get the failed-save text,
    // so a comma is no decimal separator.
    const struct {
        const char* typed;
        const QString& message;  // kSaved when the loan is stored
        int icon;
    } cases[] = {
        {"3", kSaved, MB_ICONINFORMATION},     {"0.5", kSaved, MB_ICONINFORMATION},
        {"4", kTooMany, MB_ICONWARNING},       {"3.01", kTooMany, MB_ICONWARNING},
        {"", kNotPositive, MB_ICONWARNING},    {"0", kNotPositive, MB_ICONWARNING},
        {"-1", kNotPositive, MB_ICONWARNING},  {"abc", kSaveFailed, MB_ICONWARNING},
        {"1,5", kSaveFailed, MB_ICONWARNING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The loans are emptied so earlier cases' loans never count against the quantity.
        run(QStringLiteral("DELETE FROM 资产借还信息"));
        AssetLoanWindow* w = openLoan();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(saveWith(w, QString::fromUtf8(c.typed)), c.message);
        // Exactly one message, whose icon bits, masked by 0xF0, match the case.
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].style & 0xF0, c.icon);
        // A success is told by address: the case's message member refers to kSaved itself, not to
        // a copy of its text.
        const bool saved = &c.message == &kSaved;
        EXPECT_EQ(loans(), saved ? 1 : 0);
        EXPECT_EQ(w->isClosed(), saved);
        // A refused window stays open and is closed before the next case.
        if (!w->isClosed())
            w->close();
        ProcessEvents();
    }
}

// The quantity is read as typed, one way, and compared by its digits at the
// four places the columns keep: the box says when it is left what the save
// refuses, in the same words.
TEST_F(AssetLoanWindowTest, ATypedQuantityIsReadOneWayWhenTheBoxIsLeftAndAtTheSave)
{
    const QString past = pastTheLargest();
    // Full-width digits, point and spaces read as plain ones, and the value is rounded to four
    // places: 0.00005 rounds up and stores 0.0001, 0.00004 rounds to 0 and is not above zero, and
    // 3.00004 stores 3, within the asset's 3. Unlike the return window, inf and a trailing letter
    // are said as a failed save, while the − sign is said as not above zero.
    const struct {
        QString typed;
        QString refusal;      // "" when the loan is stored
        const char* stored;  // 借用数量
    } cases[] = {
        {QStringLiteral("inf"), kSaveFailed, nullptr},
        {QStringLiteral("１２ａ"), kSaveFailed, nullptr},
        {QStringLiteral("１．５"), QString(), "1.5"},
        {QStringLiteral("12abc"), kSaveFailed, nullptr},
        {QStringLiteral("　2　"), QString(), "2"},
        {QStringLiteral("−1"), kNotPositive, nullptr},
        {QStringLiteral("0.00004"), kNotPositive, nullptr},
        {QStringLiteral("0.00005"), QString(), "0.0001"},
        {QStringLiteral("3.00004"), QString(), "3"},
        {past, tooLarge(QStringLiteral("借用数量"), past), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The loans are emptied so each case starts with all 3 free.
        run(QStringLiteral("DELETE FROM 资产借还信息"));
        AssetLoanWindow* w = openLoan();
        ASSERT_NE(w, nullptr);
        // The same refusal is expected on leaving the box as at the save.
        expectSaidWhenLeft(w, "Edit_借出数量", c.typed, c.refusal);
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), QStringList{c.refusal.isEmpty() ? kSaved : c.refusal});
        if (c.stored) {
            // The stored quantity is read back as text to see its rounding.
            EXPECT_EQ(scalar(QStringLiteral("SELECT 借用数量 FROM 资产借还信息 WHERE 资产编号 = ?"), {kMouse}),
                      QString::fromUtf8(c.stored));
        } else {
            EXPECT_EQ(loans(), 0);
            w->close();
        }
        ProcessEvents();
    }
}

TEST_F(AssetLoanWindowTest, EarlierLoansStillOutCountAgainstTheQuantity)
{
    // Out for the mouse: 001 holds 1, 002 holds 2 − 1 = 1, and 003 is returned and holds none; of
    // the asset's 3, at most 3 − 2 = 1 may be lent.
    insertLoan(QStringLiteral("ZCJY20261201001"), kMouse, QDate(2026, 12, 1), 1);
    // A loan partly returned holds what is not back yet; one returned holds nothing.
    insertLoan(QStringLiteral("ZCJY20261201002"), kMouse, QDate(2026, 12, 1), 2);
    run(QStringLiteral("UPDATE 资产借还信息 SET 已还数量 = 1 WHERE 编号 = 'ZCJY20261201002'"));
    insertLoan(QStringLiteral("ZCJY20261201003"), kMouse, QDate(2026, 12, 1), 3, 1);
    // Another asset's loans do not count.
    insertLoan(QStringLiteral("ZCJY20261201004"), kKeyboard, QDate(2026, 12, 1), 1);

    AssetLoanWindow* w = openLoan();
    ASSERT_NE(w, nullptr);
    // 2 exceeds the 1 left; the message names that maximum.
    EXPECT_EQ(saveWith(w, QStringLiteral("2")),
              QStringLiteral("该资产尚未归还的借出数量加上本次借用数量超过了资产数量,现在最多可借出1,请重新设定!"));
    EXPECT_EQ(driver.messages[0].style & 0xF0, MB_ICONWARNING);
    EXPECT_FALSE(w->isClosed());
    // Still only the mouse's three earlier loans: the refused save stored nothing.
    EXPECT_EQ(loans(), 3);
    // 1 fits exactly and is stored as the fourth.
    EXPECT_EQ(saveWith(w, QStringLiteral("1")), kSaved);
    EXPECT_EQ(loans(), 4);

    // Nothing is left now.
    w = openLoan();
    ASSERT_NE(w, nullptr);
    // Now 3 are out, so even 0.5 is too many and the maximum said is 0.
    EXPECT_EQ(saveWith(w, QStringLiteral("0.5")),
              QStringLiteral("该资产尚未归还的借出数量加上本次借用数量超过了资产数量,现在最多可借出0,请重新设定!"));
}

TEST_F(AssetLoanWindowTest, AClearedOrMissingAssetIsNotLent)
{
    // A missing asset is refused in the words of a row gone.
    const struct {
        QString asset;
        QString message;
    } cases[] = {
        {kCleared, kUnavailable},
        {QStringLiteral("GDZC1999000001"), kSaveFailed + QStringLiteral("\r\n记录已不存在")},
    };
    for (const auto& [asset, message] : cases) {
        SCOPED_TRACE(asset.toStdString());
        AssetLoanWindow* w = openLoan(asset);
        ASSERT_NE(w, nullptr);
        // The boxes of a missing asset stay empty: its quantity passes as
        // enough only when one is typed in.
        edit(w, "Edit_数量")->setText(QStringLiteral("2"));
        // The cleared asset gets its own refusal, the missing one the failed-save text with the
        // reason from the database.
        EXPECT_EQ(saveWith(w, QStringLiteral("1")), message);
        EXPECT_EQ(loans(asset), 0);
        // The refused window stays open and is closed by hand before the next case.
        EXPECT_FALSE(w->isClosed());
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetLoanWindowTest, AFailingInsertIsSaidAfterTheRollback)
{
    AssetLoanWindow* w = openLoan();
    ASSERT_NE(w, nullptr);
    // A loan table without the columns of the loan: the insert fails after
    // the checks and the number have run.
    run(QStringLiteral("DROP TABLE 资产借还信息"));
    // The new table keeps only 编号, 资产编号 and the quantity and returned columns, and lacks the other
    // columns of the loan row.
    run(QStringLiteral("CREATE TABLE 资产借还信息 (编号 TEXT, 资产编号 TEXT, 借用数量 REAL, 已还数量 REAL, "
                       "是否归还 INTEGER)"));
    const QString message = saveWith(w, QStringLiteral("1"));
    // The failed-save text, CRLF, then a nonempty reason from the database.
    EXPECT_TRUE(message.startsWith(kSaveFailed + QStringLiteral("\r\n"))) << message.toStdString();
    EXPECT_GT(message.size(), kSaveFailed.size() + 2);
    EXPECT_FALSE(w->isClosed());
    // No transaction is left open, and no loan or log line stays.
    EXPECT_FALSE(gConnection.inTransaction());
    EXPECT_EQ(loans(), 0);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AssetLoanWindowTest, TheVoucherShowsWhatTheWindowShows)
{
    // The voucher template is copied into the Reports folder under home, from where the window
    // loads it.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/借出凭证.grf"),
                            home + QStringLiteral("/Reports/借出凭证.grf")));
    std::vector<ReportObject> previews;
    // Each preview is copied into the vector instead of being shown, so the test can read the
    // report's records.
    ReportObject::SetPreviewHandler([&](ReportObject& r) { previews.push_back(r); });

    AssetLoanWindow* w = openLoan();
    ASSERT_NE(w, nullptr);
    setBorrower(w);
    edit(w, "Edit_借出数量")->setText(QStringLiteral("2"));
    w->control<QPlainTextEdit>(QStringLiteral("Edit_备注"))->setPlainText(QStringLiteral("出差"));
    click(w, "Button_打印凭证");
    ASSERT_EQ(previews.size(), 1u);
    ReportObject r = previews[0];
    // The voucher holds one record, read below field by field.
    ASSERT_EQ(r.recordCount(), 1);
    const auto field = [&](const char* name) { return r.recordValue(0, QString::fromUtf8(name)); };
    EXPECT_EQ(field("资产编号").toString(), kMouse);
    EXPECT_EQ(field("资产名称").toString(), QStringLiteral("无线鼠标"));
    EXPECT_EQ(field("借出部门").toString(), QStringLiteral("仓储部"));
    EXPECT_EQ(field("借出人").toString(), QStringLiteral("仓管员"));
    EXPECT_EQ(field("借用部门").toString(), QStringLiteral("演示公司"));
    EXPECT_EQ(field("借用人").toString(), QStringLiteral("admin"));
    EXPECT_EQ(field("借用数量").toString(), QStringLiteral("2"));
    // The planned date stays invalid while the box is unticked.
    EXPECT_FALSE(field("拟还日期").isValid()) << "no planned date while the box is not ticked";
    EXPECT_EQ(field("批准人").toString(), QString());
    EXPECT_EQ(field("备注").toString(), QStringLiteral("出差"));
    // The loan date is today, formatted as year-month-day.
    EXPECT_EQ(field("借出日期").toString(), QStringLiteral("2026-12-13"));
    EXPECT_EQ(field("填表人").toString(), gCurrentUser.Employee.name);
    // The card prints those fields; nothing is stored by printing.
    const QString pdf = QDir(home).filePath(QStringLiteral("voucher.pdf"));
    // On failure the report's last error is printed.
    EXPECT_TRUE(r.exportPdf(pdf)) << r.lastError().toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // Printing stores no loan.
    EXPECT_EQ(loans(), 0);

    w->control<QCheckBox>(QStringLiteral("选择框1"))->click();
    w->control<QDateEdit>(QStringLiteral("Trm_拟还日期"))->setDate(QDate(2027, 1, 15));
    click(w, "Button_打印凭证");
    ASSERT_EQ(previews.size(), 2u);
    // Once ticked, the planned date reaches the second preview.
    EXPECT_EQ(previews[1].recordValue(0, QStringLiteral("拟还日期")).toString(), QStringLiteral("2027-01-15"));
    EXPECT_TRUE(driver.messages.empty());

    // A missing template is said.
    ASSERT_TRUE(QFile::remove(home + QStringLiteral("/Reports/借出凭证.grf")));
    driver.answerMessages({IDOK});
    click(w, "Button_打印凭证");
    // The load fails with this message and no preview is added.
    EXPECT_TRUE(driver.messageTexts().value(0).startsWith(QStringLiteral("无法载入报表模板：")));
    EXPECT_EQ(previews.size(), 2u);
}

TEST_F(AssetLoanWindowTest, TheMainWindowLendsTheSelectedAssetAndListsTheLoans)
{
    // Grants employee 1000001 viewing of department 20001 before the main window opens.
    run(QStringLiteral("INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES ('20001', '1000001')"));
    auto* main = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
    ASSERT_NE(main, nullptr);
    ProcessEvents();
    GridObject& list = main->assetGrid();
    int row = -1;
    // Finds the keyboard's row by its number in column 1; row 0 is the header, so a found row is
    // above 0.
    for (int r = 1; r < list.rows(); ++r)
        if (list.textMatrix(r, 1) == kKeyboard)
            row = r;
    ASSERT_GT(row, 0);
    list.setRow(row);
    // Looks up a toolbar action by its caption and gives null when none matches; the static_cast
    // gives both returns of the lambda one type.
    const auto toolButton = [&](const QString& caption) {
        for (QAction* a : main->control<QToolBar>(QStringLiteral("工具条1"))->actions())
            if (a->text() == caption)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // 借出 opens the loan window on the selected row's asset.
    toolButton(QStringLiteral("借出"))->trigger();
    auto* w = qobject_cast<AssetLoanWindow*>(rt.findWindow(QStringLiteral("AssetLoanWindow")));
    ASSERT_NE(w, nullptr);
    // The window found is activated by hand and the events processed before its boxes are read.
    w->activated();
    ProcessEvents();
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), kKeyboard);
    EXPECT_EQ(saveWith(w, QStringLiteral("1")), kSaved);
    EXPECT_EQ(loans(kKeyboard), 1);

    // 归还 opens the loan records, which list the new keyboard loan as the only row under the
    // header.
    toolButton(QStringLiteral("归还"))->trigger();
    auto* records = qobject_cast<LoanRecordsWindow*>(rt.findWindow(QStringLiteral("LoanRecordsWindow")));
    ASSERT_NE(records, nullptr);
    ProcessEvents();
    ASSERT_EQ(records->loanGrid().rows(), 2);
    EXPECT_EQ(records->loanGrid().textMatrix(1, 1), QStringLiteral("ZCJY20261213001"));
    EXPECT_EQ(records->loanGrid().textMatrix(1, 2), QStringLiteral("键盘"));
    rt.resetEnded();
}
