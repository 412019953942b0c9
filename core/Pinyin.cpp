#include "core/Pinyin.h"

#include "core/TextHelpers.h"
#include "platform/text/Gbk.h"
#include "platform/data/SqlFunctions.h"

// scripts/pinyin_table.py writes it: a letter for every level-2 character.
extern const char kGb2312Level2Letters[];

namespace {

constexpr int kCellsPerRow = 0xFE - 0xA1 + 1;

// Where each letter's readings begin among the level-1 characters (GBK codes
// 0xB0A1..0xD7F9, ordered by reading); no reading begins with i, u or v.
struct LetterStart {
    quint16 code;
    char letter;
};
constexpr LetterStart kLevel1Starts[] = {
    {0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'}, {0xB7A2, 'f'},
    {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'}, {0xC0AC, 'l'}, {0xC2E8, 'm'},
    {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'}, {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'},
    {0xCBFA, 't'}, {0xCDDA, 'w'}, {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'},
};
constexpr quint16 kLevel1End = 0xD7F9; // the last level-1 character
constexpr quint8 kLevel2FirstRow = 0xD8, kLevel2LastRow = 0xF7;

// A reading that begins with a vowel gives no initial.
bool isVowel(char letter)
{
    return letter == 'a' || letter == 'e' || letter == 'o';
}

} // namespace

char PinyinFirstLetter(char32_t ucs)
{
    if (ucs < 0x80)
        return 0;
    const QByteArray b = StringToGbk(QString::fromUcs4(&ucs, 1));
    if (b.size() != 2)
        return 0;
    const quint8 row = quint8(b[0]), cell = quint8(b[1]);
    if (cell < 0xA1 || cell > 0xFE)
        return 0;
    const quint16 code = quint16(row << 8 | cell);
    if (code >= kLevel1Starts[0].code && code <= kLevel1End) {
        char letter = 0;
        for (const LetterStart& start : kLevel1Starts) {
            if (code < start.code)
                break;
            letter = start.letter;
        }
        return letter;
    }
    if (row >= kLevel2FirstRow && row <= kLevel2LastRow)
        return kGb2312Level2Letters[(row - kLevel2FirstRow) * kCellsPerRow + (cell - 0xA1)];
    return 0;
}

QString PinyinInitials(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    const QString full = ToFullWidth(text.mid(from, to - from));

    QString out;
    for (const char32_t ucs : full.toUcs4()) {
        const char letter = PinyinFirstLetter(ucs);
        if (letter && !isVowel(letter))
            out += QLatin1Char(letter);
        else
            out += ToHalfWidth(QString::fromUcs4(&ucs, 1));
    }
    return out;
}

// The database's f_GetPy(name), which the staff search compares with the
// initials of the typed text, is this same routine.
static const bool kPinyinSqlFunction = [] {
    RegisterSqlTextFunction(QStringLiteral("f_GetPy"), PinyinInitials);
    return true;
}();
