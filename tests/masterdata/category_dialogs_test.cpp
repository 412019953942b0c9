// Adding and changing goods categories: where a category is stored, who is
// granted a top-level one and when, the parent chosen with the tree picker,
// and the moves that would make a category its own ancestor.
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterDataTest.h"

#include "core/PluginHost.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class CategoryDialogsTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that call, so without this check
        // addCategories would run against a fixture that was never built.
        if (!HasFatalFailure())
            addCategories();
    }

    // Opens the add dialog under parent, types name and prefix, presses
    // 确认添加; true when the dialog closed by itself.
    bool add(int parent, const QString& name, const QString& prefix = QString())
    {
        bool closed = false;
        // The handler is registered before openModal because it runs inside that call, while the
        // dialog is open.
        driver.onModal(QStringLiteral("AddGoodsCategoryWindow"), [&](WindowBase* w) {
            w->control<QLineEdit>(QStringLiteral("Edit_分类名"))->setText(name);
            w->control<QLineEdit>(QStringLiteral("Edit_前序"))->setText(prefix);
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            // closed is read right after 按钮1 and before any other button is pressed, so the result
            // tells whether the add itself ended the dialog.
            closed = w->isClosed();
            // A dialog that stayed open is left through 按钮2, so the test does not keep it open.
            if (!closed)
                w->control<QPushButton>(QStringLiteral("按钮2"))->click();
        });
        // The parent is handed over before the dialog opens; these tests pass 0 for a top-level
        // category, which is then stored with 上级 '0'.
        Runtime::instance().handOver<MasterDataHandOver>().newCategoryParent = parent;
        Runtime::instance().openModal(QStringLiteral("AddGoodsCategoryWindow"));
        return closed;
    }
    QString newest(const QString& column)
    {
        // Categories have 级别 0, and the highest ID is the one just added. column is pasted into
        // the SQL text, so callers may pass an expression such as COALESCE(规格, 'NULL').
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 商品信息 WHERE 级别 = 0 ORDER BY ID DESC LIMIT 1"));
    }
    QString grantsOf(const QString& employee)
    {
        // A NULL grant list reads as an empty string, so endsWith and contains checks also work
        // for an employee who has no grants.
        return scalar(QStringLiteral("SELECT COALESCE(商品权限, '') FROM 员工信息 WHERE 编号 = ?"), {employee});
    }
};

TEST_F(CategoryDialogsTest, TopLevelCategoryForTheCreatorOnlyStartsTheGrantPlugin)
{
    // IDNO answers the visibility question and keeps the category to its creator; IDOK dismisses
    // the second message that follows.
    driver.answerMessages({IDNO, IDOK});
    EXPECT_TRUE(add(0, QStringLiteral("工具")));
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("新增分类所有人都可见吗？"));
    EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);
    // The second message is the host's plug-in load failure, which shows that answering no starts
    // the grant plug-in.
    EXPECT_TRUE(driver.messages[1].text.startsWith(kPluginLoadFailedMessage));
    EXPECT_TRUE(driver.messages[1].text.contains(QStringLiteral("Lutmeg")));

    const QString code = newest(QStringLiteral("编号"));
    // A new category code is eight characters long and starts with 13, like the fixture's 13000001
    // to 13000004.
    EXPECT_TRUE(code.startsWith(QStringLiteral("13")));
    EXPECT_EQ(code.size(), 8);
    EXPECT_EQ(newest(QStringLiteral("上级")), QStringLiteral("0"));
    // 规格 holds the prefix; an empty prefix is stored as NULL, not as an empty text.
    EXPECT_EQ(newest(QStringLiteral("COALESCE(规格, 'NULL')")), QStringLiteral("NULL"));
    // The creator, 1000001, gets the code appended to the grant list after a comma, while the
    // other employee gets nothing.
    EXPECT_TRUE(grantsOf(QStringLiteral("1000001")).endsWith(QStringLiteral(",") + code));
    EXPECT_FALSE(grantsOf(QStringLiteral("1000002")).contains(code));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("添加新的商品分类:工具")});
}

TEST_F(CategoryDialogsTest, TopLevelCategoryForEveryoneKeepsTheDialogOpen)
{
    driver.answerMessages({IDYES});
    // With IDYES the dialog stays open, so add returns false, and both employees are granted the
    // code.
    EXPECT_FALSE(add(0, QStringLiteral("工具")));
    const QString code = newest(QStringLiteral("编号"));
    EXPECT_TRUE(grantsOf(QStringLiteral("1000001")).endsWith(QStringLiteral(",") + code));
    EXPECT_TRUE(grantsOf(QStringLiteral("1000002")).endsWith(QStringLiteral(",") + code));
}

TEST_F(CategoryDialogsTest, SubCategoryIsStoredUnderItsParentWithoutGrantsAndAsTyped)
{
    const QString before = grantsOf(QStringLiteral("1000001"));
    // A name holding a quote, a percent sign, an underscore and doubled commas, and a prefix with
    // spaces around it, must come back character for character.
    EXPECT_FALSE(add(13000002, QStringLiteral("它's 50%_,,号"), QStringLiteral(" M ")));
    // A sub-category asks no visibility question and starts no plug-in.
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(newest(QStringLiteral("名称")), QStringLiteral("它's 50%_,,号"));
    EXPECT_EQ(newest(QStringLiteral("上级")), QStringLiteral("13000002"));
    // On add the prefix keeps its spaces; the change dialog below trims them.
    EXPECT_EQ(newest(QStringLiteral("规格")), QStringLiteral(" M "));
    // Adding a sub-category leaves everyone's grants as they were.
    EXPECT_EQ(grantsOf(QStringLiteral("1000001")), before);
}

TEST_F(CategoryDialogsTest, EmptyNameClosesWithoutAdding)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM 商品信息"));
    // An empty name ends the dialog, so add returns true, yet no row is inserted.
    EXPECT_TRUE(add(0, QString()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息")), before);
}

TEST_F(CategoryDialogsTest, ChangingTakesTheParentChosenInThePickerAndTrimsThePrefix)
{
    // Both handlers are registered before the edit dialog opens; the picker's handler runs nested,
    // when Button_选择分类 is clicked inside this one.
    driver.onModal(QStringLiteral("EditGoodsCategoryWindow"), [](WindowBase* w) {
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_分类名"))->text(), QStringLiteral("螺母"));
        // 13000003 is 螺母, and its stored parent is shown by name, 螺丝.
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_父类"))->text(), QStringLiteral("螺丝"));
        w->control<QPushButton>(QStringLiteral("Button_选择分类"))->click();
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_父类"))->text(), QStringLiteral("电器"));
        w->control<QLineEdit>(QStringLiteral("Edit_分类名"))->setText(QStringLiteral("插座"));
        w->control<QLineEdit>(QStringLiteral("Edit_前序"))->setText(QStringLiteral("  CZ "));
        w->control<QPushButton>(QStringLiteral("按钮1"))->click();
        EXPECT_TRUE(w->isClosed());
    });
    driver.onModal(QStringLiteral("TreePickerWindow"), [](WindowBase* w) {
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("物品类别"));
        // Confirming picks 电器, whose code 13000004 ends up as the saved 上级.
        tree->setCurrentItem(findNode(tree, QStringLiteral("电器")));
        w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    });
    Runtime::instance().handOver<MasterDataHandOver>().editCategoryId = QStringLiteral("13000003");
    Runtime::instance().openModal(QStringLiteral("EditGoodsCategoryWindow"));
    // "  CZ " is stored as CZ: the prefix is trimmed on change.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 || '|' || 上级 || '|' || 规格 FROM 商品信息 WHERE 编号 = '13000003'")),
              QStringLiteral("插座|13000004|CZ"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("修改商品分类:插座")});
}

TEST_F(CategoryDialogsTest, ACategoryCannotMoveUnderItselfOrBelowItself)
{
    // Moving 13000001 under itself, and under 13000003, which the expected message treats as one
    // of its descendants, must both be refused.
    for (const char* parent : {"13000001", "13000003"}) {
        SCOPED_TRACE(parent);
        // Each round queues one answer and clears driver.messages at its end, so value(0) is this
        // round's refusal.
        driver.answerMessages({IDOK});
        driver.onModal(QStringLiteral("EditGoodsCategoryWindow"), [&](WindowBase* w) {
            w->control<QPushButton>(QStringLiteral("Button_选择分类"))->click();
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            // The refusal keeps the dialog open, and 按钮2 leaves it.
            EXPECT_FALSE(w->isClosed());
            w->control<QPushButton>(QStringLiteral("按钮2"))->click();
        });
        driver.onModal(QStringLiteral("TreePickerWindow"), [&](WindowBase* w) {
            auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
            // Tree items carry the category code in column 0 under Qt::UserRole, so the loop finds
            // the node by code rather than by its text.
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toString() == QString::fromUtf8(parent))
                    tree->setCurrentItem(*it);
            w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
        });
        Runtime::instance().handOver<MasterDataHandOver>().editCategoryId = QStringLiteral("13000001");
        Runtime::instance().openModal(QStringLiteral("EditGoodsCategoryWindow"));
        EXPECT_EQ(driver.messageTexts().value(0), QStringLiteral("不能把分类移到它自己或它的下级分类之下！"));
        driver.messages.clear();
    }
    // Neither refused move reached the stored parent or the log.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 编号 = '13000001'")), QStringLiteral("0"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(CategoryDialogsTest, ACategoryMovedToTheTopIsGrantedAfterTheQuestion)
{
    driver.answerMessages({IDYES});
    driver.onModal(QStringLiteral("EditGoodsCategoryWindow"), [](WindowBase* w) {
        w->control<QPushButton>(QStringLiteral("Button_选择分类"))->click();
        w->control<QPushButton>(QStringLiteral("按钮1"))->click();
    });
    driver.onModal(QStringLiteral("TreePickerWindow"), [](WindowBase* w) {
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        // Double-clicking the root acts as confirming it, and the root stands for no parent.
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
    });
    Runtime::instance().handOver<MasterDataHandOver>().editCategoryId = QStringLiteral("13000002");
    Runtime::instance().openModal(QStringLiteral("EditGoodsCategoryWindow"));
    // Moving a category to the top asks the same visibility question as adding one. IDYES grants
    // it to every employee, 1000002 included.
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("新增分类所有人都可见吗？")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 编号 = '13000002'")), QStringLiteral("0"));
    EXPECT_TRUE(grantsOf(QStringLiteral("1000002")).endsWith(QStringLiteral(",13000002")));
}

TEST_F(CategoryDialogsTest, ACategoryThatIsGoneIsReportedAndNotChanged)
{
    driver.answerMessages({IDOK});
    // 13999999 names no category, so the dialog reports it with one message and changes nothing.
    Runtime::instance().handOver<MasterDataHandOver>().editCategoryId = QStringLiteral("13999999");
    Runtime::instance().openModal(QStringLiteral("EditGoodsCategoryWindow"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该物品分类已不存在。")});
}

}  // namespace
