/*
 * Gives tests a small tmpfs, or a read-only bind mount, over a folder. Both are made inside a
 * private mount namespace of the calling thread, so nothing reaches the rest of the system.
 * SmallDisk mounts the tmpfs and can fill it to the last byte with a filler file, then free it
 * again. SmallDiskWithFilesOf reads a folder's files before the mount hides them and writes copies
 * onto the disk. ReadOnlyFolder binds a folder over itself and remounts the bind read-only; both
 * types unmount lazily when destroyed, and only if their mount succeeded.
 */
#include "support/SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The calling thread gets a mount namespace of its own, once, in which no
// mount spreads back to the system's.
bool privateMountNamespace(QString* why)
{
    // As a thread_local static, the namespace is made once per thread and its errno is kept, so
    // every later call on that thread gives the same answer.
    static thread_local int result = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return errno;
        // Making every mount private stops the mounts made here from propagating back to the
        // system's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return errno;
        return 0;
    }();
    if (result != 0)
        *why = QString::fromLocal8Bit(std::strerror(result));
    return result == 0;
}

}  // namespace

SmallDisk::SmallDisk(const QString& folder, qint64 bytes)
    : m_folder(folder)
    , m_filler(folder + QStringLiteral("/filler"))
{
    if (!privateMountNamespace(&m_why))
        return;
    // For 65536 bytes, the options read size=65536,mode=0755.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_why = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Writes 4096-byte blocks until one fails. Only ENOSPC counts as full; any other error returns
    // false.
    const QByteArray block(4096, 'f');
    int error = 0;
    while (error == 0)
        if (::write(fd, block.constData(), size_t(block.size())) < 0)
            error = errno;
    ::close(fd);
    return error == ENOSPC;
}

void SmallDisk::unfill()
{
    QFile::remove(m_filler);
}

std::unique_ptr<SmallDisk> SmallDiskWithFilesOf(const QString& folder, qint64 free)
{
    QList<QPair<QString, QByteArray>> files;
    qint64 total = 0;
    // The files are read before the mount, which hides them. The disk's size is their total plus
    // free, so 10000 bytes of files and the default 1048576 give 1058576.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            files.append({info.fileName(), f.readAll()});
        total += info.size();
    }
    auto disk = std::make_unique<SmallDisk>(folder, total + free);
    // Without a mount the originals stay in place and nothing is copied.
    if (disk->mounted())
        for (const auto& [name, bytes] : std::as_const(files)) {
            QFile f(folder + QLatin1Char('/') + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
    return disk;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder)
    : m_folder(folder)
{
    if (!privateMountNamespace(&m_why))
        return;
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
    // A bind mount takes no read-only flag at first, so a remount makes it read-only. If the
    // remount fails, the bind is undone and m_mounted cleared again.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_why = QString::fromLocal8Bit(std::strerror(errno));
        ::umount2(path.constData(), MNT_DETACH);
        m_mounted = false;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}
