// The line grid every entry window shares: layouts, typed cells, the stock
// check, amounts, totals, deletion and picked goods.

#include "documents/DocumentLines.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A fresh grid laid out for the style, with the default money format.
GridObject lineGrid(LineStyle style)
{
    GridObject g;
    ResetDocumentLineGrid(g, style);
    return g;
}

// Every line after the header, as its cells joined by '|' with empty cells included, so a missing
// or extra cell shows.
QStringList lines(const GridObject& g)
{
    QStringList out;
    for (int r = 1; r < g.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.textMatrix(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The nine texts of a pick: 编号, 名称, 规格, 单位, 单价, 产地, 发票号, 数量, extra.
QStringList pick(const QString& code, const QString& price, const QString& batch, const QString& quantity,
                 const QString& extra)
{
    // The name is 名 plus the code and the other fixed texts never vary, so lines differ only in
    // what each test passes.
    return {code, QStringLiteral("名") + code, QStringLiteral("规"), QStringLiteral("个"), price,
            QStringLiteral("产地"), batch, quantity, extra};
}

TEST(DocumentLines, EachStyleHasItsHeaderWidthsAndMoneyFormat)
{
    struct Case {
        LineStyle style;
        QString header;
        std::vector<int> widths;
    };
    // Widths are compared multiplied by 15. Issue has two more columns than Receipt, and
    // Requisition has one fewer.
    const Case cases[] = {
        {LineStyle::Receipt, kReceiptLineHeader, {36, 0, 96, 55, 41, 45, 47, 60, 151}},
        {LineStyle::Issue, kIssueLineHeader, {36, 0, 96, 55, 41, 45, 47, 60, 96, 151, 0}},
        {LineStyle::Requisition, kRequisitionLineHeader, {36, 0, 106, 55, 41, 45, 47, 201}},
    };
    for (const Case& c : cases) {
        GridObject g = lineGrid(c.style);
        QStringList headers;
        for (int col = 0; col < g.cols(); ++col) {
            headers << g.textMatrix(0, col);
            // The money columns are sized to their contents with their format.
            if (col != LineCol::Price && col != LineCol::Amount) {
                EXPECT_EQ(g.colWidth(col), c.widths[col] * 15) << c.header.toStdString() << col;
            }
        }
        EXPECT_EQ(headers.join(QLatin1Char('|')), c.header);
        // With the money format, 单价 shows as 0#.##. Without it, as the plain grid below shows, no
        // format is set.
        EXPECT_EQ(g.colFormat(LineCol::Price), QStringLiteral("0#.##"));
        // Only 数量, 单价 and 摘要 are typed.
        QStringList editable;
        // AllowLineEdit decides per column, and the same three columns pass in every style.
        for (int col = 0; col < g.cols(); ++col)
            if (AllowLineEdit(g, col))
                editable << g.textMatrix(0, col);
        EXPECT_EQ(editable, (QStringList{"数量", "单价", "摘要"})) << c.header.toStdString();
    }
    GridObject plain;
    ResetDocumentLineGrid(plain, LineStyle::Issue, false);
    EXPECT_EQ(plain.colFormat(LineCol::Price), QString());
}

TEST(DocumentLines, AnIssueQuantityAboveTheStockIsCappedWithAWarning)
{
    struct Case {
        const char* typed;
        const char* kept;
        const char* amount;
        bool warned;
    };
    // Stock is 10 at price 2. Typing 10.001 is above the stock and is cut to 10 with a warning,
    // amount 20. An empty quantity gives amount 0 and no warning.
    const Case cases[] = {
        // Stays as typed; the save stores it at four places, and so the
        // check and the amount read it.
        {"10.00000001", "10.00000001", "20", false},
        {"10.001", "10", "20", true},
        {"4", "4", "8", false},
        {"", "", "0", false},
    };
    for (const Case& c : cases) {
        // A new driver for each case, so the message log holds only this case's warning.
        TestDriver driver;
        GridObject g = lineGrid(LineStyle::Issue);
        // The extra text holds the stock and the note split by {$分隔符}, here 10 and 备注.
        AppendPickedGoods(g, PickRuleOf(DocumentKind::OtherIssue),
                          pick("G1", "2", "B1", QString(), QStringLiteral("10{$分隔符}备注")));
        if (c.warned)
            driver.answerMessages({IDOK});
        g.setTextMatrix(1, LineCol::Quantity, QString::fromUtf8(c.typed));
        // True for the quantity column whether or not the value had to be cut.
        EXPECT_TRUE(CheckLineAgainstStock(g, 1, LineCol::Quantity));
        EXPECT_EQ(g.textMatrix(1, LineCol::Quantity), QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(g.textMatrix(1, LineCol::Amount), QString::fromUtf8(c.amount)) << c.typed;
        EXPECT_EQ(driver.messageTexts(),
                  c.warned ? QStringList{QStringLiteral("现有库存不足,系统将自动设置成现有数量!")} : QStringList{});
        if (c.warned) {
            EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
        }
        // Other columns change nothing.
        EXPECT_FALSE(CheckLineAgainstStock(g, 1, LineCol::IssueNote));
    }
}

TEST(DocumentLines, AReceiptQuantityStaysAsTypedAndOnlyTheAmountFollows)
{
    GridObject g = lineGrid(LineStyle::Receipt);
    AppendPickedGoods(g, PickRuleOf(DocumentKind::OtherReceipt), pick("G1", "2.5", QString(), QString(), QString()));
    // A receipt grid has no stock to check, so 1000 stays and the amount is 1000 × 2.5 = 2500. The
    // note column returns false.
    g.setTextMatrix(1, LineCol::Quantity, QStringLiteral("1000"));
    EXPECT_TRUE(ComputeLineAmount(g, 1, LineCol::Quantity));
    EXPECT_EQ(g.textMatrix(1, LineCol::Quantity), QStringLiteral("1000"));
    EXPECT_EQ(g.textMatrix(1, LineCol::Amount), QStringLiteral("2500"));
    EXPECT_FALSE(ComputeLineAmount(g, 1, LineCol::ReceiptNote));
}

TEST(DocumentLines, TotalsRoundOnlyTheAmount)
{
    GridObject g = lineGrid(LineStyle::Receipt);
    // In these tab-separated cells, 数量 is the sixth and 金额 the eighth, with 单价 left empty, so only
    // the totals are read.
    g.addItem(QStringLiteral("1\tA\ta\t\t\t1.5\t\t10.25"));
    g.addItem(QStringLiteral("2\tB\tb\t\t\t2\t\t3.125"));
    g.addItem(QStringLiteral("3\tC\tc\t\t\tx\t\t"));
    // 数量 sums 1.5 + 2 = 3.5 unrounded and skips x. 金额 takes 3.125 as shown, 3.13, so 10.25 + 3.13
    // = 13.38.
    const LineTotals totals = SumDocumentLines(g);
    EXPECT_EQ(QuantityTotalText(totals), QStringLiteral("数量：3.5"));
    EXPECT_EQ(AmountTotalText(totals), QStringLiteral("金额：13.38"));
}

TEST(DocumentLines, TheAmountTotalIsTheSumOfTheAmountsAsShown)
{
    // Each line's 金额 counts as the line shows it, in whole fen, with the
    // money format or without: rounding the raw sum would give 20.01, 0.01.
    struct Case {
        bool moneyFormat;
        std::vector<const char*> amounts;
        const char* total;
    };
    // 10.005 shows as 10.01, so two of them give 20.02. 0.004 shows as 0. −10.01 + 10.01 = 0. 12.5
    // + 0.13 = 12.63, with x skipped. 1,000.5 counts as 1000.5, while 3,5 counts for nothing.
    const Case cases[] = {
        {true, {"10.005", "10.005"}, "金额：20.02"},
        {false, {"10.005", "10.005"}, "金额：20.02"},
        {true, {"0.004", "0.004", "0.004"}, "金额：0"},
        {true, {"-10.005", "10.005"}, "金额：0"},
        {true, {"12.5", "0.125", "x"}, "金额：12.63"},
        // A text is a figure when the whole of it is one: "3,5" is none.
        {false, {"3,5", "1,000.5"}, "金额：1000.5"},
    };
    for (const Case& c : cases) {
        GridObject g;
        // The money format is switched per case to show that the sum does not depend on it.
        ResetDocumentLineGrid(g, LineStyle::Receipt, c.moneyFormat);
        for (const char* amount : c.amounts)
            g.addItem(QStringLiteral("1\tA\ta\t\t\t1\t\t") + QString::fromUtf8(amount));
        EXPECT_EQ(AmountTotalText(SumDocumentLines(g)), QString::fromUtf8(c.total)) << c.amounts[0];
    }
}

TEST(DocumentLines, AmountsAndTheBookedSumAreExact)
{
    // 单价 × 数量 of the figures as stored, without a double on the way and
    // with every digit, so the grid's format rounds it once; 记账 at the
    // column's four places.
    EXPECT_EQ(LineAmountText(QStringLiteral("3.335"), QStringLiteral("3")), QStringLiteral("10.005"));
    // 3.335 × 3 is exactly 10.005, where a double would land just below. 1.23456 × 2 = 2.46912
    // comes back at four places as 2.4692. Ideographic spaces are trimmed, U+2212 reads as a
    // minus, and x gives 0.
    EXPECT_EQ(LineAmountText(QStringLiteral("0.1"), QStringLiteral("3")), QStringLiteral("0.3"));
    EXPECT_EQ(LineAmountText(QStringLiteral("x"), QStringLiteral("3")), QStringLiteral("0"));
    EXPECT_EQ(LineAmountText(QStringLiteral("1234567.891"), QStringLiteral("1000.5")), QStringLiteral("1235185174.9455"));
    EXPECT_EQ(LineAmountText(QStringLiteral("1234567890.1235"), QStringLiteral("7")), QStringLiteral("8641975230.8645"));
    EXPECT_EQ(LineAmountText(QStringLiteral("1.23456"), QStringLiteral("\u3000" "2\u3000")), QStringLiteral("2.4692"));
    EXPECT_EQ(LineAmountText(QStringLiteral("\u2212" "5"), QStringLiteral("2")), QStringLiteral("-10"));
    GridObject g = lineGrid(LineStyle::Receipt);
    for (const char* amount : {"0.1", "0.2", "99999999.99"})
        g.addItem(QStringLiteral("1\tA\ta\t\t\t1\t\t") + QString::fromUtf8(amount));
    // The three amounts sum to 100000000.29. The second argument is taken off that sum,
    // 100000000.29 − 0.3 = 99999999.99, and an empty one takes nothing off.
    EXPECT_EQ(BookedAmountText(SumDocumentLines(g), QStringLiteral("0.3")), QStringLiteral("99999999.99"));
    EXPECT_EQ(BookedAmountText(SumDocumentLines(g), QString()), QStringLiteral("100000000.29"));
}

TEST(DocumentLines, DeletingALineAsksAndNumbersTheRestAgain)
{
    TestDriver driver;
    GridObject g = lineGrid(LineStyle::Receipt);
    // With no lines nothing is asked, so the driver's log gets no entry.
    EXPECT_FALSE(DeleteCurrentLine(g));  // no lines: no question
    for (const char* code : {"A", "B", "C"})
        AppendPickedGoods(g, PickRuleOf(DocumentKind::OtherReceipt),
                          pick(QString::fromUtf8(code), "1", QString(), "1", QString()));
    g.setRow(2);
    // Row 2 is B. The first answer, IDNO, keeps all three lines (four rows with the header). The
    // second, IDYES, deletes B, and C is renumbered 2.
    driver.answerMessages({IDNO, IDYES});
    EXPECT_FALSE(DeleteCurrentLine(g));
    EXPECT_EQ(g.rows(), 4);
    EXPECT_TRUE(DeleteCurrentLine(g));
    EXPECT_EQ(driver.messageTexts(), QStringList(2, QStringLiteral("是否要删除选中的项目")));
    EXPECT_EQ(lines(g), (QStringList{"1|A|名A|规|个|1|1|1|", "2|C|名C|规|个|1|1|1|"}));
    // Totals read only the remaining lines: 1 + 1.
    EXPECT_EQ(QuantityTotalText(SumDocumentLines(g)), QStringLiteral("数量：2"));
}

TEST(DocumentLines, IssuePicksAreToldApartByGoodsAndBatch)
{
    GridObject g = lineGrid(LineStyle::Issue);
    // The extra 7{$分隔符}易碎 fills stock 7 and note 易碎. Issue picks carry no quantity, so 数量 starts
    // empty.
    const PickRule rule = PickRuleOf(DocumentKind::SalesIssue);
    EXPECT_FALSE(AppendPickedGoods(g, rule, pick("G1", "2", "B1", QString(), QStringLiteral("7{$分隔符}易碎"))));
    g.setTextMatrix(1, LineCol::Quantity, QStringLiteral("3"));
    // The same goods and batch again leave the existing line alone, and the typed 3 survives.
    EXPECT_FALSE(AppendPickedGoods(g, rule, pick("G1", "2", "B1", QString(), QStringLiteral("7{$分隔符}易碎"))));
    // The same goods in batch B2 make a second line at its own price, and an empty note after the
    // separator leaves 摘要 empty.
    EXPECT_FALSE(AppendPickedGoods(g, rule, pick("G1", "2.5", "B2", QString(), QStringLiteral("4{$分隔符}"))));
    EXPECT_EQ(lines(g), (QStringList{"1|G1|名G1|规|个|3|2||B1|易碎|7", "2|G1|名G1|规|个||2.5||B2||4"}));
}

TEST(DocumentLines, ReceiptPicksAddPackageQuantitiesAtTheLinesOwnPrice)
{
    GridObject g = lineGrid(LineStyle::Receipt);
    const PickRule rule = PickRuleOf(DocumentKind::PurchaseReceipt);
    EXPECT_TRUE(AppendPickedGoods(g, rule, pick("G1", "5", QString(), "2", QStringLiteral("备注"))));
    // Trailing spaces in the code still match G1, and the price the user typed, 3, is kept for the
    // added quantity.
    g.setTextMatrix(1, LineCol::Code, QStringLiteral("G1  "));
    g.setTextMatrix(1, LineCol::Price, QStringLiteral("3"));  // the user changed the price
    // The 4 of the second pick adds to 2, giving 6 × 3 = 18.
    EXPECT_TRUE(AppendPickedGoods(g, rule, pick("G1", "5", QString(), "4", QStringLiteral("备注"))));
    // A pick without a quantity changes nothing and returns false.
    EXPECT_FALSE(AppendPickedGoods(g, rule, pick("G1", "5", QString(), QString(), QStringLiteral("备注"))));
    EXPECT_EQ(lines(g), (QStringList{"1|G1  |名G1|规|个|6|3|18|备注"}));
}

TEST(DocumentLines, EachGridsRuleForRepeatsAndNotes)
{
    struct Case {
        const char* what;
        PickRule rule;
        LineStyle style;
        QStringList expected;
    };
    // Each rule gets two picks at price 4, first of 2 and then of 1. A rule that leaves the line
    // keeps it at 2 with amount 8; a rule that adds makes it 3 with amount 12. The requisition
    // layout has no 金额 column, and the last cell is empty where the rule drops the note.
    const Case cases[] = {
        {"transfer leaves a repeated line", PickRuleOf(DocumentKind::Transfer), LineStyle::Issue,
         {"1|G1|名G1|规|个|2|4|8|B|注|9"}},
        {"assembly materials leave it", AssemblyMaterialsPickRule(), LineStyle::Issue,
         {"1|G1|名G1|规|个|2|4|8|B|注|9"}},
        {"assembly products leave it, no note", AssemblyProductsPickRule(), LineStyle::Receipt,
         {"1|G1|名G1|规|个|2|4|8|"}},
        {"production receipt adds, no note", PickRuleOf(DocumentKind::ProductionReceipt), LineStyle::Receipt,
         {"1|G1|名G1|规|个|3|4|12|"}},
        {"requisition adds the quantity only", PickRuleOf(DocumentKind::Requisition), LineStyle::Requisition,
         {"1|G1|名G1|规|个|3|4|"}},
    };
    for (const Case& c : cases) {
        GridObject g = lineGrid(c.style);
        // Only the issue layout reads stock and note from the extra text; the others take it as
        // the note alone.
        const QString extra = c.style == LineStyle::Issue ? QStringLiteral("9{$分隔符}注") : QStringLiteral("注");
        AppendPickedGoods(g, c.rule, pick("G1", "4", c.style == LineStyle::Issue ? "B" : "", "2", extra));
        AppendPickedGoods(g, c.rule, pick("G1", "4", c.style == LineStyle::Issue ? "B" : "", "1", extra));
        EXPECT_EQ(lines(g), c.expected) << c.what;
    }
}

TEST(DocumentLines, ABoundResultShowsPlainNumbersWithoutTheStockColumn)
{
    GridObject g;
    // Only the issue header is set, with no lines, as a bound query result would arrive.
    g.setData(GridData{QString(kIssueLineHeader).split(QLatin1Char('|')), {}});
    g.setColFormat(LineCol::Price, QStringLiteral("$#,##0.00"));
    g.setColFormat(LineCol::Amount, QStringLiteral("Currency"));
    // Normalising drops the $ from the price format, clears the Currency format and hides the
    // stock column, while 数量 stays visible.
    NormaliseBoundGrid(g);
    EXPECT_TRUE(g.colHidden(LineCol::Stock));
    EXPECT_FALSE(g.colHidden(LineCol::Quantity));
    EXPECT_EQ(g.colFormat(LineCol::Price), QStringLiteral("#,##0.00"));
    EXPECT_EQ(g.colFormat(LineCol::Amount), QString());
}

TEST(DocumentLines, IssueKindsNameTheirWarehouse)
{
    // Each issue kind names its own warehouse. Receipt kinds and the requisition ask for none and
    // give an empty text.
    const std::pair<DocumentKind, const char*> cases[] = {
        {DocumentKind::OtherIssue, "请先选择出货仓库!"},    {DocumentKind::PurchaseReturn, "请先选择接货仓库!"},
        {DocumentKind::SalesIssue, "请先选择出货仓库!"},    {DocumentKind::MaterialIssue, "请先选择发货仓库!"},
        {DocumentKind::GoodsCollection, "请先选择出货仓库!"}, {DocumentKind::LossReport, "请先选择报损仓库!"},
        {DocumentKind::Transfer, "请先选择出货仓库!"},      {DocumentKind::Assembly, "请先选择仓库!"},
        {DocumentKind::OtherReceipt, ""},                  {DocumentKind::PurchaseReceipt, ""},
        {DocumentKind::SalesReturn, ""},                   {DocumentKind::ProductionReceipt, ""},
        {DocumentKind::Requisition, ""},
    };
    for (const auto& [kind, message] : cases)
        EXPECT_EQ(NoWarehouseMessage(kind), QString::fromUtf8(message)) << KindCode(kind);
    TestDriver driver;
    driver.answerMessages({IDOK});
    // With no window and the warehouse given as -1, it shows the kind's message and returns false.
    EXPECT_FALSE(AddGoodsToDocument(nullptr, NoWarehouseMessage(DocumentKind::LossReport), QStringLiteral("-1"),
                                    [](const QStringList&) {}));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请先选择报损仓库!")});
}

}  // namespace
