#pragma once
// Attaching the database shipped with an installation: the embedded
// database file DataBase/DataBase.db of the program directory becomes the
// database zuvava_Vud (DataBase/zuvava_Vud.db), brought up to the program's
// schema version.
//
// The shipped file is only read. Its copy is written under a temporary name
// in DataBase/, upgraded there and moved into place without replacing
// anything; any failure removes the copy. A zuvava_Vud that exists already
// (or only its -wal or -journal file) is never replaced, written into or
// dropped: it is opened read-only and checked. No password is involved and
// no Client.dat is written.

#include <QString>

inline const QString kAttachedCatalog = QStringLiteral("zuvava_Vud");
inline const QString kShippedCatalog = QStringLiteral("DataBase");
inline const QString kDbmountTitle = QStringLiteral("信息");

struct AttachOutcome {
    bool ok = false;
    bool created = false;  // a new zuvava_Vud was made (false: an existing one passed its check)
    QString error;         // never empty when !ok
};

// Does the work; shows nothing.
AttachOutcome AttachShippedDatabase();

// The checks of an embedded database file, made through a read-only
// connection that creates no file beside it: the file opens, passes the
// engine's integrity check, has our schema-version table and a version
// between 1 and the program's. Empty when it passes, else what failed with
// the file's path (and the engine's text when it gave one).
QString CheckDatabaseFile(const QString& path);

// Empty when a file can be made in the folder (tried with a file that goes
// again at once); otherwise that the database folder cannot be written, its
// path and why (no right to write, a read-only disk). Asked before the
// shipped file is copied.
QString DatabaseFolderWriteProblem(const QString& folder);

// The program: attaches, and reports a failure in one box titled "信息"
// with the information icon (through the window runtime) or, without a
// display, on stderr. The exit code: 0 on success, 1 on failure.
int RunDbmount(bool hasDisplay);

// True when a box can be shown to someone: a display is named and the Qt
// platform is not one that draws nowhere (offscreen, minimal).
bool DbmountHasDisplay();
