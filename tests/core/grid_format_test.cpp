// Number formats of grid columns and the money column format.
#include <gtest/gtest.h>

#include "core/GridSetup.h"
#include "platform/grid/GridFormat.h"
#include "platform/report/Report.h"
#include "platform/text/NumberText.h"
#include "platform/text/WinColor.h"

// One case: the value, the format text and the text the grid shows for it.
struct FormatCase {
    double value;
    const char* format;
    const char* expected;
};

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, FormatsLikeTheGrid)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
        << c.value << " with " << c.format;
}

// Traced: "0#.##" rounds to at most two decimals, drops trailing zeros and keeps one integer
// digit, so 12.345 gives 12.35 and 99.999 gives 100, while "#.##" gives ".5" for 0.5. Halves go up
// (1.005, 0.125, 999.995), and -0.001 with "0.00" prints without a minus sign. A second section
// formats negatives without their sign, and a third formats zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(
        // The money columns: up to two decimals, at least one integer digit.
        FormatCase{12.5, "0#.##", "12.5"}, FormatCase{12.345, "0#.##", "12.35"}, FormatCase{5, "0#.##", "5"},
        FormatCase{0.5, "0#.##", "0.5"}, FormatCase{0, "0#.##", "0"}, FormatCase{1234.5, "0#.##", "1234.5"},
        FormatCase{-3.456, "0#.##", "-3.46"}, FormatCase{0.125, "0#.##", "0.13"}, FormatCase{1.005, "0#.##", "1.01"},
        FormatCase{99.999, "0#.##", "100"},
        // Decimals 0: whole numbers, no trailing point.
        FormatCase{12.7, "0#.", "13"}, FormatCase{12.2, "0#.", "12"},
        FormatCase{2.5, "0#.###", "2.5"}, FormatCase{2.12345, "0#.###", "2.123"},
        // Fixed decimals and thousands.
        FormatCase{1234567.891, "#,##0.00", "1,234,567.89"}, FormatCase{0, "#,##0.00", "0.00"},
        FormatCase{-1234.5, "#,##0.00", "-1,234.50"}, FormatCase{999.995, "#,##0.00", "1,000.00"},
        FormatCase{12, "0.00", "12.00"}, FormatCase{0.5, "#.##", ".5"}, FormatCase{7, "000", "007"},
        FormatCase{-0.001, "0.00", "0.00"},
        // Percent, literals and sections.
        FormatCase{0.25, "0%", "25%"}, FormatCase{3, "\"￥\"0.00", "￥3.00"}, FormatCase{3, "0.00元", "3.00元"},
        FormatCase{-5, "0.00;(0.00)", "(5.00)"}, FormatCase{0, "0.00;(0.00);\"-\"", "-"}));

TEST(NumberFormatText, ReportsRoundAsTheGridDoes)
{
    const FormatCase cases[] = {
        {1.005, "0#.##", "1.01"},        {0.125, "0#.##", "0.13"}, {99.999, "0#.##", "100"},
        {999.995, "#,##0.00", "1,000.00"}, {-3.456, "0#.##", "-3.46"}, {12.7, "0#.", "13"},
    };
    for (const FormatCase& c : cases) {
        const QString format = QString::fromUtf8(c.format);
        EXPECT_EQ(FormatNumber(c.value, format), QString::fromUtf8(c.expected)) << c.value << " with " << c.format;
        // The report formatter, given a Float field, must print these half-way cases as the grid
        // does.
        EXPECT_EQ(ReportFormatValue(QVariant(c.value), ReportFieldType::Float, format), FormatNumber(c.value, format))
            << c.value << " with " << c.format;
    }
}

TEST(NumberFormatText, NoDigitPlaceholderLeavesTheValueAlone)
{
    // A format with no digit placeholder gives a null string rather than an empty one, so callers
    // can tell that the value is to be shown unchanged.
    EXPECT_TRUE(FormatNumber(12.5, "").isNull());
    EXPECT_TRUE(FormatNumber(12.5, "Currency").isNull());
}

struct MoneyCase {
    int decimals;
    bool given;
    const char* format;
};

class MoneyFormat : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyFormat, FormatString)
{
    const MoneyCase& c = GetParam();
    EXPECT_EQ(MoneyColumnFormat(c.decimals, c.given), QString::fromUtf8(c.format));
}

// With given set, the decimals count becomes the '#' after the point, 0 gives "0#." and -1 gives
// no format; without it, "0#.##" is returned whatever the decimals.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyFormat,
                         ::testing::Values(MoneyCase{2, true, "0#.##"}, MoneyCase{0, true, "0#."},
                                           MoneyCase{3, true, "0#.###"}, MoneyCase{-1, true, ""},
                                           MoneyCase{2, false, "0#.##"}, MoneyCase{0, false, "0#.##"},
                                           MoneyCase{-1, false, "0#.##"}));

TEST(MoneyColumnFormat, OnlyPriceAndAmountColumns)
{
    GridObject g;
    g.setFormatString("行号|编号|名称|数量|单价|金额|平均单价|摘要");
    g.setColFormat(3, "0.000");
    g.addItem("1\tA\t螺丝\t2\t3.456\t6.912\t3.4\t备注");
    // Only the columns headed 单价, 金额 and 平均单价 receive the money format; 数量 keeps its own and 摘要
    // stays without one.
    SetMoneyColumnFormat(g, 2, true);
    EXPECT_EQ(g.colFormat(4), "0#.##");
    EXPECT_EQ(g.colFormat(5), "0#.##");
    EXPECT_EQ(g.colFormat(6), "0#.##");
    EXPECT_EQ(g.colFormat(3), "0.000");  // untouched
    EXPECT_EQ(g.colFormat(7), "");
    // The stored text stays as typed; the screen shows the format.
    EXPECT_EQ(g.textMatrix(1, 4), "3.456");
    // The display rounds 3.456 to 3.46 while textMatrix keeps the typed text.
    EXPECT_EQ(g.textDisplay(1, 4), "3.46");
    // 数量's own "0.000" turns "2" into "2.000".
    EXPECT_EQ(g.textDisplay(1, 3), "2.000");
    // Texts that are no number are shown as they are.
    g.setTextMatrix(1, 5, "待定");
    EXPECT_EQ(g.textDisplay(1, 5), "待定");
    // decimals -1 clears the format.
    SetMoneyColumnFormat(g, -1, true);
    EXPECT_EQ(g.colFormat(4), "");
    EXPECT_EQ(g.textDisplay(1, 4), "3.456");
}

TEST(MoneyColumnFormat, SizesTheColumnToItsContents)
{
    GridObject g;
    g.setFormatString("单价|摘要");
    g.setColWidth(0, 150);
    g.addItem("123456789.25\tx");
    SetMoneyColumnFormat(g, 2, true);
    // The width grows past the 150 that was set, so that the formatted "123456789.25" fits.
    EXPECT_GT(g.colWidth(0), 150);
}

TEST(GridColors, WindowsColourValues)
{
    // Windows colour values hold blue, green and red from the high byte down, so 255 is red and
    // 0xFF0000 is blue.
    EXPECT_EQ(FromWinColor(255), QColor(255, 0, 0));
    EXPECT_EQ(FromWinColor(11337727), QColor(0xFF, 0xFF, 0xAC));  // 0xACFFFF
    EXPECT_EQ(FromWinColor(0xFF0000), QColor(0, 0, 255));
    // F7, FA, FD packs as 0xFDFAF7, which is 16644855.
    EXPECT_EQ(ToWinColor(QColor(0xF7, 0xFA, 0xFD)), 16644855u);
    // A value with the high bit set names a system colour index, here 0x0F, rather than an RGB
    // value.
    EXPECT_EQ(FromWinColor(0x8000000F), QColor(240, 240, 240));  // button face
}
