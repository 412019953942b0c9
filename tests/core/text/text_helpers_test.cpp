#include "core/TextHelpers.h"

#include "support/TextTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// Single-digit month, day, hour, minute and second, so padded and unpadded fields differ; the
// afternoon time tells 24-hour from 12-hour hours.
const QDateTime kMarch5(QDate(2024, 3, 5), QTime(7, 8, 9));
const QDateTime kAfternoon(QDate(2024, 12, 31), QTime(15, 4, 0));
}

TEST(FormatDateTime, Patterns)
{
    const struct {
        QDateTime when;
        const char* pattern;
        const char* text;
    } cases[] = {
        {kMarch5, "yyMMdd", "240305"},
        {kMarch5, "", "2024/03/05 07:08:09"},
        {kMarch5, "yyyy-MM-dd", "2024-03-05"},
        {kMarch5, "yyyy-MM-dd 23:59:59", "2024-03-05 23:59:59"},
        {kMarch5, "yyyyMMdd", "20240305"},
        {kMarch5, "yyyy-MM-dd HH:mm:ss", "2024-03-05 07:08:09"},
        {kMarch5, "yyyy年M月d日", "2024年3月5日"},
        {kAfternoon, "HH:mm h:m", "15:04 3:4"},
        {kAfternoon, "yyMMdd", "241231"},
    };
    // An empty pattern gives the "yyyy/MM/dd HH:mm:ss" form, and text in a pattern that is no
    // field, such as the Chinese characters, is copied.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.when, true, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text))
            << c.pattern;
}

TEST(FormatDateTime, WithoutAGivenDateUsesTheClock)
{
    ScopedClock clock(kMarch5);
    // With false the given date is ignored and the clock is used; with true and a null date the
    // result is empty.
    EXPECT_EQ(FormatDateTime(kAfternoon, false, QStringLiteral("yyMMdd")), QStringLiteral("240305"));
    EXPECT_EQ(FormatDateTime(QDateTime(), false), QStringLiteral("2024/03/05 07:08:09"));
    EXPECT_TRUE(FormatDateTime(QDateTime(), true).isEmpty());
}

TEST(FullWidth, AsciiAndSpaceRoundTrip)
{
    EXPECT_EQ(ToFullWidth(QStringLiteral("A1 ,~")), QStringLiteral("Ａ１　，～"));
    EXPECT_EQ(ToHalfWidth(QStringLiteral("Ａ１　，～")), QStringLiteral("A1 ,~"));
    // Not only the ASCII block: the full-width yen sign comes back as the half-width one.
    EXPECT_EQ(ToHalfWidth(QStringLiteral("￥")), QStringLiteral("¥"));
    // Chinese text and CJK punctuation are neither.
    EXPECT_EQ(ToFullWidth(QStringLiteral("中文。")), QStringLiteral("中文。"));
    EXPECT_EQ(ToHalfWidth(QStringLiteral("中文。")), QStringLiteral("中文。"));
}

TEST(NumberToText, ShortestFormWithThirteenDigits)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {-12.5, "-12.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.3333333333333"},
        {2.0 / 3.0, "0.6666666666667"},
        {1234567.891, "1234567.891"},
        {99.99999999999999, "100"},
        {123456789012345.0, "123456789012300"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e15, "1E+15"},
        {-1.5e20, "-1.5E+20"},
        {1234567890123.0, "1234567890123"},
        {12345678901234.0, "12345678901230"},
        {0.1234567890123, "0.1234567890123"},
        {1.7976931348623157e308, "1.797693134862E+308"},
        {2.2250738585072014e-308, "2.225073858507E-308"},
        {4.9406564584124654e-324, "4.940656458412E-324"},
    };
    // At most 13 significant digits, then the shortest form: 123456789012345 rounds to
    // 123456789012300, 1e15 switches to "1E+15", below 0.0001 an exponent appears as "1E-05", and
    // -0 prints as "0".
    for (const auto& c : cases)
        EXPECT_EQ(NumberToText(c.value), QLatin1String(c.text)) << c.text;
}
