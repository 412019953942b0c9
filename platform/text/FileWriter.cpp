#include "platform/text/FileWriter.h"

#include "platform/text/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex gFaultLock;
FileWriteFault gFault;

int faultFor(const QString& path)
{
    QMutexLocker lock(&gFaultLock);
    return gFault ? gFault(path) : 0;
}

QByteArray fsName(const QString& path)
{
    return QFile::encodeName(path);
}

bool fail(QString* error, int errorNumber)
{
    if (error)
        *error = FileErrorReason(errorNumber);
    return false;
}

// The longest file name the folder takes, in bytes.
qsizetype nameLimit(const QString& folder)
{
    const long limit = ::pathconf(fsName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

// A new, empty file beside target, opened for writing; its descriptor
// (-1 with errno set when none could be made). Its name is ".<name>." and
// six random characters, the name cut short (at a character's end) where
// that would pass what the folder takes: a legal name of 255 bytes is
// saved as well.
int createTemporary(const QString& target, QString* temporaryPath)
{
    const QFileInfo info(target);
    const qsizetype limit = nameLimit(info.absolutePath());
    QString name = info.fileName();
    // A name the folder cannot take fails before anything is written.
    if (fsName(name).size() > limit) {
        errno = ENAMETOOLONG;
        return -1;
    }
    constexpr qsizetype kAdded = 8;  // the two points and the six characters
    name = CutToNameBytes(name, std::max<qsizetype>(0, limit - kAdded));
    const QString prefix = info.absolutePath() + QStringLiteral("/.") + name + QLatin1Char('.');
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = prefix;
        for (int i = 0; i < 6; ++i)
            candidate += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        const int fd = ::open(fsName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temporaryPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The permissions of the file the new one replaces; none for a new file.
bool existingMode(const QString& target, mode_t* mode)
{
    struct stat st {};
    if (::lstat(fsName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *mode = st.st_mode & 07777;
    return true;
}

// Forces the finished temporary file to the disk and puts it in the
// target's place; on failure removes it. Its folder is synced too, so that
// the new name survives a power cut (where that fails, the file is in
// place all the same).
bool putInPlace(const QString& temporary, const QString& target, QString* error)
{
    const QByteArray tmp = fsName(temporary);
    int e = 0;
    const int fd = ::open(tmp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        e = errno;
    if (fd >= 0)
        ::close(fd);
    if (e == 0) {
        mode_t mode = 0;
        if (existingMode(target, &mode) && ::chmod(tmp.constData(), mode) != 0)
            e = errno;
    }
    if (e == 0 && ::rename(tmp.constData(), fsName(target).constData()) != 0)
        e = errno;
    if (e != 0) {
        ::unlink(tmp.constData());
        return fail(error, e);
    }
    const int dir = ::open(fsName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

QString FileErrorReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case ELOOP:
        return QStringLiteral("路径中的链接太多");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件太多");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被使用");
    case EFBIG:
        return QStringLiteral("文件超过了磁盘所能容纳的大小");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EINVAL:
        return QStringLiteral("文件名不合规");
    case EXDEV:
        return QStringLiteral("不能跨磁盘移动文件");
    default:
        // The system's own text is English: the number lets an
        // administrator look it up.
        return QStringLiteral("系统错误（错误号 %1）").arg(errorNumber);
    }
}

QString FileNotSavedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("文件未能保存：") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + reason
        + QStringLiteral("\r\n原有的文件保持不变。");
}

void SetFileWriteFault(FileWriteFault fault)
{
    QMutexLocker lock(&gFaultLock);
    gFault = std::move(fault);
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QString temporary;
    const int fd = createTemporary(path, &temporary);
    if (fd < 0)
        return fail(error, errno);
    const int fault = faultFor(path);
    int e = 0;
    if (fault != 0) {
        writeAll(fd, bytes.constData(), bytes.size() / 2);
        e = fault;
    } else if (!writeAll(fd, bytes.constData(), bytes.size())) {
        e = errno;
    }
    // Errors of delayed writing come out at the sync or the close.
    if (e == 0 && ::fsync(fd) != 0)
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    if (e != 0) {
        ::unlink(fsName(temporary).constData());
        return fail(error, e);
    }
    return putInPlace(temporary, path, error);
}

bool ProduceFileWhole(const QString& path, const FileProducer& produce, QString* error)
{
    QString temporary;
    const int fd = createTemporary(path, &temporary);
    if (fd < 0)
        return fail(error, errno);
    ::close(fd);
    QString why;
    if (!produce(temporary, &why)) {
        ::unlink(fsName(temporary).constData());
        if (error)
            *error = why;
        return false;
    }
    if (const int fault = faultFor(path)) {
        ::unlink(fsName(temporary).constData());
        return fail(error, fault);
    }
    return putInPlace(temporary, path, error);
}
