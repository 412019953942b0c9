// The global custom fields: adding, renaming and deleting them, with or
// without the values the assets hold for them, in one transaction.

#include "assets/CustomFieldEditWindow.h"
#include "assets/GlobalCustomFieldsWindow.h"
#include "masterdata/GoodsTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Tests the global custom fields window through its grid and buttons against a seeded database.
// The fixture seeds two listed fields and three asset values, one of them under a number with no
// field. Its helpers work together: openList opens the window, typeName queues the handler for the
// modal edit window before the click that opens it, and tick checks a row found by its field
// number. The tests cover which cells accept edits, trimmed adds, renames kept exactly as typed,
// the two delete prompts, batched deletion inside one transaction, and errors that keep the edit
// window open.
class GlobalFieldsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        seed();
    }

    // Two global fields with a value of an asset each, and the asset's own item.
    void seed()
    {
        run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES ('ZDY0000001', '保管人'), ('ZDY0000002', '资产标签')"));
        const QString value = QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号, 自定名称, 自定数据) VALUES (?, ?, ?, ?)");
        run(value, {"GDZC0001", "ZDY0000001", "保管人", "张三"});
        run(value, {"GDZC0001", "ZDY0000002", "资产标签", "A-1"});
        // ZDY0000099 has no field in the list, so no deletion here removes this value; it is the
        // one value left when the values are cleared.
        run(value, {"GDZC0001", "ZDY0000099", "颜色", "黑"});
    }

    GlobalCustomFieldsWindow* openList()
    {
        auto* w = qobject_cast<GlobalCustomFieldsWindow*>(rt.openWindow(QStringLiteral("GlobalCustomFieldsWindow")));
        // Lets the window finish loading its grid before the test reads it.
        ProcessEvents();
        return w;
    }

    // Queues the edit window: checks its captions, types the name, confirms.
    void typeName(const QString& name, const QString& title, const QString& button, const QString& shown)
    {
        // Must be queued before the click that opens the modal window. The handler checks the
        // title, the button caption and the prefilled text, then types the name and confirms,
        // which must close the window.
        driver.onModal(QStringLiteral("CustomFieldEditWindow"), [=](WindowBase* w) {
            EXPECT_EQ(w->form()->windowTitle(), title);
            EXPECT_EQ(w->control<QPushButton>(QStringLiteral("按钮1"))->text(), button);
            auto* edit = w->control<QLineEdit>(QStringLiteral("编辑框1"));
            EXPECT_EQ(edit->text(), shown);
            edit->setText(name);
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            EXPECT_TRUE(w->isClosed());
        });
    }

    static void tick(GridObject& grid, const QString& code)
    {
        // Field numbers sit in column 1; a missing number gives -1, and the assertion then fails
        // with that number printed.
        const int row = rowOf(grid, code, 1);
        ASSERT_GT(row, 0) << code.toStdString();
        // Column 0 is the tick column; -1 is the value these tests use to tick a row.
        grid.setValue(row, 0, -1);
    }
    static int rowOf(GridObject& grid, const QString& code, int col)
    {
        // Row 0 is the header, so the search starts at row 1.
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, col) == code)
                return r;
        return -1;
    }
};

TEST_F(GlobalFieldsTest, TheListShowsTheFieldsAndOnlyTheTickCanBeEdited)
{
    GlobalCustomFieldsWindow* w = openList();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("全局自定义信息"));
    GridObject& grid = w->fieldGrid();
    // Header plus the two seeded fields.
    ASSERT_EQ(grid.rows(), 3);
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("ZDY0000001"));
    EXPECT_EQ(grid.textMatrix(2, 2), QStringLiteral("资产标签"));
    for (int col = 0; col < 3; ++col) {
        bool cancel = false;
        // beforeEdit sets cancel for every column except 0, so only the tick column accepts edits.
        grid.events().beforeEdit(1, col, cancel);
        EXPECT_EQ(cancel, col != 0) << col;
    }
}

TEST_F(GlobalFieldsTest, AddingStoresATrimmedNameUnderANewNumberAndListsIt)
{
    GlobalCustomFieldsWindow* w = openList();
    // The blanks around the name are trimmed before it is stored; the add window opens with an
    // empty box.
    typeName(QStringLiteral("  存放楼层 "), QStringLiteral("添加自定义信息"), QStringLiteral("确认添加"), QString());
    w->control<QPushButton>(QStringLiteral("Button_增加"))->click();
    const QString number = scalar(QStringLiteral("SELECT 编号 FROM 全局定义 WHERE 名称 = ?"), {QStringLiteral("存放楼层")});
    // A new number is ZDY followed by seven more characters, ten in all, and differs from the
    // seeded one.
    EXPECT_TRUE(number.startsWith(QStringLiteral("ZDY")) && number.size() == 10) << number.toStdString();
    EXPECT_NE(number, QStringLiteral("ZDY0000001"));
    GridObject& grid = w->fieldGrid();
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.textMatrix(3, 1), number);
    EXPECT_EQ(grid.textMatrix(3, 2), QStringLiteral("存放楼层"));
    // One log entry per add, carrying the trimmed name.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"), {QStringLiteral("添加全局定义:存放楼层")}), 1);

    // A name of blanks only adds nothing.
    typeName(QStringLiteral("   "), QStringLiteral("添加自定义信息"), QStringLiteral("确认添加"), QString());
    w->control<QPushButton>(QStringLiteral("Button_增加"))->click();
    // A name made only of blanks stores nothing and shows no message.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), 3);
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(GlobalFieldsTest, RenamingStoresTheNameAsTypedEvenEmpty)
{
    GlobalCustomFieldsWindow* w = openList();
    GridObject& grid = w->fieldGrid();
    // The selected row decides which field is renamed; row 2 holds ZDY0000002, whose name prefills
    // the box.
    grid.setRow(2);
    typeName(QStringLiteral("资产标签 二"), QStringLiteral("修改全局定义窗口"), QStringLiteral("确认修改"),
             QStringLiteral("资产标签"));
    w->control<QPushButton>(QStringLiteral("Button_修改"))->click();
    // The inner blank is kept, because a rename stores the name exactly as typed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 全局定义 WHERE 编号 = 'ZDY0000002'")), QStringLiteral("资产标签 二"));
    EXPECT_EQ(grid.textMatrix(2, 2), QStringLiteral("资产标签 二"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"),
                    {QStringLiteral("修改全局定义名称:资产标签->资产标签 二")}),
              1);
    // The window forgets the edited field's number once the rename ends, so the next add is not
    // taken for a rename.
    EXPECT_TRUE(w->editFieldCode().isEmpty());

    grid.setRow(1);
    // An empty name is stored as empty here, unlike an add, which stores nothing for it.
    typeName(QString(), QStringLiteral("修改全局定义窗口"), QStringLiteral("确认修改"), QStringLiteral("保管人"));
    w->control<QPushButton>(QStringLiteral("Button_修改"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义 WHERE 编号 = 'ZDY0000001' AND 名称 = ''")), 1);
    // The next add is an add again.
    typeName(QStringLiteral("新项"), QStringLiteral("添加自定义信息"), QStringLiteral("确认添加"), QString());
    w->control<QPushButton>(QStringLiteral("Button_增加"))->click();
    // Three rows show a new field was inserted, not that ZDY0000001 was renamed again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), 3);
}

TEST_F(GlobalFieldsTest, DeletingAsksTwiceAndDeletesTheValuesOnlyWhenAsked)
{
    // answers are fed in order to the prompts; the two counts are what must remain afterwards.
    struct Case {
        std::vector<int> answers;
        int fieldsLeft;
        int valuesLeft;  // of the two ticked fields' assets' values, plus the asset's own item
    };
    // No at the first prompt deletes nothing. Yes then No deletes both fields but keeps all three
    // values. Yes twice also deletes their values, leaving only the ZDY0000099 value.
    const Case cases[] = {
        {{IDNO}, 2, 3},
        {{IDYES, IDNO}, 0, 3},
        {{IDYES, IDYES}, 0, 1},
    };
    for (const Case& c : cases) {
        // With the Windows values IDYES 6 and IDNO 7, the three case labels come out as 17, 27 and
        // 26.
        SCOPED_TRACE(c.answers.size() * 10 + c.answers.back());
        // Each case starts from a fresh seed with no recorded messages, so message indices start
        // at 0.
        run(QStringLiteral("DELETE FROM 全局定义"));
        run(QStringLiteral("DELETE FROM 自定数据"));
        seed();
        driver.messages.clear();
        GlobalCustomFieldsWindow* w = openList();
        tick(w->fieldGrid(), QStringLiteral("ZDY0000001"));
        tick(w->fieldGrid(), QStringLiteral("ZDY0000002"));
        for (int answer : c.answers)
            driver.answerMessages({answer});
        w->control<QPushButton>(QStringLiteral("Button_删除"))->click();
        // The second prompt appears only after a Yes to the first.
        ASSERT_EQ(driver.messages.size(), c.answers.size());
        EXPECT_EQ(driver.messages[0].text, QStringLiteral("确定要删除已经选中的数据吗？"));
        if (c.answers.size() > 1) {
            EXPECT_EQ(driver.messages[1].text, QStringLiteral("确定要清除已经录入的固定资产的相关自定义信息？"));
            // Clearing the assets' values is the answer Enter does not give.
            EXPECT_EQ(driver.messages[1].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), c.fieldsLeft);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 自定数据")), c.valuesLeft);
        EXPECT_EQ(w->fieldGrid().rows(), 1 + c.fieldsLeft);
        // A deletion logs one entry per field, named after the field, so the entry exists only
        // when the fields went.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '删除全局定义保管人'")),
                  c.fieldsLeft == 0 ? 1 : 0);
        w->close();
        // Clearing the log lets the next case's count start from zero.
        run(QStringLiteral("DELETE FROM 系统日志"));
    }
}

TEST_F(GlobalFieldsTest, TwoHundredFiftyTickedFieldsGoInOneTransaction)
{
    // The numbers are ZDY1 followed by six digits, so i = 7 gives ZDY1000007; the loop below ticks
    // rows 3 onward and leaves rows 1 and 2 unticked.
    for (int i = 0; i < 250; ++i)
        run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES (?, ?)"),
            {QStringLiteral("ZDY1%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("项%1").arg(i)});
    GlobalCustomFieldsWindow* w = openList();
    GridObject& grid = w->fieldGrid();
    for (int r = 3; r < grid.rows(); ++r)
        grid.setValue(r, 0, -1);
    driver.answerMessages({IDYES, IDYES});
    w->control<QPushButton>(QStringLiteral("Button_删除"))->click();
    // All 250 fields go in one click, with one log entry each, and only the two unticked fields
    // remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), 2);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE '删除全局定义%'")), 250);
}

TEST_F(GlobalFieldsTest, AFailingDeletionUndoesEveryBatchAndSaysSo)
{
    for (int i = 0; i < 150; ++i)
        run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES (?, ?)"),
            {QStringLiteral("ZDY1%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("项%1").arg(i)});
    // The first batch (the last 100 rows) goes; the second fails on this row.
    refuse(QStringLiteral("全局定义"), QStringLiteral("DELETE"), QStringLiteral("编号"), QStringLiteral("ZDY0000001"));
    GlobalCustomFieldsWindow* w = openList();
    GridObject& grid = w->fieldGrid();
    for (int r = 1; r < grid.rows(); ++r)
        grid.setValue(r, 0, -1);
    // Yes to both prompts, then OK to the error message.
    driver.answerMessages({IDYES, IDYES, IDOK});
    w->control<QPushButton>(QStringLiteral("Button_删除"))->click();
    ASSERT_EQ(driver.messages.size(), 3u);
    EXPECT_TRUE(driver.messages[2].text.startsWith(QStringLiteral("删除数据出错！"))) << driver.messages[2].text.toStdString();
    EXPECT_TRUE(driver.messages[2].text.contains(QStringLiteral("拒绝写入")));
    // All 152 fields are back, including the first batch's 100, because the batches share one
    // transaction that was rolled back.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), 152);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 自定数据")), 3);
    // No log entry survives the rollback.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE '删除全局定义%'")), 0);
    // The grid still lists all 152 fields under its header.
    EXPECT_EQ(grid.rows(), 153);
    EXPECT_FALSE(gConnection.inTransaction());
}

TEST_F(GlobalFieldsTest, NothingTickedDeletesNothing)
{
    GlobalCustomFieldsWindow* w = openList();
    // Answers are queued in case prompts appear; with nothing ticked, both fields stay and no
    // transaction is left open.
    driver.answerMessages({IDYES, IDYES});
    w->control<QPushButton>(QStringLiteral("Button_删除"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), 2);
    EXPECT_FALSE(gConnection.inTransaction());
}

TEST_F(GlobalFieldsTest, AFailingAddOrRenameIsSaidAndTheWindowStaysOpen)
{
    // The server rejects any insert or update naming a field 坏.
    refuse(QStringLiteral("全局定义"), QStringLiteral("INSERT"), QStringLiteral("名称"), QStringLiteral("坏"));
    refuse(QStringLiteral("全局定义"), QStringLiteral("UPDATE"), QStringLiteral("名称"), QStringLiteral("坏"));
    const struct {
        const char* button;
        const char* message;
        int style;
    } cases[] = {
        {"Button_增加", "添加自定义信息失败！错误信息:", MB_OK},
        {"Button_修改", "修改自定义信息失败！错误信息:", MB_ICONINFORMATION},
    };
    GlobalCustomFieldsWindow* w = openList();
    GridObject& grid = w->fieldGrid();
    // Row 1 is selected so the rename button has a field to work on.
    grid.setRow(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        // Captures c by reference; the handler runs inside the click below, while c is still in
        // scope.
        driver.onModal(QStringLiteral("CustomFieldEditWindow"), [&](WindowBase* edit) {
            edit->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(QStringLiteral("坏"));
            edit->control<QPushButton>(QStringLiteral("按钮1"))->click();
            // After the error the edit window stays open, and its second button closes it without
            // saving.
            EXPECT_FALSE(edit->isClosed());
            ASSERT_EQ(driver.messages.size(), 1u);
            EXPECT_TRUE(driver.messages[0].text.startsWith(QString::fromUtf8(c.message)));
            EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("拒绝写入")));
            // The add error shows plain OK style, while the rename error shows the information
            // icon.
            EXPECT_EQ(driver.messages[0].style, c.style);
            edit->control<QPushButton>(QStringLiteral("按钮2"))->click();
        });
        w->control<QPushButton>(QString::fromUtf8(c.button))->click();
        // Nothing was stored, and the grid still shows the original two fields with row 1
        // unchanged.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义 WHERE 名称 = '坏'")), 0);
        EXPECT_EQ(grid.rows(), 3);
        EXPECT_EQ(grid.textMatrix(1, 2), QStringLiteral("保管人"));
    }
}

}  // namespace
