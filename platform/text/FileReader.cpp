#include "platform/text/FileReader.h"

#include "platform/text/FileWriter.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <utility>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString readErrorReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取的权限");
    case EISDIR:
        return QStringLiteral("同名的是文件夹，不是文件");
    case ETIMEDOUT:
        return QStringLiteral("文件读取超时");
    default:
        return FileErrorReason(errorNumber);
    }
}

FileReadResult unreadable(int errorNumber, QString* error)
{
    if (error)
        *error = readErrorReason(errorNumber);
    return FileReadResult::Unreadable;
}

FileReadResult tooLarge(qint64 maxBytes, QString* error)
{
    if (error)
        *error = FileTooLargeReason(maxBytes);
    return FileReadResult::TooLarge;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Reads until the end, or until more than limit bytes came; 0, or the
// error number. A descriptor without bytes ready is waited on until the
// deadline (regular files always have them). Bytes go straight into the
// room already made in *out (a regular file's size); past it (the probe
// for a regular file's end, a device) they go through a chunk of its own,
// so the probe costs no larger buffer.
int readUpTo(int fd, qint64 limit, QByteArray* out, const QDeadlineTimer& deadline)
{
    constexpr qint64 kChunk = 64 * 1024;
    char chunk[kChunk];
    for (;;) {
        qint64 want = std::min(kChunk, limit + 1 - out->size());
        if (want <= 0)
            return 0;
        const qint64 room = out->capacity() - out->size();
        const qsizetype at = out->size();
        ssize_t n = 0;
        int failure = 0;
        if (room > 0) {
            want = std::min(want, room);
            out->resize(at + want);  // within its capacity: not moved
            n = ::read(fd, out->data() + at, size_t(want));
            failure = errno;
            out->resize(at + std::max<ssize_t>(n, 0));
        } else {
            n = ::read(fd, chunk, size_t(want));
            failure = errno;
            if (n > 0)
                out->append(chunk, n);
        }
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (failure == EINTR)
            continue;
        if (failure != EAGAIN && failure != EWOULDBLOCK)
            return failure;
        if (deadline.hasExpired())
            return ETIMEDOUT;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        if (ready < 0 && errno != EINTR)
            return errno;
    }
}

}  // namespace

FileReadResult ReadFileWithin(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error,
                              FileKind kind)
{
    bytes->clear();
    // Not blocking: opening a FIFO would otherwise wait for its writer.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return unreadable(errno, error);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return unreadable(errno, error);
    if (S_ISDIR(st.st_mode))
        return unreadable(EISDIR, error);
    if (kind == FileKind::RegularOnly && !S_ISREG(st.st_mode)) {
        if (error)
            *error = NotRegularFileReason();
        return FileReadResult::Unreadable;
    }
    if (S_ISREG(st.st_mode) && st.st_size > maxBytes)
        return tooLarge(maxBytes, error);

    QByteArray read;
    if (S_ISREG(st.st_mode))
        read.reserve(qsizetype(st.st_size));
    if (const int failed = readUpTo(fd.get(), maxBytes, &read, QDeadlineTimer(kFileReadWaitMs)))
        return unreadable(failed, error);
    // A file that grew while it was read, or a device without an end.
    if (read.size() > maxBytes)
        return tooLarge(maxBytes, error);
    // A device's bytes came in chunks: the buffer keeps no room beyond them.
    read.squeeze();
    *bytes = std::move(read);
    return FileReadResult::Read;
}

int OpenRegularFileWithin(const QString& path, qint64 maxBytes, qint64* size, QString* error)
{
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        unreadable(errno, error);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        unreadable(errno, error);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        unreadable(EISDIR, error);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = NotRegularFileReason();
        return -1;
    }
    if (st.st_size > maxBytes) {
        tooLarge(maxBytes, error);
        return -1;
    }
    if (size)
        *size = st.st_size;
    return fd.release();
}

QString NotRegularFileReason()
{
    return QStringLiteral("不是普通文件");
}

QString FileTooLargeReason(qint64 maxBytes)
{
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = 1024 * kKb;
    QString size;
    if (maxBytes >= kMb && maxBytes % kMb == 0)
        size = QString::number(maxBytes / kMb) + QStringLiteral(" MB");
    else if (maxBytes >= kKb && maxBytes % kKb == 0)
        size = QString::number(maxBytes / kKb) + QStringLiteral(" KB");
    else
        size = QString::number(maxBytes) + QStringLiteral(" 字节");
    return QStringLiteral("文件过大（超过") + size + QStringLiteral("）");
}
