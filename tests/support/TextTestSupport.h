#pragma once
// Fixtures of the text and settings tests: a temporary program directory
// (WAREBOOK_HOME) and a fixed clock, both restored afterwards; a file write
// that fails on purpose, the files a folder holds, files that are not what
// they should be, and whether a file was opened.

#include "platform/runtime/Clock.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

class ScopedProgramHome {
public:
    ScopedProgramHome()
        : m_hadHome(qEnvironmentVariableIsSet("WAREBOOK_HOME"))
        , m_oldHome(qgetenv("WAREBOOK_HOME"))
    {
        qputenv("WAREBOOK_HOME", m_dir.path().toLocal8Bit());
    }
    ~ScopedProgramHome()
    {
        if (m_hadHome)
            qputenv("WAREBOOK_HOME", m_oldHome);
        else
            qunsetenv("WAREBOOK_HOME");
    }
    ScopedProgramHome(const ScopedProgramHome&) = delete;
    ScopedProgramHome& operator=(const ScopedProgramHome&) = delete;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    bool m_hadHome;
    QByteArray m_oldHome;
};

class ScopedClock {
public:
    explicit ScopedClock(const QDateTime& now) { set(now); }
    ~ScopedClock() { SetNowOverride({}); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

    void set(const QDateTime& now)
    {
        SetNowOverride([now] { return now; });
    }
};

// The file writer's fault (SetFileWriteFault) for the life of the object.
class ScopedFileWriteFault {
public:
    explicit ScopedFileWriteFault(FileWriteFault fault) { SetFileWriteFault(std::move(fault)); }
    ~ScopedFileWriteFault() { SetFileWriteFault(nullptr); }
    ScopedFileWriteFault(const ScopedFileWriteFault&) = delete;
    ScopedFileWriteFault& operator=(const ScopedFileWriteFault&) = delete;
};

// Every file name in the folder, hidden ones (the file writer's temporary
// files) included, sorted.
inline QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A new regular file at path holding bytes; whatever was there (a FIFO, a
// link) goes first, so nothing is written through it. False when it could
// not be made.
inline bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Settings files that are not what they should be, in the place of path:
// a sparse file of 4 GB (it costs no disk), a link to /dev/zero (bytes
// without end), a FIFO nobody writes to (opening it for reading would wait
// for a writer).
enum class OddFile { Sparse4Gb, LinkToDevZero, Fifo };
inline const char* OddFileName(OddFile kind)
{
    switch (kind) {
    case OddFile::Sparse4Gb: return "a sparse file of 4 GB";
    case OddFile::LinkToDevZero: return "a link to /dev/zero";
    case OddFile::Fifo: return "a FIFO";
    }
    return "";
}
inline bool MakeOddFile(const QString& path, OddFile kind)
{
    QFile::remove(path);
    switch (kind) {
    case OddFile::Sparse4Gb: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(qint64(4) << 30);
    }
    case OddFile::LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case OddFile::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    }
    return false;
}
inline constexpr OddFile kOddFiles[] = {OddFile::Sparse4Gb, OddFile::LinkToDevZero, OddFile::Fifo};

// Runs work on a thread of its own and says whether it ended within waitMs
// by itself. Work that waits on the FIFO at fifo instead (an open or a read
// that waits for a writer) is then set free: the FIFO is opened for writing
// and closed again until the work ends, so a test of such a wait fails
// rather than hangs.
inline bool EndsWithoutWaitingOnFifo(const QString& fifo, const std::function<void()>& work, int waitMs = 5000)
{
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    const bool inTime = ended.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
    while (ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    worker.join();
    return inTime;
}

// Whether anyone opened the file at path since the watch began, from the
// kernel's notices (inotify), which are queued as the file is opened: a
// look at a file's type opens nothing.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    bool opened()
    {
        alignas(inotify_event) char notices[4096];
        ssize_t n = 0;
        // Other notices come too: the watch's end when the file is replaced.
        while ((n = ::read(m_fd, notices, sizeof notices)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* notice = reinterpret_cast<const inotify_event*>(notices + at);
                m_opened = m_opened || (notice->mask & IN_OPEN) != 0;
                at += ssize_t(sizeof(inotify_event)) + notice->len;
            }
        }
        return m_opened;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    bool m_opened = false;
};
