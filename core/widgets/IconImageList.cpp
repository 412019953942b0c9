#include "core/widgets/IconImageList.h"

#include "core/Pictures.h"
#include "platform/runtime/PictureCache.h"

#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QtEndian>

namespace {

quint32 le32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

QByteArray digestOf(const char* kind, const QByteArray& bytes)
{
    return kind + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The first image of an icon file held in the bytes (null when there is
// none).
QImage firstIconImage(const QByteArray& iconFileBytes)
{
    // Icon file: a 6-byte header, then 16-byte directory entries (width,
    // height, colour count, reserved, planes, bit count, bytes in resource,
    // image offset). Only the first entry is used.
    constexpr int kHeader = 6;
    constexpr int kEntry = 16;
    if (iconFileBytes.size() < kHeader + kEntry)
        return QImage();
    const quint32 size = le32(iconFileBytes, kHeader + 8);
    const quint32 offset = le32(iconFileBytes, kHeader + 12);
    // An entry that points outside the bytes is no icon.
    if (size == 0 || offset > quint32(iconFileBytes.size())
        || size > quint32(iconFileBytes.size()) - offset)
        return QImage();
    const QByteArray payload = iconFileBytes.mid(int(offset), int(size));

    QImage image;
    if (payload.startsWith("\x89PNG")) {
        image = QImage::fromData(payload, "PNG");
    } else {
        // A one-entry icon file around the image, for the icon reader.
        QByteArray single;
        single.append("\0\0\1\0\1\0", 6);
        single.append(iconFileBytes.mid(kHeader, 8)); // width .. bit count
        char field[4];
        qToLittleEndian<quint32>(size, field);
        single.append(field, 4);
        qToLittleEndian<quint32>(quint32(kHeader + kEntry), field);
        single.append(field, 4);
        single.append(payload);
        image = QImage::fromData(single, "ICO");
    }
    return image;
}

} // namespace

IconImageList::IconImageList()
    : d(std::make_shared<Data>())
{
}

void IconImageList::AttachToListView(QAbstractItemView* view, int width, int height)
{
    if (d->exists)
        return;
    d->exists = true;
    d->width = width;
    d->height = height;
    d->pixmaps.clear();
    d->view = view;
    if (view)
        view->setIconSize(QSize(width, height));
}

QImage IconImageList::thumbnail(const QImage& picture) const
{
    if (picture.isNull() || d->width <= 0 || d->height <= 0)
        return QImage();
    // Exactly the list's size, like a stretched thumbnail; transparent parts
    // come out black.
    QImage out(d->width, d->height, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, d->width, d->height), picture);
    return out;
}

QImage IconImageList::MakeThumbnail(const QByteArray& pictureBytes) const
{
    return thumbnail(DecodePicture(pictureBytes));
}

QImage IconImageList::ThumbnailFromFile(const QString& path) const
{
    return thumbnail(DecodePictureFile(path));
}

int IconImageList::add(const QByteArray& madeFrom, const std::function<QImage()>& make)
{
    if (!d->exists || d->width <= 0 || d->height <= 0)
        return -1;
    const QSize size(d->width, d->height);
    PictureKey key("icon list");
    key << madeFrom << size;
    const QPixmap pixmap = PictureCache::program().pixmap(key, [&] {
        QImage image = make();
        if (image.isNull())
            return QPixmap();
        if (image.size() != size)
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(image);
    });
    if (pixmap.isNull())
        return -1;
    d->pixmaps.append(pixmap);
    return int(d->pixmaps.size()) - 1;
}

int IconImageList::AddPicture(const QByteArray& pictureBytes)
{
    return add(digestOf("picture:", pictureBytes), [&] { return MakeThumbnail(pictureBytes); });
}

int IconImageList::AddIconBytes(const QByteArray& iconFileBytes)
{
    return add(digestOf("icon:", iconFileBytes), [&] {
        return firstIconImage(iconFileBytes).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
}

QString IconImageList::FileTypeOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot);
}

int IconImageList::AddFileTypeIcon(const QString& fileName)
{
    const QString type = FileTypeOf(fileName);
    // The theme's icon: the theme goes into the picture as much as the type.
    return add("type:" + QIcon::themeName().toUtf8() + '/' + type.toUtf8(), [&] {
        // The type's icon as if a file of that name existed: by name alone,
        // the disk is never looked at.
        static const QMimeDatabase mimes;
        const QMimeType mime = mimes.mimeTypeForFile(type, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mime.genericIconName());
        if (icon.isNull())
            icon = QFileIconProvider().icon(QFileIconProvider::File);
        if (icon.isNull())
            return QImage();
        return icon.pixmap(d->width, d->height).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
}

void IconImageList::RemoveAll()
{
    d->pixmaps.clear();
}

void IconImageList::DestroyList()
{
    RemoveAll();
    d->exists = false;
    d->view = nullptr;
}

int IconImageList::ImageCount() const
{
    return int(d->pixmaps.size());
}

bool IconImageList::hasList() const
{
    return d->exists;
}

QSize IconImageList::imageSize() const
{
    return QSize(d->width, d->height);
}

QImage IconImageList::image(int index) const
{
    if (index < 0 || index >= d->pixmaps.size())
        return QImage();
    return d->pixmaps.at(index).toImage();
}

QIcon IconImageList::icon(int index) const
{
    if (index < 0 || index >= d->pixmaps.size())
        return QIcon();
    return QIcon(d->pixmaps.at(index));
}
