#include "platform/text/Md5Digest.h"
#include "platform/text/FileReader.h"
#include "platform/text/Gbk.h"

#include <cerrno>
#include <limits>

#include <unistd.h>

// Nettle's MD5 rather than QCryptographicHash: a digest copied part-way
// carries on on its own, which Qt's hash (not copyable) cannot do, and
// nettle is linked for the DES cipher in any case. It is the program's one
// MD5; QCryptographicHash serves only the SHA-1 digests of index names and
// lock keys.

Md5Digest::Md5Digest()
{
    md5_init(&m_ctx);
}

void Md5Digest::init()
{
    md5_init(&m_ctx);
    m_text.clear();
}

void Md5Digest::update(const void* data, qsizetype length)
{
    if (length > 0)
        md5_update(&m_ctx, size_t(length), static_cast<const uint8_t*>(data));
}

void Md5Digest::update(const QByteArray& bytes)
{
    update(bytes.constData(), bytes.size());
}

void Md5Digest::finalize()
{
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&m_ctx, MD5_DIGEST_SIZE, digest);
    m_text = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), MD5_DIGEST_SIZE).toHex());
}

QString Md5Digest::text() const
{
    return m_text;
}

QString Md5Digest::digestOfBytes(const QByteArray& bytes)
{
    Md5Digest d;
    d.init();
    d.update(bytes);
    d.finalize();
    return d.text();
}

QString Md5Digest::digestOfFile(const QString& path)
{
    init();
    int fd = -1;
    if (OpenRegularFileWithin(path, std::numeric_limits<qint64>::max(), &fd) == FileReadResult::Read) {
        QByteArray block(qsizetype(kFileBlockSize), Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the end, or a read error: what was read so far counts
            update(block.constData(), n);
        }
        ::close(fd);
    }
    finalize();
    return text();
}

QString PasswordDigest(const QString& password)
{
    return Md5Digest::digestOfBytes(StringToGbk(password));
}
