#include "core/widgets/IconImageList.h"

#include "core/Pictures.h"

#include <QAbstractItemView>
#include <QCache>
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

// The pixmap of what made an image at its size, made once. Pictures of
// assets come and go, so only the latest few hundred are kept.
QPixmap pixmapOnce(const QByteArray& madeFrom, const QImage& image)
{
    static QCache<QByteArray, QPixmap> made(256);
    const QByteArray key = madeFrom + '/' + QByteArray::number(image.width()) + 'x'
                           + QByteArray::number(image.height());
    if (const QPixmap* kept = made.object(key))
        return *kept;
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    const QPixmap result = *pixmap;
    made.insert(key, pixmap);
    return result;
}

QByteArray digestOf(const char* kind, const QByteArray& bytes)
{
    return kind + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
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
    d->images.clear();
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

int IconImageList::add(const QImage& image, const QByteArray& madeFrom)
{
    if (!d->exists || image.isNull() || d->width <= 0 || d->height <= 0)
        return -1;
    QImage sized = image;
    if (sized.size() != QSize(d->width, d->height))
        sized = image.scaled(d->width, d->height, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    d->images.append(sized);
    d->pixmaps.append(pixmapOnce(madeFrom, sized));
    return int(d->images.size()) - 1;
}

int IconImageList::AddPicture(const QByteArray& pictureBytes)
{
    if (!d->exists)
        return -1;
    return add(MakeThumbnail(pictureBytes), digestOf("picture:", pictureBytes));
}

int IconImageList::AddIconBytes(const QByteArray& iconFileBytes)
{
    // Icon file: a 6-byte header, then 16-byte directory entries (width,
    // height, colour count, reserved, planes, bit count, bytes in resource,
    // image offset). Only the first entry is used.
    constexpr int kHeader = 6;
    constexpr int kEntry = 16;
    if (iconFileBytes.size() < kHeader + kEntry)
        return -1;
    const quint32 size = le32(iconFileBytes, kHeader + 8);
    const quint32 offset = le32(iconFileBytes, kHeader + 12);
    // An entry that points outside the bytes is no icon.
    if (size == 0 || offset > quint32(iconFileBytes.size())
        || size > quint32(iconFileBytes.size()) - offset)
        return -1;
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
    if (image.isNull())
        return -1;
    return add(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), digestOf("icon:", iconFileBytes));
}

QString IconImageList::FileTypeOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot);
}

int IconImageList::AddFileTypeIcon(const QString& fileName)
{
    if (!d->exists)
        return -1;
    // The type's icon as if a file of that name existed: by name alone, the
    // disk is never looked at.
    const QString type = FileTypeOf(fileName);
    static const QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(type, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    if (icon.isNull())
        return -1;
    const QSize size(d->width, d->height);
    return add(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
               "type:" + type.toUtf8());
}

void IconImageList::RemoveAll()
{
    d->images.clear();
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
    return int(d->images.size());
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
    if (index < 0 || index >= d->images.size())
        return QImage();
    return d->images.at(index);
}

QIcon IconImageList::icon(int index) const
{
    if (index < 0 || index >= d->pixmaps.size())
        return QIcon();
    return QIcon(d->pixmaps.at(index));
}
