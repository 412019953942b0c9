/*
 * Checks IconImageList, which makes images of one fixed size for a list view from picture bytes,
 * icon files, files on disk and file types. AttachToListView fixes that size and sets the view's
 * icon size; before it, every Add returns −1, and a second attach changes neither. Each successful
 * Add returns the next index from 0, while rejected input returns −1 and adds nothing. Copies
 * share one list, RemoveAll empties it, and DestroyList drops it until the next attach. Refilling
 * a list must yield pixmaps with the same cache keys.
 */
#include "core/widgets/IconImageList.h"
#include "support/PictureTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A failed save is reported with the format name, and the bytes written so far, possibly none, are
// returned.
QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage solidImage(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// A per-channel tolerance absorbs JPEG loss and scaling; alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// An icon file with a first entry that claims `size` bytes at `offset`.
QByteArray iconWithEntry(quint32 size, quint32 offset, const QByteArray& payload)
{
    QByteArray bytes("\0\0\1\0\1\0", 6);
    bytes.append("\x20\x20\0\0\1\0\x20\0", 8);
    char field[4];
    qToLittleEndian<quint32>(size, field);
    bytes.append(field, 4);
    qToLittleEndian<quint32>(offset, field);
    bytes.append(field, 4);
    bytes.append(payload);
    return bytes;
}

} // namespace

TEST(IconImageList, AddsNothingBeforeItIsAttached)
{
    IconImageList list;
    EXPECT_FALSE(list.hasList());
    // Without an attached list, both kinds of add return −1.
    EXPECT_EQ(list.AddPicture(encode(solidImage(QSize(8, 8), Qt::red), "PNG")), -1);
    EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("a.txt")), -1);
    EXPECT_EQ(list.ImageCount(), 0);
}

TEST(IconImageList, ThumbnailsHaveExactlyTheListsSize)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 64, 48);
    EXPECT_EQ(view.iconSize(), QSize(64, 48));

    // A 200×100 picture and a 30×90 picture both come out exactly 64×48, so aspect is not kept.
    const int red = list.AddPicture(encode(solidImage(QSize(200, 100), QColor(255, 0, 0)), "PNG"));
    const int blue = list.AddPicture(encode(solidImage(QSize(30, 90), QColor(0, 0, 255)), "JPG"));
    EXPECT_EQ(red, 0);
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(list.ImageCount(), 2);
    for (int i : {red, blue})
        EXPECT_EQ(list.image(i).size(), QSize(64, 48)) << i;
    EXPECT_TRUE(near(list.image(red).pixelColor(32, 24), QColor(255, 0, 0)));
    EXPECT_TRUE(near(list.image(blue).pixelColor(1, 1), QColor(0, 0, 255)));
    EXPECT_FALSE(list.icon(red).isNull());
    // An index past the end gives a null icon.
    EXPECT_TRUE(list.icon(5).isNull());
}

TEST(IconImageList, TransparentPartsOfAPictureComeOutBlack)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 16, 16);
    QImage picture = solidImage(QSize(16, 16), Qt::transparent, QImage::Format_ARGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 16; ++y)
            picture.setPixelColor(x, y, QColor(0, 255, 0));
    const int index = list.AddPicture(encode(picture, "PNG"));
    ASSERT_EQ(index, 0);
    EXPECT_TRUE(near(list.image(index).pixelColor(2, 8), QColor(0, 255, 0)));
    // The transparent right half reads exactly black.
    EXPECT_EQ(list.image(index).pixelColor(13, 8), QColor(0, 0, 0));
}

TEST(IconImageList, BytesThatAreNoPictureAddNothing)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 32, 32);
    EXPECT_TRUE(list.MakeThumbnail(QByteArray("not a picture")).isNull());
    EXPECT_EQ(list.AddPicture(QByteArray("not a picture")), -1);
    EXPECT_EQ(list.AddPicture(QByteArray()), -1);
    // Nor does half a picture, which Qt would show part grey.
    const QByteArray jpeg = encode(ShadedImage(QSize(64, 64)), "JPG");
    EXPECT_EQ(list.AddPicture(jpeg.left(jpeg.size() / 2)), -1);
    EXPECT_EQ(list.ImageCount(), 0);
}

TEST(IconImageList, ThumbnailFromFileAddsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("资产照片.png"));
    ASSERT_TRUE(solidImage(QSize(40, 40), QColor(10, 20, 200)).save(path, "PNG"));

    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 20, 10);
    // The 40×40 file, with a non-ASCII name, comes back scaled to 20×10 and is not added. A
    // missing file gives a null image.
    const QImage thumbnail = list.ThumbnailFromFile(path);
    EXPECT_EQ(thumbnail.size(), QSize(20, 10));
    EXPECT_TRUE(near(thumbnail.pixelColor(10, 5), QColor(10, 20, 200)));
    EXPECT_EQ(list.ImageCount(), 0);
    EXPECT_TRUE(list.ThumbnailFromFile(dir.filePath(QStringLiteral("没有.png"))).isNull());
}

TEST(IconImageList, SecondAttachKeepsTheFirstSize)
{
    QListWidget first, second;
    IconImageList list;
    list.AttachToListView(&first, 48, 48);
    // The second attach keeps 48×48 and leaves the second view's icon size at the QListWidget
    // default.
    list.AttachToListView(&second, 100, 80);
    EXPECT_EQ(list.imageSize(), QSize(48, 48));
    EXPECT_EQ(second.iconSize(), QListWidget().iconSize());
    list.AddPicture(encode(solidImage(QSize(5, 5), Qt::red), "PNG"));
    EXPECT_EQ(list.image(0).size(), QSize(48, 48));
}

TEST(IconImageList, RemoveAllKeepsTheListAndDestroyListDropsIt)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 32, 32);
    const QByteArray png = encode(solidImage(QSize(5, 5), Qt::red), "PNG");
    list.AddPicture(png);
    list.AddPicture(png);

    // RemoveAll keeps the attachment, and indices restart at 0.
    list.RemoveAll();
    EXPECT_EQ(list.ImageCount(), 0);
    EXPECT_TRUE(list.hasList());
    EXPECT_EQ(list.AddPicture(png), 0);

    // After DestroyList adds fail with −1, and a fresh attach takes the new 24×16 size.
    list.DestroyList();
    EXPECT_FALSE(list.hasList());
    EXPECT_EQ(list.ImageCount(), 0);
    EXPECT_EQ(list.AddPicture(png), -1);

    // A new list takes the new size.
    list.AttachToListView(&view, 24, 16);
    EXPECT_EQ(list.AddPicture(png), 0);
    EXPECT_EQ(list.image(0).size(), QSize(24, 16));
}

TEST(IconImageList, CopiesShareTheList)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 16, 16);
    IconImageList copy = list;
    // An add through the copy raises the original's count.
    copy.AddPicture(encode(solidImage(QSize(5, 5), Qt::red), "PNG"));
    EXPECT_EQ(list.ImageCount(), 1);
}

TEST(IconImageList, AddsTheFirstImageOfAnIconFile)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 32, 32);

    QImage picture = solidImage(QSize(16, 16), Qt::transparent, QImage::Format_ARGB32);
    for (int x = 4; x < 12; ++x)
        for (int y = 4; y < 12; ++y)
            picture.setPixelColor(x, y, QColor(200, 0, 0));
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("ico"));
    const QByteArray ico = encode(picture, "ICO");

    // The 16×16 icon is scaled to 32×32 and keeps its transparency (corner alpha 0), unlike
    // AddPicture, which turns transparent parts black.
    const int index = list.AddIconBytes(ico);
    ASSERT_EQ(index, 0);
    const QImage image = list.image(index);
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(near(image.pixelColor(16, 16), QColor(200, 0, 0)));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);

    // An entry holding a PNG image.
    const QByteArray png = encode(solidImage(QSize(16, 16), QColor(0, 0, 200)), "PNG");
    // An entry whose payload at offset 22 is a whole PNG is accepted.
    EXPECT_EQ(list.AddIconBytes(iconWithEntry(quint32(png.size()), 22, png)), 1);
    EXPECT_TRUE(near(list.image(1).pixelColor(16, 16), QColor(0, 0, 200)));
}

TEST(IconImageList, IconFileWhoseEntryPointsOutsideItAddsNothing)
{
    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 32, 32);
    const QByteArray payload(40, '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The total file is 22+40 = 62 bytes. "too short" has a header and no entry; offset 5000 and
    // size 4000 reach past the end; 0xFFFFFFF0 plus 22 does not fit in 32 bits; size 0 is empty;
    // and 40 zero bytes decode as no image.
    const Case cases[] = {
        {"too short", QByteArray("\0\0\1\0\1\0", 6)},
        {"offset past the end", iconWithEntry(10, 5000, payload)},
        {"size past the end", iconWithEntry(4000, 22, payload)},
        {"size wraps around", iconWithEntry(0xFFFFFFF0u, 22, payload)},
        {"empty image", iconWithEntry(0, 22, payload)},
        {"garbage image", iconWithEntry(40, 22, payload)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.AddIconBytes(c.bytes), -1) << c.name;
    EXPECT_EQ(list.ImageCount(), 0);
}

TEST(IconImageList, FileTypeIsTheTextFromTheLastDot)
{
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"合同.pdf", ".pdf"},
        {"archive.tar.gz", ".gz"},
        {"README", "README"},
        {"noextension.", "."},
        {".hidden", ".hidden"},
        {"", ""},
    };
    // The type runs from the last dot to the end. A name with no dot is returned whole, a trailing
    // dot gives ".", and an empty name gives an empty type.
    for (const Case& c : cases)
        EXPECT_EQ(IconImageList::FileTypeOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.type))
            << c.name;
}

TEST(IconImageList, FileTypeIconsAreAddedAtTheListsSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder of the same name must not matter: the type is asked by name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("README")));
    const QString old = QDir::currentPath();
    // The working directory holds a folder named README, and it is restored right after the adds,
    // before the counts are checked.
    QDir::setCurrent(dir.path());

    QListWidget view;
    IconImageList list;
    list.AttachToListView(&view, 32, 32);
    EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("报告.txt")), 0);
    EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("README")), 1);
    // An unknown extension still yields an icon.
    EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("附件.unknownext")), 2);
    QDir::setCurrent(old);

    EXPECT_EQ(list.ImageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.image(i).size(), QSize(32, 32)) << i;
        EXPECT_FALSE(list.icon(i).isNull()) << i;
    }
}

TEST(IconImageList, AListFilledAgainShowsTheSamePixmaps)
{
    // A window opened again fills a new list; its pictures must be the ones
    // made before (the same cacheKey), or every open leaves new keys in Qt's
    // pixmap cache for good.
    const QByteArray red = encode(solidImage(QSize(8, 8), Qt::red), "PNG");
    const QByteArray blue = encode(solidImage(QSize(8, 8), Qt::blue), "PNG");
    const auto fill = [&](int side) {
        IconImageList list;
        // A null view is accepted, and the list still takes the given size.
        list.AttachToListView(nullptr, side, side);
        EXPECT_EQ(list.AddPicture(red), 0);
        EXPECT_EQ(list.AddFileTypeIcon(QStringLiteral("a.txt")), 1);
        EXPECT_EQ(list.AddPicture(blue), 2);
        std::vector<qint64> keys;
        for (int i = 0; i < list.ImageCount(); ++i)
            keys.push_back(list.icon(i).pixmap(QSize(side, side)).cacheKey());
        return keys;
    };
    const std::vector<qint64> first = fill(32);
    ASSERT_EQ(first.size(), 3u);
    // The same pictures at the same size give the same keys.
    EXPECT_EQ(fill(32), first);
    // Other pictures, or the same at another size, are pictures of their own.
    EXPECT_NE(first[0], first[2]);
    // At 48 pixels every index gets a key of its own, unlike the 32-pixel fill.
    const std::vector<qint64> larger = fill(48);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NE(larger[i], first[i]) << i;
}
