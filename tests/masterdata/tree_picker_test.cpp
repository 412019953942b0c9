// The tree picker: what each mode shows, what single and several choice
// hand back and in which order, and that its routine goes with the window.
#include "masterdata/MasterDataTest.h"

#include "masterdata/TreePickerWindow.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Fixture for the picker tests: the base fixture prepares the master data, then SetUp adds the
// category rows that the goods and asset trees show.
class TreePickerTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // After a fatal failure in the base SetUp, addCategories is not called, so the category
        // rows are added only on top of a completed base setup.
        if (!HasFatalFailure())
            addCategories();
    }

    // Opens the picker, lets act drive it, and returns what it handed.
    QList<QStringList> pick(int mode, bool single, const std::function<void(TreePickerWindow*, QTreeWidget*)>& act)
    {
        // Gathers one entry per call of the routine, so a test can tell no call from one call with
        // empty texts.
        QList<QStringList> handed;
        // Registered before OpenTreePicker so that act runs on the picker while it is open as a
        // modal.
        driver.onModal(QStringLiteral("TreePickerWindow"), [&](WindowBase* w) {
            auto* picker = qobject_cast<TreePickerWindow*>(w);
            act(picker, w->control<QTreeWidget>(QStringLiteral("树型框1")));
        });
        // OpenTreePicker's routine appends each handed list; closing without a choice leaves
        // handed empty.
        OpenTreePicker(mode, single, [&](const QStringList& texts) { handed << texts; });
        return handed;
    }
};

TEST_F(TreePickerTest, EachModeShowsItsTreeUnderItsHeading)
{
    struct Case {
        int mode;
        const char* heading;
        QStringList topLevel;
    };
    // Each mode with its heading and the children expected under the root. The asset and goods
    // modes list the same two children, 五金 and 电器.
    const Case cases[] = {{TreePickAssetCategories, "资产类别", {QStringLiteral("五金"), QStringLiteral("电器")}},
                          {TreePickOrganisation, "公司部门", {QStringLiteral("演示公司")}},
                          {TreePickGoodsCategories, "物品类别", {QStringLiteral("五金"), QStringLiteral("电器")}}};
    for (const Case& c : cases) {
        // Failure messages carry the mode number of the case that failed.
        SCOPED_TRACE(c.mode);
        pick(c.mode, true, [&](TreePickerWindow* w, QTreeWidget* tree) {
            EXPECT_EQ(w->control<QLabel>(QStringLiteral("标签8"))->text(), QString::fromUtf8(c.heading));
            // ASSERT_GE only returns from this lambda, so topLevelItem(0) is never read from an
            // empty tree.
            ASSERT_GE(tree->topLevelItemCount(), 1);
            QTreeWidgetItem* root = tree->topLevelItem(0);
            // The root item carries the same text as the heading label, and it is shown expanded.
            EXPECT_EQ(root->text(0), QString::fromUtf8(c.heading));
            EXPECT_TRUE(root->isExpanded());
            QStringList children;
            for (int i = 0; i < root->childCount(); ++i)
                children << root->child(i)->text(0);
            EXPECT_EQ(children, c.topLevel);
            // Closing lets pick return. Closing hands nothing, so the empty result is ignored
            // here.
            w->control<QPushButton>(QStringLiteral("Button_关闭"))->click();
        });
    }
}

TEST_F(TreePickerTest, SingleChoiceHandsTheNodeOrTheRoot)
{
    // Double-click on a node: its number and name, then the window closes.
    bool closed = false;
    EXPECT_EQ(pick(TreePickGoodsCategories, true,
                   [&](TreePickerWindow* w, QTreeWidget* tree) {
                       // In single choice a node has no CheckStateRole data, so it shows no tick
                       // box.
                       EXPECT_FALSE(findNode(tree, QStringLiteral("螺丝"))->data(0, Qt::CheckStateRole).isValid());
                       emit tree->itemDoubleClicked(findNode(tree, QStringLiteral("螺丝")), 0);
                       // Read inside the handler, right after the double-click, while the window
                       // object can still be asked.
                       closed = w->isClosed();
                   }),
              (QList<QStringList>{{QStringLiteral("13000002"), QStringLiteral("螺丝")}}));
    EXPECT_TRUE(closed);

    // The root by a double-click is the system's top level.
    EXPECT_EQ(pick(TreePickGoodsCategories, true,
                   [](TreePickerWindow*, QTreeWidget* tree) { emit tree->itemDoubleClicked(tree->topLevelItem(0), 0); }),
              (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("[系统大类]")}}));

    // 确认 hands the current node; on the root, "0" and the heading.
    EXPECT_EQ(pick(TreePickOrganisation, true,
                   [](TreePickerWindow* w, QTreeWidget* tree) {
                       // setCurrentItem only selects; nothing is handed until 确认 reads the current
                       // item.
                       tree->setCurrentItem(findNode(tree, QStringLiteral("仓储部")));
                       w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
                   }),
              (QList<QStringList>{{QStringLiteral("30001"), QStringLiteral("仓储部")}}));
    // A double-click on the root hands "[系统大类]", but 确认 on the root hands the mode's heading as
    // the name, here 资产类别.
    EXPECT_EQ(pick(TreePickAssetCategories, true,
                   [](TreePickerWindow* w, QTreeWidget* tree) {
                       tree->setCurrentItem(tree->topLevelItem(0));
                       w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
                   }),
              (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("资产类别")}}));
}

TEST_F(TreePickerTest, SeveralChoiceHandsTheTickedSubtreesAsLists)
{
    // Ticking a top-level node ticks its whole sub-tree.
    EXPECT_EQ(pick(TreePickGoodsCategories, false,
                   [](TreePickerWindow* w, QTreeWidget* tree) {
                       // Ticking spreads to the sub-tree as soon as the state is set, so 螺母 reads
                       // Checked on the next line, while the sibling 电器 stays unticked.
                       findNode(tree, QStringLiteral("五金"))->setCheckState(0, Qt::Checked);
                       EXPECT_EQ(findNode(tree, QStringLiteral("螺母"))->checkState(0), Qt::Checked);
                       EXPECT_EQ(findNode(tree, QStringLiteral("电器"))->checkState(0), Qt::Unchecked);
                       // One list is handed: the numbers quoted and comma-joined, the names
                       // comma-joined, the parent before its children, so 五金 (13000001) comes
                       // before 螺丝 and 螺母.
                       w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
                   }),
              (QList<QStringList>{{QStringLiteral("'13000001','13000002','13000003'"), QStringLiteral("五金,螺丝,螺母")}}));

    // The root's tick is not handed; unticking a node unticks below it.
    EXPECT_EQ(pick(TreePickOrganisation, false,
                   [](TreePickerWindow* w, QTreeWidget* tree) {
                       // Ticking the root ticks the whole tree. The untick of 仓储部 then clears it
                       // and everything under it, so only 演示公司 ('20001') is handed.
                       tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
                       findNode(tree, QStringLiteral("仓储部"))->setCheckState(0, Qt::Unchecked);
                       w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
                   }),
              (QList<QStringList>{{QStringLiteral("'20001'"), QStringLiteral("演示公司")}}));

    // Nothing ticked: two empty texts, once.
    EXPECT_EQ(pick(TreePickAssetCategories, false,
                   [](TreePickerWindow* w, QTreeWidget*) { w->control<QPushButton>(QStringLiteral("Button_确认"))->click(); }),
              (QList<QStringList>{{QString(), QString()}}));
}

TEST_F(TreePickerTest, RoutineGoesWithThePickerAndClosingHandsNothing)
{
    EXPECT_TRUE(pick(TreePickGoodsCategories, true, [](TreePickerWindow* w, QTreeWidget*) {
                    // picking() is true only for a picker opened through OpenTreePicker with a
                    // routine.
                    EXPECT_TRUE(w->picking());
                    w->control<QPushButton>(QStringLiteral("Button_关闭"))->click();
                }).isEmpty());

    // Opened plainly afterwards, it picks nothing: a double-click does
    // nothing and 确认 only closes.
    driver.onModal(QStringLiteral("TreePickerWindow"), [](WindowBase* w) {
        auto* picker = qobject_cast<TreePickerWindow*>(w);
        EXPECT_FALSE(picker->picking());
        // Opened without OpenTreePicker, the picker has mode 0 and loads no tree.
        EXPECT_EQ(picker->mode(), 0);
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        // With no routine, 确认 hands nothing and only closes the window.
        w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
        EXPECT_TRUE(w->isClosed());
    });
    // A plain modal open, so no mode and no routine are passed to the picker.
    Runtime::instance().openModal(QStringLiteral("TreePickerWindow"));
}

TEST_F(TreePickerTest, ARoutineWhoseOpenerClosedIsNotCalled)
{
    // A separate, non-modal window serves as the opener, passed as OpenTreePicker's fourth
    // argument.
    WindowBase* opener = Runtime::instance().openWindow(QStringLiteral("TreePickerWindow"));
    ASSERT_NE(opener, nullptr);
    int calls = 0;
    driver.onModal(QStringLiteral("TreePickerWindow"), [&](WindowBase* w) {
        // The opener is closed before the choice is made. When 电器 is double-clicked the routine is
        // skipped, yet the picker still closes.
        opener->close();
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        emit tree->itemDoubleClicked(findNode(tree, QStringLiteral("电器")), 0);
        EXPECT_TRUE(w->isClosed());
    });
    OpenTreePicker(TreePickGoodsCategories, true, [&](const QStringList&) { ++calls; }, opener);
    // Zero calls: a choice made after its opener closed never reaches the routine.
    EXPECT_EQ(calls, 0);
}

}  // namespace
