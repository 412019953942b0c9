#include "platform/text/Decimal.h"

#include "platform/text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The place of a leading digit beyond any a double or a stored amount has:
// a text past it is no figure (and would cost its place in digits).
constexpr int kMaxExponent = 400;

// Compares two magnitudes of equal scale given as digit strings.
int compareMagnitude(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::string addMagnitudes(const std::string& a, const std::string& b)
{
    std::string out(std::max(a.size(), b.size()) + 1, '0');
    int carry = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        int d = carry;
        if (i < a.size())
            d += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            d += b[b.size() - 1 - i] - '0';
        out[out.size() - 1 - i] = char('0' + d % 10);
        carry = d / 10;
    }
    return out;
}

// a - b for a >= b.
std::string subtractMagnitudes(const std::string& a, const std::string& b)
{
    std::string out(a.size(), '0');
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = d < 0 ? 1 : 0;
        out[out.size() - 1 - i] = char('0' + d + 10 * borrow);
    }
    return out;
}

void stripLeadingZeros(std::string& digits)
{
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.erase(0, lead);
}

// A magnitude's digits as limbs of nine digits, least significant first.
std::vector<quint32> limbsOf(const std::string& digits)
{
    std::vector<quint32> out;
    out.reserve(digits.size() / 9 + 1);
    for (size_t end = digits.size(); end > 0;) {
        const size_t start = end >= 9 ? end - 9 : 0;
        quint32 limb = 0;
        for (size_t i = start; i < end; ++i)
            limb = limb * 10 + quint32(digits[i] - '0');
        out.push_back(limb);
        end = start;
    }
    return out;
}

// Full-width forms (U+FF01 to U+FF5E: what an input method types in its
// full-width mode, "１２", "．", "－") as their ASCII forms, and the minus
// sign U+2212 as "-".
QString asciiForms(QString text)
{
    const auto fullWidth = [](char16_t u) { return u >= 0xFF01 && u <= 0xFF5E; };
    // Most texts have none: they are not copied.
    if (std::none_of(text.cbegin(), text.cend(),
                     [&](QChar c) { return fullWidth(c.unicode()) || c.unicode() == 0x2212; }))
        return text;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (fullWidth(u))
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x2212)
            c = QLatin1Char('-');
    }
    return text;
}

}  // namespace

void Decimal::normalise()
{
    stripLeadingZeros(m_digits);
    while (m_scale > 0 && !m_digits.empty() && m_digits.back() == '0') {
        m_digits.pop_back();
        --m_scale;
    }
    if (m_digits.empty()) {
        m_scale = 0;
        m_negative = false;
    }
}

std::optional<Decimal> Decimal::fromText(QStringView text) { return parse(text); }

std::optional<Decimal> Decimal::fromLatin1(QLatin1StringView text) { return parse(text); }

template <typename Text>
std::optional<Decimal> Decimal::parse(Text text, bool* pastBound)
{
    if (pastBound)
        *pastBound = false;
    text = text.trimmed();
    const auto at = [&text](qsizetype k) { return char16_t(text[k].unicode()); };
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (at(i) == u'-' || at(i) == u'+'))
        d.m_negative = at(i++) == u'-';
    bool anyDigit = false;
    bool point = false;
    // Thousands: digits of the integer part since its start or its last
    // ",", and whether there was one (every group after it has three).
    int groupDigits = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const char16_t c = at(i);
        if (c >= u'0' && c <= u'9') {
            d.m_digits.push_back(char(c));
            anyDigit = true;
            if (point)
                ++d.m_scale;
            else if (++groupDigits > 3 && grouped)
                return std::nullopt;
        } else if (c == u',' && !point) {
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;
    if (!anyDigit)
        return std::nullopt;
    // The exponent, held at a ceiling far past any bound, so that its
    // digits cost nothing however many there are.
    constexpr qint64 kExponentCeiling = qint64(1) << 40;
    qint64 exponent = 0;
    if (i < n && (at(i) == u'e' || at(i) == u'E')) {
        ++i;
        bool negative = false;
        if (i < n && (at(i) == u'-' || at(i) == u'+'))
            negative = at(i++) == u'-';
        if (i == n)
            return std::nullopt;
        for (; i < n; ++i) {
            const char16_t c = at(i);
            if (c < u'0' || c > u'9')
                return std::nullopt;
            exponent = std::min(exponent * 10 + (c - u'0'), kExponentCeiling);
        }
        if (negative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    stripLeadingZeros(d.m_digits);
    if (d.m_digits.empty())
        return Decimal();  // zero, whatever its exponent
    // The place of the leading digit (10^lead <= |value| < 10^(lead + 1))
    // is what is bounded, not the exponent as written: "1e401" and
    // "1e999999999" are past any figure as "1e400" is.
    const qint64 lead = qint64(d.m_digits.size()) - d.m_scale + exponent - 1;
    if (lead > kMaxExponent) {
        if (pastBound)
            *pastBound = true;
        return std::nullopt;
    }
    if (lead < -kMaxExponent) {
        // Below every place kept or shown: a figure of that sign there.
        d.m_digits = "1";
        d.m_scale = kMaxExponent + 1;
        return d;
    }
    // The exponent moves the point.
    const qint64 scale = d.m_scale - exponent;
    if (scale < 0) {
        d.m_digits.append(size_t(-scale), '0');
        d.m_scale = 0;
    } else {
        d.m_scale = int(scale);
    }
    d.normalise();
    return d;
}

std::optional<Decimal> Decimal::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return fromText(value.toString());
    case QMetaType::QString:
        // A text held as a figure reads its signs and digits as a typed one.
        return fromText(asciiForms(value.toString()));
    case QMetaType::QByteArray:
        return fromText(QString::fromLatin1(value.toByteArray()));
    default:
        return std::nullopt;
    }
}

std::optional<Decimal> Decimal::fromTyped(const QString& text, bool* pastBound)
{
    if (pastBound)
        *pastBound = false;
    // Spaces of any width at either end (an input method types U+3000),
    // full-width forms and the minus sign as ASCII. A typed figure has no
    // thousands separators, and words such as "inf" and "nan" are no figure.
    const QString typed = asciiForms(text.trimmed());
    if (typed.contains(QLatin1Char(',')))
        return std::nullopt;
    return parse(QStringView(typed), pastBound);
}

Decimal Decimal::fromUnits(__int128 units, int places)
{
    Decimal d;
    d.m_negative = units < 0;
    // The magnitude of the most negative value too.
    unsigned __int128 magnitude = units < 0 ? -static_cast<unsigned __int128>(units) : static_cast<unsigned __int128>(units);
    do {
        d.m_digits.push_back(char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    std::reverse(d.m_digits.begin(), d.m_digits.end());
    d.m_scale = std::max(places, 0);
    d.normalise();
    return d;
}

std::optional<__int128> Decimal::toUnits(int places) const
{
    places = std::max(places, 0);
    // The whole units' digits: the integer part and `places` of the fraction.
    const int kept = integerDigits() + places;
    if (kept > 36)
        return std::nullopt;
    __int128 units = 0;
    for (int i = 0; i < kept; ++i)
        units = units * 10 + (i >= 0 && i < int(m_digits.size()) ? m_digits[size_t(i)] - '0' : 0);
    // The first digit left out rounds, half away from zero.
    if (kept >= 0 && kept < int(m_digits.size()) && m_digits[size_t(kept)] >= '5')
        ++units;
    return m_negative ? -units : units;
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    if (!d.isZero())
        d.m_negative = !d.m_negative;
    return d;
}

Decimal Decimal::operator+(const Decimal& other) const
{
    if (other.isZero())
        return *this;
    if (isZero())
        return other;
    const int scale = std::max(m_scale, other.m_scale);
    const std::string a = m_digits + std::string(size_t(scale - m_scale), '0');
    const std::string b = other.m_digits + std::string(size_t(scale - other.m_scale), '0');
    Decimal out;
    out.m_scale = scale;
    if (m_negative == other.m_negative) {
        out.m_digits = addMagnitudes(a, b);
        out.m_negative = m_negative;
    } else if (compareMagnitude(a, b) >= 0) {
        out.m_digits = subtractMagnitudes(a, b);
        out.m_negative = m_negative;
    } else {
        out.m_digits = subtractMagnitudes(b, a);
        out.m_negative = other.m_negative;
    }
    out.normalise();
    return out;
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const
{
    const auto sign = [](const Decimal& d) { return d.isZero() ? 0 : d.m_negative ? -1 : 1; };
    if (const auto bySign = sign(*this) <=> sign(other); bySign != 0 || isZero())
        return bySign;
    // Same sign, neither zero: the magnitudes decide, reversed below zero.
    // Normalised digits have no leading zeros and no trailing zeros of the
    // fraction, so more integer digits is larger, and with as many the
    // digits compare as text, a longer run of them (a fraction's further
    // digits) being larger.
    std::strong_ordering magnitude = integerDigits() <=> other.integerDigits();
    if (magnitude == 0)
        magnitude = m_digits.compare(other.m_digits) <=> 0;
    return m_negative ? 0 <=> magnitude : magnitude;
}

Decimal Decimal::operator*(const Decimal& other) const
{
    if (isZero() || other.isZero())
        return Decimal();
    // Schoolbook on limbs of nine digits: each product and carry fits 64 bits.
    constexpr quint64 kBase = 1000000000;
    const std::vector<quint32> a = limbsOf(m_digits);
    const std::vector<quint32> b = limbsOf(other.m_digits);
    std::vector<quint32> product(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        quint64 carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const quint64 cur = product[i + j] + quint64(a[i]) * b[j] + carry;
            product[i + j] = quint32(cur % kBase);
            carry = cur / kBase;
        }
        for (size_t k = i + b.size(); carry != 0; ++k) {
            const quint64 cur = product[k] + carry;
            product[k] = quint32(cur % kBase);
            carry = cur / kBase;
        }
    }
    Decimal out;
    out.m_digits.reserve(product.size() * 9);
    for (size_t k = product.size(); k-- > 0;) {
        char limb[10];
        std::snprintf(limb, sizeof limb, "%09u", unsigned(product[k]));
        out.m_digits.append(limb, 9);
    }
    out.m_scale = m_scale + other.m_scale;
    out.m_negative = m_negative != other.m_negative;
    out.normalise();
    return out;
}

Decimal Decimal::power(const Decimal& base, qint64 exponent)
{
    Decimal out = fromUnits(1, 0);
    Decimal square = base;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            out = out * square;
        if (exponent > 1)
            square = square * square;
    }
    return out;
}

std::optional<Decimal> Decimal::roundedQuotient(const Decimal& divisor, int places) const
{
    if (divisor.isZero())
        return std::nullopt;
    if (isZero())
        return Decimal();
    places = std::max(places, 0);
    // value x 10^places = (digits / divisor's digits) x 10^shift, both
    // taken as whole numbers.
    std::string numerator = m_digits;
    std::string denominator = divisor.m_digits;
    const int shift = divisor.m_scale - m_scale + places;
    if (shift >= 0)
        numerator.append(size_t(shift), '0');
    else
        denominator.append(size_t(-shift), '0');
    // Long division a digit at a time; the remainder (without leading
    // zeros) is compared only once it is as long as the denominator.
    std::string quotient;
    quotient.reserve(numerator.size());
    std::string rest;
    for (char c : numerator) {
        if (!rest.empty() || c != '0')
            rest.push_back(c);
        int digit = 0;
        while (compareMagnitude(rest, denominator) >= 0) {
            rest = subtractMagnitudes(rest, denominator);
            stripLeadingZeros(rest);
            ++digit;
        }
        quotient.push_back(char('0' + digit));
    }
    // Half away from zero: up when twice the remainder reaches the denominator.
    std::string twice = addMagnitudes(rest, rest);
    stripLeadingZeros(twice);
    if (compareMagnitude(twice, denominator) >= 0)
        quotient = addMagnitudes(quotient, std::string(1, '1'));
    Decimal out;
    out.m_digits = std::move(quotient);
    out.m_scale = places;
    out.m_negative = m_negative != divisor.m_negative;
    out.normalise();
    return out;
}

Decimal Decimal::roundedTo(int places) const
{
    if (m_scale <= places)
        return *this;
    // The digits kept; the first one left out rounds.
    const qsizetype kept = qsizetype(m_digits.size()) - (qsizetype(m_scale) - places);
    Decimal out;
    out.m_negative = m_negative;
    if (kept > 0)
        out.m_digits = m_digits.substr(0, size_t(kept));
    if (kept >= 0 && kept < qsizetype(m_digits.size()) && m_digits[size_t(kept)] >= '5')
        out.m_digits = addMagnitudes(out.m_digits, std::string(1, '1'));
    if (places >= 0) {
        out.m_scale = places;
    } else {
        if (!out.m_digits.empty())
            out.m_digits.append(size_t(-places), '0');
        out.m_scale = 0;
    }
    out.normalise();
    return out;
}

Decimal Decimal::dividedBy(qint64 count, int places) const
{
    if (count == 0 || isZero())
        return Decimal();
    const bool negative = m_negative != (count < 0);
    const quint64 divisor = count < 0 ? quint64(-(count + 1)) + 1 : quint64(count);
    places = std::max(places, 0);
    // The digits scaled to `places` fraction digits (cut where they are more).
    std::string digits = m_digits;
    if (places >= m_scale)
        digits.append(size_t(places - m_scale), '0');
    else
        digits.resize(size_t(std::max<qsizetype>(0, qsizetype(digits.size()) - (m_scale - places))));
    Decimal out;
    out.m_digits.reserve(digits.size());
    // Long division; the remainder stays below the divisor, so remainder * 10
    // + 9 fits while the divisor is below 2^59.
    unsigned __int128 remainder = 0;
    for (char c : digits) {
        remainder = remainder * 10 + unsigned(c - '0');
        out.m_digits.push_back(char('0' + int(remainder / divisor)));
        remainder %= divisor;
    }
    out.m_scale = places;
    out.m_negative = negative;
    out.normalise();
    return out;
}

QString Decimal::toText(int minPlaces) const
{
    QString out;
    out.reserve(qsizetype(m_digits.size()) + 3 + std::max(minPlaces, 0));
    if (m_negative)
        out += QLatin1Char('-');
    const int intDigits = integerDigits();
    if (intDigits <= 0) {
        out += QLatin1Char('0');
        if (m_scale > 0) {
            out += QLatin1Char('.');
            out += QString(-intDigits, QLatin1Char('0'));
            out += QLatin1String(m_digits.data(), qsizetype(m_digits.size()));
        }
    } else {
        out += QLatin1String(m_digits.data(), intDigits);
        if (m_scale > 0) {
            out += QLatin1Char('.');
            out += QLatin1String(m_digits.data() + intDigits, m_scale);
        }
    }
    if (m_scale < minPlaces)
        out += (m_scale == 0 ? QStringLiteral(".") : QString()) + QString(minPlaces - m_scale, QLatin1Char('0'));
    return out;
}

QString Decimal::toNumberText() const
{
    if (isZero())
        return QStringLiteral("0");
    const Decimal r = m_digits.size() > 13 ? roundedTo(13 - integerDigits()) : *this;
    const int exponent = r.integerDigits() - 1;
    if (exponent >= -4 && exponent < 15)
        return r.toText();
    std::string significant = r.m_digits;
    while (significant.size() > 1 && significant.back() == '0')
        significant.pop_back();
    QString out;
    if (r.m_negative)
        out += QLatin1Char('-');
    out += QLatin1Char(significant[0]);
    if (significant.size() > 1) {
        out += QLatin1Char('.');
        out += QLatin1String(significant.data() + 1, qsizetype(significant.size() - 1));
    }
    out += QLatin1Char('E');
    out += QLatin1Char(exponent < 0 ? '-' : '+');
    out += QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
    return out;
}

double Decimal::toDouble() const
{
    return toText().toDouble();
}

bool Decimal::fitsDouble() const
{
    const double d = toDouble();
    if (!std::isfinite(d))
        return false;
    const std::optional<Decimal> back = fromDouble(d);
    return back && *back == *this;
}

std::optional<Decimal> ShownDecimal(const Decimal& value, const QString& format)
{
    const int places = NumberFormatPlaces(format, value.isNegative());
    if (places < 0)
        return std::nullopt;
    // The shown digits again as a plain number, so that the format's
    // rounding is the only one.
    const QString plain = places == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(places, QLatin1Char('0'));
    return Decimal::fromText(FormatDecimal(value, plain));
}

QString MoneyText(const Decimal& amount) { return FormatDecimal(amount, QString::fromLatin1(kMoneyFormat)); }
