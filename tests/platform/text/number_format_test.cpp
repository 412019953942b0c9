// FormatNumber: the texts grids and reports have always shown, and the
// cache of parsed formats behind it.
#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Case {
    double value;
    const char* format;
    const char* expected;  // nullptr: a null text, the caller shows the value itself
};

const Case kCases[] = {
    // Rounding: 15 significant digits first, then half away from zero.
    {1.005, "0.00", "1.01"},
    {2.675, "0.00", "2.68"},
    {9.995, "0.00", "10.00"},
    {0.125, "0.00", "0.13"},
    {-0.005, "0.00", "-0.01"},
    {-0.004, "0.00", "0.00"},  // no lone minus before zeros
    {2.5, "0", "3"},
    {-2.5, "0", "-3"},
    {999.995, "#,##0.00", "1,000.00"},
    {99.999, "0#.##", "100"},
    // A value exactly halfway at the 15th digit rounds up.
    {2.384185791015625e-07, "0.000000000000000000000", "0.000000238418579101563"},
    {1000000000000005.0, "0", "1000000000000010"},
    // Thousands.
    {1234567.891, "#,##0.00", "1,234,567.89"},
    {-1234.5, "#,##0.00", "-1,234.50"},
    {0.0, "#,##0.00", "0.00"},
    {999.0, "#,##0", "999"},
    {1000.0, "#,##0", "1,000"},
    {1234.5678, "#,###.##0", "1,234.568"},
    {1234.0, "#,##0,", "1,234"},
    // Percent.
    {0.1234, "0.00%", "12.34%"},
    {-0.5, "0%", "-50%"},
    {0.015, "#.#%", "1.5%"},
    // Literals before, after and inside.
    {3.0, "￥#,##0.00", "￥3.00"},
    {3.0, "0.00元", "3.00元"},
    {12.0, "\"No.\"0", "No.12"},
    {1234.0, "00\"年\"00", "12年34"},
    {5.0, "0-0-0", "0-0-5"},
    {1234567.0, "0-0-0", "12345-6-7"},
    {12.5, "#,##0.00 \"件\"", "12.50 件"},
    {1.5, "\\$0.00", "$1.50"},
    {-0.001, "\"第1\"0.00", "-第10.00"},  // the literal's digit keeps the minus
    // Sections for negatives and zero.
    {-5.0, "#,##0.00;(#,##0.00);零", "(5.00)"},
    {0.0, "#,##0.00;(#,##0.00);零", "零"},
    {5.0, "#,##0.00;(#,##0.00);零", "5.00"},
    {-0.0, "#,##0.00;(#,##0.00);零", "零"},
    {0.0, "#,##0.00;;\"-\"", "-"},
    {-5.0, "#,##0.00;;\"-\"", "-5.00"},
    {-0.001, "0.00;(0.00)", "(0.00)"},
    {0.0, "0.00;0.00;\"a;b\"", "a;b"},
    {-3.0, "0;\"负\"0", "负3"},
    // No digit placeholder, or no number to show.
    {12.5, "", nullptr},
    {12.5, "Currency", nullptr},
    {12.5, "\"0.00\"", nullptr},
    {std::nan(""), "0.00", nullptr},
    {std::numeric_limits<double>::infinity(), "#,##0.00", nullptr},
    {-std::numeric_limits<double>::infinity(), "0", nullptr},
    // Very large and very small.
    {1e18, "#,##0.00", "1,000,000,000,000,000,000.00"},
    {123456789012345678.0, "0", "123456789012346000"},
    {1e20, "0.00", "100000000000000000000.00"},
    {1e-12, "0.00", "0.00"},
    {1e-12, "0.000000000000", "0.000000000001"},
    {1.5e-300, "0.00", "0.00"},
    // "#" shows no zero of its own, "0" always shows its digit.
    {0.0, "#", nullptr},
    {0.0, "#.##", nullptr},
    {0.0, "\"\"#", ""},
    {0.5, "#.##", ".5"},
    {0.5, "0.##", "0.5"},
    {7.0, "000", "007"},
    {5.0, "0#.##", "5"},
    {12.7, "0#.", "13"},
    {1.5, ".00", "1.50"},
    {2.5, "0.###", "2.5"},
    {2.5, "0.00##", "2.50"},
    {2.5, "#.0#0", "2.500"},
    {12345.0, "#", "12345"},
};

TEST(FormatNumber, Cases)
{
    for (const Case& c : kCases) {
        const QString text = FormatNumber(c.value, QString::fromUtf8(c.format));
        if (c.expected == nullptr) {
            EXPECT_TRUE(text.isNull()) << c.value << " with " << c.format << " gave " << text.toStdString();
        } else {
            EXPECT_FALSE(text.isNull()) << c.value << " with " << c.format;
            EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.value << " with " << c.format;
        }
    }
}

TEST(FormatNumber, FormatsBeyondTheCacheStayRight)
{
    const QString money = QStringLiteral("#,##0.00");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 200; ++i) {
            const QString format = QStringLiteral("\"k%1 \"#,##0.00").arg(i);
            EXPECT_EQ(FormatNumber(1234.5, format), QStringLiteral("k%1 1,234.50").arg(i));
            EXPECT_EQ(FormatNumber(-0.5 - i, money), QStringLiteral("-%1.50").arg(i));
        }
    }

    // A format over a buffer that changes is read anew.
    char16_t buffer[] = u"0.00";
    EXPECT_EQ(FormatNumber(1.5, QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 4)),
              QStringLiteral("1.50"));
    buffer[3] = u'#';
    EXPECT_EQ(FormatNumber(1.5, QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 4)),
              QStringLiteral("1.5"));
    EXPECT_EQ(FormatNumber(1.5, QStringLiteral("0.00")), QStringLiteral("1.50"));
}

}  // namespace
