#pragma once
// A small tmpfs mounted over a folder for the life of the object: a real
// full disk for the tests of the program's file writes; and a folder made
// read-only. The mount lives in
// a mount namespace of the test's own (main) thread, so nothing of it shows
// outside the test, and it goes with the object. Mounting needs the right
// to; a test that cannot mount skips (SKIP_WITHOUT_SMALL_DISK).

#include <QString>

#include <memory>

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` (whole pages) over folder, which must exist.
    explicit SmallDisk(const QString& folder, qint64 bytes = 64 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    // Why it could not be mounted.
    const QString& why() const { return m_why; }

    // Takes every free byte, so that the next write of a new file fails as
    // on a full disk; true when the disk is full.
    bool fill();
    // Gives back what fill() took.
    void unfill();

private:
    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
    QString m_why;
};

// A small disk over folder holding copies of the folder's plain files, with
// about `free` bytes beside them: a database file on a disk that a test can
// fill. Every connection to those files is closed first; what opens them
// afterwards (on this thread) opens the copies.
std::unique_ptr<SmallDisk> SmallDiskWithFilesOf(const QString& folder, qint64 free = 1024 * 1024);

// The folder made read-only (bound over itself, read-only) for the life of
// the object, in the same private mount namespace: a program directory the
// user cannot write into, also for root.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& why() const { return m_why; }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};

#define SKIP_WITHOUT_SMALL_DISK(disk)                                                             \
    do {                                                                                          \
        if (!(disk).mounted())                                                                    \
            GTEST_SKIP() << "no tmpfs can be mounted here: " << (disk).why().toStdString();       \
    } while (false)
