#include "core/TextHelpers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(DecodeBase64, StandardVectorsWithAndWithoutPadding)
{
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        // short last groups without padding: k characters give k - 1 bytes
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zm9vYg", "foob"},
        {"Zm9vY", "foo"},
        // line breaks anywhere, also inside a group
        {"Zm9v\r\nYmFy", "foobar"},
        {"Zm\r\n9vYmFy\r\n", "foobar"},
        {"\r\nZm9vYmE=\r\n", "fooba"},
        // wrapped with "\n" alone (the XML reader's form) or mixed, anywhere
        {"Zm\n9vYm\nFy", "foobar"},
        {"Z\r\nm9vY\nmFy\r", "foobar"},
        {"Zm9vYg\n==", "foob"},
        {"Zm9vY\nmE\n=\n", "fooba"},
        // a character outside the alphabet ends its group early
        {"Zm=vYmFy", "fbar"},
        // a trailing group with no valid character costs nothing before it
        {"Zm9v====", "foo"},
        {"Zm9v\n", "foo"},
        {"Zm9vYmFy=", "foobar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBase64(QString::fromLatin1(c.text)), QByteArray(c.bytes)) << c.text;
}

TEST(DecodeBase64, EveryByteValueRoundTrips)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (int cut : {256, 255, 254}) {
        const QByteArray bytes = all.left(cut);
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << cut;
    }
    EXPECT_EQ(EncodeBase64("foob"), QStringLiteral("Zm9vYg=="));
}

TEST(DecodeBase64, RunsNoWindowEvents)
{
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_EQ(DecodeBase64(QStringLiteral("Zm9v\nYmFy")), QByteArray("foobar"));
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();  // it was waiting all along
    EXPECT_TRUE(ran);
}

TEST(XorBytes, UsesTheLowByteOfTheKeyAndUndoesItself)
{
    const QByteArray in("\x00\xFF\x5A\x41", 4);
    EXPECT_EQ(XorBytes(0x5A, in), QByteArray("\x5A\xA5\x00\x1B", 4));
    EXPECT_EQ(XorBytes(0x15A, in), XorBytes(0x5A, in));
    EXPECT_EQ(XorBytes(0x5A, XorBytes(0x5A, in)), in);
    EXPECT_EQ(XorBytes(0, in), in);
    EXPECT_TRUE(XorBytes(7, QByteArray()).isEmpty());
}
