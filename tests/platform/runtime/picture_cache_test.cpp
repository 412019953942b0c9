#include "platform/runtime/PictureCache.h"

#include <QApplication>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A picture of 16 x 16 pixels (1 KB) in one colour.
QImage square(QRgb colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The key of a picture from one part.
template <class Part>
QByteArray keyOf(const Part& part)
{
    PictureKey key("test");
    key << part;
    return key.bytes();
}

// Asked again under the same key, the cache hands back the picture it made
// (the same cacheKey) without making it again; a pixmap and an icon alike.
TEST(PictureCache, APictureIsMadeOnceForItsKey)
{
    PictureCache cache(1024 * 1024);
    int made = 0;
    auto image = [&] {
        PictureKey key("test");
        key << QStringLiteral("保存") << QSize(80, 26);
        return cache.image(key, [&] { ++made; return square(qRgb(200, 0, 0)); });
    };
    const QImage first = image();
    const QImage again = image();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(again.cacheKey(), first.cacheKey());

    auto pixmap = [&] {
        PictureKey key("test pixmap");
        return cache.pixmap(key, [&] { ++made; return QPixmap::fromImage(square(qRgb(0, 200, 0))); });
    };
    EXPECT_EQ(pixmap().cacheKey(), pixmap().cacheKey());
    auto icon = [&] {
        PictureKey key("test icon");
        return cache.icon(key, [&] { ++made; return QIcon(QPixmap::fromImage(square(qRgb(0, 0, 200)))); });
    };
    EXPECT_EQ(icon().cacheKey(), icon().cacheKey());
    EXPECT_EQ(made, 3);
    EXPECT_EQ(cache.madeCount(), 3);
    EXPECT_EQ(cache.keptCount(), 3);
    EXPECT_EQ(cache.keptBytes(), 3 * 16 * 16 * 4);
}

// Every part that goes into a picture tells in its key: the kind, a text, a
// size, a number, a font's property and an image's pixel each make another
// key, and parts are not run together.
TEST(PictureCache, EveryPartTellsInTheKey)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    QImage dotted = square(qRgb(200, 0, 0));
    dotted.setPixel(3, 3, qRgb(0, 0, 0));
    QImage sharper = square(qRgb(200, 0, 0));
    sharper.setDevicePixelRatio(2.0);
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {PictureKey("face").bytes(), PictureKey("icon").bytes()},
        {keyOf(QStringLiteral("保存")), keyOf(QStringLiteral("离开"))},
        {keyOf(QSize(80, 26)), keyOf(QSize(26, 80))},
        {keyOf(1), keyOf(2)},
        {keyOf(1.0), keyOf(1.25)},
        {keyOf(QApplication::font()), keyOf(bold)},
        {keyOf(square(qRgb(200, 0, 0))), keyOf(dotted)},
        {keyOf(square(qRgb(200, 0, 0))), keyOf(sharper)},
        {keyOf(square(qRgb(200, 0, 0))), keyOf(QImage())},
    };
    for (const auto& [one, other] : cases)
        EXPECT_NE(one, other) << one.toHex().toStdString();
    EXPECT_EQ(keyOf(square(qRgb(200, 0, 0))), keyOf(square(qRgb(200, 0, 0))));

    PictureKey ab("test");
    ab << QStringLiteral("ab") << QStringLiteral("c");
    PictureKey bc("test");
    bc << QStringLiteral("a") << QStringLiteral("bc");
    EXPECT_NE(ab.bytes(), bc.bytes());
}

// At the bound the picture used longest ago goes first; asked for again, it
// is made again. A null picture and one larger than the bound are handed
// back without being kept.
TEST(PictureCache, ThePictureUsedLongestAgoGoesFirst)
{
    PictureCache cache(3 * 1024);
    int made = 0;
    auto get = [&](int which) {
        PictureKey key("test");
        key << which;
        return cache.image(key, [&] { ++made; return square(qRgb(which, 0, 0)); });
    };
    get(1);
    get(2);
    get(3);
    get(1);  // 2 is now the one used longest ago
    get(4);
    EXPECT_EQ(made, 4);
    EXPECT_EQ(cache.keptCount(), 3);
    EXPECT_EQ(cache.keptBytes(), 3 * 1024);
    get(1);
    get(3);
    get(4);
    EXPECT_EQ(made, 4);
    get(2);
    EXPECT_EQ(made, 5);

    PictureKey large("test large");
    const QImage big = cache.image(large, [] { return QImage(64, 64, QImage::Format_ARGB32); });
    EXPECT_FALSE(big.isNull());
    PictureKey none("test none");
    EXPECT_TRUE(cache.image(none, [] { return QImage(); }).isNull());
    EXPECT_EQ(cache.keptCount(), 3);
    EXPECT_EQ(cache.keptBytes(), 3 * 1024);
}

}  // namespace
