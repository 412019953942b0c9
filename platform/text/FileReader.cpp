#include "platform/text/FileReader.h"

#include "platform/text/FileWriter.h"

#include <QDeadlineTimer>
#include <QFile>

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

FileReadResult notRegular(QString* error)
{
    if (error)
        *error = NotRegularFileReason();
    return FileReadResult::NotRegular;
}

FileReadResult tooLarge(qint64 maxBytes, QString* error)
{
    if (error)
        *error = FileTooLargeReason(maxBytes);
    return FileReadResult::TooLarge;
}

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
PathHook gOpenHook;

// Opens path for reading without waiting on it (a FIFO without a writer)
// and without making a terminal the program's own. Where a regular file
// must be, its type is looked at first (a link's at the place it leads to),
// so that nothing else is ever opened: opening some devices does something.
// That place is then opened without following a link at its end and the
// descriptor compared with what was looked at (the same device and inode,
// a regular file), so a name swapped in between is caught and looked at
// again; one that keeps changing is refused as a file in use.
FileReadResult openChecked(const QString& path, FileKind kind, FileDescriptor& fd, struct stat& st, QString* error)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const QByteArray name = QFile::encodeName(path);
    if (kind == FileKind::Any) {
        fd.reset(::open(name.constData(), kFlags));
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
            return unreadable(errno, error);
        return FileReadResult::Read;
    }
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray place = name;
        struct stat seen {};
        if (::lstat(place.constData(), &seen) != 0)
            return unreadable(errno, error);
        if (S_ISLNK(seen.st_mode)) {
            char* real = ::realpath(name.constData(), nullptr);
            if (!real)
                return unreadable(errno, error);
            place = real;
            ::free(real);
            if (::lstat(place.constData(), &seen) != 0)
                return unreadable(errno, error);
        }
        if (S_ISDIR(seen.st_mode))
            return unreadable(EISDIR, error);
        if (!S_ISREG(seen.st_mode))
            return notRegular(error);
        gOpenHook.run(path);
        fd.reset(::open(place.constData(), kFlags | O_NOFOLLOW));
        if (fd.get() < 0) {
            if (errno == ELOOP)
                continue;  // a link came in its place meanwhile
            return unreadable(errno, error);
        }
        if (::fstat(fd.get(), &st) != 0)
            return unreadable(errno, error);
        if (S_ISREG(st.st_mode) && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino)
            return FileReadResult::Read;
        fd.reset();
    }
    return unreadable(EBUSY, error);
}

// The one opening of a file to be read (openChecked), and the checks that
// need no byte of it: a folder is refused, and so is a regular file past
// the limit by its size, so a sparse file of gigabytes costs nothing. Read
// leaves fd open on the file and st saying what it is; anything else
// leaves nothing open.
FileReadResult openWithin(const QString& path, qint64 maxBytes, FileKind kind, FileDescriptor& fd, struct stat& st,
                          QString* error)
{
    FileReadResult result = openChecked(path, kind, fd, st, error);
    if (result == FileReadResult::Read && S_ISDIR(st.st_mode))
        result = unreadable(EISDIR, error);
    else if (result == FileReadResult::Read && S_ISREG(st.st_mode) && st.st_size > maxBytes)
        result = tooLarge(maxBytes, error);
    if (result != FileReadResult::Read)
        fd.reset();
    return result;
}

}  // namespace

FileReadResult ReadFileWithin(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error,
                              FileKind kind)
{
    bytes->clear();
    FileDescriptor fd;
    struct stat st {};
    if (const FileReadResult opened = openWithin(path, maxBytes, kind, fd, st, error); opened != FileReadResult::Read)
        return opened;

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

FileReadResult OpenRegularFileWithin(const QString& path, qint64 maxBytes, int* fd, qint64* size, QString* error)
{
    FileDescriptor opened;
    struct stat st {};
    const FileReadResult result = openWithin(path, maxBytes, FileKind::RegularOnly, opened, st, error);
    if (result == FileReadResult::Read && size)
        *size = st.st_size;
    *fd = opened.release();
    return result;
}

void SetFileOpenHook(FileOpenHook hook)
{
    gOpenHook.set(std::move(hook));
}

bool NothingAtPath(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

QString NotRegularFileReason()
{
    return QStringLiteral("不是普通文件");
}

QString FileTooLargeReason(qint64 maxBytes)
{
    return QStringLiteral("文件过大（超过") + SizeText(maxBytes) + QStringLiteral("）");
}

QString SizeText(qint64 bytes, SizeUnit unit)
{
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = 1024 * kKb;
    if (unit == SizeUnit::Largest && bytes >= kMb && bytes % kMb == 0)
        return QString::number(bytes / kMb) + QStringLiteral(" MB");
    if (unit == SizeUnit::Largest && bytes >= kKb && bytes % kKb == 0)
        return QString::number(bytes / kKb) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" 字节");
}

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}
