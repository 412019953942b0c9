// The detail report libraries Velquin (stock-in) and Dastrow (stock-out),
// loaded from the program directory and called through the plug-in host as
// the warehouse main window calls them: the lines each lists, the warehouse
// and period filters, a failed query, print and export, and the host's
// connection and user given back unchanged with nothing of the call left.
#include "queries/QueryWindowFixture.h"

#include "support/ChildEntry.h"
#include "core/PluginHost.h"
#include "platform/report/Report.h"
#include "platform/text/Paths.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTableView>

#include <dlfcn.h>

#include <functional>

namespace {

// Names one report library: call is the name the host is asked for, file the built library, window
// the window class it opens, title its caption, band the label text above the grid with its
// leading full-width space, and reportTitle the printed report's title.
struct Library {
    const char* call;    // as the main window names it
    const char* file;    // the built library beside the tests
    const char* window;  // the window it shows
    const char* title;
    const char* band;
    const char* reportTitle;
};
const Library kReceipt{"\\Velquin.dll", "libVelquin.so", "ReceiptDetailWindow", "入库明细", "　 物品入库明细表",
                       "物品入库明细表"};
const Library kIssue{"\\Dastrow.dll", "libDastrow.so", "IssueDetailWindow", "出库明细", "　 物品出库明细表",
                     "物品出库明细表"};

// The nine grid headers expected in both reports, in order; the tests take the document number
// from index 8, and the printed report's field names must equal this list too.
const QStringList kColumns{QStringLiteral("货品名称"), QStringLiteral("供货单位"), QStringLiteral("业务类型"),
                           QStringLiteral("数量"),     QStringLiteral("金额"),     QStringLiteral("开单日期"),
                           QStringLiteral("仓库"),     QStringLiteral("发票号"),   QStringLiteral("单号")};

// Shorthand that turns this file's UTF-8 literals into QString.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Path of a library built beside the test program; SetUp copies it from here, and the child
// process dlopens it here.
QString builtLibrary(const char* file)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + s(file);
}

// The window's grid as the user sees it: header texts and, per data row,
// the cells' texts (raw, or as displayed).
QTableView* gridView(WindowBase* w)
{
    return w->control<QTableView>(QStringLiteral("标签1_grid"));
}

QStringList headers(WindowBase* w)
{
    QStringList out;
    QAbstractItemModel* m = gridView(w)->model();
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

// The role defaults to raw edit data; each row comes back as one string per column.
QList<QStringList> gridRowsOf(WindowBase* w, int role = Qt::EditRole)
{
    QList<QStringList> out;
    QAbstractItemModel* m = gridView(w)->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->data(m->index(r, c), role).toString();
        out << row;
    }
    return out;
}

void setPeriod(WindowBase* w, const QDate& from, const QDate& to)
{
    w->control<QDateEdit>(QStringLiteral("Time_开始"))->setDate(from);
    w->control<QDateEdit>(QStringLiteral("Time_结束"))->setDate(to);
}

// If the name isn't in the list, the ASSERT fails the test but returns only from this helper, so
// the caller goes on and queries the current choice.
void chooseWarehouse(WindowBase* w, const QString& name)
{
    QComboBox* combo = w->control<QComboBox>(QStringLiteral("CB_仓库"));
    const int i = combo->findText(name);
    ASSERT_GE(i, 0) << name.toStdString();
    combo->setCurrentIndex(i);
}

void query(WindowBase* w)
{
    w->control<QPushButton>(QStringLiteral("Button_查询"))->click();
}

// The period that the listing, filter, print and export tests query.
const QDate kJune1(2020, 6, 1);
const QDate kJune30(2020, 6, 30);

}  // namespace

class DetailReportTest : public QueryWindowTest {
protected:
    void SetUp() override
    {
        QueryWindowTest::SetUp();
        // Stop if the base fixture failed, since the copies and the lookups below need its program
        // home and database.
        if (HasFatalFailure())
            return;
        // Each test's program directory gets its own copies, as an
        // installation has the libraries beside the program.
        for (const Library* l : {&kReceipt, &kIssue})
            ASSERT_TRUE(QFile::copy(builtLibrary(l->file), PluginLibraryPath(s(l->call)))) << l->file;
        // Supplier names are looked up by code so the expected rows follow the database; only
        // partner3 is required here, and partner4 is checked through the issue rows.
        partner3 = scalar(QStringLiteral("SELECT 名称 FROM 供应商信息 WHERE 编号='150003'"));
        partner4 = scalar(QStringLiteral("SELECT 名称 FROM 供应商信息 WHERE 编号='150004'"));
        ASSERT_FALSE(partner3.isEmpty());
    }

    void TearDown() override
    {
        // The preview handler is static, so it is cleared before the base teardown; otherwise a
        // test's lambda would outlive the locals it captured.
        ReportObject::SetPreviewHandler(nullptr);
        QueryWindowTest::TearDown();
    }

    // Calls the library through the host; drive works the window while it
    // is open and the window is closed after it. The window is gone when
    // the call has returned.
    void callLibrary(const Library& l, const std::function<void(WindowBase*)>& drive)
    {
        // A QPointer goes null when its window is destroyed, which is how the check after the call
        // sees that the window is gone.
        QPointer<WindowBase> seen;
        // The driver runs this when the named window goes modal; closing the window is what lets
        // the host call return.
        driver.onModal(s(l.window), [&](WindowBase* w) {
            seen = w;
            drive(w);
            w->close();
        });
        EXPECT_TRUE(CallPlugin(s(l.call)));
        EXPECT_TRUE(seen.isNull()) << "the window outlived the call";
    }

    // The rows of June 2020 (all warehouses the user sees).
    QList<QStringList> juneRows(const Library& l, const QString& warehouse = QString())
    {
        QList<QStringList> got;
        callLibrary(l, [&](WindowBase* w) {
            setPeriod(w, kJune1, kJune30);
            // An empty warehouse leaves the combo on its initial item, which the list test shows
            // is 所有仓库.
            if (!warehouse.isEmpty())
                chooseWarehouse(w, warehouse);
            query(w);
            EXPECT_EQ(headers(w), kColumns);
            got = gridRowsOf(w);
        });
        return got;
    }

    void grantSecondWarehouse()
    {
        // Lets employee 1000001 see warehouse 80002; the filter test needs this to choose 副仓库 at
        // all.
        run(QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES('80002','1000001')"));
    }

    QString partner3;
    QString partner4;
};

TEST_F(DetailReportTest, ReceiptListsProcessedStockInLinesOfSeenWarehousesWithOrWithoutPartner)
{
    // QD3 is not processed, QD7 lies after the period; QD4 is a transfer
    // without a partner, listed for its line into 主仓库.
    const QList<QStringList> expected{
        {s("测试甲"), QString(), s("方式5"), s("6"), s("12"), s("2020-06-10 09:00:00"), s("主仓库"), s("FP-QD4"), s("QD4")},
        {s("测试甲"), partner3, s("方式7"), s("10"), s("20"), s("2020-06-01 10:00:00"), s("主仓库"), s("FP-QD1"), s("QD1")},
        {s("测试乙"), partner3, s("方式7"), s("5"), s("20"), s("2020-06-01 10:00:00"), s("主仓库"), s("FP-QD1"), s("QD1")},
    };
    // Only the first row is checked for newest first. Both sides are then sorted and compared, so
    // the order of the two QD1 lines, which share a date, doesn't matter.
    QList<QStringList> got = juneRows(kReceipt);
    // Newest first.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0][8], s("QD4"));
    std::sort(got.begin(), got.end());
    QList<QStringList> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(got, sorted);
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(DetailReportTest, IssueListsAbsoluteQuantitiesAndAmountsUpToTheLastSecondOfThePeriod)
{
    // QD2 at 23:30 on the last day; the lines in 副仓库 (QD4, QD6) are not
    // seen by the user.
    QList<QStringList> got = juneRows(kIssue);
    // Both sides are sorted, so here only the set of lines is checked, not their order.
    std::sort(got.begin(), got.end());
    const QList<QStringList> expected{
        {s("测试乙"), partner3, s("方式10"), s("1"), s("4"), s("2020-06-15 09:00:00"), s("主仓库"), s("FP-QD5"), s("QD5")},
        {s("测试甲"), partner4, s("方式9"), s("4"), s("12"), s("2020-06-30 23:30:00"), s("主仓库"), s("FP-QD2"), s("QD2")},
    };
    QList<QStringList> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(got, sorted);
}

TEST_F(DetailReportTest, WarehouseFilterTakesTheWarehouseOfEachLine)
{
    // Without this grant 副仓库 isn't in the list, and chooseWarehouse would fail.
    grantSecondWarehouse();
    const struct {
        const Library* library;
        const char* warehouse;
        QStringList documents;  // sorted
    } cases[] = {
        // QD4 is booked on 副仓库 but its stock-in line went into 主仓库.
        {&kReceipt, "主仓库", {s("QD1"), s("QD1"), s("QD4")}},
        {&kReceipt, "副仓库", {}},
        {&kIssue, "副仓库", {s("QD4"), s("QD6")}},
        {&kIssue, "主仓库", {s("QD2"), s("QD5")}},
        {&kIssue, "所有仓库", {s("QD2"), s("QD4"), s("QD5"), s("QD6")}},
    };
    // Each case opens the window anew; row.value(8) is the document number, and the lists are
    // compared sorted so that a repeated document such as QD1 counts once per line.
    for (const auto& c : cases) {
        QStringList documents;
        for (const QStringList& row : juneRows(*c.library, s(c.warehouse)))
            documents << row.value(8);
        documents.sort();
        EXPECT_EQ(documents, c.documents) << c.library->window << " " << c.warehouse;
    }
}

TEST_F(DetailReportTest, WarehouseListHoldsAllWarehousesAndTheOnesTheUserSees)
{
    QStringList items;
    callLibrary(kReceipt, [&](WindowBase* w) {
        QComboBox* combo = w->control<QComboBox>(QStringLiteral("CB_仓库"));
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(w->form()->windowTitle(), s(kReceipt.title));
        EXPECT_EQ(w->control<QLabel>(QStringLiteral("标签5"))->text(), s(kReceipt.band));
    });
    // The list holds 所有仓库 and then only the warehouses the user may see; 副仓库 is absent because
    // this test grants nothing.
    EXPECT_EQ(items, (QStringList{s("所有仓库"), s("主仓库")}));
}

TEST_F(DetailReportTest, WithoutWarehousePermissionNothingIsListed)
{
    // With every permission row of the user removed, a query under 所有仓库 lists nothing rather than
    // everything.
    run(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 员工编号='1000001'"));
    callLibrary(kIssue, [&](WindowBase* w) {
        QComboBox* combo = w->control<QComboBox>(QStringLiteral("CB_仓库"));
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->itemText(0), s("所有仓库"));
        setPeriod(w, kJune1, kJune30);
        query(w);
        EXPECT_TRUE(gridRowsOf(w).isEmpty());
    });
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(DetailReportTest, FailingWarehouseListIsReportedAndLeavesAllWarehousesOnly)
{
    // Renaming the permission table makes each read of it fail while the documents stay readable.
    run(QStringLiteral("ALTER TABLE 仓库查看权限 RENAME TO 仓库查看权限_旧"));
    // The list, then the first query (it reads the permissions too).
    driver.answerMessages({IDOK, IDOK});
    callLibrary(kReceipt, [&](WindowBase* w) {
        QComboBox* combo = w->control<QComboBox>(QStringLiteral("CB_仓库"));
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), s("所有仓库"));
        EXPECT_TRUE(gridRowsOf(w).isEmpty());
    });
    // Exactly two boxes are expected, one per failed read, and each opens with the program's error
    // prefix.
    ASSERT_EQ(driver.messages.size(), 2u);
    for (const RecordedMessage& m : driver.messages)
        EXPECT_TRUE(m.text.startsWith(s("程序出错了，出错信息：\r\n"))) << m.text.toStdString();
}

TEST_F(DetailReportTest, PeriodStartsOnTheSundayOfTheWeek)
{
    const struct {
        QDate today;
        QDate start;
    } cases[] = {
        {QDate(2026, 3, 5), QDate(2026, 3, 1)},  // Thursday
        {QDate(2026, 3, 7), QDate(2026, 3, 1)},  // Saturday
        {QDate(2026, 3, 8), QDate(2026, 3, 8)},  // Sunday
    };
    for (const auto& c : cases) {
        // setNow fixes the clock the window reads when it opens. The start is the Sunday on or
        // before today and the end is today, so a Sunday starts its own week.
        driver.setNow(QDateTime(c.today, QTime(15, 0)));
        callLibrary(kIssue, [&](WindowBase* w) {
            EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("Time_开始"))->date(), c.start) << c.today.toString().toStdString();
            EXPECT_EQ(w->control<QDateEdit>(QStringLiteral("Time_结束"))->date(), c.today);
        });
    }
}

TEST_F(DetailReportTest, FailedQueryShowsTheErrorAndLeavesTheGridEmpty)
{
    callLibrary(kReceipt, [&](WindowBase* w) {
        setPeriod(w, kJune1, kJune30);
        query(w);
        ASSERT_EQ(gridRowsOf(w).size(), 3);
        // The documents are broken while the window stays open, so it is the second query of the
        // same window that fails.
        breakDocuments();
        driver.answerMessages({IDOK});
        query(w);
        EXPECT_TRUE(gridRowsOf(w).isEmpty());
        // The failed query empties the rows but keeps the headers.
        EXPECT_EQ(headers(w), kColumns);
    });
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(s("程序出错了，出错信息：\r\n"))) << driver.messages[0].text.toStdString();
    // The message must carry the error text after the prefix, not the prefix alone.
    EXPECT_GT(driver.messages[0].text.size(), s("程序出错了，出错信息：\r\n").size());
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
}

TEST_F(DetailReportTest, PrintShowsTheRowsUnderTheTitleAndThePeriodOfTheLastQuery)
{
    QList<ReportObject> previews;
    // The handler collects each report instead of showing a preview; QList keeps copies, so r can
    // be inspected after the window is gone.
    ReportObject::SetPreviewHandler([&](ReportObject& r) { previews << r; });
    callLibrary(kIssue, [&](WindowBase* w) {
        setPeriod(w, kJune1, kJune30);
        query(w);
        // Dates changed without a new query: the report keeps the queried period.
        setPeriod(w, QDate(2021, 1, 1), QDate(2021, 1, 31));
        w->control<QPushButton>(QStringLiteral("Button_打印"))->click();
    });
    ASSERT_EQ(previews.size(), 1);
    ReportObject& r = previews[0];
    EXPECT_EQ(r.title(), s(kIssue.reportTitle));
    QStringList boxes;
    for (const ReportBox& b : r.definition().header.boxes)
        boxes << r.boxText(b, -1);
    EXPECT_TRUE(boxes.contains(s(kIssue.reportTitle)));
    EXPECT_TRUE(boxes.contains(s("2020-06-01/2020-06-30"))) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.contains(s("制表人:") + gCurrentUser.Employee.name));
    // process fills the records from the queried rows; the two issue lines give amounts 12 and 4,
    // which sort as strings to 12 before 4.
    ASSERT_TRUE(r.process());
    ASSERT_EQ(r.recordCount(), 2);
    QStringList amounts;
    for (int i = 0; i < r.recordCount(); ++i)
        amounts << r.recordValue(i, s("金额")).toString();
    amounts.sort();
    EXPECT_EQ(amounts, (QStringList{s("12"), s("4")}));
    // The report belonged to the call.
    EXPECT_EQ(r.fieldNames(), kColumns);
}

TEST_F(DetailReportTest, ExportWritesTheXlsxFileTheDialogNamed)
{
    const struct {
        const char* answer;   // what the save dialog returns ("" cancelled)
        const char* written;  // the file written, "" none
    } cases[] = {
        {"导出一", "导出一.xlsx"},
        {"导出二.XLSX", "导出二.XLSX"},
        {"导出三.xlsx", "导出三.xlsx"},
        {"导出四.txt", "导出四.txt.xlsx"},
        {"", ""},
    };
    // The suffix check ignores case, so 导出二.XLSX is kept as named, while .txt is not the workbook
    // suffix and gets .xlsx appended.
    for (const auto& c : cases) {
        driver.shellOpened.clear();
        // An empty answer is how the driver reports a cancelled dialog; any other answer is placed
        // in the test home.
        driver.fileAnswers.push_back(QString::fromUtf8(c.answer).isEmpty() ? QString() : home + QLatin1Char('/') + s(c.answer));
        callLibrary(kReceipt, [&](WindowBase* w) {
            setPeriod(w, kJune1, kJune30);
            query(w);
            w->control<QPushButton>(QStringLiteral("Button_导出"))->click();
        });
        if (QString::fromUtf8(c.written).isEmpty()) {
            // A cancelled export writes nothing and opens nothing in the shell.
            EXPECT_TRUE(driver.shellOpened.isEmpty());
            continue;
        }
        const QString file = home + QLatin1Char('/') + s(c.written);
        EXPECT_TRUE(QFileInfo(file).isFile() && QFileInfo(file).size() > 0) << c.written;
        EXPECT_EQ(driver.shellOpened, QStringList{file}) << c.written;
        QFile xlsx(file);
        ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
        // An xlsx workbook is a zip archive, whose first two bytes are PK.
        EXPECT_TRUE(xlsx.read(2) == "PK") << "not a workbook: " << c.written;
    }
    EXPECT_TRUE(driver.messages.empty());

    // The dialog asked about the name typed, not about the one with the
    // suffix added: an existing file of that name is asked about here.
    const QString taken = home + s("/导出四.txt.xlsx");
    // IDNO keeps the old bytes and opens nothing; IDYES replaces them with a workbook and opens it
    // once.
    for (const int answer : {IDNO, IDYES}) {
        QFile old(taken);
        // The old file is rewritten on each round, so both answers start from the same contents.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        driver.messages.clear();
        driver.shellOpened.clear();
        driver.fileAnswers.push_back(home + s("/导出四.txt"));
        driver.answerMessages({answer});
        callLibrary(kReceipt, [&](WindowBase* w) {
            setPeriod(w, kJune1, kJune30);
            query(w);
            w->control<QPushButton>(QStringLiteral("Button_导出"))->click();
        });
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, s("导出四.txt.xlsx 已存在。\r\n要替换它吗？"));
        QFile now(taken);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.read(3), answer == IDYES ? QByteArray("PK\x03") : QByteArray("old"));
        EXPECT_EQ(driver.shellOpened.size(), answer == IDYES ? 1 : 0);
    }
}

TEST_F(DetailReportTest, BothLibrariesTwiceLeaveTheHostsConnectionAndUserAsTheyWere)
{
    // Copies are taken before the calls. The connection is then compared by instance and the user
    // field by field, over two rounds of both libraries.
    const ConnectionObject connection = gConnection;
    const CurrentUserRecord user = gCurrentUser;
    for (const Library* l : {&kReceipt, &kIssue, &kReceipt, &kIssue}) {
        // modalsOpened grows by one per call, and its new entry must be this library's window.
        const int before = driver.modalsOpened.size();
        callLibrary(*l, [&](WindowBase* w) {
            setPeriod(w, kJune1, kJune30);
            query(w);
            EXPECT_FALSE(gridRowsOf(w).isEmpty());
        });
        EXPECT_EQ(driver.modalsOpened.size(), before + 1);
        EXPECT_EQ(driver.modalsOpened.value(before), s(l->window));
        EXPECT_TRUE(gConnection.sameInstance(connection));
        EXPECT_TRUE(gConnection.isOpen());
        EXPECT_EQ(gCurrentUser.Employee.code, user.Employee.code);
        EXPECT_EQ(gCurrentUser.Employee.name, user.Employee.name);
        EXPECT_EQ(gCurrentUser.Rights, user.Rights);
        EXPECT_EQ(gCurrentUser.Department.code, user.Department.code);
        EXPECT_EQ(gCurrentUser.Company.code, user.Company.code);
    }
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(DetailReportTest, MainWindowMenusOpenTheReports)
{
    for (const Library* l : {&kReceipt, &kIssue}) {
        driver.onModal(s(l->window), [](WindowBase* w) { w->close(); });
        // LaunchPlugin is the menu path, and its third argument is the event it logs, so two
        // matching log rows are expected after both menus.
        LaunchPlugin(s(l->call), QString(), l == &kReceipt ? s("查看物品入库明细") : s("查看物品出库明细"));
    }
    EXPECT_EQ(driver.modalsOpened, (QStringList{s(kReceipt.window), s(kIssue.window)}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 IN ('查看物品入库明细','查看物品出库明细')")), 2);
}

// The child of the test below, where neither library was loaded before.
WB_CHILD_ENTRY(DetailLibrariesRegisterOnlyTheirOwnWindow)
{
    // This runs in a fresh child process, so neither window class is registered yet, and loading
    // one library must register its own window alone.
    Runtime& rt = Runtime::instance();
    EXPECT_FALSE(rt.hasWindowClass(s(kReceipt.window)));
    EXPECT_FALSE(rt.hasWindowClass(s(kIssue.window)));
    // RTLD_LOCAL keeps each library's symbols out of the global scope, so the lookups below go
    // through each library's own handle.
    ASSERT_NE(dlopen(QFile::encodeName(builtLibrary(kReceipt.file)).constData(), RTLD_NOW | RTLD_LOCAL), nullptr);
    EXPECT_TRUE(rt.hasWindowClass(s(kReceipt.window)));
    EXPECT_FALSE(rt.hasWindowClass(s(kIssue.window)));
    ASSERT_NE(dlopen(QFile::encodeName(builtLibrary(kIssue.file)).constData(), RTLD_NOW | RTLD_LOCAL), nullptr);
    EXPECT_TRUE(rt.hasWindowClass(s(kIssue.window)));
    // Only the entry and, beside it, the program's build mark are
    // exported.
    for (const Library* l : {&kReceipt, &kIssue}) {
        // RTLD_NOLOAD only returns a handle to a library already loaded, adding a reference that
        // dlclose then drops.
        void* h = dlopen(QFile::encodeName(builtLibrary(l->file)).constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(dlsym(h, WB_PLUGIN_ENTRY_NAME), nullptr);
        const auto* mark = static_cast<const char*>(dlsym(h, WB_PLUGIN_BUILD_MARK_NAME));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(QString::fromUtf8(mark), PluginBuildMark());
        // This mangled name of an internal function must not resolve, showing it is not exported.
        EXPECT_EQ(dlsym(h, "_Z16DetailConnectionv"), nullptr);
        dlclose(h);
    }
}

// Each library registers only its own window: checked in a process of its
// own.
TEST(DetailLibraries, EachRegistersOnlyItsOwnWindowAndCarriesTheBuildMark)
{
    QProcess child;
    // The name selects the WB_CHILD_ENTRY above; the child's output is printed only when its exit
    // code is nonzero.
    ASSERT_NO_FATAL_FAILURE(RunThisProgramAsChild(child, QStringLiteral("DetailLibrariesRegisterOnlyTheirOwnWindow")));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}
