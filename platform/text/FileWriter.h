#pragma once
// Files written whole or not at all: every file the program writes
// (config.dat, showtime.ini, Load.dat, ver.up, exports, backups, downloaded
// updates, TempFile/) goes through here.
//
// The new content goes into a temporary file beside the target (".<name>.
// and six random characters", the name cut short where the folder takes
// no name that long); every write is checked, the data is forced to the
// disk, and only then does the temporary file take the target's place in
// one rename. So a full disk, a missing right or any other fault
// leaves the old file exactly as it was, leaves no temporary file behind,
// and comes back as a reason the user can read. A symbolic link at the
// target's place is replaced, never followed. A file that existed keeps
// its permissions; a new one gets the usual ones (0666 less the umask).

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces the file at path by bytes. False, with the reason in *error,
// when it could not be done; the old file is then unchanged.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// For writers that make a file by its name (a database backup, a
// spreadsheet library, a download): produce writes the whole content to
// the temporary path it is given and returns false, with its reason, when
// it could not. Then the file is forced to the disk and put in place as
// above. The temporary file exists (empty) when produce is called.
using FileProducer = std::function<bool(const QString& temporaryPath, QString* error)>;
bool ProduceFileWhole(const QString& path, const FileProducer& produce, QString* error = nullptr);

// The words for a file that was not saved: its path, the reason, and that
// the earlier file is as it was.
QString FileNotSavedMessage(const QString& path, const QString& reason);

// The reason for a system error number, in the program's words (a full
// disk, no right to write, a read-only disk, a missing folder, a name too
// long ...); one it has no words for is named by its number, never by the
// system's English text.
QString FileErrorReason(int errorNumber);

// For tests: fault(path) returning an error number (ENOSPC, say) makes the
// next write of that file fail as a full disk does, after half of it was
// written; 0 lets it through. An empty fault ends the faults.
using FileWriteFault = std::function<int(const QString& path)>;
void SetFileWriteFault(FileWriteFault fault);
