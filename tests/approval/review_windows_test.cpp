// The review windows of every kind, driven by control name: the header and
// lines each shows, its hidden column, totals and printing, the assembly's
// two grids, that each window keeps the document it was opened with, and
// what it closes and says after 审核 or 拒批 found or left the document
// waiting for no one.

#include "ReviewWindowFixture.h"

#include "documents/DocumentLines.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

using K = DocumentKind;

class ReviewWindowsTest : public ReviewTest {};

TEST_F(ReviewWindowsTest, EachKindShowsItsHeaderAndLines)
{
    // The second warehouse lets a transfer's or collection's target 80002 resolve to a name.
    // CB_收货仓 is checked against that name below.
    run(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"));
    struct Case {
        K kind;
        const char* window;
        const char* title;
        const char* heading;
        const char* party;        // the party box and what it shows; "" none
        const char* partyText;
        QStringList header;       // the grid's columns
        const char* hidden;       // the hidden column; "" none
        const char* quantity;     // the first line's 数量 as shown
    };
    // Issue-side windows add 发票号 before 摘要. The purchase receipt instead appends 原有数量, which is
    // also the column it hides.
    const QStringList receipt{"编号", "名称", "规格", "单位", "数量", "单价", "金额", "摘要"};
    const QStringList issue{"编号", "名称", "规格", "单位", "数量", "单价", "金额", "发票号", "摘要"};
    const Case cases[] = {
        {K::OtherReceipt, "OtherReceiptReviewWindow", "物品入库", "入库单", "", "", receipt, "", "3"},
        {K::OtherIssue, "OtherIssueReviewWindow", "物品出库", "出库单", "Edit_收货人", "华东五金有限公司", issue, "编号", "3"},
        {K::Transfer, "TransferReviewWindow", "物品调拨", "调拨单", "", "", issue, "", "3"},
        {K::PurchaseReceipt, "PurchaseReceiptReviewWindow", "物品入库", "采购单", "Edit_供应商", "华东五金有限公司",
         receipt + QStringList{"原有数量"}, "原有数量", "3"},
        {K::SalesReturn, "SalesReturnReviewWindow", "物品入库", "销售退货单", "Edit_退货方", "华东五金有限公司", receipt, "",
         "3"},
        {K::SalesIssue, "SalesIssueReviewWindow", "物品出库", "销售单", "Edit_收货方", "华东五金有限公司", issue, "编号", "3"},
        {K::PurchaseReturn, "PurchaseReturnReviewWindow", "物品出库", "采购退货单", "Edit_供货方", "华东五金有限公司", issue,
         "编号", "3"},
        {K::ProductionReceipt, "ProductionReceiptReviewWindow", "物品入库", "生产入库单", "", "", receipt, "", "3"},
        {K::MaterialIssue, "MaterialIssueReviewWindow", "物品出库", "生产领料单", "Edit_领料方", "华东五金有限公司", issue,
         "编号", "3"},
        {K::GoodsCollection, "GoodsCollectionReviewWindow", "物品领用", "领货单", "", "", issue, "", "3"},
        {K::LossReport, "LossReportViewWindow", "物品报损", "报损单", "", "", issue, "编号", "3"},
    };
    // The expected 经手人 is read from the employee table rather than written out, so the check
    // follows whatever name is stored under that number.
    const QString keeper = scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000002'"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // arg pads ++n to three digits with zeros, so the first case gets RV001, the second RV002,
        // and no two kinds share a document.
        const QString number = QStringLiteral("RV%1").arg(++n, 3, 10, QLatin1Char('0'));
        // Any kind whose stock effect isn't In counts as outgoing, so its lines are stored with
        // negative quantities.
        const bool out = DocumentKindInfoOf(c.kind).effect != StockEffect::In;
        // Transfer and GoodsCollection name a target warehouse, and each of their lines gets a
        // mirror line there.
        const bool moves = c.kind == K::Transfer || c.kind == K::GoodsCollection;
        Doc d;
        d.number = number;
        d.kind = c.kind;
        // Every header field is filled whatever the kind, so each kind-specific check below finds
        // its value without a per-kind Doc.
        d.partner = QStringLiteral("150003");
        d.target = moves ? QStringLiteral("80002") : QString();
        d.method = QStringLiteral("领用出库");
        d.invoice = QStringLiteral("FP-1");
        d.original = QStringLiteral("XSD001");
        d.remark = QStringLiteral("备注a,,b");
        store(d);
        // A moving document stores each line for both warehouses.
        storeLine(number, c.kind, QStringLiteral("80001"), QStringLiteral("13000006"), out ? -3 : 3, 75,
                  QStringLiteral("B1"), QStringLiteral("第一行"));
        if (moves)
            storeLine(number, c.kind, QStringLiteral("80002"), QStringLiteral("13000006"), 3, 75, QStringLiteral("B1"));
        storeLine(number, c.kind, QStringLiteral("80001"), QStringLiteral("BG13000005"), out ? -2 : 2, 12.5);
        if (moves)
            storeLine(number, c.kind, QStringLiteral("80002"), QStringLiteral("BG13000005"), 2, 12.5);

        // The window is looked up by its control name, and the document number is handed to it on
        // opening.
        StockReviewWindow* w = openReview(c.window, number);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->form()->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(ctl<QLabel>(w, "标签7")->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(ctl<QLineEdit>(w, "Edit_单号")->text(), number);
        EXPECT_EQ(ctl<QLineEdit>(w, "Edit_经手人")->text(), keeper);
        EXPECT_EQ(ctl<QLineEdit>(w, "Edit_备注")->text(), QStringLiteral("备注a,,b"));
        EXPECT_EQ(ctl<QDateEdit>(w, "Time_日期")->date(), QDate(2026, 3, 7));
        // The caption shows the warehouse name, while chosenWarehouse returns the code behind it.
        EXPECT_EQ(ctl<QComboBox>(w, "CB_仓库")->currentText(), QStringLiteral("主仓库"));
        EXPECT_EQ(w->chosenWarehouse(), QStringLiteral("80001"));
        // Dereferencing the C string tests its first character, so an empty entry skips the party
        // check.
        if (*c.party) {
            EXPECT_EQ(ctl<QLineEdit>(w, c.party)->text(), QString::fromUtf8(c.partyText));
        }
        if (moves) {
            EXPECT_EQ(ctl<QComboBox>(w, "CB_收货仓")->currentText(), QStringLiteral("分仓库"));
        }
        if (c.kind == K::OtherReceipt) {
            EXPECT_EQ(ctl<QComboBox>(w, "CB_供应商")->currentText(), QStringLiteral("华东五金有限公司"));
            EXPECT_EQ(ctl<QLineEdit>(w, "Edit_发票号")->text(), QStringLiteral("FP-1"));
        }
        if (c.kind == K::OtherIssue || c.kind == K::OtherReceipt) {
            EXPECT_EQ(ctl<QComboBox>(w, "CB_方式")->currentText(), QStringLiteral("领用出库"));
        }
        if (c.kind == K::SalesReturn || c.kind == K::PurchaseReturn) {
            EXPECT_EQ(ctl<QLineEdit>(w, "Edit_原单号")->text(), QStringLiteral("XSD001"));
        }

        EXPECT_EQ(headers(w->grid()), c.header);
        // A hidden column still appears in headers, and hiddenHeaders lists only the hidden ones.
        EXPECT_EQ(hiddenHeaders(w->grid()), *c.hidden ? QStringList{QString::fromUtf8(c.hidden)} : QStringList());
        // Row 0 is the header, so the two 80001 lines are rows 1 and 2, and a moving document's
        // 80002 mirrors must not appear.
        ASSERT_EQ(w->grid().rows(), 3);  // the source's rows only, in stored order
        EXPECT_EQ(w->grid().textMatrix(1, 0), QStringLiteral("13000006"));
        EXPECT_EQ(w->grid().textMatrix(1, 1), QStringLiteral("无线鼠标"));
        // The stored -3 of an outgoing kind is shown unsigned as 3.
        EXPECT_EQ(w->grid().textMatrix(1, 4), QString::fromUtf8(c.quantity));
        // LineFigure compares decimal values, not text: 3×75 gives 225 and 2×12.5 gives 25.
        EXPECT_EQ(LineFigure(w->grid().figureText(1, 6)), *Decimal::fromText(u"225"));
        EXPECT_EQ(LineFigure(w->grid().figureText(2, 6)), *Decimal::fromText(u"25"));
        if (c.kind == K::LossReport) {
            // Only looked at: no totals, 确定 closes.
            EXPECT_EQ(w->statusPane(1), QStringLiteral("数量:"));
            EXPECT_FALSE(ctl<QPushButton>(w, "Button_审核")->isVisibleTo(w->form()));
            EXPECT_FALSE(ctl<QPushButton>(w, "Button_拒批")->isVisibleTo(w->form()));
            EXPECT_EQ(ctl<QPushButton>(w, "Button_保存")->text(), QStringLiteral("确定"));
        } else {
            // The figures are 3+2 and 225+25. Edit_记账 repeats the amount only for kinds that don't
            // move goods.
            EXPECT_EQ(w->statusPane(1), QStringLiteral("数量：5"));
            EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：250"));
            if (!moves) {
                EXPECT_EQ(ctl<QLineEdit>(w, "Edit_记账")->text(), QStringLiteral("250"));
            }
            EXPECT_TRUE(ctl<QPushButton>(w, "Button_拒批")->isVisibleTo(w->form()));
            // The other receipt approves through Button_保存 relabelled 审核 rather than through
            // Button_审核.
            const char* approve = c.kind == K::OtherReceipt ? "Button_保存" : "Button_审核";
            EXPECT_TRUE(ctl<QPushButton>(w, approve)->isVisibleTo(w->form()));
            EXPECT_EQ(ctl<QPushButton>(w, approve)->text(), QStringLiteral("审核"));
        }
        // QPointer becomes null once the window object is destroyed. ProcessEvents lets any
        // deferred deletion run before the check.
        const QPointer<WindowBase> guard(w);
        w->close();
        ProcessEvents();
        EXPECT_TRUE(guard.isNull());  // a closed window deletes itself
    }
}

TEST_F(ReviewWindowsTest, EachKindCaptionsAndLocksItsHeaderFields)
{
    struct Case {
        K kind;
        const char* side;    // Label_对方; "" hidden
        const char* extra;   // Label_附加; "" hidden
        const char* number;  // Label_单号
        bool warehouse;      // CB_仓库 enabled
        bool date;           // Time_日期 enabled
        const char* picker;  // the choose button shown; "" none
        const char* approve; // the button that approves ("Button_保存" captioned 确定 closes the view-only one)
    };
    const Case cases[] = {
        {K::OtherReceipt, "供应商：", "方  式：", "单据号：", false, true, "", "Button_保存"},
        {K::OtherIssue, "收货方：", "方  式：", "单据号：", false, false, "", "Button_审核"},
        {K::Transfer, "收货仓：", "", "单据号：", false, false, "", "Button_审核"},
        {K::PurchaseReceipt, "供应商：", "", "单据号：", true, true, "Button_选择供应商", "Button_审核"},
        {K::SalesReturn, "客  户：", "原单号：", "单据号：", false, true, "", "Button_审核"},
        {K::SalesIssue, "客  户：", "", "单据号：", true, true, "Button_选择收货方", "Button_审核"},
        {K::PurchaseReturn, "供应商：", "原单号：", "单据号：", true, true, "", "Button_审核"},
        {K::ProductionReceipt, "", "生产日期：", "单 据 号：", false, true, "", "Button_审核"},
        {K::MaterialIssue, "领料方：", "", "单据号：", false, true, "", "Button_审核"},
        {K::GoodsCollection, "收货仓：", "", "单据号：", false, false, "", "Button_审核"},
        {K::LossReport, "", "", "单据号：", true, true, "", "Button_保存"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(KindCode(c.kind));
        const QString number = QStringLiteral("HF%1").arg(++n, 3, 10, QLatin1Char('0'));
        store(doc(number, c.kind));
        // The window name comes from the kind table, so the table and the windows must agree on
        // which window reviews each kind.
        StockReviewWindow* w = openReview(DocumentKindInfoOf(c.kind).review.windowName, number);
        ASSERT_NE(w, nullptr);
        // An empty expected caption means the label is hidden.
        expectLabel(w, "Label_对方", c.side);
        expectLabel(w, "Label_附加", c.extra);
        expectLabel(w, "Label_单号", c.number);
        EXPECT_EQ(ctl(w, "CB_仓库")->isEnabled(), c.warehouse);
        EXPECT_EQ(ctl(w, "Time_日期")->isEnabled(), c.date);
        // QByteArray compares the button name's text, where == on two const char* would compare
        // addresses. Each picker must be visible only when it is the case's picker.
        for (const char* button : {"Button_选择收货方", "Button_选择供应商"})
            EXPECT_EQ(ctl(w, button)->isVisibleTo(w->form()), QByteArray(button) == c.picker) << button;
        // A window with a picker is the one that edits lines, so Button_添加 is expected visible
        // exactly there.
        const bool editing = *c.picker != 0;
        EXPECT_EQ(ctl(w, "Button_添加")->isVisibleTo(w->form()), editing);
        for (const char* button : {"Button_审核", "Button_保存"})
            EXPECT_EQ(ctl(w, button)->isVisibleTo(w->form()), QByteArray(button) == c.approve) << button;
        // Every kind but the loss report, which is only looked at, offers rejection.
        EXPECT_EQ(ctl(w, "Button_拒批")->isVisibleTo(w->form()), c.kind != K::LossReport);
        w->close();
        ProcessEvents();
    }
}

// Keys typed into the box, and what it shows afterwards.
QString typeInto(QWidget* box, const QString& keys)
{
    // Focus is given first, as a user's typing would have it.
    box->setFocus();
    QTest::keyClicks(box, keys);
    // After typing, a date edit also gets Up, which tries to step the focused section, so a locked
    // date must survive stepping as well. Any box that isn't a date edit must be a QLineEdit.
    if (auto* date = qobject_cast<QDateEdit*>(box)) {
        QTest::keyClick(box, Qt::Key_Up);
        return date->date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return qobject_cast<QLineEdit*>(box)->text();
}

TEST_F(ReviewWindowsTest, AProcessedDocumentsHeaderTakesNoTyping)
{
    // Nothing of the header can be saved any more: what was typed would be
    // dropped without a word.
    int n = 0;
    for (const DocumentKindInfo& info : DocumentKindTable()) {
        // Kinds with no review window are skipped, as are kinds that neither use the stock entry
        // window nor are the assembly.
        if (!*info.review.windowName || (!UsesStockEntryWindow(info) && info.kind != K::Assembly))
            continue;
        SCOPED_TRACE(info.review.windowName);
        Doc d = doc(QStringLiteral("YC%1").arg(++n), info.kind);
        // A processed document is the case under test: its header must refuse typing.
        d.state = int(DocumentState::Processed);
        d.remark = QStringLiteral("原备注");
        d.invoice = QStringLiteral("FP-1");
        // The flow ends with the kind's editToken, so the header must stay shut even when the flow
        // carries that token.
        d.flow = QStringLiteral("{1000001$}") + QString::fromUtf8(info.review.editToken);
        store(d);
        storeLine(d.number, info.kind, d.warehouse, QStringLiteral("13000006"), 1, 75);
        WindowBase* w = openReview<WindowBase>(info.review.windowName, d.number);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(typeInto(ctl(w, "Edit_备注"), QStringLiteral("abc")), QStringLiteral("原备注"));
        // Typing 1 and pressing Up must leave the stored date 2026-03-07 as it was.
        EXPECT_EQ(typeInto(ctl(w, "Time_日期"), QStringLiteral("1")), QStringLiteral("2026-03-07"));
        // Only kinds whose table entry sets invoice have an invoice box to try.
        if (info.invoice) {
            EXPECT_EQ(typeInto(ctl(w, "Edit_发票号"), QStringLiteral("abc")), QStringLiteral("FP-1"));
        }
        w->close();
        ProcessEvents();
    }
    // The count pins how many kinds the filter lets through, so a kind added to or dropped from
    // the table shows up here.
    EXPECT_EQ(n, 12);

    // A purchase its approver may correct takes a remark, which 审核
    // writes; its invoice no review writes.
    Doc d = doc(QStringLiteral("YC99"), K::PurchaseReceipt);
    // This flow has the correcting step described just above.
    d.flow = QStringLiteral("{1000001$}{1*}");
    d.partner = QStringLiteral("150003");
    d.remark = QStringLiteral("原备注");
    d.invoice = QStringLiteral("FP-1");
    store(d);
    // The line's invoice column gets the same value as the header's invoice.
    storeLine(d.number, d.kind, d.warehouse, QStringLiteral("13000006"), 1, 75, d.invoice);
    StockReviewWindow* w = openReview("PurchaseReceiptReviewWindow", d.number);
    ASSERT_NE(w, nullptr);
    // Without editable lines the remark check below would prove nothing about correction.
    ASSERT_TRUE(w->linesEditable());
    // The typed text lands after the stored remark, so the box now holds both.
    EXPECT_EQ(typeInto(ctl(w, "Edit_备注"), QStringLiteral("abc")), QStringLiteral("原备注abc"));
    EXPECT_EQ(typeInto(ctl(w, "Edit_发票号"), QStringLiteral("abc")), QStringLiteral("FP-1"));
}

TEST_F(ReviewWindowsTest, LossReportConfirmCloses)
{
    store(doc(QStringLiteral("BS001"), K::LossReport));
    StockReviewWindow* w = openReview("LossReportViewWindow", QStringLiteral("BS001"));
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);
    // No ProcessEvents follows, so the window must already be gone when the click returns.
    click(w, "Button_保存");
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ReviewWindowsTest, TotalsRoundTheAmountOnly)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> lines;  // quantity (stored, negative leaves), price
        const char* quantity;
        const char* amount;
        const char* account;
    };
    // In the third case -0.125 and -0.004 show as 0.129. The status pane rounds the amount 0.129
    // to 0.13, while Edit_记账 keeps 0.129 unrounded.
    const Case cases[] = {
        {"no lines", {}, "数量：0", "金额：0", "0"},
        {"an issue shows its quantity unsigned", {{-5, 2}}, "数量：5", "金额：10", "10"},
        {"the amount rounds to cents", {{-0.125, 1}, {-0.004, 1}}, "数量：0.129", "金额：0.13", "0.129"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("CK%1").arg(++n);
        store(doc(number, K::OtherIssue));
        for (const auto& [quantity, price] : c.lines)
            storeLine(number, K::OtherIssue, QStringLiteral("80001"), QStringLiteral("13000006"), quantity, price);
        StockReviewWindow* w = openReview("OtherIssueReviewWindow", number);
        ASSERT_NE(w, nullptr);
        // Pane 0 holds the caption, and panes 1 and 2 the figures.
        EXPECT_EQ(w->statusPane(0), QStringLiteral("统计"));
        EXPECT_EQ(w->statusPane(1), QString::fromUtf8(c.quantity));
        EXPECT_EQ(w->statusPane(2), QString::fromUtf8(c.amount));
        EXPECT_EQ(ctl<QLineEdit>(w, "Edit_记账")->text(), QString::fromUtf8(c.account));
        w->close();
        ProcessEvents();
    }
}

TEST_F(ReviewWindowsTest, AMissingDocumentShowsEmpty)
{
    // No document NOPE is stored, yet the window still opens.
    StockReviewWindow* w = openReview("SalesIssueReviewWindow", QStringLiteral("NOPE"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_单号")->text(), QString());
    // Only the header row remains and the amount total is 0. With nothing loaded, lines can't be
    // corrected either.
    EXPECT_EQ(w->grid().rows(), 1);
    EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：0"));
    EXPECT_FALSE(w->linesEditable());
}

TEST_F(ReviewWindowsTest, AHeaderThatCannotBeReadIsSaidAndTakesNoCorrection)
{
    Doc purchase = doc(QStringLiteral("CG001"), K::PurchaseReceipt);
    purchase.flow = QStringLiteral("{1000001$}{1*}");  // a step whose approvers may correct it
    store(purchase);
    // Both documents are stored before the rename, so each window finds its row missing only
    // because 库单信息 can't be read.
    store(doc(QStringLiteral("ZC001"), K::Assembly));
    run(QStringLiteral("ALTER TABLE 库单信息 RENAME TO 旧库单信息"));
    // Exactly one message must come, opening with the error prefix. Clearing the messages
    // afterwards lets the next opening be counted on its own.
    const auto saidOnce = [&] {
        ASSERT_EQ(driver.messageTexts().size(), 1);
        EXPECT_TRUE(driver.messageTexts().first().startsWith(QStringLiteral("程序出错了，出错信息：\r\n")))
            << driver.messageTexts().first().toStdString();
        driver.messages.clear();
    };
    // One OK is queued for the error box the opening shows.
    driver.answerMessages({IDOK});
    StockReviewWindow* w = openReview("PurchaseReceiptReviewWindow", QStringLiteral("CG001"));
    ASSERT_NE(w, nullptr);
    saidOnce();
    // The flow would allow correction, yet an unreadable header must leave lines locked and the
    // number empty.
    EXPECT_FALSE(w->linesEditable());
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_单号")->text(), QString());
    w->close();
    ProcessEvents();

    driver.answerMessages({IDOK});
    auto* assembly = openReview<AssemblyReviewWindow>("AssemblyReviewWindow", QStringLiteral("ZC001"));
    ASSERT_NE(assembly, nullptr);
    saidOnce();
    EXPECT_EQ(ctl<QLineEdit>(assembly, "Edit_单号")->text(), QString());
    run(QStringLiteral("ALTER TABLE 旧库单信息 RENAME TO 库单信息"));
}

TEST_F(ReviewWindowsTest, TheWindowKeepsItsDocumentWhileOpen)
{
    // Both transfers exist, so a second opening could load a different document if the window
    // didn't keep its first one.
    store(doc(QStringLiteral("TK001"), K::Transfer, QStringLiteral("80001")));
    store(doc(QStringLiteral("TK002"), K::Transfer, QStringLiteral("80001")));
    StockReviewWindow* first = openReview("TransferReviewWindow", QStringLiteral("TK001"));
    ASSERT_NE(first, nullptr);
    // A second opening brings up the open window unchanged.
    StockReviewWindow* again = openReview("TransferReviewWindow", QStringLiteral("TK002"));
    // The same window object comes back, still holding TK001.
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->documentNumber(), QStringLiteral("TK001"));
    EXPECT_EQ(ctl<QLineEdit>(first, "Edit_单号")->text(), QStringLiteral("TK001"));
}

TEST_F(ReviewWindowsTest, AssemblyShowsMaterialsAndProductsApart)
{
    store(doc(QStringLiteral("ZC001"), K::Assembly));
    // A material is stored with a negative quantity, -4 at 2.5, and A-01 lands in its 发票号 column.
    storeLine(QStringLiteral("ZC001"), K::Assembly, QStringLiteral("80001"), QStringLiteral("BG13000004"), -4, 2.5,
              QStringLiteral("A-01"));
    storeLine(QStringLiteral("ZC001"), K::Assembly, QStringLiteral("80001"), QStringLiteral("13000006"), 0, 1);
    storeLine(QStringLiteral("ZC001"), K::Assembly, QStringLiteral("80001"), QStringLiteral("13000007"), 1, 30);
    auto* w = openReview<AssemblyReviewWindow>("AssemblyReviewWindow", QStringLiteral("ZC001"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("物品装拆"));
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_单号")->text(), QStringLiteral("ZC001"));
    EXPECT_EQ(ctl<QComboBox>(w, "CB_仓库")->currentText(), QStringLiteral("主仓库"));
    EXPECT_EQ(headers(w->materials()),
              (QStringList{"编号", "名称", "规格", "单位", "数量", "单价", "金额", "发票号", "摘要"}));
    // A line of quantity 0 is in neither grid; materials show positive.
    EXPECT_EQ(lines(w->materials(), {0, 4, 7}), (QList<QStringList>{{"BG13000004", "4", "A-01"}}));
    // Only the +1 line reaches the products grid, and the 0 line is dropped from both grids.
    EXPECT_EQ(lines(w->products(), {0, 4}), (QList<QStringList>{{"13000007", "1"}}));
    // Both grids format the amount column alike.
    EXPECT_EQ(w->materials().colFormat(6), w->products().colFormat(6));
    // Unlike the issue windows, the materials grid hides no column.
    EXPECT_TRUE(hiddenHeaders(w->materials()).isEmpty());
}

TEST_F(ReviewWindowsTest, PrintingShowsTheVisibleColumnsOrTheTemplate)
{
    std::vector<ReportObject> shown;
    // The handler records each report instead of previewing it. The previous handler is put back
    // once both loops are done.
    const ReportObject::PreviewHandler old = ReportObject::SetPreviewHandler([&](ReportObject& r) { shown.push_back(r); });
    struct Case {
        K kind;
        const char* window;
        const char* title;
        bool showsCode;  // the goods number is printed
    };
    const Case cases[] = {
        {K::OtherReceipt, "OtherReceiptReviewWindow", "入库单", true},
        {K::SalesIssue, "SalesIssueReviewWindow", "销售单", false},
        {K::Transfer, "TransferReviewWindow", "调拨单", true},
        {K::LossReport, "LossReportViewWindow", "报损单", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString number = QStringLiteral("PR%1").arg(++n);
        store(doc(number, c.kind, QStringLiteral("80001")));
        // Each document gets one line, -2 at 79, so every report carries one record.
        storeLine(number, c.kind, QStringLiteral("80001"), QStringLiteral("13000006"), -2, 79);
        StockReviewWindow* w = openReview(c.window, number);
        ASSERT_NE(w, nullptr);
        click(w, "Button_打印");
        // Each click on 打印 must yield exactly one preview.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title(), QString::fromUtf8(c.title));
        EXPECT_EQ(shown[0].recordCount(), 1);
        // SalesIssue and LossReport hide 编号, so column 0 is left out of printing for them and kept
        // for the others.
        EXPECT_EQ(w->grid().printColumns().contains(0), c.showsCode);
        shown.clear();
        w->close();
        ProcessEvents();
    }

    // Both template names get the same fixture file, so either kind finds a template under home's
    // Reports folder.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
    const QString fixture = QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf");
    for (const char* name : {"cg.grf", "XT.grf"})
        ASSERT_TRUE(QFile::copy(fixture, home + QStringLiteral("/Reports/") + QString::fromUtf8(name)));
    struct Template {
        K kind;
        const char* window;
        const char* title;
    };
    for (const Template& t : {Template{K::PurchaseReceipt, "PurchaseReceiptReviewWindow", "收　货　单"},
                              Template{K::SalesReturn, "SalesReturnReviewWindow", "销售退货单"}}) {
        SCOPED_TRACE(t.window);
        const QString number = QStringLiteral("PR%1").arg(++n);
        Doc d;
        d.number = number;
        d.kind = t.kind;
        // Partner 150004 is expected to print as 北方商贸 in 参数4.
        d.partner = QStringLiteral("150004");
        store(d);
        storeLine(number, t.kind, QStringLiteral("80001"), QStringLiteral("13000006"), 2, 79);
        StockReviewWindow* w = openReview(t.window, number);
        ASSERT_NE(w, nullptr);
        // The date as the user left it is printed.
        ctl<QDateEdit>(w, "Time_日期")->setDate(QDate(2026, 3, 1));
        click(w, "Button_打印");
        ASSERT_EQ(shown.size(), 1u);
        const ReportObject& r = shown[0];
        // 参数1 carries the template title, 参数2 the number and 参数3 the date as edited. 参数4 holds the
        // partner name and 参数5 the current user's company.
        EXPECT_EQ(r.parameter(QStringLiteral("参数1")), QString::fromUtf8(t.title));
        EXPECT_EQ(r.parameter(QStringLiteral("参数2")), number);
        EXPECT_EQ(r.parameter(QStringLiteral("参数3")), QStringLiteral("2026-03-01"));
        EXPECT_EQ(r.parameter(QStringLiteral("参数4")), QStringLiteral("北方商贸"));
        EXPECT_EQ(r.parameter(QStringLiteral("参数5")), gCurrentUser.Company.name);
        EXPECT_EQ(r.recordCount(), 1);
        shown.clear();
        w->close();
        ProcessEvents();
    }
    ReportObject::SetPreviewHandler(old);
}

TEST_F(ReviewWindowsTest, AfterARejectionTheWindowClosesWhatNoLongerApplies)
{
    struct Case {
        K kind;
        const char* window;
        const char* approve;  // the 审核 button
        const char* flow;
    };
    const Case cases[] = {
        {K::OtherReceipt, "OtherReceiptReviewWindow", "Button_保存", "{1000001$}"},
        {K::OtherIssue, "OtherIssueReviewWindow", "Button_审核", "{1000001$}"},
        {K::PurchaseReceipt, "PurchaseReceiptReviewWindow", "Button_审核", "{1000001$}{1*}"},
        {K::SalesIssue, "SalesIssueReviewWindow", "Button_审核", "{1000001$}{9*}"},
        {K::Assembly, "AssemblyReviewWindow", "Button_审核", "{1000001$}"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Doc d = doc(QStringLiteral("RJ%1").arg(++n), c.kind);
        d.flow = QString::fromUtf8(c.flow);
        d.partner = QStringLiteral("150003");
        store(d);
        storeLine(d.number, c.kind, d.warehouse, QStringLiteral("13000006"), 1, 75);
        WindowBase* w = openReview<WindowBase>(c.window, d.number);
        ASSERT_NE(w, nullptr);
        // YES is queued for the confirmation and OK for the success notice, in the order the two
        // boxes appear.
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_拒批");
        EXPECT_EQ(driver.messageTexts(), (QStringList{"拒批后单据将被作废，是否继续？", "拒批成功，单据已作废！"}));
        // The stored state becomes 2 once the rejection is made.
        EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = ?"), {d.number}), QStringLiteral("2"));
        // The window stays on the document; neither action applies any more.
        EXPECT_FALSE(w->isClosed());
        EXPECT_FALSE(ctl<QPushButton>(w, c.approve)->isEnabled());
        EXPECT_FALSE(ctl<QPushButton>(w, "Button_拒批")->isEnabled());
        auto* review = qobject_cast<StockReviewWindow*>(w);
        // The purchase receipt and sales issue have flows allowing correction, so the test also
        // proves their line and header editing is frozen.
        if (review && (c.kind == K::PurchaseReceipt || c.kind == K::SalesIssue)) {
            EXPECT_FALSE(review->linesEditable());
            // The grid itself refuses edits, not just the add and delete buttons.
            EXPECT_EQ(review->grid().editable(), flexEDNone);
            EXPECT_FALSE(ctl<QPushButton>(w, "Button_添加")->isEnabled());
            EXPECT_FALSE(ctl<QPushButton>(w, "Button_删除")->isEnabled());
            // The remark was a correction until now; it would be dropped.
            EXPECT_TRUE(ctl<QLineEdit>(w, "Edit_备注")->isReadOnly());
            EXPECT_TRUE(ctl<QDateEdit>(w, "Time_日期")->isReadOnly());
        }
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

TEST_F(ReviewWindowsTest, ApprovingTellsWhereTheDocumentStandsNow)
{
    struct Case {
        const char* what;
        const char* meanwhile;  // done to the document after the window opened
        const char* message;
        bool settled;           // waits for no one: 审核 and 拒批 close
    };
    const Case cases[] = {
        {"rejected", "UPDATE 库单信息 SET 状态 = 2 WHERE 编号 = ?", "该单据已被拒批作废，无需再审！", true},
        {"approved", "UPDATE 库单信息 SET 状态 = 1 WHERE 编号 = ?", "该单据已被审核，无需再审！", true},
        {"deleted", "DELETE FROM 库单信息 WHERE 编号 = ?", "单据“SP3”已不存在。", true},
        {"at another's step", "UPDATE 库单信息 SET 流程 = '{1000002$}' WHERE 编号 = ?", "该单据当前不需要您审批！",
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third case's number is SP3, which is why the deleted message names that document.
        const Doc d = doc(QStringLiteral("SP%1").arg(++n), K::OtherIssue);
        store(d);
        StockReviewWindow* w = openReview("OtherIssueReviewWindow", d.number);
        ASSERT_NE(w, nullptr);
        // The change is made after opening, so the window still holds the state it loaded and must
        // learn the new one only when 审核 is clicked.
        run(QString::fromUtf8(c.meanwhile), {d.number});
        // Every case answers exactly one message with OK.
        driver.answerMessages({IDOK});
        click(w, "Button_审核");
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(w->isClosed());
        // A settled document disables both actions. A document waiting at another's step leaves
        // them enabled, since it still waits for someone.
        EXPECT_EQ(ctl<QPushButton>(w, "Button_审核")->isEnabled(), !c.settled);
        EXPECT_EQ(ctl<QPushButton>(w, "Button_拒批")->isEnabled(), !c.settled);
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

}  // namespace
