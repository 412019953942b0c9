// What the assembly and requisition windows share: the number drawn when
// the window opens, the columns that can be typed, deleting a line.

#include "documents/AssemblyEntryWindow.h"
#include "documents/RequisitionEntryWindow.h"
#include "documents/EntryWindowFixture.h"

namespace {

class EntryShellTest : public EntryWindowTest {
protected:
    // The windows' grids by a short name.
    GridObject* gridOf(WindowBase* w, const QString& which)
    {
        if (auto* a = qobject_cast<AssemblyEntryWindow*>(w))
            return which == QLatin1String("materials") ? &a->materials() : &a->products();
        if (auto* r = qobject_cast<RequisitionEntryWindow*>(w))
            return &r->grid();
        return nullptr;
    }
    WindowBase* openByName(const QString& name)
    {
        return open<WindowBase>(name.toUtf8().constData());
    }
};

struct NumberCase {
    const char* window;
    const char* prefix;
    const char* takenIn;  // the table whose 编号 the number must not repeat
};

TEST_F(EntryShellTest, TheNumberIsDrawnWhenTheWindowOpensAndSkipsATakenOne)
{
    const NumberCase cases[] = {{"AssemblyEntryWindow", "ZCD", "库单信息"},
                                {"RequisitionEntryWindow", "SLD", "申领单据"}};
    for (const NumberCase& c : cases) {
        const QString prefix = QString::fromUtf8(c.prefix) + today();
        run(QStringLiteral("INSERT INTO %1 (编号, 单据类型) VALUES (?, 0)").arg(QString::fromUtf8(c.takenIn)),
            {prefix + QStringLiteral("001")});
        WindowBase* first = openByName(QString::fromUtf8(c.window));
        ASSERT_NE(first, nullptr) << c.window;
        EXPECT_EQ(edit(first, "Edit_单号")->text(), prefix + QStringLiteral("002")) << c.window;
        EXPECT_EQ(edit(first, "Edit_经手人")->text(), QStringLiteral("admin")) << c.window;
        EXPECT_EQ(first->control<QDateEdit>(QStringLiteral("Time_日期"))->date(), QDate(2026, 3, 5)) << c.window;
        first->close();
        // A window closed unsaved leaves a gap: the next one draws on.
        WindowBase* second = openByName(QString::fromUtf8(c.window));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(edit(second, "Edit_单号")->text(), prefix + QStringLiteral("003")) << c.window;
        second->close();
    }
}

TEST_F(EntryShellTest, ANumberThatCannotBeDrawnIsReportedAndTheWindowCannotSave)
{
    // Without the number series no number can be drawn.
    run(QStringLiteral("DROP TABLE 编号尾号"));
    for (const char* window : {"AssemblyEntryWindow", "RequisitionEntryWindow"}) {
        driver.answerMessages({IDOK});
        WindowBase* w = openByName(QString::fromUtf8(window));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(driver.messages.size(), 1u) << window;
        EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("生成单据编号出错："))) << window;
        EXPECT_TRUE(edit(w, "Edit_单号")->text().isEmpty()) << window;
        EXPECT_FALSE(button(w, "Button_保存")->isEnabled()) << window;
        driver.messages.clear();
        w->close();
    }
}

struct EditCase {
    const char* window;
    const char* grid;
    QList<int> typed;  // the columns that take typing
};

TEST_F(EntryShellTest, OnlyQuantityPriceAndNoteAreTyped)
{
    const EditCase cases[] = {{"AssemblyEntryWindow", "materials", {5, 6, 9}},
                              {"AssemblyEntryWindow", "products", {5, 6, 8}},
                              // A requisition keeps the picked price.
                              {"RequisitionEntryWindow", "", {5, 7}}};
    for (const EditCase& c : cases) {
        WindowBase* w = openByName(QString::fromUtf8(c.window));
        ASSERT_NE(w, nullptr);
        GridObject& g = *gridOf(w, QString::fromUtf8(c.grid));
        g.setRows(2);
        g.setTextMatrix(1, 2, QStringLiteral("签字笔"));
        QList<int> typed;
        for (int col = 0; col < g.cols(); ++col)
            if (g.colWidth(col) > 0 && type(g, 1, col, QStringLiteral("0")))
                typed << col;
        EXPECT_EQ(typed, c.typed) << c.window << " " << c.grid;
        w->close();
    }
}

TEST_F(EntryShellTest, DeletingAsksFirstAndNumbersTheRestAgain)
{
    const std::pair<const char*, const char*> grids[] = {
        {"AssemblyEntryWindow", "materials"}, {"AssemblyEntryWindow", "products"}, {"RequisitionEntryWindow", ""}};
    for (const auto& [window, which] : grids) {
        WindowBase* w = openByName(QString::fromUtf8(window));
        ASSERT_NE(w, nullptr);
        GridObject& g = *gridOf(w, QString::fromUtf8(which));
        const char* deleteButton = QLatin1String(which) == QLatin1String("materials") ? "Button_删除原料" : "Button_删除";
        g.setRows(4);
        for (int r = 1; r < 4; ++r) {
            g.setTextMatrix(r, 0, QString::number(r));
            g.setTextMatrix(r, 2, QStringLiteral("物品%1").arg(r));
        }
        g.setRow(0);
        click(w, deleteButton);  // no line is current: nothing is asked
        EXPECT_TRUE(driver.messages.empty());

        g.setRow(2);
        driver.answerMessages({IDNO});
        click(w, deleteButton);
        EXPECT_EQ(g.rows(), 4);

        g.setRow(2);
        driver.answerMessages({IDYES});
        click(w, deleteButton);
        EXPECT_EQ(lines(g, {0, 2}), (QList<QStringList>{{"1", "物品1"}, {"2", "物品3"}})) << window << " " << which;
        EXPECT_EQ(driver.messageTexts(), (QStringList{"是否要删除选中的项目", "是否要删除选中的项目"}));
        driver.messages.clear();
        w->close();
    }
}

TEST_F(EntryShellTest, TwoOpenWindowsOfAKindKeepTheirOwnLines)
{
    for (const char* window : {"AssemblyEntryWindow", "RequisitionEntryWindow"}) {
        WindowBase* first = openByName(QString::fromUtf8(window));
        WindowBase* second = openByName(QString::fromUtf8(window));
        ASSERT_TRUE(first && second);
        pickNext(QStringLiteral("13000007"));
        click(first, "Button_添加");
        EXPECT_EQ(gridOf(first, QStringLiteral("products"))->rows(), 2) << window;
        EXPECT_EQ(gridOf(second, QStringLiteral("products"))->rows(), 1) << window;
        EXPECT_NE(edit(first, "Edit_单号")->text(), edit(second, "Edit_单号")->text());
        first->close();
        second->close();
    }
}

}  // namespace
