#pragma once
// Exact decimal numbers: the one form money takes from the read path to the
// screen, the report and the workbook (README.md, "Layout").
// Figures as the user reads them, added, multiplied and divided without
// floating point, so that a printed total is the sum of the printed rows.

#include <QString>
#include <QLatin1StringView>
#include <QStringView>
#include <QVariant>

#include <compare>
#include <optional>
#include <string>

class Decimal {
public:
    Decimal() = default;  // zero

    // A decimal text: an optional sign, digits, an optional fraction and an
    // exponent ("-1,234.50", "1.5E-05"). The integer part may be grouped by
    // thousands: one to three digits, then "," and three digits each time
    // ("1,234,567"; "1,2,3", "12,34.5" and "1234,567" are no number).
    // Nothing else, spaces at either end aside. As in fromTyped, a number
    // past 10^400 is none and one below 10^-400 reads as ±10^-401.
    static std::optional<Decimal> fromText(QStringView text);
    // The same for a text in Latin-1 (a number as a database writes it).
    static std::optional<Decimal> fromLatin1(QLatin1StringView text);
    // A double as the user reads it: its 15 significant digits (10.005 is
    // 10.005, not 10.00499999999999989...), as FormatNumber takes them.
    // Infinities and NaN are none.
    static std::optional<Decimal> fromDouble(double value);
    // A number of a database row or a grid cell: doubles as fromDouble,
    // whole numbers and decimal texts exactly (a NUMERIC read as text keeps
    // its cents beyond what a double holds), a text's full-width forms and
    // minus sign as fromTyped reads them. None for texts that are no
    // number, NULLs and empty texts. This is the one reading of a double:
    // grids, reports, recordsets and postings all take its fifteen digits,
    // so a shown figure, its total and what is posted from it agree.
    static std::optional<Decimal> fromVariant(const QVariant& value);
    // A number the user typed, by its digits: the one reading of a typed or
    // grid text as a figure, so that what a window shows and totals is what
    // its save stores. An optional sign ("-", "+" or the minus sign U+2212),
    // digits with an optional point and an exponent ("12.5", "1e3", ".5"),
    // spaces of any width at either end; no thousands separators. Full-width
    // forms (what an input method types in full-width mode: "１２", "．",
    // "－", "＋") read as their ASCII forms. None for any other text ("inf",
    // "nan", "12abc", "") and for a number past any figure (its leading digit
    // above 10^400, "1e401", "1e999999999"), which sets pastBound when
    // given: such a number is too large, not "no number". A number below
    // 10^-400 ("1e-999") reads as ±10^-401, which is the same at every place
    // a figure is kept or shown, and not 0.
    static std::optional<Decimal> fromTyped(const QString& text, bool* pastBound = nullptr);
    // units x 10^-places (1001 with 2 places is 10.01).
    static Decimal fromUnits(__int128 units, int places);

    bool isZero() const { return m_digits.empty(); }
    bool isNegative() const { return m_negative; }

    Decimal operator+(const Decimal& other) const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal operator-() const;
    Decimal operator-(const Decimal& other) const { return *this + -other; }
    Decimal operator*(const Decimal& other) const;
    Decimal abs() const { return isNegative() ? -*this : *this; }
    // base to the power of a whole exponent (1 for 0 or less), by squaring:
    // about log2(exponent) products, whatever the digits grow to.
    static Decimal power(const Decimal& base, qint64 exponent);
    bool operator==(const Decimal& other) const = default;
    // By value, exactly: 2.0000001 is above 2 and below 2.00000011.
    std::strong_ordering operator<=>(const Decimal& other) const;

    // Divided by a count, cut (not rounded) after `places` digits of the
    // fraction; with places one more than a figure shows, its rounding is
    // then that of the exact quotient.
    Decimal dividedBy(qint64 count, int places) const;
    // The exact quotient rounded half away from zero at `places` digits of
    // the fraction; none for a zero divisor. Long division, with work in
    // proportion to the divisor's digits times the quotient's.
    std::optional<Decimal> roundedQuotient(const Decimal& divisor, int places) const;
    // Rounded half away from zero at `places` digits of the fraction.
    Decimal roundedTo(int places) const;

    // Whole units of 10^-places, rounded half away from zero at that place
    // (12.34565 in units of 4 places is 123457); none when they pass 10^36.
    std::optional<__int128> toUnits(int places) const;

    // Plain decimal text: "-1234.5", "0", no exponent, no trailing zeros
    // past `minPlaces` places of the fraction (2: "12.50", "0.00", "0.0005").
    QString toText(int minPlaces = 0) const;
    // As NumberToText writes a number: at most 13 significant digits (rounded
    // half away from zero), plainly when 1e-4 <= |value| < 1e15, otherwise
    // as mantissa and exponent ("1E+20").
    QString toNumberText() const;
    // As a statement's value: its plain text, which the engine reads into a
    // money column by its digits (PostgreSQL's NUMERIC exactly; SQLite's
    // REAL as its nearest double, as it stores every amount).
    QVariant toParameter() const { return toText(); }
    // The nearest double: for a figure that leaves for an interface that
    // takes doubles only (a workbook's number cell), never for money
    // arithmetic.
    double toDouble() const;
    // True when a double holds this number as the user reads it
    // (fromDouble(toDouble()) gives it back).
    bool fitsDouble() const;

    // Digits and place of the point: the value is 0.d1d2d3... x 10^p, with
    // p = integerDigits(). Zero has no digits.
    const std::string& digits() const { return m_digits; }
    int integerDigits() const { return int(m_digits.size()) - m_scale; }

private:
    template <typename Text>
    static std::optional<Decimal> parse(Text text, bool* pastBound = nullptr);
    void normalise();

    bool m_negative = false;
    std::string m_digits;  // no leading zeros, no trailing zeros of the fraction; empty for zero
    int m_scale = 0;       // digits of m_digits after the point (may exceed their count)
};

// A decimal formatted with a number format (see FormatNumber), exactly: the
// fraction is rounded to the format's places half away from zero on the
// decimal itself. A null QString when the format has no digit placeholder.
QString FormatDecimal(const Decimal& value, const QString& format);

// The figure a number format shows for a value: the value rounded to the
// places the format shows it with (half away from zero, exactly). This is
// the one rounding of every figure shown; a total of shown figures adds
// these. None when the format has no digit placeholder (the value is then
// shown as it is).
std::optional<Decimal> ShownDecimal(const Decimal& value, const QString& format);

// Money as the program shows it outside reports and money grids' own
// formats: the amount rounded to whole fen (cents) as a shown figure, in the
// money columns' format ("0#.##": 10.005 shows "10.01", 0.005 "0.01",
// 12.5 "12.5").
QString MoneyText(const Decimal& amount);
inline constexpr const char* kMoneyFormat = "0#.##";
