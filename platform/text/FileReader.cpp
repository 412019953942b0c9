#include "platform/text/FileReader.h"

#include "platform/text/FileWriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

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

// The test's routine between a look at a name and its opening.
QMutex gHookLock;
FileOpenHook gHook;

void runHook(const QString& path)
{
    FileOpenHook hook;
    {
        QMutexLocker lock(&gHookLock);
        hook = gHook;
    }
    if (hook)
        hook(path);
}

// A name opened for reading, or why not.
struct Opened {
    int fd = -1;
    struct stat st {};
    int error = 0;            // the system's reason when fd is -1
    bool notRegular = false;  // refused: no regular file where one must be
};

// Opens path for reading without waiting on it (a FIFO without a writer)
// and without making a terminal the program's own. Where a regular file
// must be, its type is looked at first (a link's at the place it leads to),
// so that nothing else is ever opened: opening some devices does something.
// That place is then opened without following a link at its end and the
// descriptor compared with what was looked at (the same device and inode,
// a regular file), so a name swapped in between is caught and looked at
// again; one that keeps changing is refused as a file in use.
Opened openForReading(const QString& path, FileKind kind)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const QByteArray name = QFile::encodeName(path);
    Opened o;
    if (kind == FileKind::Any) {
        o.fd = ::open(name.constData(), kFlags);
        if (o.fd < 0) {
            o.error = errno;
        } else if (::fstat(o.fd, &o.st) != 0) {
            o.error = errno;
            ::close(std::exchange(o.fd, -1));
        }
        return o;
    }
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray place = name;
        struct stat seen {};
        if (::lstat(place.constData(), &seen) != 0) {
            o.error = errno;
            return o;
        }
        if (S_ISLNK(seen.st_mode)) {
            char* real = ::realpath(name.constData(), nullptr);
            if (!real) {
                o.error = errno;
                return o;
            }
            place = real;
            ::free(real);
            if (::lstat(place.constData(), &seen) != 0) {
                o.error = errno;
                return o;
            }
        }
        if (S_ISDIR(seen.st_mode)) {
            o.error = EISDIR;
            return o;
        }
        if (!S_ISREG(seen.st_mode)) {
            o.notRegular = true;
            return o;
        }
        runHook(path);
        const int fd = ::open(place.constData(), kFlags | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ELOOP)
                continue;  // a link came in its place meanwhile
            o.error = errno;
            return o;
        }
        if (::fstat(fd, &o.st) != 0) {
            o.error = errno;
            ::close(fd);
            return o;
        }
        if (S_ISREG(o.st.st_mode) && o.st.st_dev == seen.st_dev && o.st.st_ino == seen.st_ino) {
            o.fd = fd;
            return o;
        }
        ::close(fd);
    }
    o.error = EBUSY;
    return o;
}

FileReadResult refused(const Opened& o, QString* error)
{
    if (!o.notRegular)
        return unreadable(o.error, error);
    if (error)
        *error = NotRegularFileReason();
    return FileReadResult::Unreadable;
}

}  // namespace

FileReadResult ReadFileWithin(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error,
                              FileKind kind)
{
    bytes->clear();
    const Opened opened = openForReading(path, kind);
    if (opened.fd < 0)
        return refused(opened, error);
    const Descriptor fd(opened.fd);
    const struct stat& st = opened.st;
    if (S_ISDIR(st.st_mode))
        return unreadable(EISDIR, error);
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
    const Opened opened = openForReading(path, FileKind::RegularOnly);
    if (opened.fd < 0) {
        refused(opened, error);
        return -1;
    }
    Descriptor fd(opened.fd);
    if (opened.st.st_size > maxBytes) {
        tooLarge(maxBytes, error);
        return -1;
    }
    if (size)
        *size = opened.st.st_size;
    return fd.release();
}

void SetFileOpenHook(FileOpenHook hook)
{
    QMutexLocker lock(&gHookLock);
    gHook = std::move(hook);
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
