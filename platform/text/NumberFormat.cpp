// Number formats: "0" and "#" digit placeholders, thousands, percent,
// literals and sections, the one formatter of grids and reports.
//
// Grids format every money cell they paint and size columns by formatting
// thousands of samples, so a format is parsed once into a compiled form
// (kept in a small per-thread cache) and a call only places digits.

#include "platform/text/NumberText.h"

#include "platform/text/Decimal.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Token {
    enum Kind { Digit0, DigitHash, Point, Comma, Percent, Literal } kind;
    QString text;  // literal text
};

std::vector<Token> tokenize(const QString& section)
{
    std::vector<Token> out;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            const int end = section.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? section.size() : end;
            out.push_back({Token::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                out.push_back({Token::Literal, QString(section[++i])});
        } else if (c == QLatin1Char('0')) {
            out.push_back({Token::Digit0, {}});
        } else if (c == QLatin1Char('#')) {
            out.push_back({Token::DigitHash, {}});
        } else if (c == QLatin1Char('.')) {
            out.push_back({Token::Point, {}});
        } else if (c == QLatin1Char(',')) {
            out.push_back({Token::Comma, {}});
        } else if (c == QLatin1Char('%')) {
            out.push_back({Token::Percent, QStringLiteral("%")});
        } else {
            out.push_back({Token::Literal, QString(c)});
        }
    }
    return out;
}

QStringList splitSections(const QString& format)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < format.size()) {
            cur += c;
            cur += format[++i];
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    return parts;
}

bool hasDigitPlaceholder(const std::vector<Token>& t)
{
    for (const Token& k : t)
        if (k.kind == Token::Digit0 || k.kind == Token::DigitHash)
            return true;
    return false;
}

// Where the placeholders of one section stand.
struct SectionLayout {
    int point = -1;       // token index of the decimal point, -1 when none
    int intEnd = 0;       // end of the integer part (the point or the end)
    int firstIntPh = -1;  // first and last integer placeholder
    int lastIntPh = -1;
    int intZeros = 0;     // "0" placeholders of the integer part
    bool thousands = false;
    int decTotal = 0;     // fraction placeholders
    int decZeros = 0;     // fraction digits always shown (up to the last "0")
    bool percent = false;
};

bool isPlaceholder(const Token& t) { return t.kind == Token::Digit0 || t.kind == Token::DigitHash; }
bool isShown(const Token& t) { return t.kind == Token::Literal || t.kind == Token::Percent; }

SectionLayout layoutOf(const std::vector<Token>& tokens)
{
    SectionLayout l;
    for (size_t i = 0; i < tokens.size() && l.point < 0; ++i)
        if (tokens[i].kind == Token::Point)
            l.point = int(i);
    l.intEnd = l.point < 0 ? int(tokens.size()) : l.point;
    for (int i = 0; i < l.intEnd; ++i) {
        if (!isPlaceholder(tokens[i]))
            continue;
        if (l.firstIntPh < 0)
            l.firstIntPh = i;
        l.lastIntPh = i;
        if (tokens[i].kind == Token::Digit0)
            ++l.intZeros;
    }
    for (int i = l.firstIntPh + 1; i < l.lastIntPh && l.firstIntPh >= 0; ++i)
        if (tokens[i].kind == Token::Comma)
            l.thousands = true;
    for (size_t i = size_t(l.point + 1); l.point >= 0 && i < tokens.size(); ++i) {
        if (!isPlaceholder(tokens[i]))
            continue;
        ++l.decTotal;
        if (tokens[i].kind == Token::Digit0)
            l.decZeros = l.decTotal;
    }
    for (const Token& t : tokens)
        if (t.kind == Token::Percent)
            l.percent = true;
    return l;
}

// A run of literal text in a compiled section's pool, or (len < 0) a digit
// placeholder.
struct Piece {
    qsizetype start = 0;
    qsizetype len = 0;
    bool isPlaceholder() const { return len < 0; }
};

// One section with its literals joined in the order they are written, so
// that formatting a value only places digits between them.
//
// The integer part is written as `lead`, the digits, then `trail`. The digits
// go out as one run (Plain), in groups of three (Grouped, the literals inside
// the placeholder run are then not shown), or over the placeholders one by
// one with the literals between them (Positional, extra digits at the first
// placeholder). The fraction is the point and `frac`: fraction digits over
// its placeholders, literals where they stand.
struct CompiledSection {
    enum class IntMode { Plain, Grouped, Positional };
    bool valid = false;  // the section has a digit placeholder
    bool percent = false;
    IntMode intMode = IntMode::Plain;
    int intZeros = 0;
    int decTotal = 0;
    int decZeros = 0;
    int intPlaceholders = 0;  // placeholders of a Positional run
    std::u16string pool;      // all literal text
    Piece lead, trail;
    std::vector<Piece> inner;  // the Positional run
    std::vector<Piece> frac;
    qsizetype literalLen = 0;    // literal characters written on every call
    bool anyLiteral = false;     // a literal is written, even an empty one (the text is then never null)
    bool literalDigit = false;   // a written literal holds a digit other than 0 (a minus then always shows)
};

struct CompiledFormat {
    enum class ZeroKind { None, Section, Text };
    CompiledSection pos;
    CompiledSection neg;  // valid when negatives have their own section
    ZeroKind zeroKind = ZeroKind::None;
    CompiledSection zero;
    QString zeroText;     // the zero section's literals when it has no placeholder
};

Piece addLiteral(CompiledSection& s, const QString& text)
{
    Piece p{qsizetype(s.pool.size()), text.size()};
    s.pool.append(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()));
    for (QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0'))
            s.literalDigit = true;
    s.literalLen += text.size();
    s.anyLiteral = true;
    return p;
}

// Joins the shown literals of tokens [from, to) into one piece.
Piece joinLiterals(CompiledSection& s, const std::vector<Token>& tokens, int from, int to)
{
    Piece p{qsizetype(s.pool.size()), 0};
    for (int i = from; i < to; ++i)
        if (isShown(tokens[i]))
            p.len += addLiteral(s, tokens[i].text).len;
    return p;
}

CompiledSection compileSection(const std::vector<Token>& tokens)
{
    CompiledSection s;
    s.valid = hasDigitPlaceholder(tokens);
    if (!s.valid)
        return s;
    const SectionLayout l = layoutOf(tokens);
    s.percent = l.percent;
    s.intZeros = l.intZeros;
    s.decTotal = l.decTotal;
    s.decZeros = l.decZeros;
    if (l.firstIntPh < 0) {
        s.lead = joinLiterals(s, tokens, 0, l.intEnd);
    } else {
        s.lead = joinLiterals(s, tokens, 0, l.firstIntPh);
        if (l.thousands) {
            s.intMode = CompiledSection::IntMode::Grouped;
        } else {
            bool literalInside = false;
            for (int i = l.firstIntPh; i <= l.lastIntPh; ++i) {
                if (isPlaceholder(tokens[i])) {
                    s.inner.push_back({0, -1});
                    ++s.intPlaceholders;
                } else if (isShown(tokens[i])) {
                    s.inner.push_back(addLiteral(s, tokens[i].text));
                    literalInside = true;
                }
            }
            // Placeholders alone take the digits in one run.
            if (literalInside)
                s.intMode = CompiledSection::IntMode::Positional;
            else
                s.inner.clear();
        }
        s.trail = joinLiterals(s, tokens, l.lastIntPh + 1, l.intEnd);
    }
    for (size_t i = size_t(l.point + 1); l.point >= 0 && i < tokens.size(); ++i) {
        if (isPlaceholder(tokens[i]))
            s.frac.push_back({0, -1});
        else if (isShown(tokens[i]))
            s.frac.push_back(addLiteral(s, tokens[i].text));
    }
    return s;
}

std::unique_ptr<CompiledFormat> compileFormat(const QString& format)
{
    auto f = std::make_unique<CompiledFormat>();
    const QStringList sections = splitSections(format);
    f->pos = compileSection(tokenize(sections.value(0)));
    if (sections.size() > 1 && !sections[1].isEmpty())
        f->neg = compileSection(tokenize(sections[1]));
    if (sections.size() > 2 && !sections[2].isEmpty()) {
        const std::vector<Token> zero = tokenize(sections[2]);
        f->zero = compileSection(zero);
        if (f->zero.valid) {
            f->zeroKind = CompiledFormat::ZeroKind::Section;
        } else {
            // Appended token by token: a section of "," alone stays a null text.
            f->zeroKind = CompiledFormat::ZeroKind::Text;
            for (const Token& t : zero)
                f->zeroText += t.text;
        }
    }
    return f;
}

// The compiled forms of the formats last used on this thread. A program uses
// a handful of formats, so a short list kept most-recent-first finds them in
// a comparison or two. The key is a deep copy: a format given as raw data may
// change under a shared one.
const CompiledFormat& compiledFormat(const QString& format)
{
    constexpr size_t kCachedFormats = 32;
    struct Entry {
        QString key;
        std::unique_ptr<CompiledFormat> format;
    };
    thread_local std::vector<Entry> cache;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].key == format) {
            if (i > 0)
                std::rotate(cache.begin(), cache.begin() + qsizetype(i), cache.begin() + qsizetype(i) + 1);
            return *cache.front().format;
        }
    }
    if (cache.size() >= kCachedFormats)
        cache.pop_back();
    cache.insert(cache.begin(), Entry{QString(format.constData(), format.size()), compileFormat(format)});
    return *cache.front().format;
}

// The digits of a value as a section shows them.
struct SectionDigits {
    const char* intDigits = nullptr;  // leading zeros dropped, then padded to the "0" placeholders
    int intLen = 0;
    const char* fracDigits = nullptr;  // trailing zeros beyond the last "0" placeholder dropped
    int fracLen = 0;
    bool nonZero = false;
};

// True when x lies exactly halfway between the 15-digit mantissa `mant`
// (times 10^(exp-14)) and the next one up, and to_chars went down to the even
// digit. Qt rounds such a tie up (2.384185791015625e-07 reads
// 2.38418579101563e-07), and the user has always seen it so.
// The tie is N * 10^k, N the 16 digits ending in 5 (odd) and k = exp - 15:
// a double only when its odd part, N * 5^k or N / 5^-k, is an integer below
// 2^53. That leaves k from -22 (5^23 > N) to 1 (N * 25 >= 2^53).
bool isTieRoundedToEven(double x, const char* mant, int exp)
{
    const int k = exp - 15;
    if ((mant[14] - '0') % 2 != 0 || k < -22 || k > 1)
        return false;
    std::uint64_t n = 0;
    for (int i = 0; i < 15; ++i)
        n = n * 10 + std::uint64_t(mant[i] - '0');
    n = n * 10 + 5;
    std::uint64_t five = 1;
    for (int i = k < 0 ? -k : k; i > 0; --i)
        five *= 5;
    std::uint64_t odd = n;
    if (k < 0) {
        if (n % five != 0)
            return false;
        odd = n / five;
    } else {
        odd = n * five;
    }
    return odd < (std::uint64_t(1) << 53) && x == std::ldexp(double(odd), k);
}

// Parses "d[.ddd]e[+-]xx" from to_chars: the mantissa digits into `mant`
// (at most `max` of them), their count, and the exponent.
int parseScientific(const char* text, const char* end, char* mant, int max, int& exp)
{
    int n = 0;
    const char* c = text;
    for (; c < end && *c != 'e'; ++c) {
        if (*c == '.')
            continue;
        if (n < max)
            mant[n] = *c;
        ++n;
    }
    const bool negative = c + 1 < end && c[1] == '-';
    exp = 0;
    for (c += 2; c < end; ++c)
        exp = exp * 10 + (*c - '0');
    if (negative)
        exp = -exp;
    return n;
}

// The 15 significant digits of x as the nearest integer to x * 10^k, for
// values from 1e-7 to 1e15 (where 10^k is exact). fma gives the rounding
// error of the product, so the exact product is rounded, a tie going up as
// Qt takes it. False, to go the long way, at the edges of the range.
bool roundedProductDigits(double x, char* mant, int& exp)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!(x >= 1e-7 && x < 1e15))
        return false;
    // floor(log10(x)) or one less, from the binary exponent
    const int binary = int((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff) - 1023;
    int k = 14 - ((binary * 78913) >> 18);
    if (k < 0 || k > 22)
        return false;
    double y = x * kPow10[k];
    if (y >= 1e15 && k > 0)
        y = x * kPow10[--k];
    // Strictly inside, so that the exact product is inside too.
    if (!(y > 1e14 && y < 1e15))
        return false;
    const double error = std::fma(x, kPow10[k], -y);  // exact: x * 10^k == y + error
    const std::uint64_t whole = std::uint64_t(y);
    std::uint64_t n = whole + (y - double(whole) - 0.5 >= -error ? 1 : 0);
    exp = 14 - k;
    if (n == 1000000000000000) {
        n /= 10;
        ++exp;
    }
    // Two digits a step, in 32-bit halves: cheaper than one digit at a time.
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819"
        "2021222324252627282930313233343536373839"
        "4041424344454647484950515253545556575859"
        "6061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint32_t high = std::uint32_t(n / 100000000), low = std::uint32_t(n % 100000000);
    for (int i = 13; i >= 7; i -= 2, low /= 100)
        std::memcpy(mant + i, kPairs + 2 * (low % 100), 2);
    for (int i = 5; i >= 1; i -= 2, high /= 100)
        std::memcpy(mant + i, kPairs + 2 * (high % 100), 2);
    mant[0] = char('0' + high);
    return true;
}

// The 15 significant digits of x > 0 as QString::number(x, 'e', 14) gives
// them, and the decimal exponent.
int significantDigits(double x, char* mant)
{
    int exp = 0;
    if (roundedProductDigits(x, mant, exp))
        return exp;
    char text[40];
    const char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14).ptr;
    parseScientific(text, end, mant, 15, exp);
    if (isTieRoundedToEven(x, mant, exp))
        ++mant[14];  // even, so no carry
    return exp;
}

// Room for the digits of one value: on the stack unless a huge value or a
// long run of placeholders needs more.
class DigitBuffer {
public:
    char* get(size_t size)
    {
        if (size <= sizeof m_local)
            return m_local;
        m_heap = std::make_unique<char[]>(size);
        return m_heap.get();
    }

private:
    char m_local[128];
    std::unique_ptr<char[]> m_heap;
};

// The digits of a number, 0.mant[0]mant[1]... x 10^p, rounded to the
// section's `decimals` places (half away from zero on these digits, the one
// rounding of a figure shown) and written into `buffer` as the section shows
// them. Zero is n == 0.
void placeDigits(const char* mant, int n, int p, const CompiledSection& s, DigitBuffer& buffer, SectionDigits& out)
{
    static const char kZero = '0';
    if (n == 0) {
        mant = &kZero;
        n = 1;
        p = 1;
    }
    const int decimals = s.decTotal;
    // The fraction digits are the mantissa shifted by p: -p zeros first when
    // the value is below 1.
    const int fracAvail = p > 0 ? std::max(0, n - p) : n - p;
    const auto fracDigit = [&](int k) { return p > 0 ? mant[p + k] : (k < -p ? '0' : mant[k + p]); };

    // [padding for the "0" placeholders][carry][integer digits][fraction digits]
    const int intLen = std::max(p, 1);
    char* base = buffer.get(size_t(s.intZeros) + 1 + size_t(intLen) + size_t(decimals)) + s.intZeros;
    base[0] = '0';
    for (int i = 0; i < intLen; ++i)
        base[1 + i] = p > 0 && i < n ? mant[i] : '0';
    char* frac = base + 1 + intLen;
    for (int k = 0; k < decimals; ++k)
        frac[k] = k < fracAvail ? fracDigit(k) : '0';
    if (decimals < fracAvail && fracDigit(decimals) >= '5') {
        char* c = frac + decimals - 1;
        for (; *c == '9'; --c)
            *c = '0';
        ++*c;  // the carry slot stops it
    }

    char* digits = base;
    int len = 1 + intLen;
    while (len > 1 && *digits == '0') {
        ++digits;
        --len;
    }
    if (len == 1 && *digits == '0' && s.intZeros == 0)
        len = 0;
    while (len < s.intZeros) {
        *--digits = '0';
        ++len;
    }
    int fracLen = decimals;
    while (fracLen > s.decZeros && frac[fracLen - 1] == '0')
        --fracLen;

    out.intDigits = digits;
    out.intLen = len;
    out.fracDigits = frac;
    out.fracLen = fracLen;
    out.nonZero = false;
    for (const char* c = base; c < frac + decimals && !out.nonZero; ++c)
        out.nonZero = *c != '0';
}

// The decimal digits of |x| rounded to the section's places, with 15
// significant digits taken first (so 1.005 rounds to 1.01 as the user reads
// it).
void sectionDigits(double x, const CompiledSection& s, DigitBuffer& buffer, SectionDigits& out)
{
    x = std::fabs(x);
    if (x == 0 || !std::isfinite(x)) {
        placeDigits(nullptr, 0, 1, s, buffer, out);
        return;
    }
    char mant[15];
    const int p = significantDigits(x, mant) + 1;
    placeDigits(mant, 15, p, s, buffer, out);
}

// Writes one section's text from its placed digits, with a leading minus
// when `negative` and the text shows anything but zeros.
QString writeSection(const CompiledSection& s, const SectionDigits& d, bool negative);

// Formats |value| with one section, with a leading minus when `negative` and
// the text shows anything but zeros.
QString formatSection(double value, const CompiledSection& s, bool negative)
{
    DigitBuffer buffer;
    if (s.percent)
        value *= 100;
    SectionDigits d;
    sectionDigits(value, s, buffer, d);
    return writeSection(s, d, negative);
}

// The same for an exact decimal's digits (its sign aside).
QString formatDecimalSection(const Decimal& value, const CompiledSection& s, bool negative)
{
    DigitBuffer buffer;
    SectionDigits d;
    const std::string& digits = value.digits();
    placeDigits(digits.data(), int(digits.size()), value.integerDigits() + (s.percent ? 2 : 0), s, buffer, d);
    return writeSection(s, d, negative);
}

QString writeSection(const CompiledSection& s, const SectionDigits& d, bool negative)
{
    const bool minus = negative && (d.nonZero || s.literalDigit);
    const int commas = s.intMode == CompiledSection::IntMode::Grouped && d.intLen > 0 ? (d.intLen - 1) / 3 : 0;
    const qsizetype len = (minus ? 1 : 0) + s.literalLen + d.intLen + commas + (d.fracLen > 0 ? 1 + d.fracLen : 0);
    if (len == 0)
        return s.anyLiteral ? QString(QLatin1String("")) : QString();

    QString text(len, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    const char16_t* pool = s.pool.data();
    const auto literal = [&](const Piece& p) { o = std::copy_n(pool + p.start, p.len, o); };
    const auto digits = [&](const char* from, int n) { o = std::copy_n(from, n, o); };

    if (minus)
        *o++ = u'-';
    literal(s.lead);
    switch (s.intMode) {
    case CompiledSection::IntMode::Plain:
        digits(d.intDigits, d.intLen);
        break;
    case CompiledSection::IntMode::Grouped:
        for (int i = 0; i < d.intLen; ++i) {
            if (i > 0 && (d.intLen - i) % 3 == 0)
                *o++ = u',';
            *o++ = char16_t(d.intDigits[i]);
        }
        break;
    case CompiledSection::IntMode::Positional: {
        // Placeholder k takes digit intLen - placeholders + k, the first one
        // all the digits before it too.
        int k = 0;
        for (const Piece& p : s.inner) {
            if (!p.isPlaceholder()) {
                literal(p);
                continue;
            }
            const int hi = d.intLen - s.intPlaceholders + k + 1;
            const int lo = k == 0 ? 0 : hi - 1;
            if (hi > 0)
                digits(d.intDigits + std::max(lo, 0), hi - std::max(lo, 0));
            ++k;
        }
        break;
    }
    }
    literal(s.trail);
    if (d.fracLen > 0)
        *o++ = u'.';
    int f = 0;
    for (const Piece& p : s.frac) {
        if (!p.isPlaceholder())
            literal(p);
        else if (f < d.fracLen)
            *o++ = char16_t(d.fracDigits[f++]);
    }
    return text;
}

}  // namespace

QString FormatNumber(double value, const QString& format)
{
    if (format.isEmpty() || !std::isfinite(value))
        return QString();
    const CompiledFormat& f = compiledFormat(format);
    if (!f.pos.valid)
        return QString();
    if (value < 0 && f.neg.valid)
        return formatSection(-value, f.neg, false);
    if (value == 0 && f.zeroKind == CompiledFormat::ZeroKind::Section)
        return formatSection(0, f.zero, false);
    if (value == 0 && f.zeroKind == CompiledFormat::ZeroKind::Text)
        return f.zeroText;
    return formatSection(std::fabs(value), f.pos, value < 0);
}

QString FormatDecimal(const Decimal& value, const QString& format)
{
    if (format.isEmpty())
        return QString();
    const CompiledFormat& f = compiledFormat(format);
    if (!f.pos.valid)
        return QString();
    if (value.isNegative() && f.neg.valid)
        return formatDecimalSection(value, f.neg, false);
    if (value.isZero() && f.zeroKind == CompiledFormat::ZeroKind::Section)
        return formatDecimalSection(value, f.zero, false);
    if (value.isZero() && f.zeroKind == CompiledFormat::ZeroKind::Text)
        return f.zeroText;
    return formatDecimalSection(value, f.pos, value.isNegative());
}

int NumberFormatPlaces(const QString& format, bool negative)
{
    if (format.isEmpty())
        return -1;
    const CompiledFormat& f = compiledFormat(format);
    if (!f.pos.valid)
        return -1;
    const CompiledSection& s = negative && f.neg.valid ? f.neg : f.pos;
    return s.decTotal + (s.percent ? 2 : 0);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return Decimal();
    char mant[15];
    const int exp = significantDigits(std::fabs(value), mant);
    // mant[0].mant[1..14] x 10^exp
    char text[40];
    int n = 0;
    if (value < 0)
        text[n++] = '-';
    text[n++] = mant[0];
    text[n++] = '.';
    std::memcpy(text + n, mant + 1, 14);
    n += 14;
    n += std::snprintf(text + n, sizeof text - size_t(n), "e%d", exp);
    return fromLatin1(QLatin1StringView(text, n));
}

int PlainNumberFormatPlaces(const QString& format)
{
    if (format.isEmpty())
        return -1;
    const CompiledFormat& f = compiledFormat(format);
    const CompiledSection& s = f.pos;
    if (!s.valid || s.percent || s.anyLiteral || f.neg.valid || f.zeroKind != CompiledFormat::ZeroKind::None)
        return -1;
    return s.decTotal;
}

bool ShownUnits(double value, int places, qint64* units)
{
    if (!std::isfinite(value) || places < 0 || places > 18)
        return false;
    if (value == 0) {
        *units = 0;
        return true;
    }
    char mant[15];
    const int exp = significantDigits(std::fabs(value), mant);
    std::int64_t m = 0;
    for (char c : mant)
        m = m * 10 + (c - '0');
    // |value| reads m x 10^(exp - 14); in units of 10^-places: m x 10^k.
    const int k = exp - 14 + places;
    std::int64_t n = 0;
    if (k >= 0) {
        if (k > 3)  // m < 10^15: 10^3 more still fits
            return false;
        n = m;
        for (int i = 0; i < k; ++i)
            n *= 10;
    } else if (k >= -15) {
        std::int64_t p10 = 1;
        for (int i = 0; i < -k; ++i)
            p10 *= 10;
        n = m / p10 + ((m % p10) * 2 >= p10 ? 1 : 0);
    }  // else below half a unit: 0
    *units = value < 0 ? -n : n;
    return true;
}
