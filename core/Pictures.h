#pragma once
// The pictures the program takes: from a file the user picks, from the
// database (asset pictures, staff photos) and the login picture. Qt's
// readers hand back a picture that was cut short without an error: a JPEG
// as a part-grey picture (its decoder only writes a warning), a BMP or a GIF
// as whatever rows or frames arrived. Every picture is decoded here, and a
// damaged one is refused.

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture file larger than this is not read: no picture the program shows
// comes near it. The login picture Login.dll is a picture like the others
// and has this limit too.
inline constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;

// The picture the bytes hold (any format Qt reads), or a null image when
// they hold none or a damaged one: a BMP or GIF shorter than its own
// structure says, or a picture whose decoder reports corrupt data (a JPEG
// cut short, a bad Huffman code).
QImage DecodePicture(const QByteArray& bytes);

// The same for a file of at most kMaxPictureFileBytes (null when it cannot
// be read or is larger).
QImage DecodePictureFile(const QString& path);
