// The query dialog and the two document lists: the list each mode opens,
// kind groups and the state tree, the criteria, the literal number search,
// the right of document query, the issue preload and the list print, the
// rights of the stock windows the list opens, every approver named.

#include "core/DataAccess.h"
#include "database/DemoData.h"
#include "documents/DocumentHandOver.h"
#include "documents/StockEntryWindow.h"
#include "platform/report/ReportTestTools.h"
#include "queries/DocumentListFixture.h"
#include "queries/QueryHandOver.h"

#include <QDir>
#include <QFile>

namespace {

// For each query mode: the window the dialog must open, that window's title, and the line it must
// write to the system log.
struct ModeCase {
    int mode;
    const char* window;
    const char* title;
    const char* logLine;
};

}  // namespace

TEST_F(DocumentListTest, TheQueryDialogOpensTheListOfItsModeAndLogsTheQuery)
{
    // The log line names 入库单据 because that group is the combo's first item and is left chosen; the
    // range runs from the default start date to the end date set below.
    const ModeCase cases[] = {
        {1, "DocumentListWindow", "单据查询", "查看所有仓库入库单据单据:2026-03-01 至 2026-03-31"},
        {2, "MyDocumentsWindow", "我的单据", "查看私人单据:2026-03-01 至 2026-03-31"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.window);
        Runtime::instance().handOver<QueryHandOver>().queryMode = c.mode;
        WindowBase* dialog = open<WindowBase>("DocumentQueryWindow");
        ASSERT_NE(dialog, nullptr);
        auto* warehouses = dialog->control<QComboBox>(QStringLiteral("CB_仓库"));
        // Only 主仓库 is offered beside 所有仓库, because 80002 is not granted to the administrator; 所有仓库
        // carries -1 as its data.
        ASSERT_EQ(warehouses->count(), 2);
        EXPECT_EQ(warehouses->itemText(0), QStringLiteral("所有仓库"));
        EXPECT_EQ(warehouses->itemData(0).toInt(), -1);
        EXPECT_EQ(warehouses->itemText(1), QStringLiteral("主仓库"));
        // The start date defaults to the first day of the login month.
        EXPECT_EQ(dialog->control<QDateEdit>(QStringLiteral("Time_开始时间"))->date(), QDate(2026, 3, 1));
        auto* kinds = dialog->control<QComboBox>(QStringLiteral("CB_单据类型"));
        QStringList groups;
        QList<int> data;
        for (int i = 0; i < kinds->count(); ++i) {
            groups << kinds->itemText(i);
            data << kinds->itemData(i).toInt();
        }
        EXPECT_EQ(groups, QStringList({"入库单据", "出库单据", "装拆单据", "调拨单据", "盘点单据", "报损单报"}));
        EXPECT_EQ(data, QList<int>({1, 2, 3, 5, 6, 14}));
        dialog->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(QDate(2026, 3, 31));
        // The dialog may be deleted or only closed after the query; the QPointer lets both
        // outcomes pass without touching a freed object.
        QPointer<WindowBase> guard(dialog);
        click(dialog, "Button_查询");
        ProcessEvents();
        EXPECT_TRUE(guard.isNull() || guard->isClosed());

        auto* list = qobject_cast<DocumentListWindow*>(Runtime::instance().findWindow(QString::fromUtf8(c.window)));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->form()->windowTitle(), QString::fromUtf8(c.title));
        // The highest ID is the newest log row, the one this query wrote.
        EXPECT_EQ(scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID DESC LIMIT 1")),
                  QString::fromUtf8(c.logLine));
    }
    // A second query refreshes the open list in place.
    DocumentListWindow* before = qobject_cast<DocumentListWindow*>(
        Runtime::instance().findWindow(QStringLiteral("DocumentListWindow")));
    // Querying 报损单报 again returns the same window pointer, its rows replaced.
    DocumentListWindow* after = query(1, "报损单报");
    EXPECT_EQ(before, after);
    EXPECT_EQ(numbers(after), QStringList{"BS009"});
}

TEST_F(DocumentListTest, KindGroupsListTheirProcessedDocumentsOfTheGrantedWarehousesInTheRange)
{
    // 装拆单据 has no document in the fixture, so its list is empty.
    const std::pair<const char*, QStringList> cases[] = {
        // CG002 is reversed and listed with the processed ones; RK012 at
        // 23:59:59 of the last day counts; RK010 is in a warehouse the user
        // may not see; RK013 is dated after the range.
        {"入库单据", {"CG002", "RK001", "RK011", "RK012"}},
        {"出库单据", {"XS005"}},
        {"装拆单据", {}},
        {"调拨单据", {"DB006"}},
        {"盘点单据", {"PD008"}},
        {"报损单报", {"BS009"}},
    };
    for (const auto& [group, expected] : cases) {
        SCOPED_TRACE(group);
        DocumentListWindow* list = query(1, group);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(numbers(list), expected);
    }
    // A chosen warehouse filters on itself alone.
    const DocListCriteria other{QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("80002"), 1};
    // DocumentListQuery is called directly with 80002 as the warehouse, because the dialog does
    // not offer a warehouse the user cannot see; the second field of the only row is RK010.
    const BoundQuery q = DocumentListQuery(1, DocStateFilter::Processed, other, QStringLiteral("1000001"), false);
    EXPECT_EQ(rows(q.sql, q.values).size(), 1);
    EXPECT_EQ(rows(q.sql, q.values).value(0).value(1), QStringLiteral("RK010"));
}

TEST_F(DocumentListTest, TheStateTreeListsEachBranchAndAReversedRowIsRed)
{
    struct Case {
        int mode;
        const char* item;
        QStringList expected;
    };
    // Every list is opened with 出库单据, so the documents shown come from the tree item chosen, not
    // from the group picked in the dialog.
    const Case cases[] = {
        {1, "入库单据/被拒绝", {"CG003"}},
        {1, "申领单据/已处理", {"LH007"}},
        {1, "盘点单据", {"PD008"}},
        {1, "入库单据/已处理", {"CG002", "RK001", "RK011", "RK012"}},
        {2, "入库单据/未处理", {"RK004"}},
        {2, "入库单据/被拒绝", {"CG003"}},
        {2, "报损单据", {"BS009"}},
        // The user's own list holds only what the user handled.
        {2, "入库单据/已处理", {"CG002", "RK001", "RK012"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        DocumentListWindow* list = query(c.mode, "出库单据");
        ASSERT_NE(list, nullptr);
        // chooseTree fails the test if any part of the path is missing from the tree.
        chooseTree(list, QString::fromUtf8(c.item));
        EXPECT_EQ(numbers(list), c.expected);
    }
    // The whole list has no 未处理 branch; a group node itself changes nothing.
    DocumentListWindow* list = query(1, "出库单据");
    auto* tree = list->control<QTreeWidget>(QStringLiteral("树型框1"));
    // Mode 1 has no 未处理 branch, while the 我的单据 cases above reach 入库单据/未处理.
    EXPECT_TRUE(tree->findItems(QStringLiteral("未处理"), Qt::MatchRecursive).isEmpty());
    chooseTree(list, QStringLiteral("入库单据"));
    // Choosing a group node alone leaves the rows the query gave, XS005.
    EXPECT_EQ(numbers(list), QStringList{"XS005"});

    chooseTree(list, QStringLiteral("入库单据/已处理"));
    GridObject& g = list->grid();
    // The kind and state columns are hidden, yet the state still sets the colour of the reversed
    // CG002.
    EXPECT_TRUE(g.colHidden(g.colByHeader(QStringLiteral("单据类型"))));
    EXPECT_TRUE(g.colHidden(g.colByHeader(QStringLiteral("状态"))));
    EXPECT_EQ(g.cellForeColor(rowWith(g, 1, QStringLiteral("CG002")), 2), 255);
    EXPECT_NE(g.cellForeColor(rowWith(g, 1, QStringLiteral("RK001")), 2), 255);
    // Four documents of 10 paid and 5 on account.
    EXPECT_EQ(list->totalText(), QStringLiteral("金额总计:60"));
    chooseTree(list, QStringLiteral("盘点单据"));
    // The stocktake branch shows no total at all rather than a total of 0.
    EXPECT_EQ(list->totalText(), QString());
}

TEST_F(DocumentListTest, TheSearchMatchesTheTypedTextLiterally)
{
    // These four are dated in 2025, outside the queried month, so they can appear only because the
    // search ignores the date range.
    const QDateTime when(QDate(2025, 1, 1), QTime(9, 0));
    for (const char* number : {"RK%0A", "RKX0A", "RK'9", "RK_9"})
        addDocument(QString::fromUtf8(number), 1, 1, QStringLiteral("80001"), QStringLiteral("1000001"), when);
    struct Case {
        int mode;
        const char* text;
        QStringList expected;
    };
    // The cases show %, _ and ' taken as plain characters: K%0 matches RK%0A and not RKX0A, and
    // K_9 matches only RK_9. For RK0, mode 1 leaves out RK004 (state 0) and RK010 (not granted)
    // but keeps RK013 from April; mode 2 leaves out RK011, handled by the keeper. The lower-case
    // rk0 finds nothing.
    const Case cases[] = {
        {1, "K%0", {"RK%0A"}},
        {1, "K'9", {"RK'9"}},
        {1, "K_9", {"RK_9"}},
        // Every date and kind; states above 0 in the warehouses the user sees.
        {1, "RK0", {"RK001", "RK011", "RK012", "RK013"}},
        // The user's own, in every state and warehouse.
        {2, "RK0", {"RK001", "RK004", "RK010", "RK012", "RK013"}},
        // Shorter than 3 bytes: the list stays as it was.
        {1, "12", {"XS005"}},
        {1, "单", {"XS005"}},
        {1, "rk0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DocumentListWindow* list = query(c.mode, "出库单据");
        ASSERT_NE(list, nullptr);
        auto* box = list->control<QLineEdit>(QStringLiteral("Edit_搜索"));
        // The list is queried again for every case, so a text that starts no search leaves the
        // query's XS005.
        box->clear();
        box->setText(QString::fromUtf8(c.text));
        ProcessEvents();
        EXPECT_EQ(numbers(list), c.expected);
    }
}

TEST_F(DocumentListTest, WithoutTheRightOfDocumentQueryAUserSeesOnlyTheDocumentsHeHandled)
{
    // The keeper lacks the right of document query, so both the list and the search are limited to
    // RK011, the one document the keeper handled.
    logInAsKeeper();
    DocumentListWindow* list = query(1, "入库单据");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(numbers(list), QStringList{"RK011"});
    auto* box = list->control<QLineEdit>(QStringLiteral("Edit_搜索"));
    box->setText(QStringLiteral("RK0"));
    ProcessEvents();
    EXPECT_EQ(numbers(list), QStringList{"RK011"});
}

TEST_F(DocumentListTest, TurningDocumentsIntoAnIssueMergesTheirLinesWithTheCompanysStock)
{
    // The same goods item and batch in two documents, one line leaving the
    // warehouse; a line of another warehouse does not come along, nor does
    // another company's stock of the batch.
    addLine(QStringLiteral("RK001"), QStringLiteral("BG13000004"), 3, 2.3, QStringLiteral("A-01"));
    // The two A-01 lines of BG13000004 merge into one line of quantity 3 + 5 = 8, the outgoing
    // sign dropped, at price (3×2.3 + 5×2.5) / 8 = 19.4 / 8 = 2.425 and amount 19.4.
    addLine(QStringLiteral("RK012"), QStringLiteral("BG13000004"), -5, 2.5, QStringLiteral("A-01"));
    addLine(QStringLiteral("RK012"), QStringLiteral("13000006"), 2, 75);
    // This line is in 80002, so it stays out of every issue.
    addLine(QStringLiteral("RK001"), QStringLiteral("13000007"), 4, 99, QVariant(), QStringLiteral("80002"));
    run(QStringLiteral("INSERT INTO 公司信息(编号,名称) VALUES('20002','另一公司')"));
    run(QStringLiteral("INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) "
                       "VALUES('20002','80001','BG13000004','A-01',999,1)"));

    struct Case {
        const char* item;
        const char* window;
    };
    const Case cases[] = {{"menu_销售出库", "SalesIssueEntryWindow"},
                          {"menu_采购退货", "PurchaseReturnEntryWindow"},
                          {"menu_生产资料", "MaterialIssueEntryWindow"},
                          {"menu_其它出库", "OtherIssueEntryWindow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        DocumentListWindow* list = query(1, "入库单据");
        ASSERT_NE(list, nullptr);
        selectNumbers(list, {QStringLiteral("RK001"), QStringLiteral("RK012")});
        trigger(list, QString::fromUtf8(c.item));
        auto* entry = qobject_cast<StockEntryWindow*>(Runtime::instance().findWindow(QString::fromUtf8(c.window)));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(lines(entry->grid(), {0, 1, 2, 5, 6, 7, 8, 10}),
                  QList<QStringList>({{"1", "13000006", "无线鼠标", "2", "75", "150", "", "15"},
                                      {"2", "BG13000004", "签字笔", "8", "2.425", "19.4", "A-01", "120"}}));
        entry->close();
        ProcessEvents();
    }
    // With nothing selected the issue starts blank.
    DocumentListWindow* list = query(1, "入库单据");
    // With no row selected the issue opens with its header row only.
    list->grid().clearSelection();
    trigger(list, QStringLiteral("menu_其它出库"));
    auto* entry = qobject_cast<StockEntryWindow*>(Runtime::instance().findWindow(QStringLiteral("OtherIssueEntryWindow")));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->grid().rows(), 1);
}

TEST_F(DocumentListTest, TheToolbarOpensTheEntryWindowsAndPrintsOnlyTheWholeList)
{
    // In 我的单据, 打印列表 and 设置列数 open no file, and neither delete action exists.
    DocumentListWindow* mine = query(2, "入库单据");
    ASSERT_NE(mine, nullptr);
    for (const char* caption : {"打印列表", "设置列数"})
        trigger(mine, QString::fromUtf8(caption));
    EXPECT_TRUE(driver.shellOpened.isEmpty());
    EXPECT_EQ(mine->form()->findChild<QAction*>(QStringLiteral("删除单据")), nullptr);
    EXPECT_EQ(mine->form()->findChild<QAction*>(QStringLiteral("menu_删除单据")), nullptr);

    DocumentListWindow* list = query(1, "入库单据");
    trigger(list, QStringLiteral("打印列表"));
    // The print writes a workbook named after the list's title into the test's home directory and
    // hands it to the shell to open.
    const QString xlsx = QDir(scratch().home).filePath(QStringLiteral("单据查询.xlsx"));
    ASSERT_TRUE(QFile::exists(xlsx));
    EXPECT_EQ(driver.shellOpened, QStringList{xlsx});
    EXPECT_TRUE(XlsxText(xlsx).contains(QStringLiteral("RK012")));

    trigger(list, QStringLiteral("物品调拨"));
    EXPECT_NE(Runtime::instance().findWindow(QStringLiteral("TransferEntryWindow")), nullptr);
    trigger(list, QStringLiteral("仓库盘点"));
    EXPECT_NE(Runtime::instance().findWindow(QStringLiteral("StocktakeWindow")), nullptr);

    // 查找单据 asks again for the list it was opened from.
    driver.onModal(QStringLiteral("DocumentQueryWindow"), [](WindowBase* dialog) {
        auto* kinds = dialog->control<QComboBox>(QStringLiteral("CB_单据类型"));
        kinds->setCurrentIndex(kinds->findText(QStringLiteral("盘点单据")));
        dialog->control<QPushButton>(QStringLiteral("Button_查询"))->click();
    });
    // The hand-over is set to mode 2 beforehand, yet the mode-1 list is the one refilled with
    // PD008, so the hand-over value does not decide which list is refreshed.
    Runtime::instance().handOver<QueryHandOver>().queryMode = 2;
    trigger(list, QStringLiteral("查找单据"));
    EXPECT_EQ(numbers(list), QStringList{"PD008"});

    trigger(list, QStringLiteral("退出"));
    // 退出 closes the list, so the runtime no longer finds it.
    EXPECT_EQ(Runtime::instance().findWindow(QStringLiteral("DocumentListWindow")), nullptr);
}

TEST_F(DocumentListTest, TheStockWindowsItOpensAskForTheRightsTheMainWindowAsksFor)
{
    addLine(QStringLiteral("RK011"), QStringLiteral("13000006"), 2, 75);
    logInAsKeeper();  // rights 1, 27, 52 and 56 only
    DocumentListWindow* list = query(1, "入库单据");
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* action;
        const char* window;
        bool granted;
    };
    // Of the six windows, only the sales issue is granted to the keeper; the other five are
    // refused.
    const Case cases[] = {
        {"仓库盘点", "StocktakeWindow", false},           {"物品调拨", "TransferEntryWindow", false},
        {"menu_采购退货", "PurchaseReturnEntryWindow", false}, {"menu_生产资料", "MaterialIssueEntryWindow", false},
        {"menu_其它出库", "OtherIssueEntryWindow", false},  {"menu_销售出库", "SalesIssueEntryWindow", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        selectNumbers(list, {QStringLiteral("RK011")});
        // Each refusal is a message that needs an OK.
        if (!c.granted)
            driver.answerMessages({IDOK});
        trigger(list, QString::fromUtf8(c.action));
        WindowBase* opened = Runtime::instance().findWindow(QString::fromUtf8(c.window));
        EXPECT_EQ(opened != nullptr, c.granted);
        EXPECT_EQ(driver.messageTexts(), c.granted ? QStringList() : QStringList{kNoPermissionMessage});
        if (auto* entry = qobject_cast<StockEntryWindow*>(opened)) {
            // Two rows: the header and the single line added to RK011 above.
            EXPECT_EQ(entry->grid().rows(), 2);  // the chosen document's line
            entry->close();
        }
        driver.messages.clear();
        ProcessEvents();
    }
    // No refused pre-fill waits for the next opening.
    const DocumentHandOver& h = Runtime::instance().handOver<DocumentHandOver>();
    // After five refusals and one opening that used it, the pre-fill is empty and its kind is back
    // to 0.
    EXPECT_TRUE(h.preloadDocuments.isEmpty());
    EXPECT_EQ(h.preloadKind, 0);
}

TEST_F(DocumentListTest, TheApproverColumnNamesEveryApproverOfADocument)
{
    // 审核人 holds one approver, or the approvers of several steps.
    run(QStringLiteral("UPDATE 库单信息 SET 审核人 = ? WHERE 编号 = 'RK001'"), {QStringLiteral("1000002,1000001")});
    run(QStringLiteral("UPDATE 库单信息 SET 审核人 = ? WHERE 编号 = 'RK012'"), {QStringLiteral("1000002")});
    run(QStringLiteral("UPDATE 库单信息 SET 审核人 = ? WHERE 编号 = 'DB006'"), {QStringLiteral("1000002,9999999")});
    const struct {
        const char* group;
        const char* number;
        const char* approvers;
    } cases[] = {
        {"入库单据", "RK001", "admin,仓管员"},
        {"入库单据", "RK012", "仓管员"},
        {"调拨单据", "DB006", "仓管员"},  // a number no employee has is left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        DocumentListWindow* list = query(1, c.group);
        ASSERT_NE(list, nullptr);
        const int row = rowWith(list->grid(), 1, QString::fromUtf8(c.number));
        // Row 0 is the header, so a row above 0 proves the document is listed.
        ASSERT_GT(row, 0);
        EXPECT_EQ(list->grid().textMatrix(row, list->grid().colByHeader(QStringLiteral("审核人"))),
                  QString::fromUtf8(c.approvers));
    }
}
