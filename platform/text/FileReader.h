#pragma once
// Files read within a bound: every file the program reads from its
// directory or from a place the user chose (config.dat, Client.dat,
// Load.dat, showtime.ini, Access.list, the login picture, report templates,
// plug-in libraries, an asset's documents and pictures, ver.up, the files
// the update compares) goes through here, never read whole without a limit.
//
// A regular file's size is looked at before anything is read: one past the
// limit is not read at all, so a sparse file of gigabytes costs nothing.
// Anything else (a device such as /dev/zero, a FIFO) is refused unopened,
// unless the caller asks for FileKind::Any: then it is read up to one byte
// past the limit and no further, and never waited on for long (opening
// does not wait for a FIFO's writer, and a reader that stops giving bytes
// ends the read after kFileReadWaitMs).

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>
#include <utility>

enum class FileReadResult {
    Read,        // *bytes holds the whole file (opened: the descriptor is handed over)
    Unreadable,  // missing, a folder, no right to read, or it never ended
    NotRegular,  // a FIFO, a device or the like where a regular file must be: never opened
    TooLarge,    // longer than the limit: nothing of it is handed back
};

// What a file may be. Every file the program reads must be a regular file
// (RegularOnly): anything else (a FIFO, a device, a folder) is refused
// without being opened, so that no start-up waits on a FIFO or reads a
// device to its limit. Its type is looked at first, and what was opened is
// compared with what was looked at, so a file swapped in between is caught
// too. Any reads whatever the name stands for, within the bound above.
enum class FileKind { Any, RegularOnly };

// Reads the file at path into *bytes when it holds at most maxBytes bytes;
// otherwise *bytes is left empty and the reason, in the program's words,
// goes to *error. A regular file's bytes take exactly its size in memory.
FileReadResult ReadFileWithin(const QString& path, qint64 maxBytes, QByteArray* bytes,
                              QString* error = nullptr, FileKind kind = FileKind::RegularOnly);

// Opens a regular file of at most maxBytes for reading, by the same opening
// and checks as ReadFileWithin's: nothing else the name may stand for is
// opened. Read with the descriptor in *fd (the caller closes it) and the
// file's size in *size; otherwise *fd is -1 and the reason goes to *error.
FileReadResult OpenRegularFileWithin(const QString& path, qint64 maxBytes, int* fd, qint64* size = nullptr,
                                     QString* error = nullptr);

// True when nothing at all is at path: no file, folder or link (a link
// that leads nowhere is something there). What a reader that found a file
// unreadable asks to tell a missing file, which may be meant, from one it
// cannot read.
bool NothingAtPath(const QString& path);

// "不是普通文件": the reason for a FIFO, a device or the like where a
// regular file must be (FileReadResult::NotRegular).
QString NotRegularFileReason();

// How long a file that is not a regular file may keep the reader waiting
// for its next bytes.
inline constexpr int kFileReadWaitMs = 2000;

// "文件过大（超过1 MB）": the reason for a file past its limit.
QString FileTooLargeReason(qint64 maxBytes);

// The words for a number of bytes, as every message about a size or a
// limit says it: in the largest unit that holds it whole ("8 MB", "64 KB",
// "1000 字节"), or with SizeUnit::Bytes always in bytes ("4194304 字节").
enum class SizeUnit { Largest, Bytes };
QString SizeText(qint64 bytes, SizeUnit unit = SizeUnit::Largest);

// For tests: hook(path) runs when a name that must be a regular file has
// been looked at and is about to be opened (a test swaps the file there).
// An empty hook ends it.
// An open file descriptor, closed when it goes (or is reset or released).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

using FileOpenHook = std::function<void(const QString& path)>;
void SetFileOpenHook(FileOpenHook hook);

// A routine a test stands in at one place of a file's way (as the hook
// above), called with the file's path; set and run from any thread.
class PathHook {
public:
    void set(std::function<void(const QString& path)> hook)
    {
        QMutexLocker lock(&m_lock);
        m_hook = std::move(hook);
    }
    void run(const QString& path)
    {
        std::function<void(const QString& path)> hook;
        {
            QMutexLocker lock(&m_lock);
            hook = m_hook;
        }
        if (hook)
            hook(path);
    }

private:
    QMutex m_lock;
    std::function<void(const QString& path)> m_hook;
};
