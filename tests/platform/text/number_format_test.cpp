// FormatNumber: the texts grids and reports have always shown, and the
// cache of parsed formats behind it; exact decimals, formatted and shown
// figures added as the user reads them.
#include "platform/text/Decimal.h"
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

// A double formatted exactly gives what FormatNumber gives: the two ways
// share their rounding, so a total of shown figures matches the rows.
TEST(FormatDecimal, ReadsADoubleAsFormatNumberDoes)
{
    for (const Case& c : kCases) {
        const std::optional<Decimal> d = Decimal::fromDouble(c.value);
        if (!d)
            continue;
        const QString format = QString::fromUtf8(c.format);
        EXPECT_EQ(FormatDecimal(*d, format), FormatNumber(c.value, format)) << c.value << " with " << c.format;
    }
}

// Shown figures in whole units of their last place, for formats of digits
// alone: what the formatted text shows.
TEST(ShownUnits, AreTheFiguresFormatNumberShows)
{
    int plain = 0;
    for (const Case& c : kCases) {
        const QString format = QString::fromUtf8(c.format);
        const int places = PlainNumberFormatPlaces(format);
        if (places < 0 || !std::isfinite(c.value))
            continue;
        ++plain;
        qint64 units = 0;
        if (!ShownUnits(c.value, places, &units)) {
            EXPECT_TRUE(std::fabs(c.value) >= 1e15 || places > 18) << c.value << " with " << c.format;
            continue;
        }
        const std::optional<Decimal> shown = ShownDecimal(*Decimal::fromDouble(c.value), format);
        ASSERT_TRUE(shown);
        EXPECT_EQ(Decimal::fromUnits(units, places), *shown) << c.value << " with " << c.format;
    }
    EXPECT_GT(plain, 20);
    for (const char* f : {"0.00%", "￥#,##0.00", "0.00;(0.00)", "0;0;\"零\"", "", "Currency", "0-0-0"})
        EXPECT_EQ(PlainNumberFormatPlaces(QString::fromUtf8(f)), -1) << f;
    EXPECT_EQ(PlainNumberFormatPlaces(QStringLiteral("0#.##")), 2);
    qint64 units = 0;
    EXPECT_TRUE(ShownUnits(-10.005, 2, &units));
    EXPECT_EQ(units, -1001);
    EXPECT_TRUE(ShownUnits(1e-20, 2, &units));
    EXPECT_EQ(units, 0);
    EXPECT_FALSE(ShownUnits(1e17, 2, &units));
    EXPECT_FALSE(ShownUnits(std::nan(""), 2, &units));
}

TEST(Decimal, ReadsTextsExactly)
{
    const struct {
        const char* text;
        const char* plain;  // nullptr: no number
    } cases[] = {
        {"999999999999999.99", "999999999999999.99"},
        {"-1,234.50", "-1234.5"},
        {" +0012.3400 ", "12.34"},
        {"1.5E-05", "0.000015"},
        {"2e3", "2000"},
        {"-0.000", "0"},
        {".5", "0.5"},
        {"5.", "5"},
        {"12345678901234567890.0123456789", "12345678901234567890.0123456789"},
        {"", nullptr},
        {"-", nullptr},
        {"abc", nullptr},
        {"1.2.3", nullptr},
        {"12 元", nullptr},
        {",5", nullptr},
        {"1e", nullptr},
        {"1e999999", nullptr},
        // Thousands separators only in groups of three.
        {"1,234", "1234"},
        {"12,345,678.5", "12345678.5"},
        {"1,000e3", "1000000"},
        {"0,001", "1"},
        {"1,2,3", nullptr},
        {"12,34.5", nullptr},
        {"3,5", nullptr},
        {"1234,567", nullptr},
        {"1,2345", nullptr},
        {"1,234,56", nullptr},
        {"1,", nullptr},
        {"1,.5", nullptr},
        {"1,,234", nullptr},
        {"1.234,5", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<Decimal> d = Decimal::fromText(QString::fromUtf8(c.text));
        if (!c.plain) {
            EXPECT_FALSE(d) << c.text;
            continue;
        }
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toText(), QString::fromUtf8(c.plain)) << c.text;
    }
    // A number of the database: a double as the user reads it, whole
    // numbers and texts exactly.
    EXPECT_EQ(Decimal::fromVariant(10.005)->toText(), QStringLiteral("10.005"));
    EXPECT_EQ(Decimal::fromVariant(qlonglong(9007199254740993))->toText(), QStringLiteral("9007199254740993"));
    EXPECT_EQ(Decimal::fromVariant(QStringLiteral("691666666666665.98"))->toText(), QStringLiteral("691666666666665.98"));
    EXPECT_FALSE(Decimal::fromVariant(QVariant()));
    EXPECT_FALSE(Decimal::fromVariant(QVariant(QMetaType(QMetaType::Double))));
    EXPECT_FALSE(Decimal::fromVariant(std::numeric_limits<double>::infinity()));
    // A typed number, by its digits: spaces of any width, the minus sign
    // U+2212 and full-width digits, point, signs and exponent as an input
    // method types them; no word and no other digits. A number past every
    // bound is too large, whatever its exponent's digits; one below every
    // place kept is not 0.
    const std::string none = "(no number)";
    const std::string pastBound = "(past the bound)";
    const std::pair<const char*, std::string> typedCases[] = {
        {" 12.50 ", "12.5"}, {"1.2345678901235", "1.2345678901235"}, {".5", "0.5"}, {"1e3", "1000"},
        {"\u3000" "12\u3000", "12"}, {"\u2212" "5", "-5"}, {"+3", "3"}, {"1e-5", "0.00001"},
        {"\uff11\uff12", "12"}, {"\uff11\uff12\uff0e\uff15", "12.5"}, {"\uff0d\uff15", "-5"},
        {"\uff0b\uff13", "3"}, {"\u3000\uff11\uff45\uff12\u3000", "100"}, {"1e\u2212" "2", "0.01"},
        {"1e400", "1" + std::string(400, '0')}, {"-9.9e400", "-99" + std::string(399, '0')},
        {"1e401", pastBound}, {"1e999999999", pastBound}, {"-1e99999999999999999999", pastBound},
        {"\uff11\uff45\uff14\uff10\uff11", pastBound}, {"0.001e402", "1" + std::string(399, '0')},
        {"0e999999999", "0"}, {"1e-400", "0." + std::string(399, '0') + "1"},
        {"1e-401", "0." + std::string(400, '0') + "1"}, {"-5e-999999999", "-0." + std::string(400, '0') + "1"},
        {"1,234", none}, {"\uff11\uff0c\uff12\uff13\uff14", none}, {"inf", none}, {"INF", none},
        {"nan", none}, {"Infinity", none}, {"\uff49\uff4e\uff46", none}, {"", none}, {"12元", none},
        {"--5", none}, {"1e", none}, {"1e+", none}, {"\u0661\u0662", none}};
    for (const auto& [typed, expected] : typedCases) {
        bool past = true;
        const std::optional<Decimal> d = Decimal::fromTyped(QString::fromUtf8(typed), &past);
        const std::string read = past ? pastBound : d ? d->toText().toStdString() : none;
        EXPECT_EQ(read, expected) << typed;
        EXPECT_FALSE(past && d) << typed;
    }
    // A text held as a figure reads its signs and digits as a typed one.
    EXPECT_EQ(Decimal::fromVariant(QStringLiteral("\u2212\uff15"))->toText(), QStringLiteral("-5"));
    EXPECT_EQ(Decimal::fromVariant(QStringLiteral("\uff11\uff45\uff12"))->toText(), QStringLiteral("100"));
}

TEST(Decimal, MultipliesDividesAndRoundsExactly)
{
    const auto dec = [](const char* t) { return *Decimal::fromText(QString::fromUtf8(t)); };
    EXPECT_EQ((dec("1.5") * dec("-0.25")).toText(), QStringLiteral("-0.375"));
    EXPECT_EQ((dec("999999999999999.9999") * dec("999999999999999.9999")).toText(),
              QStringLiteral("999999999999999999800000000000.00000001"));
    // 9^40 by squaring, past any machine word.
    EXPECT_EQ(Decimal::power(dec("9"), 40).toText(), QStringLiteral("147808829414345923316083210206383297601"));
    EXPECT_EQ(Decimal::power(dec("1.1"), 2).toText(), QStringLiteral("1.21"));
    EXPECT_EQ(Decimal::power(dec("7"), 0).toText(), QStringLiteral("1"));
    // Quotients rounded half away from zero at the place asked for.
    const struct {
        const char* a;
        const char* b;
        int places;
        const char* quotient;
    } quotients[] = {
        {"10", "3", 2, "3.33"},
        {"20", "3", 2, "6.67"},
        {"-0.3", "60", 2, "-0.01"},  // exactly half a cent
        {"0.29", "60", 2, "0"},
        {"1", "0.0003", 0, "3333"},
        {"147808829414345923316083210206383297601", "9", 0, "16423203268260658146231467800709255289"},
        {"0.05", "-0.1", 0, "-1"},
    };
    for (const auto& q : quotients)
        EXPECT_EQ(dec(q.a).roundedQuotient(dec(q.b), q.places)->toText(), QString::fromUtf8(q.quotient))
            << q.a << " / " << q.b;
    EXPECT_FALSE(dec("1").roundedQuotient(Decimal(), 2));
    EXPECT_EQ(dec("12.34565").roundedTo(4).toText(), QStringLiteral("12.3457"));
    EXPECT_EQ(dec("-0.005").roundedTo(2).toText(), QStringLiteral("-0.01"));
    EXPECT_EQ(dec("0.004").roundedTo(2).toText(), QStringLiteral("0"));
    EXPECT_EQ(dec("1250").roundedTo(-2).toText(), QStringLiteral("1300"));
    // As NumberToText writes a number.
    for (const char* t : {"0.3", "-12.5", "100", "123456789012.34", "1E+20", "1.5E-05", "0.0001", "1234567.891234567"}) {
        const Decimal d = dec(t);
        EXPECT_EQ(d.toNumberText(), NumberToText(d.toDouble())) << t;
    }
}

TEST(Decimal, AddsAndDividesExactly)
{
    const auto dec = [](const char* t) { return *Decimal::fromText(QString::fromUtf8(t)); };
    Decimal sum;
    for (int i = 0; i < 3; ++i)
        sum += *Decimal::fromDouble(0.1);
    EXPECT_EQ(sum.toText(), QStringLiteral("0.3"));  // not 0.30000000000000004
    EXPECT_EQ((dec("999999999999999.99") + dec("0.01")).toText(), QStringLiteral("1000000000000000"));
    EXPECT_EQ((dec("1.25") + dec("-3.5")).toText(), QStringLiteral("-2.25"));
    EXPECT_EQ((dec("-1.25") + dec("1.25")).toText(), QStringLiteral("0"));
    EXPECT_FALSE((dec("-1.25") + dec("1.25")).isNegative());
    EXPECT_EQ((-dec("7")).toText(), QStringLiteral("-7"));
    // Cut after the places asked for.
    EXPECT_EQ(dec("10").dividedBy(3, 3).toText(), QStringLiteral("3.333"));
    EXPECT_EQ(dec("-10").dividedBy(4, 1).toText(), QStringLiteral("-2.5"));
    EXPECT_EQ(dec("0.02").dividedBy(3, 2).toText(), QStringLiteral("0"));
    // What a double holds as read.
    EXPECT_TRUE(dec("1314").fitsDouble());
    EXPECT_TRUE(dec("10.01").fitsDouble());
    EXPECT_FALSE(dec("999999999999999.99").fitsDouble());
}

// The figure a format shows, rounded half away from zero on the decimal
// itself, and money shown to the fen.
TEST(Decimal, ShownFiguresAndMoney)
{
    const struct {
        const char* value;
        const char* format;
        const char* shown;    // ShownDecimal as plain text, nullptr: none
        const char* text;     // FormatDecimal
    } cases[] = {
        {"10.005", "#,##0.00", "10.01", "10.01"},
        {"-10.005", "#,##0.00", "-10.01", "-10.01"},
        {"0.005", "0#.##", "0.01", "0.01"},
        {"0.0049999", "0.00", "0", "0.00"},
        {"8.335", "#,##0.00", "8.34", "8.34"},
        {"999999999999999.99", "#,##0.00", "999999999999999.99", "999,999,999,999,999.99"},
        {"999999999999999.995", "#,##0.00", "1000000000000000", "1,000,000,000,000,000.00"},
        {"691666666666665.98", "0.00", "691666666666665.98", "691666666666665.98"},
        {"2.5", "0", "3", "3"},
        {"0.12345", "0.00%", "0.1235", "12.35%"},
        {"-5", "#,##0.00;(#,##0.00)", "-5", "(5.00)"},
        {"12.5", "", nullptr, nullptr},
        {"12.5", "Currency", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const Decimal d = *Decimal::fromText(QString::fromUtf8(c.value));
        const QString format = QString::fromUtf8(c.format);
        const std::optional<Decimal> shown = ShownDecimal(d, format);
        if (!c.shown) {
            EXPECT_FALSE(shown) << c.value << " " << c.format;
            EXPECT_TRUE(FormatDecimal(d, format).isNull());
            continue;
        }
        ASSERT_TRUE(shown) << c.value << " " << c.format;
        EXPECT_EQ(shown->toText(), QString::fromUtf8(c.shown)) << c.value << " " << c.format;
        EXPECT_EQ(FormatDecimal(d, format), QString::fromUtf8(c.text)) << c.value << " " << c.format;
    }

    const struct {
        QVariant value;
        const char* text;
    } money[] = {
        {10.005, "10.01"},
        {0.005, "0.01"},
        {3.335, "3.34"},
        {12.5, "12.5"},
        {QStringLiteral("999999999999999.99"), "999999999999999.99"},
        {-2.675, "-2.68"},
    };
    for (const auto& m : money) {
        const std::optional<Decimal> amount = Decimal::fromVariant(m.value);
        ASSERT_TRUE(amount) << m.value.toString().toStdString();
        EXPECT_EQ(MoneyText(*amount), QString::fromUtf8(m.text)) << m.value.toString().toStdString();
    }
}

}  // namespace

// Whole units at a number of places, rounded half away from zero, and back
// to text with the places a figure keeps; a double by every digit it holds.
TEST(Decimal, ScaledUnitsAndShortestDoubles)
{
    const struct {
        const char* value;
        int places;
        const char* units;  // nullptr: none
        const char* text;   // fromUnits(units, places).toText(2)
    } cases[] = {
        {"12.34565", 4, "123457", "12.3457"},
        {"-12.34565", 4, "-123457", "-12.3457"},
        {"0.00005", 4, "1", "0.0001"},
        {"0.000049", 4, "0", "0.00"},
        {"0.0000001", 4, "0", "0.00"},
        {"12.5", 4, "125000", "12.50"},
        {"-0.005", 2, "-1", "-0.01"},
        {"999999999999999.99995", 4, "10000000000000000000", "1000000000000000.00"},
        {"5", 0, "5", "5.00"},
        {"1e40", 4, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<__int128> units = Decimal::fromText(QString::fromUtf8(c.value))->toUnits(c.places);
        if (!c.units) {
            EXPECT_FALSE(units);
            continue;
        }
        ASSERT_TRUE(units);
        EXPECT_EQ(Decimal::fromUnits(*units, 0).toText(), QString::fromUtf8(c.units));
        EXPECT_EQ(Decimal::fromUnits(*units, c.places).toText(2), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(Decimal().toText(2), QStringLiteral("0.00"));
    EXPECT_EQ(Decimal::fromText(QStringLiteral("0.0005"))->toText(2), QStringLiteral("0.0005"));
    EXPECT_EQ(Decimal::fromUnits(std::numeric_limits<qint64>::min(), 0).toText(), QStringLiteral("-9223372036854775808"));
    // A double by its fifteen digits, the one reading of a double: the noise
    // of a sum is gone, and a half cent stays a half cent.
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2)->toText(), QStringLiteral("0.3"));
    EXPECT_EQ(Decimal::fromDouble(0.35)->toText(), QStringLiteral("0.35"));
    EXPECT_EQ(Decimal::fromDouble(1.0049999999999997)->roundedTo(2).toText(), QStringLiteral("1.01"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(1.0049999999999997))->roundedTo(2).toText(), QStringLiteral("1.01"));
    EXPECT_EQ(Decimal::fromDouble(-1e-300)->toUnits(4), __int128(0));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
}
