#pragma once
// The large-icon pictures of a list view: thumbnails of pictures held as
// bytes, and the icon of a file type. Every image in a list has the size the
// list was made with. The list exists from AttachToListView to DestroyList;
// copies of the object share it.

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QAbstractItemView;

class IconImageList {
public:
    IconImageList();

    // Only when no list is held yet: makes an empty list of width x height
    // images and gives the view that icon size. A list already held keeps
    // its size.
    void AttachToListView(QAbstractItemView* view, int width, int height);

    // Adds a thumbnail of the picture; its index, -1 when the bytes are no
    // picture, a damaged one (DecodePicture), or no list is held.
    int AddPicture(const QByteArray& pictureBytes);
    // The picture scaled to exactly the list's size, over black; null when
    // the bytes are no whole picture.
    QImage MakeThumbnail(const QByteArray& pictureBytes) const;
    // The same for a picture file; adds nothing.
    QImage ThumbnailFromFile(const QString& path) const;

    // Adds the first image of an icon file held in the bytes; its index or -1.
    int AddIconBytes(const QByteArray& iconFileBytes);
    // Adds the icon of the file type of that name (the text from the last
    // "." on; a name without a dot is taken whole); its index or -1.
    int AddFileTypeIcon(const QString& fileName);

    // Empties the list, which stays held.
    void RemoveAll();
    // Empties and drops the list; the next AttachToListView makes a new one.
    void DestroyList();
    int ImageCount() const;

    bool hasList() const;
    QSize imageSize() const;
    // The picture at that index as an image (null when there is none).
    QImage image(int index) const;
    // Its icon. A picture made from the same bytes (or the same file type)
    // at the same size is made once and kept in the program's picture cache
    // (platform/runtime/PictureCache.h), so a list filled again shows the
    // same pixmaps (the same cacheKey). The user interface's thread only.
    QIcon icon(int index) const;

    // The file type a name is asked for: from the last "." to the end.
    static QString FileTypeOf(const QString& fileName);

private:
    // Adds the picture that what made it (the bytes' digest or the file
    // type) names at the list's size: the one kept, or else make()'s image
    // scaled to that size. -1 when make() gives none.
    int add(const QByteArray& madeFrom, const std::function<QImage()>& make);
    QImage thumbnail(const QImage& picture) const;

    struct Data {
        int width = 0;
        int height = 0;
        bool exists = false;
        QList<QPixmap> pixmaps;
        QPointer<QAbstractItemView> view;
    };
    std::shared_ptr<Data> d;
};
