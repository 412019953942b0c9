/*
 * Keys are bytes written part by part through a QDataStream. find() returns the picture kept under
 * a key and moves it to the front of a last-used list indexed by key. Otherwise it makes the
 * picture and has keep() store it, dropping the oldest entries until the pixel bytes fit the
 * bound.
 */
#include "platform/runtime/PictureCache.h"

#include <QCryptographicHash>
#include <QIODevice>

#include <utility>

PictureKey::PictureKey(const char* kind)
    : m_stream(&m_bytes, QIODevice::WriteOnly)
{
    m_stream << QByteArray(kind);
}

PictureKey& PictureKey::operator<<(const QString& text)
{
    m_stream << text;
    return *this;
}

PictureKey& PictureKey::operator<<(const QByteArray& bytes)
{
    m_stream << bytes;
    return *this;
}

PictureKey& PictureKey::operator<<(QSize size)
{
    m_stream << size;
    return *this;
}

PictureKey& PictureKey::operator<<(const QFont& font)
{
    m_stream << font;
    return *this;
}

PictureKey& PictureKey::operator<<(const QImage& image)
{
    if (image.isNull()) {
        m_stream << QByteArray("null image");
        return *this;
    }
    // Each row's pixels only: the padding at a row's end is not the picture.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Bits per row rounded up to whole bytes: a 10-pixel 1-bit row gives (10+7)/8 = 2 bytes, a
    // 100-pixel 32-bit row 400.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
    m_stream << image.size() << qint32(image.format()) << image.devicePixelRatio() << digest.result();
    return *this;
}

namespace {

// What a picture holds in pixels.
qsizetype bytesOf(const QImage& image)
{
    return image.sizeInBytes();
}

qsizetype bytesOf(const QPixmap& pixmap)
{
    // Estimated from size and depth: 100 x 100 at depth 32 gives 40,000.
    return qsizetype(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
}

qsizetype bytesOf(const QIcon& icon)
{
    qsizetype bytes = 0;
    for (const QSize& size : icon.availableSizes())
        bytes += qsizetype(size.width()) * size.height() * 4;
    // An icon that names no sizes (a theme's, drawn when asked) counts as one
    // small picture, so that the bound also bounds how many are kept.
    return bytes > 0 ? bytes : qsizetype(32 * 32 * 4);
}

}  // namespace

PictureCache::PictureCache(qsizetype boundBytes)
    : m_bound(boundBytes)
{
}

PictureCache& PictureCache::program()
{
    static PictureCache cache(kProgramBoundBytes);
    return cache;
}

template <class P>
P PictureCache::find(const PictureKey& key, const std::function<P()>& make)
{
    if (const auto found = m_index.constFind(key.bytes()); found != m_index.cend()) {
        const auto entry = *found;
        // A key held by another picture type misses here and is made anew; keep() then replaces
        // that entry.
        if (const P* kept = std::get_if<P>(&entry->picture)) {
            // Moves the entry without copying it, so its iterator in m_index stays valid.
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return *kept;
        }
    }
    P made = make();
    ++m_made;
    if (!made.isNull())
        keep(key.bytes(), made, bytesOf(made));
    return made;
}

void PictureCache::keep(const QByteArray& key, Picture picture, qsizetype bytes)
{
    // An entry already under the key is dropped first, so each key holds one entry and m_bytes
    // stays their sum.
    if (const auto found = m_index.constFind(key); found != m_index.cend()) {
        m_bytes -= (*found)->bytes;
        m_entries.erase(*found);
        m_index.erase(found);
    }
    // A picture over the whole bound is not stored; the loop below would otherwise empty the cache
    // and drop it too.
    if (bytes > m_bound)
        return;
    m_entries.push_front(Entry{key, std::move(picture), bytes});
    m_index.insert(key, m_entries.begin());
    m_bytes += bytes;
    // Drops the entries used longest ago from the back; the new front entry survives, its bytes
    // being within the bound.
    while (m_bytes > m_bound) {
        m_bytes -= m_entries.back().bytes;
        m_index.remove(m_entries.back().key);
        m_entries.pop_back();
    }
}

QImage PictureCache::image(const PictureKey& key, const std::function<QImage()>& make)
{
    return find(key, make);
}

QPixmap PictureCache::pixmap(const PictureKey& key, const std::function<QPixmap()>& make)
{
    return find(key, make);
}

QIcon PictureCache::icon(const PictureKey& key, const std::function<QIcon()>& make)
{
    return find(key, make);
}
