#pragma once
// The pictures the windows draw, kept for the whole program in one cache
// under one bound: the buttons' faces and the style's pictures at a
// button's size (core/widgets/ButtonPainter), the pictures of the icon
// lists (core/widgets/IconImageList) and the print preview's tool bar
// pictures (platform/report/ReportPreview).
//
// A picture made again is a new picture to Qt: its pixmap has a new
// cacheKey, and Qt's pixmap cache keeps the key of every pixmap it has held
// (an icon's greyed and active forms are kept under it) for as long as the
// program runs, so a window that made its pictures anew at every open would
// leave a little behind each time. Here a picture is made once, under a key
// that holds everything that goes into it, and the same picture (the same
// cacheKey) comes back while it is kept; the pictures used longest ago go
// first when the bound is reached. The user interface's thread only.

#include <QByteArray>
#include <QDataStream>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <concepts>
#include <functional>
#include <list>
#include <variant>

// Everything that goes into one picture, part after part. Each part is
// written with its type's length, so "ab" then "c" is another key than "a"
// then "bc".
class PictureKey {
public:
    // What kind of picture, so that the keys of two makers never meet.
    explicit PictureKey(const char* kind);
    PictureKey(const PictureKey&) = delete;
    PictureKey& operator=(const PictureKey&) = delete;

    PictureKey& operator<<(const QString& text);
    PictureKey& operator<<(const QByteArray& bytes);
    PictureKey& operator<<(QSize size);
    // Every property of the font (family, size, weight, style, hinting ...).
    PictureKey& operator<<(const QFont& font);
    // An image by its pixels (a digest of them), size, format and pixel
    // ratio; a null image is a part of its own.
    PictureKey& operator<<(const QImage& image);
    template <class Number>
        requires std::integral<Number> || std::floating_point<Number>
    PictureKey& operator<<(Number number)
    {
        m_stream << number;
        return *this;
    }

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QDataStream m_stream;
};

class PictureCache {
public:
    // The bound of the program's cache. Every registered window opened once
    // makes 220 pictures of 3.5 MB (the warehouse main window's 41 buttons
    // 2.9 MB of it); the bound holds them four times over, as a screen of
    // twice the density makes them, and 256 asset pictures at the asset pages'
    // 100 x 100 (10 MB) beside them, so that no window makes its pictures
    // again in a day (docs/testing.md, "The long day").
    static constexpr qsizetype kProgramBoundBytes = 24 * 1024 * 1024;

    explicit PictureCache(qsizetype boundBytes);

    // The cache the program's windows share.
    static PictureCache& program();

    // The picture kept under the key, or else the one make() returns, kept
    // from now on. A null picture, or one larger than the bound, is handed
    // back without being kept.
    QImage image(const PictureKey& key, const std::function<QImage()>& make);
    QPixmap pixmap(const PictureKey& key, const std::function<QPixmap()>& make);
    QIcon icon(const PictureKey& key, const std::function<QIcon()>& make);

    qsizetype boundBytes() const { return m_bound; }
    // The bytes of the pictures kept (their pixels), how many they are, and
    // how many pictures make() has made since the cache began.
    qsizetype keptBytes() const { return m_bytes; }
    int keptCount() const { return int(m_entries.size()); }
    qint64 madeCount() const { return m_made; }

private:
    using Picture = std::variant<QImage, QPixmap, QIcon>;
    struct Entry {
        QByteArray key;
        Picture picture;
        qsizetype bytes = 0;
    };

    template <class P>
    P find(const PictureKey& key, const std::function<P()>& make);
    void keep(const QByteArray& key, Picture picture, qsizetype bytes);

    qsizetype m_bound;
    qsizetype m_bytes = 0;
    qint64 m_made = 0;
    std::list<Entry> m_entries;  // the one used last first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
};
