// What the entry windows share: the number drawn when the window opens,
// the columns that can be typed, deleting a line; the right a window that
// moves stock asks for when it opens and when it saves; the question before
// lines not yet saved are closed away.

#include "core/DataAccess.h"
#include "documents/AssemblyEntryWindow.h"
#include "documents/DocumentHandOver.h"
#include "documents/RequisitionEntryWindow.h"
#include "documents/StockEntryWindow.h"
#include "documents/EntryWindowFixture.h"

namespace {

// Adds three helpers to EntryWindowTest: finding a window's grid by a short name, replacing the
// rights of employee 1000001, and opening a window by its class name.
class EntryShellTest : public EntryWindowTest {
protected:
    // The windows' grids by a short name.
    GridObject* gridOf(WindowBase* w, const QString& which)
    {
        // Each window class is tried in turn. In an assembly window any name but "materials", the
        // empty name included, gives the products grid. The other windows have one grid and ignore
        // the name. Any other window gives nullptr.
        if (auto* a = qobject_cast<AssemblyEntryWindow*>(w))
            return which == QLatin1String("materials") ? &a->materials() : &a->products();
        if (auto* r = qobject_cast<RequisitionEntryWindow*>(w))
            return &r->grid();
        if (auto* e = qobject_cast<StockEntryWindow*>(w))
            return &e->grid();
        return nullptr;
    }
    void setRights(const QString& rights)
    {
        // The whole 权限 string is replaced, so each call drops the rights set by the call before.
        // The string lists codes between dollar signs, as in "$1$32$".
        run(QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = '1000001'"), {rights});
    }
    WindowBase* openByName(const QString& name)
    {
        // The result is nullptr when the window refuses to open; the rights test relies on this.
        return open<WindowBase>(name.toUtf8().constData());
    }
};

// One window, the prefix of the numbers it draws, and a table holding a number that is already
// taken.
struct NumberCase {
    const char* window;
    const char* prefix;
    const char* takenIn;  // the table whose 编号 the number must not repeat
};

// A worked case: with "ZCD" plus today's digits plus "001" already in 库单信息, the first window shows
// "002". Closing it unsaved does not give the number back, so the second window shows "003".
TEST_F(EntryShellTest, TheNumberIsDrawnWhenTheWindowOpensAndSkipsATakenOne)
{
    const NumberCase cases[] = {{"AssemblyEntryWindow", "ZCD", "库单信息"},
                                {"RequisitionEntryWindow", "SLD", "申领单据"}};
    for (const NumberCase& c : cases) {
        const QString prefix = QString::fromUtf8(c.prefix) + today();
        // The taken number is stored as a bare row with 单据类型 0, so only its 编号 stands in the way
        // of the draw.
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

// Dropping 编号尾号 makes every draw fail. Each window must then show one error that starts with
// 生成单据编号出错, leave its number empty and keep its save button disabled.
TEST_F(EntryShellTest, ANumberThatCannotBeDrawnIsReportedAndTheWindowCannotSave)
{
    // Without the number series no number can be drawn.
    run(QStringLiteral("DROP TABLE 编号尾号"));
    for (const char* window : {"AssemblyEntryWindow", "RequisitionEntryWindow"}) {
        // One OK is queued for the error each opening shows.
        driver.answerMessages({IDOK});
        WindowBase* w = openByName(QString::fromUtf8(window));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(driver.messages.size(), 1u) << window;
        EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("生成单据编号出错："))) << window;
        EXPECT_TRUE(edit(w, "Edit_单号")->text().isEmpty()) << window;
        EXPECT_FALSE(button(w, "Button_保存")->isEnabled()) << window;
        // The messages are cleared so that the next window's count starts again at one.
        driver.messages.clear();
        w->close();
    }
}

struct ShellEditCase {
    const char* window;
    const char* grid;
    QList<int> typed;  // the columns that take typing
};

TEST_F(EntryShellTest, OnlyQuantityPriceAndNoteAreTyped)
{
    // The two assembly grids differ only in their third typed column, 9 for materials and 8 for
    // products. The requisition grid has no column 6, since its price stays as picked.
    const ShellEditCase cases[] = {{"AssemblyEntryWindow", "materials", {5, 6, 9}},
                              {"AssemblyEntryWindow", "products", {5, 6, 8}},
                              // A requisition keeps the picked price.
                              {"RequisitionEntryWindow", "", {5, 7}}};
    for (const ShellEditCase& c : cases) {
        WindowBase* w = openByName(QString::fromUtf8(c.window));
        ASSERT_NE(w, nullptr);
        GridObject& g = *gridOf(w, QString::fromUtf8(c.grid));
        // Row 0 is the heading, so two rows make one line to type into.
        g.setRows(2);
        g.setTextMatrix(1, 2, QStringLiteral("签字笔"));
        // The stock on hand is set only in grids wide enough to have the LineCol::Stock column.
        if (g.cols() > LineCol::Stock)
            g.setTextMatrix(1, LineCol::Stock, QStringLiteral("5"));  // a material's stock on hand
        QList<int> typed;
        for (int col = 0; col < g.cols(); ++col)
            if (g.colWidth(col) > 0 && type(g, 1, col, QStringLiteral("1")))
                typed << col;
        EXPECT_EQ(typed, c.typed) << c.window << " " << c.grid;
        w->close();
    }
}

// Each grid gets three numbered lines. Deleting with the heading row current asks nothing;
// answering No keeps all four rows; answering Yes removes the line and renumbers the rest.
TEST_F(EntryShellTest, DeletingAsksFirstAndNumbersTheRestAgain)
{
    const std::pair<const char*, const char*> grids[] = {
        {"AssemblyEntryWindow", "materials"}, {"AssemblyEntryWindow", "products"}, {"RequisitionEntryWindow", ""}};
    for (const auto& [window, which] : grids) {
        WindowBase* w = openByName(QString::fromUtf8(window));
        ASSERT_NE(w, nullptr);
        GridObject& g = *gridOf(w, QString::fromUtf8(which));
        // The materials grid has its own delete button; the products grid and the requisition grid
        // both use Button_删除.
        const char* deleteButton = QLatin1String(which) == QLatin1String("materials") ? "Button_删除原料" : "Button_删除";
        g.setRows(4);
        for (int r = 1; r < 4; ++r) {
            g.setTextMatrix(r, 0, QString::number(r));
            g.setTextMatrix(r, 2, QStringLiteral("物品%1").arg(r));
        }
        // Row 0 is the heading, so no line is current.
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
        // The question is asked once for the No click and once for the Yes click, and never for
        // the heading row.
        EXPECT_EQ(driver.messageTexts(), (QStringList{"是否要删除选中的项目", "是否要删除选中的项目"}));
        driver.messages.clear();
        w->close();
    }
}

// Adding a line to the first window grows its grid from 1 row to 2, while the second window keeps
// only its heading row. Each opening draws its own number.
TEST_F(EntryShellTest, TwoOpenWindowsOfAKindKeepTheirOwnLines)
{
    for (const char* window : {"AssemblyEntryWindow", "RequisitionEntryWindow"}) {
        WindowBase* first = openByName(QString::fromUtf8(window));
        WindowBase* second = openByName(QString::fromUtf8(window));
        ASSERT_TRUE(first && second);
        // The pick is queued before the click so that Button_添加 finds it.
        pickNext(QStringLiteral("13000007"));
        click(first, "Button_添加");
        EXPECT_EQ(gridOf(first, QStringLiteral("products"))->rows(), 2) << window;
        EXPECT_EQ(gridOf(second, QStringLiteral("products"))->rows(), 1) << window;
        EXPECT_NE(edit(first, "Edit_单号")->text(), edit(second, "Edit_单号")->text());
        first->close();
        second->close();
    }
}

// Each stock-moving window must refuse to open with only the base rights and show
// kNoPermissionMessage once. Each listed right, alone beside right 1, must let it open. The
// requisition window lists no rights and opens with the base set.
TEST_F(EntryShellTest, AWindowThatMovesStockAsksForItsRightWhoeverOpensIt)
{
    struct Case {
        const char* window;
        QStringList rights;  // each one alone lets it open; none: it moves no stock
    };
    const Case cases[] = {
        {"OtherReceiptEntryWindow", {"55", "29"}},     {"OtherIssueEntryWindow", {"59", "30"}},
        {"AssemblyEntryWindow", {"32"}},               {"TransferEntryWindow", {"33"}},
        {"StocktakeWindow", {"36"}},                   {"PurchaseReceiptEntryWindow", {"52"}},
        {"SalesReturnEntryWindow", {"53"}},            {"SalesIssueEntryWindow", {"56"}},
        {"PurchaseReturnEntryWindow", {"57"}},         {"ProductionReceiptEntryWindow", {"54"}},
        {"MaterialIssueEntryWindow", {"58"}},          {"GoodsCollectionEntryWindow", {"48"}},
        {"LossReportEntryWindow", {"49"}},             {"RequisitionEntryWindow", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // The base set includes none of the rights listed in the cases.
        setRights(QStringLiteral("$1$27$31$34$37$"));
        // Only a window that will refuse gets an OK queued for its one message.
        if (!c.rights.isEmpty())
            driver.answerMessages({IDOK});
        WindowBase* refused = openByName(QString::fromUtf8(c.window));
        EXPECT_EQ(refused != nullptr, c.rights.isEmpty());
        EXPECT_EQ(driver.messageTexts(), c.rights.isEmpty() ? QStringList() : QStringList{kNoPermissionMessage});
        if (refused)
            refused->close();
        for (const QString& right : c.rights) {
            setRights(QStringLiteral("$1$") + right + QLatin1Char('$'));
            WindowBase* w = openByName(QString::fromUtf8(c.window));
            EXPECT_NE(w, nullptr) << right.toStdString();
            if (w)
                w->close();
        }
        // The openings made with the right show nothing more, so only the refusal's message is
        // counted.
        EXPECT_EQ(driver.messageTexts().size(), c.rights.isEmpty() ? 0 : 1);
        driver.messages.clear();
        ProcessEvents();
    }
    // A refused opening draws no number, and a pre-fill handed to it is gone.
    setRights(QStringLiteral("$56$"));
    WindowBase* first = openByName(QStringLiteral("SalesIssueEntryWindow"));
    ASSERT_NE(first, nullptr);
    const QString drawn = edit(first, "Edit_单号")->text();
    first->close();
    setRights(QString());
    Runtime::instance().handOver<DocumentHandOver>().preloadKind = KindCode(DocumentKind::SalesIssue);
    Runtime::instance().handOver<DocumentHandOver>().preloadDocuments = {QStringLiteral("XSD260301001")};
    driver.answerMessages({IDOK});
    // With no rights at all, the opening is refused even though a sales issue pre-fill is waiting.
    EXPECT_EQ(openByName(QStringLiteral("SalesIssueEntryWindow")), nullptr);
    EXPECT_TRUE(Runtime::instance().handOver<DocumentHandOver>().preloadDocuments.isEmpty());
    setRights(QStringLiteral("$56$"));
    WindowBase* sales = openByName(QStringLiteral("SalesIssueEntryWindow"));
    ASSERT_NE(sales, nullptr);
    // The last three digits are raised by one and padded back to three. A number drawn ending in
    // "007" is followed by one ending in "008", which proves that the refused opening drew none.
    const QString next = drawn.chopped(3) + QStringLiteral("%1").arg(drawn.right(3).toInt() + 1, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(edit(sales, "Edit_单号")->text(), next);
    // Only the heading row is left, so the pre-fill was dropped and not applied later.
    EXPECT_EQ(gridOf(sales, QString())->rows(), 1);
}

// A save checks the right again. With the right, an empty document gets the window's own answer,
// and Assembly's confirmation is answered No. Once the right is taken away, the save says
// kNoPermissionMessage and the window stays open.
TEST_F(EntryShellTest, TheSaveAsksForTheRightAgain)
{
    struct Case {
        const char* window;
        const char* right;
        const char* said;  // what the save says of an empty document with the right
        int answer;
    };
    const Case cases[] = {{"OtherIssueEntryWindow", "59", "请完整填写出库单据信息！", IDOK},
                          {"AssemblyEntryWindow", "32", "请确认本次装拆信息是否正确,继续请点击是。", IDNO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        setRights(QStringLiteral("$") + QString::fromUtf8(c.right) + QLatin1Char('$'));
        WindowBase* w = openByName(QString::fromUtf8(c.window));
        ASSERT_NE(w, nullptr);
        driver.answerMessages({c.answer});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.said)});
        driver.messages.clear();

        // The right taken away while the window is open.
        setRights(QStringLiteral("$1$"));
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
        EXPECT_FALSE(w->isClosed());
        driver.messages.clear();
        w->close();
    }
    // Neither window stored a document under either prefix.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 LIKE 'CKD%' OR 编号 LIKE 'ZCD%'")), 0);
}

// Closing with no lines asks nothing. With a line, the close asks once: No keeps the window and
// its rows, Yes closes it.
TEST_F(EntryShellTest, ClosingAWindowWithLinesNotSavedAsksFirst)
{
    const QString question = QStringLiteral("单据尚未保存，关闭后录入的明细将丢失，是否关闭？");
    const std::pair<const char*, const char*> grids[] = {{"OtherIssueEntryWindow", ""},
                                                         {"PurchaseReceiptEntryWindow", ""},
                                                         {"AssemblyEntryWindow", "materials"},
                                                         {"AssemblyEntryWindow", "products"},
                                                         {"RequisitionEntryWindow", ""}};
    for (const auto& [window, which] : grids) {
        SCOPED_TRACE(std::string(window) + " " + which);
        // Without lines the window closes without a word.
        WindowBase* empty = openByName(QString::fromUtf8(window));
        ASSERT_NE(empty, nullptr);
        // The window may be deleted as it closes, so the QPointer is checked before isClosed.
        QPointer<WindowBase> emptyGuard(empty);
        empty->form()->close();
        EXPECT_TRUE(!emptyGuard || emptyGuard->isClosed());
        EXPECT_TRUE(driver.messages.empty());

        WindowBase* w = openByName(QString::fromUtf8(window));
        ASSERT_NE(w, nullptr);
        QPointer<WindowBase> guard(w);
        GridObject& g = *gridOf(w, QString::fromUtf8(which));
        g.setRows(2);
        g.setTextMatrix(1, 2, QStringLiteral("签字笔"));
        driver.answerMessages({IDNO});
        w->form()->close();
        ASSERT_TRUE(guard && !guard->isClosed());
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, question);
        // A Yes/No question with No as the default button, so pressing Enter keeps the lines.
        EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        EXPECT_EQ(g.rows(), 2);

        driver.answerMessages({IDYES});
        w->form()->close();
        EXPECT_TRUE(!guard || guard->isClosed());
        EXPECT_EQ(driver.messageTexts(), (QStringList{question, question}));
        driver.messages.clear();
        // Pending events are run so that a deleted window is gone before the next case.
        ProcessEvents();
    }
}

}  // namespace
