// The requisition window: goods from the whole catalogue, the applicant
// from the staff picker, and the save into 申领单据 and 申领明细 with its
// NULLs, all or nothing.

#include "documents/EntryWindowFixture.h"
#include "documents/RequisitionEntryWindow.h"

namespace {

// Adds the steps every requisition case repeats: opening the window by its registered name,
// picking goods through 添加, counting stored rows, and the number a first save of the day is
// expected to draw.
class RequisitionTest : public EntryWindowTest {
protected:
    RequisitionEntryWindow* openRequisition() { return open<RequisitionEntryWindow>("RequisitionEntryWindow"); }

    // pickNext is called before 添加 is pressed, so the choice it sets up is in place when the
    // button takes a pick. The empty second argument is passed through unchanged, and an empty
    // count leaves the line's quantity empty.
    void pick(RequisitionEntryWindow* w, const QString& goods, const QString& count = QString())
    {
        pickNext(goods, QString(), count);
        click(w, "Button_添加");
    }

    // Header rows plus line rows, so zero means neither table kept anything. A header stored
    // without its lines would still count 1.
    int stored()
    {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 申领单据")) +
               count(QStringLiteral("SELECT COUNT(*) AS n FROM 申领明细"));
    }

    // The prefix SLD, today's date text and sequence 001. The save test compares the stored header
    // and both lines against it.
    const QString number = QStringLiteral("SLD") + today() + QStringLiteral("001");
};

TEST_F(RequisitionTest, PickedGoodsBecomeLinesWithoutAmounts)
{
    RequisitionEntryWindow* w = openRequisition();
    ASSERT_NE(w, nullptr);
    pick(w, QStringLiteral("BG13000004"));
    pick(w, QStringLiteral("BG13000004"));  // the same goods without a quantity: nothing changes
    // Column 5 is the quantity, which stays empty because neither pick gave one, and column 7
    // stays empty as well. The duplicate pick added no second line.
    EXPECT_EQ(lines(w->grid(), {0, 1, 2, 3, 4, 5, 6, 7}),
              (QList<QStringList>{{"1", "BG13000004", "签字笔", "0.5mm 黑色", "支", "", "2.5", ""}}));
    // Two packages: their contents add to the lines of the same goods.
    pick(w, QStringLiteral("13000009"), QStringLiteral("2"));
    pick(w, QStringLiteral("13000009"), QStringLiteral("1"));
    // The first pick of BG13000004 had no quantity. Two packages and then one add 3 × 2 = 6 to it.
    // The other goods get 3 × 1 = 3 and 3 × 0.5 = 1.5 as new lines after it.
    EXPECT_EQ(lines(w->grid(), {0, 1, 5, 6, 7}), (QList<QStringList>{{"1", "BG13000004", "6", "2.5", ""},
                                                                     {"2", "BG13000005", "3", "18", ""},
                                                                     {"3", "13000008", "1.5", "22.8", ""}}));
    // Neither the duplicate pick nor the package picks raised a message box.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(RequisitionTest, SavingStoresTheHeaderAndEveryLineWithTheirNulls)
{
    RequisitionEntryWindow* w = openRequisition();
    ASSERT_NE(w, nullptr);
    // A QPointer, so the check after saving holds whether the window was deleted or only closed.
    const QPointer<WindowBase> guard(w);
    // The applicant starts as the signed-in user. It is shown by name, while the stored row below
    // carries the code 1000001.
    EXPECT_EQ(edit(w, "Edit_申请人")->text(), QStringLiteral("admin"));
    pick(w, QStringLiteral("BG13000004"));
    pick(w, QStringLiteral("BG13000005"));
    // Only row 2 gets a quantity and a note, so row 1's 数量 and 摘要 are stored as NULL.
    ASSERT_TRUE(type(w->grid(), 2, 5, QStringLiteral("3")));
    ASSERT_TRUE(type(w->grid(), 2, 7, QStringLiteral("急用")));
    // Counted before the save so the last check can show that the save left 库存信息 untouched.
    const int stock = count(QStringLiteral("SELECT COUNT(*) AS n FROM 库存信息 WHERE 数量 = 120"));

    // Yes answers the confirmation and OK the success notice, in the order the two boxes appear.
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");

    EXPECT_EQ(driver.messageTexts(), (QStringList{"请确认本次申领物品是否正确,继续请点击是。", "申领单据提交成功！"}));
    EXPECT_TRUE(!guard || guard->isClosed());
    EXPECT_EQ(rows(QStringLiteral("SELECT 编号, 经手人, 申请人, 用户时间, 单据类型, 备注, 状态 FROM 申领单据")),
              (QList<QStringList>{{number, "1000001", "1000001", "2026-03-05 00:00:00", "4", "<null>", "0"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 发票号 FROM 申领明细 "
                                  "ORDER BY ID")),
              (QList<QStringList>{{number, "BG13000004", "<null>", "2.5", "<null>", "0", "4", "<null>"},
                                  {number, "BG13000005", "3", "18", "急用", "0", "4", "<null>"}}));
    // The lines carry the header's time.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 申领明细 d INNER JOIN 申领单据 h "
                                   "ON h.编号 = d.单据编号 AND h.操作时间 = d.操作日期")),
              2);
    // Nothing else moves.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 库单信息")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 库房明细")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 库存信息 WHERE 数量 = 120")), stock);
}

TEST_F(RequisitionTest, TheApplicantIsTheOneTheStaffPickerHands)
{
    RequisitionEntryWindow* w = openRequisition();
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    auto* picker = qobject_cast<StaffWindow*>(Runtime::instance().findWindow(QStringLiteral("StaffWindow")));
    ASSERT_NE(picker, nullptr);
    // The picker is activated and events are processed before its grid is searched, the same order
    // the stock fixture's open uses.
    picker->activated();
    ProcessEvents();
    // Column 2 holds staff names. The double-click hands back both the name, shown in the edit,
    // and the code 1000002, kept by applicant() and stored by the save.
    doubleClickRow(picker->grid(), rowWith(picker->grid(), 2, QStringLiteral("仓管员")));
    EXPECT_EQ(edit(w, "Edit_申请人")->text(), QStringLiteral("仓管员"));
    EXPECT_EQ(w->applicant(), QStringLiteral("1000002"));

    pick(w, QStringLiteral("BG13000005"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(scalar(QStringLiteral("SELECT 申请人 FROM 申领单据")), QStringLiteral("1000002"));
}

TEST_F(RequisitionTest, APickAfterTheWindowClosedIsIgnored)
{
    RequisitionEntryWindow* w = openRequisition();
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    auto* picker = qobject_cast<StaffWindow*>(Runtime::instance().findWindow(QStringLiteral("StaffWindow")));
    ASSERT_NE(picker, nullptr);
    // The requisition window goes away while its picker stays open. The later pick must find
    // nothing to fill and show no message.
    w->close();
    ProcessEvents();
    picker->activated();
    doubleClickRow(picker->grid(), rowWith(picker->grid(), 2, QStringLiteral("仓管员")));
    EXPECT_TRUE(driver.messages.empty());
}

// One refused save: what is typed, which table is dropped, the answers queued for the message
// boxes in order, and the start of the last message. The number of answers must equal the number
// of boxes shown.
struct RefusalCase {
    const char* name;
    const char* quantity;            // typed into the first line; nullptr: no line
    const char* dropTable;           // a table gone before 保存, "" for none
    std::initializer_list<int> answers;
    const char* message;             // the last message shown
};

TEST_F(RequisitionTest, ARefusedOrFailedSaveStoresNothingAndKeepsTheWindow)
{
    const RefusalCase cases[] = {
        {"no line", nullptr, "", {IDOK}, "请完整填写申领单据信息！"},
        {"quantity not a number", "3箱", "", {IDOK}, "第1行的数量必须是数字，请重新输入！"},
        {"declined", "3", "", {IDNO}, "请确认本次申领物品是否正确,继续请点击是。"},
        // A table gone makes its statement fail; the header's goes last.
        {"line refused", "3", "申领明细", {IDYES, IDOK}, "提交申领商品信息'订书机'出错！"},
        {"header refused", "3", "申领单据", {IDYES, IDOK}, "保存库单信息出错！"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        RequisitionEntryWindow* w = openRequisition();
        ASSERT_NE(w, nullptr);
        // Read before the save; a refused save must leave the shown number unchanged.
        const QString shown = edit(w, "Edit_单号")->text();
        if (c.quantity) {
            pick(w, QStringLiteral("BG13000005"));
            ASSERT_TRUE(type(w->grid(), 1, 5, QString::fromUtf8(c.quantity)));
        }
        // Dropping a table makes that table's insert fail inside the save.
        if (*c.dropTable)
            run(QStringLiteral("DROP TABLE ") + QString::fromUtf8(c.dropTable));
        driver.answerMessages(c.answers);
        click(w, "Button_保存");
        ASSERT_FALSE(driver.messages.empty());
        EXPECT_TRUE(driver.messages.back().text.startsWith(QString::fromUtf8(c.message)))
            << driver.messages.back().text.toStdString();
        // Exactly one box per queued answer. For example, the declined case shows only the
        // confirmation, answered No.
        EXPECT_EQ(driver.messages.size(), c.answers.size());
        EXPECT_FALSE(w->isClosed());
        EXPECT_EQ(edit(w, "Edit_单号")->text(), shown);
        // With no table dropped, nothing at all may be stored. With 申领明细 gone, the header must not
        // remain either. With 申领单据 gone, no count is checked.
        if (!*c.dropTable) {
            EXPECT_EQ(stored(), 0);
        } else if (QLatin1String(c.dropTable) == QLatin1String("申领明细")) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 申领单据")), 0);
        }
        // Cleared, and the window closed, so the next case starts with no messages and draws a
        // fresh window.
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

// A typed quantity is held in its cell as the save stores it; an empty one
// is stored as NULL.
TEST_F(RequisitionTest, AQuantityIsHeldAsItIsStoredAndAnEmptyOneIsStoredAsNull)
{
    // Each case gives the text typed, what the after-edit rule leaves in the cell, and the stored
    // 数量. Two spaces become empty and then NULL, 1e2 becomes 100, ideographic spaces around 12 are
    // trimmed, and +3 loses its sign.
    const struct {
        const char* typed;
        const char* held;  // in the cell
        const char* stored;
    } cases[] = {
        {"  ", "", "<null>"},
        {"1e2", "100", "100"},
        {"　" "12　", "12", "12"},
        {"+3", "3", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both tables are emptied first so that rows() sees only this case's single line.
        run(QStringLiteral("DELETE FROM 申领明细"));
        run(QStringLiteral("DELETE FROM 申领单据"));
        RequisitionEntryWindow* w = openRequisition();
        ASSERT_NE(w, nullptr);
        pick(w, QStringLiteral("BG13000005"));
        ASSERT_TRUE(type(w->grid(), 1, 5, QString::fromUtf8(c.typed)));
        EXPECT_EQ(w->grid().textMatrix(1, 5), QString::fromUtf8(c.held));
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(rows(QStringLiteral("SELECT 数量 FROM 申领明细")), (QList<QStringList>{{QString::fromUtf8(c.stored)}}));
        ProcessEvents();
    }
}

}  // namespace
