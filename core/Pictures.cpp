#include "core/Pictures.h"

#include "platform/text/FileReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

quint32 le16(const QByteArray& b, qsizetype at)
{
    return quint8(b[at]) | quint32(quint8(b[at + 1])) << 8;
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// A BMP holds the pixel rows its header describes, from the offset its file
// header gives: uncompressed rows padded to four bytes, compressed ones the
// size the header states.
bool bmpIsWhole(const QByteArray& b)
{
    constexpr qsizetype kFileHeader = 14;
    if (b.size() < kFileHeader + 12)
        return false;
    const qint64 offset = le32(b, 10);
    const quint32 headerSize = le32(b, kFileHeader);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    quint32 compression = 0;
    qint64 imageSize = 0;
    if (headerSize == 12) {  // the OS/2 header
        width = le16(b, 18);
        height = le16(b, 20);
        bits = le16(b, 24);
    } else if (headerSize >= 40 && b.size() >= kFileHeader + 40) {
        width = qint32(le32(b, 18));
        height = qint32(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
        imageSize = le32(b, 34);
    } else {
        return false;
    }
    // Uncompressed: BI_RGB, BI_BITFIELDS and BI_ALPHABITFIELDS.
    const bool plain = compression == 0 || compression == 3 || compression == 6;
    const qint64 room = b.size() - offset;
    if (room < 0)
        return false;
    if (!plain)
        return imageSize <= room;
    const qint64 rowBytes = (qAbs(width) * bits + 31) / 32 * 4;
    return rowBytes == 0 || qAbs(height) <= room / rowBytes;
}

// A GIF is a chain of blocks that ends in its trailer (0x3B): a GIF cut
// short ends inside a block or before the trailer.
bool gifIsWhole(const QByteArray& b)
{
    qsizetype at = 13;  // the signature and the logical screen descriptor
    if (b.size() < at)
        return false;
    auto colourTable = [](quint8 flags) { return flags & 0x80 ? 3 * (qsizetype(1) << ((flags & 7) + 1)) : 0; };
    at += colourTable(quint8(b[10]));
    // Data sub-blocks, each led by its length, up to an empty one.
    auto skipSubBlocks = [&] {
        while (at < b.size()) {
            const quint8 length = quint8(b[at++]);
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < b.size()) {
        const quint8 block = quint8(b[at++]);
        if (block == 0x3B)
            return true;
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            if (++at > b.size() || !skipSubBlocks())
                return false;
        } else if (block == 0x2C) {  // an image: its descriptor, colours, LZW code size, data
            if (at + 9 > b.size())
                return false;
            const quint8 flags = quint8(b[at + 8]);
            at += 9 + colourTable(flags) + 1;
            if (at > b.size() || !skipSubBlocks())
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// While a picture is decoded, the warnings of Qt's image readers are the
// decoder's verdict (libjpeg's "Corrupt JPEG data: premature end of data
// segment"): they are collected for the decoding thread and not passed on.
// Other messages go to the handler that was there before (Qt hands back
// its default one when none was set).
QMutex gDecodeMutex;
std::atomic<QtMessageHandler> gPassOn = nullptr;
thread_local bool tDecoding = false;
thread_local bool tDecoderWarned = false;

void catchDecoderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const bool decoder = context.category && qstrncmp(context.category, "qt.gui.imageio", 14) == 0;
    if (tDecoding && decoder && (type == QtWarningMsg || type == QtCriticalMsg)) {
        tDecoderWarned = true;
        return;
    }
    if (const QtMessageHandler passOn = gPassOn.load())
        passOn(type, context, text);
}

}  // namespace

QImage DecodePicture(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if ((format == "bmp" && !bmpIsWhole(bytes)) || (format == "gif" && !gifIsWhole(bytes)))
        return QImage();
    QImage image;
    {
        // One decoding at a time, so that the handler put back is the one
        // found.
        QMutexLocker lock(&gDecodeMutex);
        tDecoding = true;
        tDecoderWarned = false;
        gPassOn = qInstallMessageHandler(catchDecoderWarnings);
        image = reader.read();
        qInstallMessageHandler(gPassOn.load());
        tDecoding = false;
    }
    return tDecoderWarned ? QImage() : image;
}

QImage DecodePictureFile(const QString& path)
{
    QByteArray bytes;
    if (ReadFileWithin(path, kMaxPictureFileBytes, &bytes) != FileReadResult::Read)
        return QImage();
    return DecodePicture(bytes);
}
