// Correcting a purchase receipt or a sales issue in its review window: the
// step decides whether lines may change; edits, picked goods, deleted lines
// and another supplier or receiver are written by 审核 inside the approval,
// and the approval posts what was written.

#include "ReviewWindowFixture.h"

#include "approval/Approval.h"
#include "approval/ReviewData.h"
#include "platform/data/SqlDialect.h"
#include "masterdata/PartnerWindow.h"
#include "masterdata/StaffWindow.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

using K = DocumentKind;

// Fixture for the purchase and sales review windows. Its helpers store documents straight into the
// test database and read back 库房明细 and 库存信息, so each test can set what the window shows against
// what the approval wrote and posted.
class ReviewEditingTest : public ReviewTest {
protected:
    // A purchase of 无线鼠标 3 × 75 and 订书机 2 × 12.5, waiting for the
    // administrator at a step with the given tokens.
    void storePurchase(const QString& number, const QString& flow, int state = 0)
    {
        Doc d;
        d.number = number;
        d.kind = K::PurchaseReceipt;
        d.partner = QStringLiteral("150003");
        d.invoice = QStringLiteral("FP-7");
        d.flow = flow;
        d.state = state;
        // The two lines come to 3 × 75 + 2 × 12.5 = 250, and this cash payment of 10 is what 记账 is
        // reduced by, which is why the window shows 240.
        d.cash = 10;
        store(d);
        // Both lines carry invoice FP-7, the batch that stock() reads with "FP-7", so a test can
        // see what an approval posts into it.
        storeLine(number, d.kind, QStringLiteral("80001"), QStringLiteral("13000006"), 3, 75, QStringLiteral("FP-7"));
        storeLine(number, d.kind, QStringLiteral("80001"), QStringLiteral("BG13000005"), 2, 12.5, QStringLiteral("FP-7"));
    }
    // A sale of 无线鼠标 2 × 75 to the warehouse keeper.
    void storeSale(const QString& number, const QString& flow, int state = 0)
    {
        Doc d;
        d.number = number;
        d.kind = K::SalesIssue;
        d.applicant = QStringLiteral("1000002");
        d.flow = flow;
        d.state = state;
        store(d);
        // An issue line is stored with a negative quantity. The sales test expects a typed 5 to be
        // stored as -5 in the same way.
        storeLine(number, d.kind, QStringLiteral("80001"), QStringLiteral("13000006"), -2, 75);
    }

    // Returns whether the cell took the text. The tests rely on false to show that a column, or a
    // read-only grid, refuses typing.
    static bool type(StockReviewWindow* w, int row, int col, const QString& text)
    {
        return EntryWindowTest::type(w->grid(), row, col, text);
    }

    // 添加, picking the goods (with a warehouse: its stock row of the batch).
    void addGoods(StockReviewWindow* w, const QString& goods, const QString& batch = QString())
    {
        // The pick is queued before the click, because 添加 opens the picker and the strict driver
        // fails on a picker it was not told about.
        pickNext(goods, batch);
        click(w, "Button_添加");
    }
    // Double-clicks 北方商贸 in the open partner picker.
    void pickPartner()
    {
        // The picker is found by class name. The ASSERT returns only from this helper, so a
        // missing picker fails the test while the caller goes on.
        auto* picker = qobject_cast<PartnerWindow*>(rt.findWindow(QStringLiteral("PartnerWindow")));
        ASSERT_NE(picker, nullptr);
        doubleClickRow(picker->grid(), rowWith(picker->grid(), picker->grid().colByHeader(QStringLiteral("名称")),
                                               QStringLiteral("北方商贸")));
    }

    QList<QStringList> storedLines(const QString& number)
    {
        // COALESCE to '<null>' keeps a null 摘要 or 发票号 apart from an empty string when rows are
        // compared as text, and ORDER BY ID keeps the lines in the order they were written.
        return rows(QStringLiteral("SELECT 商品编号, 数量, 单价, COALESCE(摘要, '<null>'), COALESCE(发票号, '<null>'), "
                                   "单据类型, 状态, 仓库编号, 店面编号 FROM 库房明细 WHERE 单据编号 = ? ORDER BY ID"),
                    {number});
    }
    double stock(const char* goods, const char* batch)
    {
        // Sums every stock row of one goods item and batch in warehouse 80001, giving 0 when there
        // are none. A before/after difference is then exactly what one approval posted.
        return scalar(QStringLiteral("SELECT COALESCE(SUM(数量), 0) FROM 库存信息 WHERE 仓库编号 = '80001' "
                                     "AND 商品编号 = ? AND 发票号 = ?"),
                      {QString::fromUtf8(goods), QString::fromUtf8(batch)})
            .toDouble();
    }
};

TEST_F(ReviewEditingTest, PurchaseCorrectionsAreWrittenAndPostedOnApproval)
{
    storePurchase(QStringLiteral("CG001"), QStringLiteral("{1000001$}{1*}"));
    // Read before the window opens, so the checks at the end measure only what this approval
    // posted.
    const double mouseBefore = stock("13000006", "FP-7");
    const double staplerBefore = stock("BG13000005", "FP-7");
    const double keyboardBefore = stock("13000007", "FP-7");

    StockReviewWindow* w = openReview("PurchaseReceiptReviewWindow", QStringLiteral("CG001"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->linesEditable());
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_现金付款")->text(), QStringLiteral("10"));
    // 250 for the two lines, less the 10 paid in cash.
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_记账")->text(), QStringLiteral("240"));

    // Only 数量, 单价 and 摘要 change; the amount follows.
    EXPECT_FALSE(type(w, 2, 6, QStringLiteral("99")));
    // Column 6 (amount) and column 0 (goods code) refuse typing. Columns 4, 5 and 7 (数量, 单价, 摘要)
    // accept it.
    EXPECT_FALSE(type(w, 2, 0, QStringLiteral("X")));
    EXPECT_TRUE(type(w, 2, 4, QStringLiteral("4")));
    // The amount is recomputed from the new quantity: 4 × 12.5 = 50.
    EXPECT_EQ(w->grid().textMatrix(2, 6), QStringLiteral("50"));
    EXPECT_TRUE(type(w, 2, 7, QStringLiteral("加急")));
    // The 3 mice plus the 4 staplers just typed.
    EXPECT_EQ(w->statusPane(1), QStringLiteral("数量：7"));

    // A goods item already listed stays as it is; a new one is added without quantity.
    addGoods(w, QStringLiteral("13000006"));
    addGoods(w, QStringLiteral("13000007"));
    ASSERT_EQ(w->grid().rows(), 4);
    // The mouse picked again matched its existing line, so that line keeps its quantity of 3 and
    // no row is added.
    EXPECT_EQ(w->grid().textMatrix(1, 4), QStringLiteral("3"));
    EXPECT_EQ(w->grid().textMatrix(3, 0), QStringLiteral("13000007"));
    EXPECT_EQ(w->grid().textMatrix(3, 4), QString());
    EXPECT_TRUE(type(w, 3, 4, QStringLiteral("1")));
    EXPECT_TRUE(type(w, 3, 5, QStringLiteral("30")));

    // The purchase deletes the current line without asking.
    w->grid().setRow(1);
    click(w, "Button_删除");
    // With the mouse line gone, the rest is 4 × 12.5 + 1 × 30 = 80, and 记账 is 80 − 10 cash = 70.
    ASSERT_EQ(w->grid().rows(), 3);
    EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：80"));
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_记账")->text(), QStringLiteral("70"));

    click(w, "Button_选择供应商");
    pickPartner();
    EXPECT_EQ(w->partyBox()->text(), QStringLiteral("北方商贸"));
    ctl<QLineEdit>(w, "Edit_备注")->setText(QStringLiteral("a,,b"));

    // The QPointer turns null once the window is deleted, which is how the test sees that a
    // successful approval closes it.
    const QPointer<WindowBase> guard(w);
    driver.answerMessages({IDOK});
    click(w, "Button_审核");
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("更新库存信息成功！")});

    // 150004 is the code stored for 北方商贸, the supplier picked. The remark "a,,b" is stored exactly
    // as typed.
    EXPECT_EQ(rows(QStringLiteral("SELECT 供应商编号, 备注, 现付金额, 记账, 仓库编号, 状态 FROM 库单信息 WHERE 编号 = ?"),
                   {QStringLiteral("CG001")}),
              (QList<QStringList>{{"150004", "a,,b", "10", "70", "80001", "1"}}));
    // The deleted mouse line is gone from the stored lines. Each remaining line keeps FP-7, 单据类型
    // 7, 状态 0, warehouse 80001 and company 20001.
    EXPECT_EQ(storedLines(QStringLiteral("CG001")),
              (QList<QStringList>{{"BG13000005", "4", "12.5", "加急", "FP-7", "7", "0", "80001", "20001"},
                                  {"13000007", "1", "30", "<null>", "FP-7", "7", "0", "80001", "20001"}}));
    // The stored corrections are what was posted.
    EXPECT_DOUBLE_EQ(stock("13000006", "FP-7"), mouseBefore);
    EXPECT_DOUBLE_EQ(stock("BG13000005", "FP-7"), staplerBefore + 4);
    EXPECT_DOUBLE_EQ(stock("13000007", "FP-7"), keyboardBefore + 1);
}

TEST_F(ReviewEditingTest, SalesCorrectionsStoreIssuesAndTheReceiverChosen)
{
    storeSale(QStringLiteral("XS001"), QStringLiteral("{1000001$}{9*}"));
    StockReviewWindow* w = openReview("SalesIssueReviewWindow", QStringLiteral("XS001"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->linesEditable());
    // The sale was stored with 申请人 1000002 and no supplier, so the window opens with an employee
    // as the receiver.
    EXPECT_EQ(w->receiverKind(), ReceiverKind::Employee);
    EXPECT_EQ(w->partyCode(), QStringLiteral("1000002"));
    EXPECT_EQ(hiddenHeaders(w->grid()), QStringList{QStringLiteral("编号")});

    // The same goods and batch again changes nothing; another batch adds a line.
    addGoods(w, QStringLiteral("13000006"), QString());
    // The same goods with the same empty batch matched the existing line. The header plus one line
    // still makes two rows.
    ASSERT_EQ(w->grid().rows(), 2);
    addGoods(w, QStringLiteral("BG13000004"), QStringLiteral("A-01"));
    ASSERT_EQ(w->grid().rows(), 3);
    EXPECT_EQ(w->grid().textMatrix(2, 7), QStringLiteral("A-01"));
    EXPECT_TRUE(type(w, 2, 4, QStringLiteral("5")));

    // The sales window asks before deleting; No keeps the line.
    w->grid().setRow(1);
    // IDNO answers the delete question, so the line stays.
    driver.answerMessages({IDNO});
    click(w, "Button_删除");
    EXPECT_EQ(w->grid().rows(), 3);

    w->receiverMenu()->findChild<QAction*>(QStringLiteral("合作伙伴"))->trigger();
    // Processing events lets the partner picker open before pickPartner looks for it.
    ProcessEvents();
    pickPartner();
    EXPECT_EQ(w->receiverKind(), ReceiverKind::Partner);

    driver.answerMessages({IDOK});
    click(w, "Button_审核");
    // Message 0 is the delete question answered No, and message 1 is the posting result.
    EXPECT_EQ(driver.messageTexts().value(1), QStringLiteral("更新库存信息成功！"));
    // Switching the receiver to a partner clears 申请人 and stores the partner's code in 供应商编号.
    EXPECT_EQ(rows(QStringLiteral("SELECT COALESCE(申请人, '<null>'), 供应商编号 FROM 库单信息 WHERE 编号 = ?"),
                   {QStringLiteral("XS001")}),
              (QList<QStringList>{{"<null>", "150004"}}));
    // The added line's typed 5 is stored as -5. Its 单价 2.3 and 摘要 日常办公 were not typed, so they
    // come with the picked A-01 row. The original line keeps a null batch.
    EXPECT_EQ(storedLines(QStringLiteral("XS001")),
              (QList<QStringList>{{"13000006", "-2", "75", "<null>", "<null>", "9", "0", "80001", "20001"},
                                  {"BG13000004", "-5", "2.3", "日常办公", "A-01", "9", "0", "80001", "20001"}}));
}

TEST_F(ReviewEditingTest, AStepWithoutTheKindsTokenKeepsTheLines)
{
    struct Case {
        K kind;
        const char* window;
        const char* flow;
    };
    // Each window gets the other kind's token: {9*} for the purchase and {1*} for the sale. This
    // matches the earlier tests, where {1*} let a purchase step edit lines and {9*} a sales step,
    // so neither step here allows edits.
    const Case cases[] = {
        {K::PurchaseReceipt, "PurchaseReceiptReviewWindow", "{1000001$}{9*}"},
        {K::SalesIssue, "SalesIssueReviewWindow", "{1000001$}{1*}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString number = c.kind == K::PurchaseReceipt ? QStringLiteral("CG002") : QStringLiteral("XS002");
        if (c.kind == K::PurchaseReceipt)
            storePurchase(number, QString::fromUtf8(c.flow));
        else
            storeSale(number, QString::fromUtf8(c.flow));
        const QList<QStringList> before = storedLines(number);
        StockReviewWindow* w = openReview(c.window, number);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->linesEditable());
        EXPECT_EQ(w->grid().editable(), flexEDNone);
        EXPECT_FALSE(type(w, 1, 4, QStringLiteral("9")));
        // No picker opens (the strict driver fails on one) and no line goes.
        click(w, "Button_添加");
        w->grid().setRow(1);
        click(w, "Button_删除");
        // Grid row 0 is the header, so the row count is the stored lines plus one. This shows that
        // 添加 and 删除 changed nothing.
        EXPECT_EQ(w->grid().rows(), before.size() + 1);
        w->close();
        // The window is closed and events processed so it is gone before the next case opens
        // another.
        ProcessEvents();
        EXPECT_EQ(storedLines(number), before);
    }
}

TEST_F(ReviewEditingTest, CorrectionsAreRefusedBeforeTheTransaction)
{
    struct Case {
        const char* name;
        int row;
        int col;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a quantity that is no number", 1, 4, "abc", "第1行“无线鼠标”的数量“abc”无效：数量必须是大于0的数字！"},
        {"a quantity of 0", 1, 4, "0", "第1行“无线鼠标”的数量“0”无效：数量必须是大于0的数字！"},
        {"a quantity that is 0 at four places", 1, 4, "0.00004",
         "第1行“无线鼠标”的数量“0.00004”无效：数量必须是大于0的数字！"},
        {"a word", 1, 4, "inf", "第1行“无线鼠标”的数量“inf”无效：数量必须是大于0的数字！"},
        {"full-width digits and a letter", 1, 4, "１２ａ", "第1行“无线鼠标”的数量“１２ａ”无效：数量必须是大于0的数字！"},
        {"a negative price", 2, 5, "-2", "第2行“订书机”的单价“-2”无效：单价不能小于0！"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own document, CG11 to CG16, so that a refusal in one case leaves
        // nothing behind for the next.
        const QString number = QStringLiteral("CG1%1").arg(++n);
        storePurchase(number, QStringLiteral("{1000001$}{1*}"));
        const QList<QStringList> before = storedLines(number);
        StockReviewWindow* w = openReview("PurchaseReceiptReviewWindow", number);
        ASSERT_NE(w, nullptr);
        // Typed, it is refused at once in the words of the save, and the
        // cell keeps what it held.
        const QString held = w->grid().textMatrix(c.row, c.col);
        driver.answerMessages({IDOK});
        ASSERT_TRUE(type(w, c.row, c.col, QString::fromUtf8(c.text)));
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(w->grid().textMatrix(c.row, c.col), held);
        driver.messages.clear();
        // Put in the cell another way, the approval refuses it before any
        // transaction, in the same words.
        w->grid().setTextMatrix(c.row, c.col, QString::fromUtf8(c.text));
        driver.answerMessages({IDOK});
        click(w, "Button_审核");
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        driver.messages.clear();
        EXPECT_EQ(storedLines(number), before);
        // 状态 is still 0, so the document is still waiting.
        EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = ?"), {number}), QStringLiteral("0"));
        w->close();
        ProcessEvents();
    }
}

// A correction is refused in the words of its kind's entry save.
TEST(ReviewCorrectionWords, EachKindSpeaksAsItsEntrySave)
{
    // Calls CheckReviewCorrection on its own with the SQLite dialect, with no window or database.
    const struct {
        K kind;
        bool numbered;
        const char* quantity;
        const char* message;
    } cases[] = {
        {K::PurchaseReceipt, false, "2", "请完整填写采购单据信息！"},
        {K::SalesIssue, false, "2", "请完整填写出库单据信息！"},
        {K::PurchaseReceipt, true, "0", "第1行“无线鼠标”的数量“0”无效：数量必须是大于0的数字！"},
        {K::SalesIssue, true, "0.00004", "第1行“无线鼠标”的数量“0.00004”无效：数量必须是大于0的数字！"},
        {K::SalesIssue, true, "inf", "第1行“无线鼠标”的数量“inf”无效：数量必须是大于0的数字！"},
        {K::PurchaseReceipt, true, "100000000000",
         "第1行“无线鼠标”的数量“100000000000”太大，嵌入式数据库（SQLite）能准确保存的数量、单价和金额最大为99999999999.9999！"},
        {K::SalesIssue, true, "2", ""},
    };
    for (const auto& c : cases) {
        ReviewCorrection correction;
        correction.kind = c.kind;
        // Without a number the correction is refused as incomplete, in the words of its kind's
        // entry save. With a number, the quantity is checked.
        correction.number = c.numbered ? QStringLiteral("XS1") : QString();
        correction.warehouse = QStringLiteral("80001");
        correction.supplier = QStringLiteral("150003");
        correction.lines = {{QStringLiteral("13000006"), QStringLiteral("无线鼠标"), QString::fromUtf8(c.quantity),
                             QStringLiteral("75"), QString(), QString()}};
        // An empty expected message means the correction passes. 100000000000 is refused because
        // it exceeds 99999999999.9999, the largest value the SQLite dialect is said to keep
        // exactly.
        EXPECT_EQ(CheckReviewCorrection(correction, SqlDialect::sqlite()), QString::fromUtf8(c.message))
            << KindCode(c.kind) << " " << c.quantity;
    }
}

// A goods item whose name was emptied (or spaces) since the document was
// saved: its line would end the lines written, and every line after it
// would be lost, so the approval is refused as the entry save refuses.
TEST_F(ReviewEditingTest, ALineWhoseGoodsHaveNoNameIsRefusedNotDropped)
{
    struct Case {
        const char* name;
        K kind;
        const char* goods;    // renamed before the window opens
        const char* newName;
        int row;              // the line named in the refusal
    };
    const Case cases[] = {
        {"the first line of a purchase, spaces", K::PurchaseReceipt, "13000006", "   ", 1},
        {"a middle line of a purchase, empty", K::PurchaseReceipt, "BG13000005", "", 2},
        {"the first line of a sale, spaces", K::SalesIssue, "13000006", " ", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool purchase = c.kind == K::PurchaseReceipt;
        const QString number = QStringLiteral("NN%1").arg(++n);
        if (purchase)
            storePurchase(number, QStringLiteral("{1000001$}{1*}"));
        else
            storeSale(number, QStringLiteral("{1000001$}{9*}"));
        const QString goods = QString::fromUtf8(c.goods);
        const QString oldName = scalar(QStringLiteral("SELECT 名称 FROM 商品信息 WHERE 编号 = ?"), {goods});
        // The name is changed after the document is stored and before the window loads it, so the
        // window shows the emptied name.
        run(QStringLiteral("UPDATE 商品信息 SET 名称 = ? WHERE 编号 = ?"), {QString::fromUtf8(c.newName), goods});
        const QList<QStringList> before = storedLines(number);

        StockReviewWindow* w = openReview(purchase ? "PurchaseReceiptReviewWindow" : "SalesIssueReviewWindow", number);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->linesEditable());
        // A line after the nameless one.
        if (purchase)
            addGoods(w, QStringLiteral("13000007"));
        else
            addGoods(w, QStringLiteral("BG13000004"), QStringLiteral("A-01"));
        const int last = w->grid().rows() - 1;
        // Guarantees that the added line comes after the nameless one, the case in which lines
        // after it would otherwise be lost.
        ASSERT_GT(last, c.row);
        ASSERT_TRUE(type(w, last, 4, QStringLiteral("1")));
        // Rows in the refusal count from 1, as the grid's data rows do. The middle-line case names
        // row 2.
        const QString refusal = QStringLiteral("第%1行的物品没有名称，请先在物品信息中填写名称！").arg(c.row);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        click(w, "Button_审核");
        EXPECT_EQ(driver.messageTexts(), QStringList{refusal});
        // The window stays open after the refusal, so the approver can still act on the document.
        EXPECT_FALSE(w->isClosed());
        EXPECT_EQ(storedLines(number), before);
        EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = ?"), {number}), QStringLiteral("0"));

        // The write refuses the same lines itself, before any statement.
        ReviewCorrection correction;
        correction.kind = c.kind;
        correction.number = number;
        // loadedFlow is read from the database, so the step check passes and only the missing name
        // can refuse the write.
        correction.loadedFlow = scalar(QStringLiteral("SELECT 流程 FROM 库单信息 WHERE 编号 = ?"), {number});
        correction.warehouse = QStringLiteral("80001");
        correction.applicant = QStringLiteral("1000002");
        // The correction holds this single line, so the write's own refusal names row 1 whatever
        // row the window named.
        correction.lines = {{goods, QString::fromUtf8(c.newName), QStringLiteral("1"), QStringLiteral("2"), {}, {}}};
        const ApprovalResult result =
            ApproveDocument(db, c.kind, number, CurrentDocumentAuthor(),
                            [correction](ConnectionObject& connection) { return WriteReviewCorrection(connection, correction); });
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.message, QStringLiteral("第1行的物品没有名称，请先在物品信息中填写名称！"));
        EXPECT_EQ(storedLines(number), before);

        // The name is restored, or the next case would meet an earlier nameless line. For example,
        // 13000006 left as spaces would make the middle-line case refuse at row 1 instead of 2.
        run(QStringLiteral("UPDATE 商品信息 SET 名称 = ? WHERE 编号 = ?"), {oldName, goods});
        w->close();
        ProcessEvents();
    }
}

TEST_F(ReviewEditingTest, AWarehouseTheUserMayNotSeeIsNotChosen)
{
    // 80002 exists but gets no view right. The only right given, on 80003 for 1000001, means 80002
    // is left out of the warehouse list.
    run(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"));
    run(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80003','三号仓')"));
    run(QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES('80003','1000001')"));
    Doc d;
    d.number = QStringLiteral("CG201");
    d.kind = K::PurchaseReceipt;
    d.warehouse = QStringLiteral("80002");
    d.flow = QStringLiteral("{1000001$}{1*}");
    store(d);
    storeLine(d.number, d.kind, d.warehouse, QStringLiteral("13000006"), 1, 75);
    StockReviewWindow* w = openReview("PurchaseReceiptReviewWindow", d.number);
    ASSERT_NE(w, nullptr);
    // No item is chosen because the stored warehouse is not in the list, so the approval refuses
    // the document as incomplete.
    EXPECT_EQ(ctl<QComboBox>(w, "CB_仓库")->currentIndex(), -1);
    driver.answerMessages({IDOK});
    click(w, "Button_审核");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请完整填写采购单据信息！")});
}

TEST_F(ReviewEditingTest, AStepPassedSinceLoadingWritesNothing)
{
    storePurchase(QStringLiteral("CG301"), QStringLiteral("{1000001$}{1*}"));
    const QList<QStringList> before = storedLines(QStringLiteral("CG301"));
    StockReviewWindow* w = openReview("PurchaseReceiptReviewWindow", QStringLiteral("CG301"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(type(w, 1, 4, QStringLiteral("8")));
    // Another approver moved the document on meanwhile.
    run(QStringLiteral("UPDATE 库单信息 SET 流程 = '{1000001$}' WHERE 编号 = 'CG301'"));
    driver.answerMessages({IDOK});
    click(w, "Button_审核");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该单据的审批步骤已经变化，请重新打开单据后再审！")});
    // The window stays open with 审核 enabled, so the approver can reopen the document and approve
    // again.
    EXPECT_TRUE(ctl<QPushButton>(w, "Button_审核")->isEnabled());  // it still waits
    EXPECT_EQ(storedLines(QStringLiteral("CG301")), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = 'CG301'")), QStringLiteral("0"));
}

// An approver of another company corrects a sale and approves it: its
// lines, the new one too, stay booked under the company they were saved
// for, and leave that company's stock.
TEST_F(ReviewEditingTest, CorrectedLinesKeepTheCompanyTheyWereSavedFor)
{
    storeSale(QStringLiteral("XS501"), QStringLiteral("{1000001$}{9*}"));
    // The company is switched after the sale was stored under 20001, so the approver belongs to
    // another company.
    gCurrentUser.Company = {QStringLiteral("20002"), QStringLiteral("分公司")};
    // An empty batch, because the sale's line was stored without an invoice.
    const double mice = stock("13000006", "");
    const double pens = stock("BG13000004", "A-01");
    StockReviewWindow* w = openReview("SalesIssueReviewWindow", QStringLiteral("XS501"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->linesEditable());
    addGoods(w, QStringLiteral("BG13000004"), QStringLiteral("A-01"));
    ASSERT_TRUE(type(w, 2, 4, QStringLiteral("5")));
    driver.answerMessages({IDOK});
    click(w, "Button_审核");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("更新库存信息成功！")});
    // Both lines, the added one too, are booked under 20001 and not under the approver's 20002.
    EXPECT_EQ(rows(QStringLiteral("SELECT 商品编号, 店面编号 FROM 库房明细 WHERE 单据编号 = ? ORDER BY ID"),
                   {QStringLiteral("XS501")}),
              (QList<QStringList>{{"13000006", "20001"}, {"BG13000004", "20001"}}));
    EXPECT_DOUBLE_EQ(stock("13000006", ""), mice - 2);
    EXPECT_DOUBLE_EQ(stock("BG13000004", "A-01"), pens - 5);

    // A purchase stored without lines takes its handler's company.
    Doc d;
    d.number = QStringLiteral("CG501");
    d.kind = K::PurchaseReceipt;
    d.invoice = QStringLiteral("FP-9");
    d.flow = QStringLiteral("{1000001$}{1*}");
    store(d);
    StockReviewWindow* purchase = openReview("PurchaseReceiptReviewWindow", d.number);
    ASSERT_NE(purchase, nullptr);
    addGoods(purchase, QStringLiteral("13000007"));
    ASSERT_TRUE(type(purchase, 1, 4, QStringLiteral("2")));
    driver.answerMessages({IDOK});
    click(purchase, "Button_审核");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("更新库存信息成功！"));
    EXPECT_EQ(rows(QStringLiteral("SELECT 商品编号, 店面编号 FROM 库房明细 WHERE 单据编号 = ?"), {d.number}),
              (QList<QStringList>{{"13000007", "20001"}}));
}

TEST_F(ReviewEditingTest, AHandledDocumentDisablesItsButtons)
{
    // State 1 marks both documents as already handled.
    storePurchase(QStringLiteral("CG401"), QStringLiteral("{1*}"), 1);
    storeSale(QStringLiteral("XS401"), QStringLiteral("{9*}"), 1);
    StockReviewWindow* purchase = openReview("PurchaseReceiptReviewWindow", QStringLiteral("CG401"));
    ASSERT_NE(purchase, nullptr);
    EXPECT_FALSE(ctl<QPushButton>(purchase, "Button_审核")->isEnabled());
    EXPECT_FALSE(ctl<QPushButton>(purchase, "Button_拒批")->isEnabled());
    StockReviewWindow* sale = openReview("SalesIssueReviewWindow", QStringLiteral("XS401"));
    ASSERT_NE(sale, nullptr);
    EXPECT_FALSE(ctl<QPushButton>(sale, "Button_审核")->isEnabled());
    EXPECT_FALSE(ctl<QPushButton>(sale, "Button_添加")->isEnabled());
    EXPECT_FALSE(ctl<QPushButton>(sale, "Button_删除")->isEnabled());
    // Unlike the purchase, the handled sale keeps 拒批 enabled while 添加 and 删除 are disabled.
    EXPECT_TRUE(ctl<QPushButton>(sale, "Button_拒批")->isEnabled());
}

TEST_F(ReviewEditingTest, AProcessedOrRejectedPurchaseOrSaleIsReadOnly)
{
    int n = 0;
    // Three states times two kinds make six documents, RO1 to RO6. Each is stored at a step whose
    // token would otherwise allow edits.
    for (const int state : {1, 2, 3}) {
        for (const K kind : {K::PurchaseReceipt, K::SalesIssue}) {
            const bool purchase = kind == K::PurchaseReceipt;
            SCOPED_TRACE(std::string(purchase ? "purchase" : "sale") + " in state " + std::to_string(state));
            const QString number = QStringLiteral("RO%1").arg(++n);
            // The step it stopped at let its approvers edit.
            if (purchase)
                storePurchase(number, QStringLiteral("{1000001$}{1*}"), state);
            else
                storeSale(number, QStringLiteral("{1000001$}{9*}"), state);
            StockReviewWindow* w =
                openReview(purchase ? "PurchaseReceiptReviewWindow" : "SalesIssueReviewWindow", number);
            ASSERT_NE(w, nullptr);
            EXPECT_FALSE(w->linesEditable());
            EXPECT_EQ(w->grid().editable(), flexEDNone);
            EXPECT_FALSE(type(w, 1, 4, QStringLiteral("9")));
            for (const char* control : {"Button_添加", "Button_删除", purchase ? "Button_选择供应商" : "Button_选择收货方"})
                EXPECT_FALSE(ctl<QPushButton>(w, control)->isEnabled()) << control;
            // The warehouse box is disabled too, so no header field of a read-only document can
            // change.
            EXPECT_FALSE(ctl<QComboBox>(w, "CB_仓库")->isEnabled());
            w->close();
            ProcessEvents();
        }
    }
}

}  // namespace

TEST_F(ReviewEditingTest, AnApprovalNoLongerWaitingIsRefusedAsSuchWhateverItSays)
{
    storePurchase(QStringLiteral("CG302"), QStringLiteral("{1000001$}{1*}"));
    ReviewCorrection correction;
    correction.kind = K::PurchaseReceipt;
    correction.number = QStringLiteral("CG302");
    correction.loadedFlow = QStringLiteral("{1000001$}{1*}");
    correction.warehouse = QStringLiteral("80001");
    correction.supplier = QStringLiteral("150003");
    correction.invoice = QStringLiteral("FP-7");
    correction.lines = {{QStringLiteral("13000006"), QStringLiteral("无线鼠标"), QStringLiteral("3"), QStringLiteral("75"),
                         {}, {}}};
    // Returns a callable that holds its own copy of the correction and writes it through the
    // connection the approval passes in.
    const auto corrections = [](const ReviewCorrection& c) {
        return [c](ConnectionObject& connection) { return WriteReviewCorrection(connection, c); };
    };
    // Clearing the warehouse leaves the step check passing, so only the content check can refuse
    // this copy.
    ReviewCorrection incomplete = correction;
    incomplete.warehouse.clear();
    // The three cases are a step passed since loading, a step naming someone else with no
    // corrections given, and an unchanged step whose corrections are incomplete. Only the last
    // gives a General refusal with ApprovalError.
    const struct {
        const char* what;
        const char* flowNow;
        ReviewCorrections corrections;
        WriteResult::Refusal refusal;
        int code;
        const char* said;
    } cases[] = {
        {"its step passed since the corrections were loaded", "{1000001$}", corrections(correction),
         WriteResult::Refusal::NotWaiting, ApprovalNotWaiting, "该单据的审批步骤已经变化，请重新打开单据后再审！"},
        {"its step names another", "{1000002$}", {}, WriteResult::Refusal::NotWaiting, ApprovalNotWaiting,
         "该单据当前不需要您审批！"},
        {"corrections refused for what they hold", "{1000001$}{1*}", corrections(incomplete),
         WriteResult::Refusal::General, ApprovalError, "请完整填写采购单据信息！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share CG302, so its flow is set before each approval and no case depends on
        // the one before it.
        run(QStringLiteral("UPDATE 库单信息 SET 流程 = ? WHERE 编号 = 'CG302'"), {QString::fromUtf8(c.flowNow)});
        const ApprovalResult result =
            ApproveDocument(db, K::PurchaseReceipt, QStringLiteral("CG302"), CurrentDocumentAuthor(), c.corrections);
        EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, QString::fromUtf8(c.said));
        // Every refusal here is given as information, and 状态 stays 0.
        EXPECT_EQ(result.tone, WriteResult::Tone::Information);
        EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = 'CG302'")), QStringLiteral("0"));
    }
}
