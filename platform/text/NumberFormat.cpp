// Number formats: "0" and "#" digit placeholders, thousands, percent,
// literals and sections, the one formatter of grids and reports.

#include "platform/text/NumberText.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace {

// The decimal digits of |x| rounded to `decimals` places, with 15 significant
// digits taken first (so 1.005 rounds to 1.01 as the user reads it).
void roundedDigits(double x, int decimals, QString& intDigits, QString& fracDigits)
{
    x = std::fabs(x);
    intDigits = QStringLiteral("0");
    fracDigits = QString(decimals, QLatin1Char('0'));
    if (x == 0 || !std::isfinite(x))
        return;
    const QString e = QString::number(x, 'e', 14);  // d.dddddddddddddde[+-]xx
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString mant = e.left(ePos);
    mant.remove(QLatin1Char('.'));
    const int exp = e.mid(ePos + 1).toInt();
    const int p = exp + 1;  // digits before the decimal point
    QString ip, fp;
    if (p > 0) {
        ip = mant.left(p);
        while (ip.size() < p)
            ip += QLatin1Char('0');
        fp = mant.mid(p);
    } else {
        ip = QStringLiteral("0");
        fp = QString(-p, QLatin1Char('0')) + mant;
    }
    bool up = fp.size() > decimals && fp.at(decimals) >= QLatin1Char('5');
    fp = fp.left(decimals);
    while (fp.size() < decimals)
        fp += QLatin1Char('0');
    if (up) {
        QString all = ip + fp;
        int i = all.size() - 1;
        for (; i >= 0; --i) {
            if (all[i] == QLatin1Char('9')) {
                all[i] = QLatin1Char('0');
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(QLatin1Char('1'));
        ip = all.left(all.size() - decimals);
        fp = all.right(decimals);
    }
    int nz = 0;
    while (nz < ip.size() - 1 && ip[nz] == QLatin1Char('0'))
        ++nz;
    intDigits = ip.mid(nz);
    fracDigits = fp;
}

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

// The integer digits over the integer placeholders: literals before the
// first placeholder, the digits placed right to left over the placeholders
// (extra digits at the first one), literals after the last one.
QString integerPart(const std::vector<Token>& tokens, const SectionLayout& l, const QString& intDigits)
{
    QString out;
    if (l.firstIntPh < 0) {
        for (int i = 0; i < l.intEnd; ++i)
            if (isShown(tokens[i]))
                out += tokens[i].text;
        return out + intDigits;  // no integer placeholder: digits still shown
    }
    for (int i = 0; i < l.firstIntPh; ++i)
        if (isShown(tokens[i]))
            out += tokens[i].text;
    if (l.thousands) {
        for (int i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                out += QLatin1Char(',');
            out += intDigits[i];
        }
    } else {
        // Positional fill of the placeholder run with the literals inside it.
        std::vector<int> phIndex;
        for (int i = l.firstIntPh; i <= l.lastIntPh; ++i)
            if (isPlaceholder(tokens[i]))
                phIndex.push_back(i);
        std::vector<QString> fill(phIndex.size());
        int d = intDigits.size() - 1;
        for (int p = int(phIndex.size()) - 1; p >= 0 && d >= 0; --p, --d)
            fill[p] = QString(intDigits[d]);
        if (d >= 0 && !fill.empty())
            fill[0] = intDigits.left(d + 1) + fill[0];
        size_t p = 0;
        for (int i = l.firstIntPh; i <= l.lastIntPh; ++i) {
            if (isPlaceholder(tokens[i]))
                out += fill[p++];
            else if (isShown(tokens[i]))
                out += tokens[i].text;
        }
    }
    for (int i = l.lastIntPh + 1; i < l.intEnd; ++i)
        if (isShown(tokens[i]))
            out += tokens[i].text;
    return out;
}

// The decimal point and the fraction digits over the fraction placeholders.
QString fractionPart(const std::vector<Token>& tokens, const SectionLayout& l, const QString& fracDigits)
{
    QString out;
    if (l.point < 0)
        return out;
    if (!fracDigits.isEmpty())
        out += QLatin1Char('.');
    int f = 0;
    for (size_t i = size_t(l.point + 1); i < tokens.size(); ++i) {
        if (isPlaceholder(tokens[i])) {
            if (f < fracDigits.size())
                out += fracDigits[f];
            ++f;
        } else if (isShown(tokens[i])) {
            out += tokens[i].text;
        }
    }
    return out;
}

// Formats |value| with one section (no sign handling here).
QString formatSection(double value, const std::vector<Token>& tokens)
{
    const SectionLayout l = layoutOf(tokens);
    if (l.percent)
        value *= 100;
    QString intDigits, fracDigits;
    roundedDigits(value, l.decTotal, intDigits, fracDigits);
    if (intDigits == QLatin1String("0") && l.intZeros == 0)
        intDigits.clear();
    while (intDigits.size() < l.intZeros)
        intDigits.prepend(QLatin1Char('0'));
    while (fracDigits.size() > l.decZeros && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    return integerPart(tokens, l, intDigits) + fractionPart(tokens, l, fracDigits);
}

bool allZeroDigits(const QString& s)
{
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

}  // namespace

QString FormatNumber(double value, const QString& format)
{
    if (format.isEmpty() || !std::isfinite(value))
        return QString();
    const QStringList sections = splitSections(format);
    std::vector<Token> pos = tokenize(sections.value(0));
    if (!hasDigitPlaceholder(pos))
        return QString();

    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        const std::vector<Token> neg = tokenize(sections[1]);
        if (hasDigitPlaceholder(neg))
            return formatSection(-value, neg);
    }
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        const std::vector<Token> zero = tokenize(sections[2]);
        if (hasDigitPlaceholder(zero))
            return formatSection(0, zero);
        QString lit;
        for (const Token& t : zero)
            lit += t.text;
        return lit;
    }
    const QString body = formatSection(std::fabs(value), pos);
    if (value < 0 && !allZeroDigits(body))
        return QLatin1Char('-') + body;
    return body;
}

