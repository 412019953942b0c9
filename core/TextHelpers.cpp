/*
 * Text helpers that keep no state between calls. FormatDateTime reads its pattern in runs of one
 * letter. DecodeBase64 decodes by hand, taking line breaks and short or broken groups; encoding
 * uses Qt's own Base64. The rest are a byte XOR, full-width and half-width mapping by fixed
 * offsets plus a small table, and LIKE escaping.
 */
#include "core/TextHelpers.h"

#include "platform/runtime/Clock.h"


#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Dates

namespace {

QString padded(int value, int width)
{
    // Zero-fills to at least width digits, for example padded(7, 2) gives "07"; a longer value is
    // not cut.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString FormatDateTime(const QDateTime& when, bool useGiven, const QString& pattern)
{
    // With useGiven false, when is ignored and the program clock's time is formatted.
    const QDateTime t = useGiven ? when : Now();
    if (!t.isValid())
        return {};
    const QString p = pattern.isEmpty() ? QStringLiteral("yyyy/MM/dd HH:mm:ss") : pattern;
    const QDate d = t.date();
    const QTime tm = t.time();

    QString out;
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        // run counts the repeats of one letter; the switch may use only part of it, and the rest
        // starts a new run: "yyyyy" for 2024 gives "2024" then "24".
        qsizetype run = 1;
        while (i + run < p.size() && p[i + run] == c)
            ++run;
        // Pictures are taken greedily: yyyy, yy, y, then two letters, then one.
        qsizetype used = 0;
        switch (c.unicode()) {
        case 'y':
            if (run >= 4) {
                out += padded(d.year(), 4);
                used = 4;
            } else if (run >= 2) {
                // A year of 2005 gives "05" here and "5" for a single y.
                out += padded(d.year() % 100, 2);
                used = 2;
            } else {
                out += QString::number(d.year() % 100);
                used = 1;
            }
            break;
        case 'M':
        case 'd':
        case 'H':
        case 'h':
        case 'm':
        case 's': {
            int v = 0;
            switch (c.unicode()) {
            case 'M': v = d.month(); break;
            case 'd': v = d.day(); break;
            case 'H': v = tm.hour(); break;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            case 'h': v = tm.hour() % 12 == 0 ? 12 : tm.hour() % 12; break;
            case 'm': v = tm.minute(); break;
            default: v = tm.second(); break;
            }
            // At most two letters are used, so "MMM" in March gives "03" and then "3", that is
            // "033".
            used = run >= 2 ? 2 : 1;
            out += used == 2 ? padded(v, 2) : QString::number(v);
            break;
        }
        default:
            out += c;
            used = 1;
            break;
        }
        i += used;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Base64 and XOR

namespace {

// The index of c in "A-Z a-z 0-9 + /", -1 outside the alphabet.
int base64Index(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return -1;
}

} // namespace

QByteArray DecodeBase64(const QString& text)
{
    QString s = text;
    // Wrapped text: the XML reader has already turned "\r\n" into "\n".
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));

    QByteArray out;
    out.reserve(s.size() / 4 * 3 + 3);
    // Each step takes four characters. For "TWE=", T, W and E are valid and "=" ends the group
    // with k = 3, so two bytes, "Ma", are kept.
    for (qsizetype g = 0; g < s.size(); g += 4) {
        int v[4] = {0, 0, 0, 0};
        int k = 0;
        while (k < 4 && g + k < s.size()) {
            const int idx = base64Index(s[g + k]);
            // A character outside the alphabet stops the group. The group's remaining characters
            // are skipped, because g still moves on by 4.
            if (idx < 0)
                break;
            v[k++] = idx;
        }
        // Slots past k stay 0, so the unused bits of a short group come out as zeros that keep
        // then drops.
        const char bytes[3] = {
            char((v[0] << 2) | (v[1] >> 4)),
            char(((v[1] & 0x0F) << 4) | (v[2] >> 2)),
            char(((v[2] & 0x03) << 6) | v[3]),
        };
        // A short group holds k - 1 bytes: two characters carry one byte,
        // three carry two. Only the group's own bytes are dropped.
        const int keep = k == 4 ? 3 : std::max(k - 1, 0);
        // A group whose first character is invalid has k = 0 and adds nothing.
        out.append(bytes, keep);
    }
    return out;
}

QString EncodeBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray XorBytes(int key, const QByteArray& bytes)
{
    // Only the low byte counts: a key of 0x1234 XORs with 0x34. XORing twice with the same key
    // gives the bytes back.
    const char k = char(key & 0xFF);
    QByteArray out = bytes;
    for (char& b : out)
        b = char(b ^ k);
    return out;
}

// ---------------------------------------------------------------------------
// Full-width and half-width

namespace {

// Latin-1 signs and their full-width forms U+FFE0..U+FFE6.
constexpr char16_t kHalfSigns[] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};

} // namespace

QString ToFullWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // ASCII signs shift by 0xFEE0, so "A" (0x41) becomes U+FF21.
        if (u >= 0x21 && u <= 0x7E) {
            c = QChar(char16_t(u + 0xFEE0));
        } else if (u == 0x20) {
            c = QChar(char16_t(0x3000));
        } else {
            // Any other character is looked up in kHalfSigns, and entry i becomes U+FFE0 + i; a
            // character not in the table stays as it is.
            for (int i = 0; i < 7; ++i)
                if (kHalfSigns[i] == u)
                    c = QChar(char16_t(0xFFE0 + i));
        }
    }
    return out;
}

QString ToHalfWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QChar(u'\x20');
        else if (u >= 0xFFE0 && u <= 0xFFE6)
            c = QChar(kHalfSigns[u - 0xFFE0]);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Numbers


QString LikeContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The backslash is escaped too, so a typed "\" matches itself under ESCAPE '\'. For
        // example, "50%_a" becomes "%50\%\_a%".
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
