#include "platform/grid/GridFormat.h"

#include "platform/data/DataLayer.h"  // VariantToText: one rule for every value shown
#include "platform/text/NumberText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <vector>

namespace grid {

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

// Formats |value| with one section (no sign handling here).
QString formatSection(double value, const std::vector<Token>& tokens)
{
    // Split at the first decimal point.
    int point = -1;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Token::Point) {
            point = int(i);
            break;
        }
    const int intEnd = point < 0 ? int(tokens.size()) : point;

    int firstIntPh = -1, lastIntPh = -1, intZeros = 0;
    for (int i = 0; i < intEnd; ++i) {
        const auto k = tokens[i].kind;
        if (k == Token::Digit0 || k == Token::DigitHash) {
            if (firstIntPh < 0)
                firstIntPh = i;
            lastIntPh = i;
            if (k == Token::Digit0)
                ++intZeros;
        }
    }
    bool thousands = false;
    for (int i = firstIntPh + 1; i < lastIntPh && firstIntPh >= 0; ++i)
        if (tokens[i].kind == Token::Comma)
            thousands = true;

    int decTotal = 0, decZeros = 0;
    if (point >= 0) {
        for (size_t i = point + 1; i < tokens.size(); ++i) {
            const auto k = tokens[i].kind;
            if (k == Token::Digit0 || k == Token::DigitHash) {
                ++decTotal;
                if (k == Token::Digit0)
                    decZeros = decTotal;
            }
        }
    }
    bool percent = false;
    for (const Token& t : tokens)
        if (t.kind == Token::Percent)
            percent = true;
    if (percent)
        value *= 100;

    QString intDigits, fracDigits;
    roundedDigits(value, decTotal, intDigits, fracDigits);
    if (intDigits == QLatin1String("0") && intZeros == 0)
        intDigits.clear();
    while (intDigits.size() < intZeros)
        intDigits.prepend(QLatin1Char('0'));
    while (fracDigits.size() > decZeros && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);

    QString out;
    // Integer part: literals before the first placeholder, the digits placed
    // right to left over the placeholders (extra digits at the first one),
    // literals after the last one.
    if (firstIntPh < 0) {
        for (int i = 0; i < intEnd; ++i)
            if (tokens[i].kind == Token::Literal || tokens[i].kind == Token::Percent)
                out += tokens[i].text;
        out += intDigits;  // no integer placeholder: digits still shown
    } else {
        for (int i = 0; i < firstIntPh; ++i)
            if (tokens[i].kind == Token::Literal || tokens[i].kind == Token::Percent)
                out += tokens[i].text;
        if (thousands) {
            QString grouped;
            for (int i = 0; i < intDigits.size(); ++i) {
                if (i > 0 && (intDigits.size() - i) % 3 == 0)
                    grouped += QLatin1Char(',');
                grouped += intDigits[i];
            }
            out += grouped;
        } else {
            // Positional fill of the placeholder run with the literals inside it.
            std::vector<int> phIndex;  // token index of each placeholder
            for (int i = firstIntPh; i <= lastIntPh; ++i)
                if (tokens[i].kind == Token::Digit0 || tokens[i].kind == Token::DigitHash)
                    phIndex.push_back(i);
            std::vector<QString> fill(phIndex.size());
            int d = intDigits.size() - 1;
            for (int p = int(phIndex.size()) - 1; p >= 0 && d >= 0; --p, --d)
                fill[p] = QString(intDigits[d]);
            if (d >= 0 && !fill.empty())
                fill[0] = intDigits.left(d + 1) + fill[0];
            size_t p = 0;
            for (int i = firstIntPh; i <= lastIntPh; ++i) {
                const auto k = tokens[i].kind;
                if (k == Token::Digit0 || k == Token::DigitHash)
                    out += fill[p++];
                else if (k == Token::Literal || k == Token::Percent)
                    out += tokens[i].text;
            }
        }
        for (int i = lastIntPh + 1; i < intEnd; ++i)
            if (tokens[i].kind == Token::Literal || tokens[i].kind == Token::Percent)
                out += tokens[i].text;
    }
    if (point >= 0) {
        if (!fracDigits.isEmpty())
            out += QLatin1Char('.');
        int f = 0;
        for (size_t i = point + 1; i < tokens.size(); ++i) {
            const auto k = tokens[i].kind;
            if (k == Token::Digit0 || k == Token::DigitHash) {
                if (f < fracDigits.size())
                    out += fracDigits[f];
                ++f;
            } else if (k == Token::Literal || k == Token::Percent) {
                out += tokens[i].text;
            }
        }
    }
    return out;
}

bool allZeroDigits(const QString& s)
{
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

QString valueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String(""));
    // A check cell holds -1 / 0; everything else reads as the data layer's
    // texts do.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return VariantToText(value);
}

double toNumber(const QVariant& value, bool* ok)
{
    if (ok)
        *ok = false;
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() == QMetaType::Bool) {
        if (ok)
            *ok = true;
        return value.toBool() ? -1 : 0;
    }
    if (IsNumericVariant(value)) {
        const double d = value.toDouble();
        if (ok)
            *ok = std::isfinite(d);
        return std::isfinite(d) ? d : 0;
    }
    if (value.typeId() != QMetaType::QString)
        return 0;
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return 0;
    // Plain decimal numbers only: digits, one point, a sign and an exponent.
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return 0;
    }
    bool good = false;
    const double d = QLocale::c().toDouble(s, &good);
    if (!good || !std::isfinite(d))
        return 0;
    if (ok)
        *ok = true;
    return d;
}

QString formatNumber(double value, const QString& format)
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

QColor colorFromWin(quint32 value)
{
    if (value & 0x80000000u) {
        // Classic Windows system colours (index in the low byte).
        switch (value & 0xFFu) {
        case 0: return QColor(200, 200, 200);   // scroll bar
        case 1: return QColor(0, 0, 0);         // desktop
        case 2: return QColor(153, 180, 209);   // active caption
        case 3: return QColor(191, 205, 219);   // inactive caption
        case 4: return QColor(240, 240, 240);   // menu
        case 5: return QColor(255, 255, 255);   // window
        case 6: return QColor(100, 100, 100);   // window frame
        case 7: return QColor(0, 0, 0);         // menu text
        case 8: return QColor(0, 0, 0);         // window text
        case 9: return QColor(0, 0, 0);         // caption text
        case 10: return QColor(180, 180, 180);  // active border
        case 11: return QColor(244, 247, 252);  // inactive border
        case 12: return QColor(171, 171, 171);  // application workspace
        case 13: return QColor(51, 153, 255);   // highlight
        case 14: return QColor(255, 255, 255);  // highlight text
        case 15: return QColor(240, 240, 240);  // button face
        case 16: return QColor(160, 160, 160);  // button shadow
        case 17: return QColor(109, 109, 109);  // grey text
        case 18: return QColor(0, 0, 0);        // button text
        case 19: return QColor(67, 78, 84);     // inactive caption text
        case 20: return QColor(255, 255, 255);  // button highlight
        case 21: return QColor(105, 105, 105);  // 3D dark shadow
        case 22: return QColor(227, 227, 227);  // 3D light
        case 23: return QColor(0, 0, 0);        // tooltip text
        case 24: return QColor(255, 255, 225);  // tooltip background
        default: return QColor(240, 240, 240);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 colorToWin(const QColor& color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

} // namespace grid
