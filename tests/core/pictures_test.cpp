// Pictures: a whole picture of each format decodes; one cut short, which
// Qt's readers let through (a JPEG as a part-grey picture with a warning, a
// BMP or GIF without a word), is refused.

#include "core/Pictures.h"
#include "support/PictureTestSupport.h"
#include "support/WarningTrap.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray encode(const QImage& image, const char* format)
{
    const QByteArray bytes = EncodeImage(image, format);
    EXPECT_FALSE(bytes.isEmpty()) << format;
    return bytes;
}

QImage stripes()
{
    return ShadedImage(QSize(200, 150));
}

// A 1 × 1 GIF: header, screen with a two-colour table, a graphic control
// extension, the image and its data, the trailer.
QByteArray gif()
{
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                          0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                          0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(DecodePicture, AWholePictureDecodesAndOneCutShortIsRefused)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } pictures[] = {
        {"JPEG", encode(stripes(), "JPEG"), QSize(200, 150)},
        {"PNG", encode(stripes(), "PNG"), QSize(200, 150)},
        {"BMP", encode(stripes(), "BMP"), QSize(200, 150)},
        {"BMP of 8 bits", encode(stripes().convertToFormat(QImage::Format_Indexed8), "BMP"), QSize(200, 150)},
        {"GIF", gif(), QSize(1, 1)},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(DecodePicture(p.bytes).size(), p.size);
        // Half (as a copy broken off leaves it) and nine tenths.
        for (const qsizetype cut : {p.bytes.size() / 2, p.bytes.size() * 9 / 10}) {
            EXPECT_TRUE(DecodePicture(p.bytes.left(cut)).isNull()) << cut << " of " << p.bytes.size();
        }
    }
    // A GIF needs its trailer, and knows no other blocks.
    EXPECT_TRUE(DecodePicture(gif().chopped(1)).isNull());
    QByteArray unknownBlock = gif();
    unknownBlock.insert(unknownBlock.size() - 1, '\x99');
    EXPECT_TRUE(DecodePicture(unknownBlock).isNull());
    for (const QByteArray& none : {QByteArray(), QByteArray("no picture at all")})
        EXPECT_TRUE(DecodePicture(none).isNull());
}

TEST(DecodePicture, TheDecodersWarningIsItsVerdictAndOtherMessagesPassOn)
{
    const QByteArray half = encode(stripes(), "JPEG");
    WarningTrap trap;
    EXPECT_TRUE(DecodePicture(half.left(half.size() / 2)).isNull());
    EXPECT_TRUE(trap.take().isEmpty());
    // The handler before is back.
    qWarning("a warning of the program's own");
    EXPECT_EQ(trap.take(), QStringList{QStringLiteral("a warning of the program's own")});
}

TEST(DecodePicture, AFileIsReadWithinItsBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = dir.filePath(QStringLiteral("whole.png"));
    const QString big = dir.filePath(QStringLiteral("big.png"));
    const QByteArray png = encode(stripes(), "PNG");
    for (const QString& path : {whole, big}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    // Past the bound (a sparse file): not read at all.
    ASSERT_TRUE(QFile::resize(big, kMaxPictureFileBytes + 1));
    EXPECT_EQ(DecodePictureFile(whole).size(), QSize(200, 150));
    EXPECT_TRUE(DecodePictureFile(big).isNull());
    EXPECT_TRUE(DecodePictureFile(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

}  // namespace
