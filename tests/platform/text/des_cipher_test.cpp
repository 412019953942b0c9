#include "platform/text/DesCipher.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>
#include <nettle/des.h>

namespace {

const QByteArray kKey("Wb8key#1");

// A blob laid out as the cipher writes it, but with a length field of our
// choosing: the first 4 bytes hold length, the rest is filler 'x'.
QByteArray blobWithLength(qint32 length, int totalBytes)
{
    QByteArray plain(totalBytes, 'x');
    const quint32 l = quint32(length);
    for (int i = 0; i < 4; ++i)
        plain[i] = char((l >> (8 * i)) & 0xFF);
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(kKey.constData()));
    QByteArray out(totalBytes, '\0');
    des_encrypt(&ctx, size_t(totalBytes), reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(plain.constData()));
    return out;
}

} // namespace

TEST(DesCipher, RoundTripKeepsContentAndUsesWholeBlocks)
{
    for (int length : {1, 3, 4, 5, 8, 12, 13, 100, 1000}) {
        QByteArray content(length, '\0');
        for (int i = 0; i < length; ++i)
            content[i] = char(i * 37 + 11);
        const QByteArray enciphered = DesEncipherBlock(content, kKey);
        EXPECT_EQ(enciphered.size(), (length + 4 + 7) / 8 * 8) << length;
        EXPECT_EQ(DesDecipherBlock(enciphered, kKey), content) << length;
    }
}

TEST(DesCipher, ConnectionSettingsTextSurvives)
{
    const QString text = QStringLiteral("服务器\\SQL$A^$sa$A^$密码;1$A^$仓库");
    EXPECT_EQ(GbkToString(DesDecipherBlock(DesEncipherBlock(StringToGbk(text), kKey), kKey)), text);
}

TEST(DesCipher, BlocksAreEncipheredIndependently)
{
    // ECB: equal plain blocks give equal enciphered blocks.
    const QByteArray content = QByteArray(4, 'a') + QByteArray(8, 'b') + QByteArray(8, 'b');
    const QByteArray e = DesEncipherBlock(content, kKey);
    ASSERT_EQ(e.size(), 24);
    EXPECT_EQ(e.mid(8, 8), e.mid(16, 8));
    EXPECT_NE(e.mid(0, 8), e.mid(8, 8));
}

TEST(DesCipher, AnotherKeyDoesNotDecipher)
{
    const QByteArray e = DesEncipherBlock("server$A^$sa$A^$pw$A^$db", kKey);
    EXPECT_TRUE(DesDecipherBlock(e, "Other#99").isEmpty());
}

TEST(DesCipher, LengthFieldIsCheckedAgainstTheEncipheredLength)
{
    struct Case {
        qint32 length;
        int total;
        int expected; // content bytes, 0 = rejected
    } cases[] = {
        {0, 16, 0},   // nothing inside
        {-1, 16, 0},  // negative
        {-16, 16, 0},
        {13, 16, 0},  // more than the blob less the length field
        {12, 16, 12}, // exactly fills the blob
        {5, 16, 5},   // 16 < 5 + 12
        {4, 16, 0},   // 16 >= 4 + 12: a whole block of padding too many
        {1, 16, 0},
        {4, 8, 4},
        {1, 8, 1},
        {5, 8, 0},
        {20, 24, 20},
        {12, 24, 0},
        {13, 24, 13},
    };
    for (const Case& c : cases) {
        const QByteArray content = DesDecipherBlock(blobWithLength(c.length, c.total), kKey);
        EXPECT_EQ(content.size(), c.expected) << "L=" << c.length << " n=" << c.total;
        if (c.expected > 0) {
            EXPECT_EQ(content, QByteArray(c.expected, 'x'));
        }
    }
}

TEST(DesCipher, DataThatIsNotWholeBlocksIsRejected)
{
    const QByteArray e = DesEncipherBlock("abcdef", kKey);
    EXPECT_TRUE(DesDecipherBlock(QByteArray(), kKey).isEmpty());
    EXPECT_TRUE(DesDecipherBlock(e.left(7), kKey).isEmpty());
    EXPECT_TRUE(DesDecipherBlock(e + "x", kKey).isEmpty());
}
