#pragma once
// Pictures for the tests: an image encoded in a format, and one of many
// shades, whose JPEG has entropy data to cut short (a JPEG of one colour is
// mostly header, and half of it is no picture at all).

#include <QBuffer>
#include <QColor>
#include <QImage>

inline QByteArray EncodeImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage ShadedImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x)
        for (int y = 0; y < size.height(); ++y)
            image.setPixelColor(x, y, QColor(x * 2 % 256, y * 3 % 256, x * y % 256));
    return image;
}
