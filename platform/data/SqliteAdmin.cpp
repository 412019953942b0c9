// The SQLite dialect's administration: database files made, dropped, backed
// up, restored and swapped, through SQLite's online backup API.

#include "platform/data/SqliteDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

void removeDatabaseFiles(const QString& path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
}

// True when the statement's only answer is `expected` (any case).
bool pragmaIs(sqlite3* h, const char* sql, const char* expected)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    bool ok = sqlite3_step(st) == SQLITE_ROW
        && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                   .compare(QLatin1String(expected), Qt::CaseInsensitive) == 0
        && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

// SQLite's text of a failure on h (or of rc without a handle). A file it
// could not write for want of space says only "disk I/O error": the
// reason goes with it in the words IsDiskFullText knows.
QString sqliteErrorText(sqlite3* h, int rc)
{
    QString text = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
    const int system = h ? sqlite3_system_errno(h) : 0;
    if (h && (sqlite3_extended_errcode(h) & 0xff) == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT))
        text += QStringLiteral(" (No space left on device)");
    return text;
}

// Copies the database `from` into `to` with the online backup API. A new
// file (to opened with SQLITE_OPEN_CREATE) is left in rollback-journal
// mode, a file of its own without side files; when check, it is then
// read through by a quick check. *unreadable (when asked) says whether a
// failure was that `from` is no database or a damaged one.
bool copyDatabase(const QString& from, int fromFlags, const QString& to, int toFlags, bool check, QString* error,
                  bool* unreadable = nullptr)
{
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    auto fail = [&](sqlite3* h, const QString& what, int rc) {
        *error = QStringLiteral("%1: %2").arg(what, sqliteErrorText(h, rc));
        if (unreadable)
            *unreadable = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        return false;
    };
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    int rc = sqlite3_open_v2(fromName.constData(), &src, fromFlags, nullptr);
    if (rc != SQLITE_OK)
        return fail(src, QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(from)), rc);
    rc = sqlite3_open_v2(toName.constData(), &dst, toFlags, nullptr);
    if (rc != SQLITE_OK)
        return fail(dst, QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(to)), rc);
    sqlite3_busy_timeout(src, 10000);
    sqlite3_busy_timeout(dst, 10000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        return fail(dst, QStringLiteral("Cannot copy the database"), SQLITE_ERROR);
    do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(100);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        return fail(dst, QStringLiteral("Cannot copy %1").arg(QDir::toNativeSeparators(from)),
                    rc != SQLITE_DONE ? rc : finished);
    if ((toFlags & SQLITE_OPEN_CREATE) && !pragmaIs(dst, "PRAGMA journal_mode=DELETE", "delete"))
        return fail(dst, QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(to)), SQLITE_ERROR);
    if (check && !pragmaIs(dst, "PRAGMA quick_check", "ok")) {
        *error = QStringLiteral("The database in %1 is damaged").arg(QDir::toNativeSeparators(from));
        if (unreadable)
            *unreadable = true;
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        return false;
    }
    sqlite3_close_v2(src);
    src = nullptr;
    if (sqlite3_close(dst) != SQLITE_OK)
        return fail(dst, QStringLiteral("Cannot close %1").arg(QDir::toNativeSeparators(to)), SQLITE_ERROR);
    return true;
}

}  // namespace

namespace sqlitedialect {

bool dropDatabase(const ConnectionSettings& settings, QString* error)
{
    const QString path = LocalDatabasePath(settings.catalog, error);
    if (path.isEmpty())
        return false;
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        *error = QStringLiteral("Cannot remove %1").arg(path);
        return false;
    }
    return true;
}

bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error)
{
    const QString live = LocalDatabasePath(settings.catalog, error);
    if (live.isEmpty())
        return false;
    if (!QFileInfo(live).isFile()) {
        *error = QStringLiteral("The database file does not exist: %1").arg(QDir::toNativeSeparators(live));
        return false;
    }
    removeDatabaseFiles(file);
    if (copyDatabase(live, SQLITE_OPEN_READWRITE, file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false, error))
        return true;
    removeDatabaseFiles(file);
    return false;
}

bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                          QString* error, bool* unreadable)
{
    const QString catalog = settings.catalog + QStringLiteral("-restore");
    const QString staged = LocalDatabasePath(catalog, error);
    if (staged.isEmpty())
        return false;
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("The backup file does not exist: %1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    removeDatabaseFiles(staged);
    // The copy is checked page by page, so that a damaged backup never
    // gets as far as the live database.
    if (!copyDatabase(file, SQLITE_OPEN_READONLY, staged, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, error,
                      unreadable)) {
        removeDatabaseFiles(staged);
        return false;
    }
    *stagedCatalog = catalog;
    return true;
}

// The staged database is written into the live file through the backup
// API, inside one write transaction on it: other connections (workers,
// other copies of the program) see either the old or the new content,
// and a failure rolls the file back. Replacing the file itself would
// leave them on the old file and could let its write-ahead log be
// played onto the new one.
bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog, QString* error)
{
    const QString live = LocalDatabasePath(settings.catalog, error);
    const QString staged = live.isEmpty() ? QString() : LocalDatabasePath(stagedCatalog, error);
    if (staged.isEmpty())
        return false;
    if (!QFileInfo(live).isFile()) {
        *error = QStringLiteral("The database file does not exist: %1").arg(QDir::toNativeSeparators(live));
        return false;
    }
    if (!copyDatabase(staged, SQLITE_OPEN_READWRITE, live, SQLITE_OPEN_READWRITE, false, error))
        return false;
    removeDatabaseFiles(staged);
    return true;
}

}  // namespace sqlitedialect

bool CreateLocalDatabase(const QString& catalog, QString* error)
{
    const QString path = LocalDatabasePath(catalog, error);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isFile())
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    sqlite3* h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("Cannot create the database file %1: %2")
                         .arg(path, QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
        sqlite3_close_v2(h);
        QFile::remove(path);
        return false;
    }
    sqlite3_close_v2(h);
    return true;
}
