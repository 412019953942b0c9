// What the document list does with its current document: opening it by
// double-click or 查看明细 (not from the header row), and deleting or
// reversing it with the rights 95 and 94, the list refreshed after it.

#include "platform/report/Report.h"
#include "queries/DocumentListFixture.h"

#include <QHeaderView>

// The fixture replaces the report preview with a handler that only records each report's title, so
// opening a document from the list can be counted and checked without showing a window; the
// previous handler is put back in TearDown.
class DocumentActionsTest : public DocumentListTest {
protected:
    void SetUp() override
    {
        DocumentListTest::SetUp();
        // SetPreviewHandler returns the handler it replaces; keeping it lets TearDown restore it,
        // because the lambda captures this and must not outlive the fixture.
        m_oldPreview = ReportObject::SetPreviewHandler([this](ReportObject& r) { previews << r.title(); });
    }
    void TearDown() override
    {
        // Restored before the base TearDown so no later preview reaches a handler whose fixture is
        // already gone.
        ReportObject::SetPreviewHandler(m_oldPreview);
        DocumentListTest::TearDown();
    }
    // Titles of the previews opened so far, in order; the tests compare its size to tell whether a
    // click or an action opened the current document.
    QStringList previews;
    ReportObject::PreviewHandler m_oldPreview;
};

TEST_F(DocumentActionsTest, ADoubleClickBelowTheHeaderAndViewDetailsOpenTheCurrentDocument)
{
    const QString stocktakeReport = QStringLiteral("库存盘点一览表（历史）");
    // Mode 1 with the group 盘点单据 lists PD008 alone, so data row 1 is that stocktake.
    DocumentListWindow* list = query(1, "盘点单据");
    ASSERT_NE(list, nullptr);
    GridObject& g = list->grid();
    ASSERT_EQ(numbers(list), QStringList{"PD008"});

    QHeaderView* header = g.widget()->horizontalHeader();
    // A double-click at x 20, halfway down the horizontal header, lands on the header row, which
    // must open nothing.
    gridtest::doubleClick(header->viewport(), QPoint(20, header->height() / 2));
    ProcessEvents();
    EXPECT_TRUE(previews.isEmpty());

    // Row 1, column 2 is the first data row, PD008, so exactly one stocktake preview is recorded.
    gridtest::doubleClick(g.widget()->viewport(), gridtest::cellCenter(g, 1, 2));
    ProcessEvents();
    EXPECT_EQ(previews, QStringList{stocktakeReport});

    // The current row is still 1 after the double-click, so 查看明细 opens the same document a second
    // time.
    trigger(list, QStringLiteral("查看明细"));
    EXPECT_EQ(previews, QStringList({stocktakeReport, stocktakeReport}));
    // Row 0 is the header row: 查看明细 then opens nothing and the count stays at 2.
    g.setRow(0);
    trigger(list, QStringLiteral("查看明细"));
    EXPECT_EQ(previews.size(), 2);
}

TEST_F(DocumentActionsTest, DeletingAndReversingAskFirstAndRefreshTheList)
{
    const QString reverseQuestion = QStringLiteral("将对单号为：RK001的单据反冲，反冲后将恢复库存，你确定要反冲吗？");
    const QString deleteQuestion =
        QStringLiteral("将对单号为：CG002的单据删除，删除后不可恢复。\r\n且恢复库存，你确定要删掉吗？");
    struct Case {
        const char* name;
        const char* action;
        const char* number;
        int answer;
        QStringList messages;
        const char* stateAfter;  // "" when the document is gone
        bool listed;
    };
    // The cases share one database and run in order: the refusal leaves RK001 at state 1, the next
    // case reverses it to 3, the third reverses it again and gets the failure text while it stays
    // 3, and the delete removes CG002 so no state is found.
    const Case cases[] = {
        {"reverse refused", "单据反冲", "RK001", IDNO, {reverseQuestion}, "1", true},
        {"reverse", "menu_单据反冲", "RK001", IDYES, {reverseQuestion, "所选单据反冲成功，相应物料库存被恢复。"}, "3", true},
        {"reverse twice fails", "单据反冲", "RK001", IDYES,
         {reverseQuestion, "反冲单据失败了，麻烦通知管理员作个记录，谢谢。"}, "3", true},
        {"delete", "删除单据", "CG002", IDYES, {deleteQuestion, "所选单据成功删除，相应物料库存也被恢复。"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is queried again for every case so it shows what the previous case left.
        DocumentListWindow* list = query(1, "入库单据");
        ASSERT_NE(list, nullptr);
        GridObject& g = list->grid();
        g.setRow(rowWith(g, 1, QString::fromUtf8(c.number)));
        driver.messages.clear();
        // A refusal answers only the question; a yes also needs an OK for the result or failure
        // message that follows.
        if (c.answer == IDNO)
            driver.answerMessages({IDNO});
        else
            driver.answerMessages({IDYES, IDOK});
        // 单据反冲 and menu_单据反冲 are the same action from the toolbar and the menu, and are expected
        // to ask and answer alike.
        trigger(list, QString::fromUtf8(c.action));
        EXPECT_EQ(driver.messageTexts(), c.messages);
        EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = ?"), {QString::fromUtf8(c.number)}),
                  QString::fromUtf8(c.stateAfter));
        // numbers() starts at grid row 1, so the grid row of the document is this index plus 1.
        const int row = numbers(list).indexOf(QString::fromUtf8(c.number));
        EXPECT_EQ(row >= 0, c.listed);
        // A reversed document stays in the list, red.
        if (row >= 0 && QString::fromUtf8(c.stateAfter) == u"3") {
            EXPECT_EQ(g.cellForeColor(row + 1, 2), 255);
        }
    }
}

// The first two cases show that the administrator on the header row gets no message at all, while
// the keeper is refused whether a data row or the header row is current.
TEST_F(DocumentActionsTest, WithoutTheRightTheRefusalComesEvenWithoutADocument)
{
    // The keeper holds neither 94 nor 95; the administrator holds both.
    struct Case {
        bool keeper;
        bool dataRow;
        const char* action;
        QStringList messages;
    };
    const QString refused = QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！");
    const Case cases[] = {
        {false, false, "删除单据", {}},            {false, false, "menu_单据反冲", {}},
        {true, true, "删除单据", {refused}},       {true, false, "删除单据", {refused}},
        {true, true, "menu_单据反冲", {refused}},  {true, false, "单据反冲", {refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.keeper ? " keeper" : " admin") + (c.dataRow ? " row" : " header"));
        // The keeper logs in only once; later keeper cases reuse that session because the current
        // employee code is already 1000002.
        if (c.keeper && gCurrentUser.Employee.code != u"1000002")
            logInAsKeeper();
        DocumentListWindow* list = query(1, "入库单据");
        ASSERT_NE(list, nullptr);
        list->grid().setRow(c.dataRow ? 1 : 0);
        driver.messages.clear();
        // An OK is queued only when a refusal is expected, since the administrator's cases show
        // nothing.
        if (!c.messages.isEmpty())
            driver.answerMessages({IDOK});
        trigger(list, QString::fromUtf8(c.action));
        EXPECT_EQ(driver.messageTexts(), c.messages);
        // CG002 stays the only reversed document, so no case reversed anything.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 状态 = 3")), 1);
    }
    // All 13 documents of the fixture are still there, so no case deleted one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 13);
}

TEST_F(DocumentActionsTest, ARightThatCannotBeLookedUpIsADatabaseFaultNotARefusal)
{
    const struct {
        bool dataRow;
        const char* action;
    } cases[] = {{true, "删除单据"}, {false, "删除单据"}, {true, "menu_单据反冲"}, {false, "单据反冲"}};
    const QString prefix = QStringLiteral("程序出错了，出错信息：\r\n");
    DocumentListWindow* list = query(1, "入库单据");
    ASSERT_NE(list, nullptr);
    // Renaming the 权限 column makes looking up the right fail; it is renamed back below so the
    // final counts and TearDown see the table whole.
    run(QStringLiteral("ALTER TABLE 员工信息 RENAME COLUMN 权限 TO 权限_暂存"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.dataRow ? " row" : " header"));
        list->grid().setRow(c.dataRow ? 1 : 0);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        trigger(list, QString::fromUtf8(c.action));
        // Each case shows exactly one message: the error prefix followed by a non-empty detail,
        // never the refusal text.
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.startsWith(prefix)) << driver.messages[0].text.toStdString();
        EXPECT_GT(driver.messages[0].text.size(), prefix.size());
    }
    run(QStringLiteral("ALTER TABLE 员工信息 RENAME COLUMN 权限_暂存 TO 权限"));
    // With the right lookup failing, nothing was reversed or deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 状态 = 3")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 13);
}
