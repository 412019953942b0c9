#include "core/Pinyin.h"

#include "platform/text/Gbk.h"

#include <QList>
#include <gtest/gtest.h>

#include <iterator>

namespace {
struct Case {
    const char* in;
    const char* out;
};

void expectInitials(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(PinyinInitials(QString::fromUtf8(c->in)), QString::fromUtf8(c->out)) << c->in;
}
} // namespace

TEST(PinyinInitials, Cases)
{
    const Case cases[] = {
        {"中国 ABC1", "zg ABC1"},
        {"  中国  ", "zg"},
        {"张三", "zs"},       // zh gives z
        {"长城", "cc"},       // and ch gives c
        {"王五", "ww"},       // w counts as a consonant
        {"云南", "yn"},       // so does y
        {"爱心", "爱x"},      // read with a vowel first: kept
        {"阿", "阿"},
        {"ＡＢＣ１２，", "ABC12,"}, // full-width forms come back half-width
        {"丟", "丟"},         // in GBK but not among the GB2312 characters
        {"a-b_c", "a-b_c"},
        {"", ""},
    };
    expectInitials(std::begin(cases), std::end(cases));
}

// Level-1 characters take the letter of the stretch of GB2312 they sit in:
// the last character before each letter's first and that first character.
TEST(PinyinInitials, LevelOneBoundaries)
{
    const Case cases[] = {
        {"啊", "啊"},     // B0A1, the first level-1 character (a: kept)
        {"澳芭", "澳b"},  // B0C4 | B0C5
        {"怖擦", "bc"},   // B2C0 | B2C1
        {"错搭", "cd"},
        {"堕蛾", "d蛾"},
        {"贰发", "贰f"},
        {"咐噶", "fg"},
        {"过哈", "gh"},
        {"祸击", "hj"},
        {"骏喀", "jk"},
        {"阔垃", "kl"},
        {"络妈", "lm"},
        {"穆拿", "mn"},
        {"诺哦", "n哦"},
        {"沤啪", "沤p"},
        {"瀑期", "pq"},
        {"群然", "qr"},
        {"弱撒", "rs"},
        {"所塌", "st"},
        {"唾挖", "tw"},
        {"误昔", "wx"},
        {"迅压", "xy"},
        {"孕匝", "yz"},
        {"座", "z"},      // D7F9, the last level-1 character
    };
    expectInitials(std::begin(cases), std::end(cases));
}

// A character of several readings: its place in GB2312 gives the first
// reading of the standard table, whatever reading is most frequent.
TEST(PinyinInitials, PolyphonesTakeTheTablesFirstReading)
{
    const Case cases[] = {
        {"长", "c"},  // chang, zhang
        {"行", "x"},  // xing, hang
        {"重", "z"},  // zhong, chong
        {"乐", "l"},  // le, yue
        {"单", "d"},  // dan, shan, chan
        {"曾", "z"},  // zeng, ceng
        {"银行", "yx"},
        {"重庆", "zq"},
        {"音乐", "yl"},
        {"单据", "dj"},
    };
    expectInitials(std::begin(cases), std::end(cases));
}

// Level-2 characters, ordered by radical, take the first letter of their
// first Unihan kMandarin reading.
TEST(PinyinInitials, LevelTwoFromTheReadingTable)
{
    const Case cases[] = {
        {"亍", "c"},  // D8A1, the first level-2 character: chù
        {"丌", "j"},  // jī
        {"仡", "g"},  // gē
        {"佟", "t"},  // tóng
        {"亳", "b"},  // bó
        {"莰", "k"},  // kǎn
        {"呒", "w"},  // wǔ
        {"嗯", "n"},  // ń
        {"瀚", "h"},  // hàn
        {"邕", "y"},  // yōng
        {"辍", "c"},  // chuò
        {"鸢", "y"},  // yuān
        {"瓯", "瓯"}, // ōu: a vowel, kept
        {"鳌", "鳌"}, // áo
        {"齄", "z"},  // F7FE, the last: zhā
    };
    expectInitials(std::begin(cases), std::end(cases));
}

TEST(PinyinInitials, LatinDigitsAndMixedText)
{
    const Case cases[] = {
        {"ABC xyz 0123456789", "ABC xyz 0123456789"},
        {"长城 Great Wall 2号", "cc Great Wall 2h"},
        {"A4纸（80克）", "A4z(80k)"},          // full-width brackets half-width
        {"長城", "長c"},                       // traditional 長 is not in GB2312
        {"あ中", "あz"},                       // kana of GB2312 row 4: kept
        {"\xF0\xA0\x80\x80中", "\xF0\xA0\x80\x80z"}, // outside the BMP: kept
        {"¥100元", "¥100y"},
    };
    expectInitials(std::begin(cases), std::end(cases));
}

// Every GB2312 Chinese character has a letter: 3755 by position, 3008 from
// the generated table; no reading begins with i, u or v.
TEST(PinyinFirstLetter, EveryGb2312CharacterHasALetter)
{
    int level1 = 0, level2 = 0;
    for (int row = 0xB0; row <= 0xF7; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            if (row == 0xD7 && cell > 0xF9)
                continue; // the unused end of the level-1 rows
            const char code[] = {char(row), char(cell)};
            const QString ch = GbkToString(QByteArray(code, 2));
            const QList<uint> ucs = ch.toUcs4();
            ASSERT_EQ(ucs.size(), 1) << row << ' ' << cell;
            const char letter = PinyinFirstLetter(ucs.first());
            EXPECT_TRUE(letter >= 'a' && letter <= 'z' && letter != 'i' && letter != 'u' && letter != 'v')
                << ch.toStdString() << " gives " << int(letter);
            ++(row < 0xD8 ? level1 : level2);
        }
    }
    EXPECT_EQ(level1, 3755);
    EXPECT_EQ(level2, 3008);
    EXPECT_EQ(PinyinFirstLetter(U'A'), 0);
    EXPECT_EQ(PinyinFirstLetter(U'丟'), 0);
}
