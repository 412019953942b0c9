// 借出记录: the first list of loans not returned, the tree, the period and
// 查询全部, the columns and their formats, the start of a return (refused
// for a returned loan and the header row, guarded while a return is being
// entered), the export, and a failing query that says why.
#include "asset_loan_fixture.h"

#include "assets/AssetHandOver.h"
#include "assets/LoanRecordsWindow.h"
#include "support/windows/RuntimeTestWindow.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

using namespace loantest;

namespace {

const QString kReturnWindow = QStringLiteral("AssetReturnWindow");

// Every test here starts from the loan fixture's database and runtime, with the return window
// replaced by a plain window registered under kReturnWindow.
class LoanRecordsTest : public AssetLoanTest {
protected:
    void SetUp() override
    {
        AssetLoanTest::SetUp();
        // A fatal failure in the base setup stops here, so no window is registered on a runtime
        // that was never built.
        if (HasFatalFailure())
            return;
        // A plain window stands in for the return window: this test sees
        // what the list hands over.
        rt.registerWindow(kReturnWindow, [] { return new RuntimeTestWindow(kReturnWindow); });
    }

    LoanRecordsWindow* openRecords()
    {
        // The cast yields null when the runtime opens something other than a LoanRecordsWindow,
        // which each test asserts against before touching the grid.
        auto* w = qobject_cast<LoanRecordsWindow*>(rt.openWindow(QStringLiteral("LoanRecordsWindow")));
        // Pending events are processed before returning, so whatever the window queued while
        // opening has run before the test reads its grid.
        ProcessEvents();
        return w;
    }

    // Selects a tree node by its text and emits itemClicked by hand, since setCurrentItem alone
    // does not emit that signal; the ASSERT returns only from this helper, so a missing node fails
    // the test while the caller goes on.
    static void choose(LoanRecordsWindow* w, const QString& node)
    {
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        QTreeWidgetItem* item = findNode(tree, node);
        ASSERT_NE(item, nullptr);
        tree->setCurrentItem(item);
        emit tree->itemClicked(item, 0);
    }

    // The loan numbers the grid lists, in order.
    static QStringList listed(LoanRecordsWindow* w)
    {
        QStringList numbers;
        GridObject& g = w->loanGrid();
        // Row 0 is the header row, so reading starts at row 1; column 1 holds the loan number.
        for (int row = 1; row < g.rows(); ++row)
            numbers << g.textMatrix(row, 1);
        return numbers;
    }

    // Pads the index to three digits, e.g. number(7) gives ZCJY20261201007 and number(24) gives
    // ZCJY20261201024.
    static QString number(int i) { return QStringLiteral("ZCJY20261201%1").arg(i, 3, 10, QLatin1Char('0')); }
};

}  // namespace

TEST_F(LoanRecordsTest, TheWindowOpensOnTheFirstTwentyLoansNotReturned)
{
    QStringList open;
    for (int i = 1; i <= 24; ++i) {
        // Every sixth loan is returned: 6, 12, 18 and 24, which leaves exactly 20 open loans, so
        // the opening list and the 未归还 node both expect all of them.
        const bool returned = i % 6 == 0;
        insertLoan(number(i), kMouse, QDate(2026, 12, 1), 1, returned ? 1 : 0);
        if (!returned)
            open << number(i);
    }
    LoanRecordsWindow* w = openRecords();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("借出记录"));
    EXPECT_EQ(listed(w), open.mid(0, 20));
    // Opening the window writes this one log line.
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("查看借还记录")}));

    choose(w, QStringLiteral("未归还"));
    EXPECT_EQ(listed(w), open);
    choose(w, QStringLiteral("已归还"));
    EXPECT_EQ(listed(w), QStringList({number(6), number(12), number(18), number(24)}));
    // The root does nothing.
    choose(w, QStringLiteral("借出记录"));
    // The root node leaves the grid as the 已归还 node left it, with its four loans.
    EXPECT_EQ(listed(w).size(), 4);
    click(w, "Cbutton_查询全部");
    // 查询全部 lists all 24 loans, returned or not.
    EXPECT_EQ(listed(w).size(), 24);
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(LoanRecordsTest, TheColumnsShowTheLoanTheAssetNameAndThePlannedDate)
{
    insertLoan(number(1), kMouse, QDate(2026, 12, 1), 1, 0, QDate(2026, 12, 20), QStringLiteral("张三"));
    // The keyboard loan's planned return date is a null QVariant, which the grid must show as
    // empty text.
    insertLoan(number(2), kKeyboard, QDate(2026, 12, 2), 1, 0, QVariant());
    // A loan whose asset is gone still lists, without a name.
    insertLoan(number(3), QStringLiteral("GDZC1999000001"), QDate(2026, 12, 3), 1);
    LoanRecordsWindow* w = openRecords();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->loanGrid();
    // Three loans and the header row.
    ASSERT_EQ(g.rows(), 4);
    QStringList headers;
    for (int col = 0; col < g.cols(); ++col)
        headers << g.textMatrix(0, col);
    EXPECT_EQ(headers, QStringList({"是否归还", "借据编号", "资产名称", "借用人", "借用部门", "拟还日期"}));
    // Column 0 shows the returned flag as its raw value 0, with no format applied to it.
    EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("0"));
    EXPECT_EQ(g.textMatrix(1, 2), QStringLiteral("无线鼠标"));
    EXPECT_EQ(g.textMatrix(1, 3), QStringLiteral("张三"));
    EXPECT_EQ(g.textMatrix(1, 4), QStringLiteral("演示公司"));
    EXPECT_EQ(g.textMatrix(1, 5), QStringLiteral("2026-12-20"));
    EXPECT_EQ(g.textMatrix(2, 2), QStringLiteral("键盘"));
    // A null planned date and a loan whose asset row is missing both show as empty text.
    EXPECT_EQ(g.textMatrix(2, 5), QString());
    EXPECT_EQ(g.textMatrix(3, 2), QString());
    EXPECT_EQ(g.colFormat(0), QString());
    // The planned date column is aligned left and centred vertically.
    EXPECT_EQ(g.colAlignment(5), flexAlignLeftCenter);
}

TEST_F(LoanRecordsTest, ThePeriodTakesBothDaysWhole)
{
    // Each case lends on one day around the period 1 to 5 December, and listed says whether the
    // period query must find it.
    const struct {
        const char* what;
        QVariant lent;
        bool listed;
    } cases[] = {
        {"the day before", QDate(2026, 11, 30), false},
        {"the first day", QDate(2026, 12, 1), true},
        {"the last day", QDate(2026, 12, 5), true},
        {"the last day in the evening", QDateTime(QDate(2026, 12, 5), QTime(18, 45)), true},
        {"the day after", QDate(2026, 12, 6), false},
    };
    QStringList expected;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // i % 2 alternates the returned flag, so returned and open loans are both inside and
        // outside the period: the query ignores whether a loan is back.
        insertLoan(number(i + 1), kMouse, cases[i].lent, 1, i % 2);
        if (cases[i].listed)
            expected << number(i + 1);
    }
    LoanRecordsWindow* w = openRecords();
    ASSERT_NE(w, nullptr);
    w->control<QDateEdit>(QStringLiteral("Time_开始时间"))->setDate(QDate(2026, 12, 1));
    w->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(QDate(2026, 12, 5));
    click(w, "Cbutton_按时间查询");
    // Only the three loans on the first day, the last day and the last evening, in the order
    // inserted; 18:45 on 5 December still counts, so the end day is taken whole.
    EXPECT_EQ(listed(w), expected);
}

TEST_F(LoanRecordsTest, AReturnStartsOnlyForALoanNotReturned)
{
    // Loans 1 and 3 are open and loan 2 is returned; after 查询全部 grid rows 1 to 3 follow that
    // order.
    insertLoan(number(1), kMouse, QDate(2026, 12, 1), 1);
    insertLoan(number(2), kMouse, QDate(2026, 12, 1), 1, 1);
    insertLoan(number(3), kKeyboard, QDate(2026, 12, 1), 1);
    LoanRecordsWindow* w = openRecords();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_查询全部");
    GridObject& g = w->loanGrid();
    ASSERT_EQ(g.rows(), 4);

    // The header row and a returned loan are refused alike.
    for (int row : {0, 2}) {
        SCOPED_TRACE(row);
        g.setRow(row);
        // A reply is queued for the one message box each refused click is expected to raise.
        driver.answerMessages({IDOK});
        click(w, "Cbutton_归还");
        EXPECT_EQ(driver.messageTexts().value(0), QStringLiteral("该资产已经归还!"));
        EXPECT_FALSE(rt.isOpen(kReturnWindow));
        // The messages are cleared so the next row reads only its own.
        driver.messages.clear();
    }

    g.setRow(1);
    click(w, "Cbutton_归还");
    WindowBase* ret = rt.findWindow(kReturnWindow);
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->handOver<AssetHandOver>().loanNumber, number(1));
    EXPECT_TRUE(driver.messages.empty());

    // While it is open another loan is not handed over; the open window
    // keeps its own.
    g.setRow(3);
    driver.answerMessages({IDOK});
    click(w, "Cbutton_归还");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("正在归还处理,请处理完后再操作!"));
    EXPECT_EQ(driver.messages[0].style & MB_ICONINFORMATION, MB_ICONINFORMATION);
    // The refused click leaves the same window open, and neither its hand-over nor the runtime's
    // shared one is overwritten with loan 3.
    EXPECT_EQ(rt.findWindow(kReturnWindow), ret);
    EXPECT_EQ(ret->handOver<AssetHandOver>().loanNumber, number(1));
    EXPECT_EQ(rt.handOver<AssetHandOver>().loanNumber, number(1));
}

TEST_F(LoanRecordsTest, TheExportWritesTheListAsAWorkbook)
{
    insertLoan(number(1), kMouse, QDate(2026, 12, 1), 1);
    LoanRecordsWindow* w = openRecords();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_导出");
    // The export hands exactly one path to the shell to open, and the file under that name must
    // exist with content.
    ASSERT_EQ(driver.shellOpened.size(), 1);
    const QFileInfo written(driver.shellOpened[0]);
    EXPECT_EQ(written.fileName(), QStringLiteral("固定资产借出情况.xlsx"));
    EXPECT_TRUE(written.exists());
    EXPECT_GT(written.size(), 0);
}

TEST_F(LoanRecordsTest, AFailingListSaysTheDatabasesReason)
{
    insertLoan(number(1), kMouse, QDate(2026, 12, 1), 1);
    LoanRecordsWindow* w = openRecords();
    ASSERT_NE(w, nullptr);
    // One loan and the header before the table is dropped.
    ASSERT_EQ(w->loanGrid().rows(), 2);
    // Dropping the loan table makes the next query fail with an error that names the table.
    run(QStringLiteral("DROP TABLE 资产借还信息"));
    driver.answerMessages({IDOK});
    click(w, "Cbutton_查询全部");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：")))
        << driver.messages[0].text.toStdString();
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("资产借还信息")))
        << driver.messages[0].text.toStdString();
    // After the failure only the header row is left: the grid is emptied rather than keeping the
    // rows of the earlier query.
    EXPECT_EQ(w->loanGrid().rows(), 1);
}
