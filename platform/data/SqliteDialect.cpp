// The embedded database: SQLite, one file per database under DataBase/.

#include "platform/data/DataLayerPrivate.h"
#include "platform/data/SqlFunctions.h"
#include "platform/data/RowStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <sqlite3.h>

using datalayer::PatternPiece;
using datalayer::splitPattern;
using datalayer::sqlString;

namespace {

// Texts bound to a statement as UTF-8, the database's own encoding, which
// SQLite stores as it is (a UTF-16 text it would convert first). They are
// kept until the statement is reset, so that SQLite reads them in place
// instead of copying each; short ones share a buffer of their own.
class BoundTexts {
public:
    QByteArrayView add(QStringView text)
    {
        if (m_encoder.requiredSpace(text.size()) <= qsizetype(sizeof m_buffer) - m_used) {
            char* start = m_buffer + m_used;
            char* end = m_encoder.appendToBuffer(start, text);
            m_used += end - start;
            return QByteArrayView(start, end - start);
        }
        m_long.append(text.toUtf8());
        return m_long.last();
    }

private:
    char m_buffer[2048];
    qsizetype m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QVarLengthArray<QByteArray, 2> m_long;
};

// Binds a value as Qt's SQLite driver would, texts as BoundTexts says.
int bindValue(sqlite3_stmt* st, int index, const QVariant& v, BoundTexts* texts)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return sqlite3_bind_int(st, index, v.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, index, sqlite3_int64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QString: {
        const QByteArrayView t = texts->add(*static_cast<const QString*>(v.constData()));
        return sqlite3_bind_text(st, index, t.data(), int(t.size()), SQLITE_STATIC);
    }
    default: {
        const QByteArrayView t = texts->add(v.toString());
        return sqlite3_bind_text(st, index, t.data(), int(t.size()), SQLITE_STATIC);
    }
    }
}

// Prepared statements kept per connection, so that a statement run again
// with the same text skips SQLite's parser. A kept statement is marked busy
// while it runs (a nested use of the same text prepares its own), reset
// before it is free again, and every one is finalized before its connection
// closes: SQLite refuses to close a handle that still has statements. The
// column names read from a statement are kept with it until SQLite prepares
// it again (the schema changed).
struct CachedStatement {
    sqlite3_stmt* st = nullptr;
    bool busy = false;
    int prepares = -1;  // SQLite's count of re-preparations when names were read
    QStringList names;
};

class StatementCache {
public:
    static StatementCache& instance()
    {
        static StatementCache* cache = new StatementCache;  // outlives every connection
        return *cache;
    }

    // The kept statement of sql on h, now busy; null when none is kept or
    // it is busy already.
    CachedStatement* take(const QString& connection, sqlite3* h, const QString& sql)
    {
        QMutexLocker lock(&m_mutex);
        const auto c = m_byConnection.find(connection);
        if (c == m_byConnection.end() || c->second.handle != h)
            return nullptr;
        const auto it = c->second.statements.find(sql);
        if (it == c->second.statements.end() || it->second.busy)
            return nullptr;
        it->second.busy = true;
        return &it->second;
    }

    // A taken statement has run to its end: free for the next run.
    void handBack(CachedStatement* cached)
    {
        sqlite3_reset(cached->st);
        sqlite3_clear_bindings(cached->st);
        QMutexLocker lock(&m_mutex);
        cached->busy = false;
    }

    // A taken statement failed: it is finalized, never run again.
    void drop(const QString& connection, const QString& sql, CachedStatement* cached)
    {
        QMutexLocker lock(&m_mutex);
        const auto c = m_byConnection.find(connection);
        if (c != m_byConnection.end()) {
            const auto it = c->second.statements.find(sql);
            if (it != c->second.statements.end() && &it->second == cached) {
                sqlite3_stmt* st = cached->st;  // the entry goes with the erase
                c->second.statements.erase(it);
                sqlite3_finalize(st);
            }
        }
        // An entry no longer kept went with its connection, which finalized
        // its statement already.
    }

    // A newly prepared statement has run to its end: kept for the next run
    // with its column names, or finalized when its text is kept already.
    void keep(const QString& connection, sqlite3* h, const QString& sql, sqlite3_stmt* st, const QStringList& names,
              int prepares)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        QMutexLocker lock(&m_mutex);
        Statements& c = m_byConnection[connection];
        if (c.handle != h) {
            finalizeFree(c);
            c.handle = h;
        }
        if (qsizetype(c.statements.size()) >= kMaxStatements)
            finalizeFree(c);
        const auto [it, added] = c.statements.try_emplace(sql);
        if (!added) {
            sqlite3_finalize(st);
            return;
        }
        it->second.st = st;
        it->second.names = names;
        it->second.prepares = prepares;
    }

    void release(const QString& connection)
    {
        QMutexLocker lock(&m_mutex);
        const auto c = m_byConnection.find(connection);
        if (c == m_byConnection.end())
            return;
        for (const auto& [sql, cached] : c->second.statements)
            sqlite3_finalize(cached.st);
        m_byConnection.erase(c);
    }

private:
    static constexpr qsizetype kMaxStatements = 100;
    // Looked up for every statement run, so not over the whole text: its
    // length, its last 8 characters and 16 spread over the rest (the texts
    // of one connection seldom agree in all of them; those that do are told
    // apart by comparing them whole).
    struct TextHash {
        size_t operator()(const QString& text) const noexcept
        {
            const QChar* p = text.constData();
            const qsizetype n = text.size();
            size_t h = size_t(n) * 0x9E3779B97F4A7C15ull;
            const auto mix = [&](QChar c) { h = (h ^ c.unicode()) * 0x100000001B3ull; };
            const qsizetype tail = std::max<qsizetype>(0, n - 8);
            const qsizetype step = std::max<qsizetype>(1, tail / 16);
            for (qsizetype i = 0; i < tail; i += step)
                mix(p[i]);
            for (qsizetype i = tail; i < n; ++i)
                mix(p[i]);
            return h ^ (h >> 29);
        }
    };
    // Node-based maps: an entry stays where it is while others come and go,
    // so a run holds on to the entry it took.
    struct Statements {
        sqlite3* handle = nullptr;
        std::unordered_map<QString, CachedStatement, TextHash> statements;
    };
    // Finalizes every statement that is not running.
    static void finalizeFree(Statements& c)
    {
        for (auto it = c.statements.begin(); it != c.statements.end();) {
            if (it->second.busy) {
                ++it;
                continue;
            }
            sqlite3_finalize(it->second.st);
            it = c.statements.erase(it);
        }
    }
    QMutex m_mutex;
    std::unordered_map<QString, Statements, TextHash> m_byConnection;
};

// A newly prepared statement of sql on h; null with the reason in *error.
sqlite3_stmt* prepareStatement(sqlite3* h, const QString& sql, QString* error)
{
    sqlite3_stmt* st = nullptr;
    const void* tail = nullptr;
    if (sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &st, &tail) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return nullptr;
    }
    if (tail) {
        const qsizetype used = (static_cast<const char16_t*>(tail) - reinterpret_cast<const char16_t*>(sql.utf16()));
        if (!sql.mid(used).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            *error = QStringLiteral("Unable to execute multiple statements at a time");
            return nullptr;
        }
    }
    if (!st)  // only blanks or a comment: nothing to run
        *error = QStringLiteral("The statement is empty");
    return st;
}

// Steps a statement straight into the row store: values go in as SQLite
// hands them over (texts as UTF-8), with the types Qt's driver gives
// (whole numbers qlonglong, reals double, texts QString, blobs QByteArray).
bool readSqliteRows(const QString& connection, sqlite3* h, const QString& sql, const QVariantList& params,
                    QStringList* names, RowStore* rows, QString* error, qint64* changed)
{
    StatementCache& cache = StatementCache::instance();
    CachedStatement* cached = cache.take(connection, h, sql);
    sqlite3_stmt* st = cached ? cached->st : prepareStatement(h, sql, error);
    if (!st)
        return false;
    // A statement that failed is not kept.
    const auto discard = [&] {
        if (cached)
            cache.drop(connection, sql, cached);
        else
            sqlite3_finalize(st);
    };
    const auto fail = [&] {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        discard();
        return false;
    };
    if (sqlite3_bind_parameter_count(st) != params.size()) {
        discard();
        *error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    // Lives until the statement is reset (its bindings cleared) or
    // finalized.
    BoundTexts texts;
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(st, i + 1, params.at(i), &texts) != SQLITE_OK)
            return fail();
    int rc = sqlite3_step(st);
    // Asked after the first step: a statement prepared before the schema
    // changed is prepared again by it.
    const int n = sqlite3_column_count(st);
    const int prepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (cached && cached->prepares == prepares) {
        *names = cached->names;
    } else {
        names->clear();
        for (int i = 0; i < n; ++i)
            *names << QString::fromUtf8(sqlite3_column_name(st, i)).remove(QLatin1Char('"'));
        if (cached) {
            cached->names = *names;
            cached->prepares = prepares;
        }
    }
    rows->setColumnCount(n);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        rows->beginRow();
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                rows->addLongLong(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                rows->addDouble(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                rows->addText(text, sqlite3_column_bytes(st, i));
                break;
            }
            case SQLITE_BLOB: {
                const char* blob = static_cast<const char*>(sqlite3_column_blob(st, i));
                rows->addBlob(blob, sqlite3_column_bytes(st, i));
                break;
            }
            default:
                rows->addNull();
                break;
            }
        }
        rows->endRow();
    }
    if (rc != SQLITE_DONE)
        return fail();
    if (changed)
        *changed = sqlite3_changes64(h);
    if (cached)
        cache.handBack(cached);
    else
        cache.keep(connection, h, sql, st, *names, prepares);
    return true;
}

class SqliteDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("sqlite"); }

    QString columnType(ColType type) const override
    {
        switch (type) {
        case ColType::Identity:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColType::Text:
        case ColType::LongText:
        case ColType::DateTime:
            return QStringLiteral("TEXT");
        case ColType::Money:
            return QStringLiteral("REAL");
        case ColType::Int:
            return QStringLiteral("INTEGER");
        case ColType::Blob:
            return QStringLiteral("BLOB");
        }
        return QStringLiteral("TEXT");
    }

    QString forUpdate() const override { return QString(); }

    QString now() const override { return QStringLiteral("datetime('now','localtime')"); }
    QStringList serverFunctions() const override { return {}; }

    QString formatDate(const QString& expr, const QString& pattern) const override
    {
        // strftime has no two-digit year: that picture becomes a substring
        // of the four-digit one, the rest one strftime format.
        QStringList parts;
        QString format;
        auto flush = [&] {
            if (!format.isEmpty())
                parts << QStringLiteral("strftime(%1, %2)").arg(sqlString(format), expr);
            format.clear();
        };
        for (const PatternPiece& piece : splitPattern(pattern)) {
            if (!piece.picture) {
                QString lit = piece.text;
                lit.replace(QLatin1Char('%'), QLatin1String("%%"));
                format += lit;
            } else if (piece.text == QLatin1String("yy")) {
                flush();
                parts << QStringLiteral("substr(strftime('%Y', %1), 3, 2)").arg(expr);
            } else {
                static const QHash<QString, QString> map = {
                    {QStringLiteral("yyyy"), QStringLiteral("%Y")}, {QStringLiteral("MM"), QStringLiteral("%m")},
                    {QStringLiteral("dd"), QStringLiteral("%d")},   {QStringLiteral("HH"), QStringLiteral("%H")},
                    {QStringLiteral("mm"), QStringLiteral("%M")},   {QStringLiteral("ss"), QStringLiteral("%S")}};
                format += map.value(piece.text);
            }
        }
        flush();
        if (parts.isEmpty())
            return QStringLiteral("''");
        if (parts.size() == 1)
            return parts.first();
        return QLatin1Char('(') + parts.join(QLatin1String(" || ")) + QLatin1Char(')');
    }

    QString dateDiffDays(const QString& from, const QString& to) const override
    {
        return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(from, to);
    }

    // SQLite's LIKE already ignores the case of ASCII letters.
    QString likeNoCase(const QString& expr, const QString& pattern) const override
    {
        return QStringLiteral("%1 LIKE %2").arg(expr, pattern);
    }

    QVariant bindValue(const QVariant& value) const override { return datalayer::dateTimeAsText(value); }

    bool openConnection(const ConnectionSettings& settings, const QString& connectionName,
                        QString* error) const override
    {
        const QString path = LocalDatabasePath(settings.catalog, error);
        if (path.isEmpty())
            return false;
        // Opening never creates the database: a missing file is an error.
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("The database file does not exist: %1").arg(QDir::toNativeSeparators(path));
            return false;
        }
        auto configure = [&](QSqlDatabase& db) {
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        };
        return datalayer::openQtConnection(QStringLiteral("QSQLITE"), connectionName, configure, setUp, error);
    }

    QString beginTransaction() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool failedStatementAbortsTransaction() const override { return false; }

    // Some errors (disk full, I/O) make SQLite roll the whole transaction
    // back on its own.
    TransactionState transactionState(const QSqlDatabase& db) const override
    {
        sqlite3* h = handleOf(db);
        return h && sqlite3_get_autocommit(h) ? TransactionState::EndedByServer : TransactionState::Open;
    }

    bool failedCommitKeepsTransaction() const override { return true; }

    // Busy past the timeout, or a table locked by another connection of
    // this process: the other writer is done by the next try.
    FailureKind classifyFailure(const QSqlDatabase& db, const QString& errorText) const override
    {
        if (sqlite3* h = handleOf(db)) {
            const int rc = sqlite3_errcode(h) & 0xff;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                return FailureKind::Conflict;
        }
        if (errorText.startsWith(QLatin1String("database is locked"))
            || errorText.startsWith(QLatin1String("database table is locked")))
            return FailureKind::Conflict;
        return FailureKind::Other;
    }

    bool createDatabase(const ConnectionSettings& settings, QString* error) const override
    {
        return CreateLocalDatabase(settings.catalog, error);
    }

    bool dropDatabase(const ConnectionSettings& settings, QString* error) const override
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

    bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error) const override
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
                              QString* error) const override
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
        if (!copyDatabase(file, SQLITE_OPEN_READONLY, staged, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, error)) {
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
    bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog,
                         QString* error) const override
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

    QString shrinkStatement() const override { return QStringLiteral("VACUUM"); }

    std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                                 QStringList* names, RowStore* rows, QString* error,
                                 qint64* changed) const override
    {
        sqlite3* h = handleOf(db);
        if (!h)
            return std::nullopt;
        return readSqliteRows(db.connectionName(), h, sql, params, names, rows, error, changed);
    }

    void closingConnection(const QString& connectionName) const override
    {
        StatementCache::instance().release(connectionName);
    }

private:
    static void removeDatabaseFiles(const QString& path)
    {
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path);
    }

    // Copies the database `from` into `to` with the online backup API. A new
    // file (to opened with SQLITE_OPEN_CREATE) is left in rollback-journal
    // mode, a file of its own without side files; when check, it is then
    // read through by a quick check.
    static bool copyDatabase(const QString& from, int fromFlags, const QString& to, int toFlags, bool check,
                             QString* error)
    {
        sqlite3* src = nullptr;
        sqlite3* dst = nullptr;
        auto fail = [&](sqlite3* h, const QString& what, int rc) {
            *error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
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

    // True when the statement's only answer is `expected` (any case).
    static bool pragmaIs(sqlite3* h, const char* sql, const char* expected)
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

    static sqlite3* handleOf(const QSqlDatabase& db)
    {
        if (!db.isValid() || !db.driver())
            return nullptr;
        const QVariant h = db.driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            return nullptr;
        return *static_cast<sqlite3* const*>(h.constData());
    }

    // GETDATE(): the local time of the machine that holds the database file.
    static void getDate(sqlite3_context* ctx, int, sqlite3_value**)
    {
        const QByteArray t = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }

    // STRING_AGG(text, separator), as PostgreSQL has it: the texts that are
    // not NULL joined by the separator, in the order the rows come; NULL
    // when there are none.
    static void stringAggStep(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto** joined = static_cast<QByteArray**>(sqlite3_aggregate_context(ctx, sizeof(QByteArray*)));
        if (!joined) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return;
        if (!*joined)
            *joined = new QByteArray;
        else if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
            appendText(**joined, argv[1]);
        appendText(**joined, argv[0]);
    }

    // The value's text (the text first, then its length, as SQLite asks).
    static void appendText(QByteArray& to, sqlite3_value* value)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        to.append(text, sqlite3_value_bytes(value));
    }

    static void stringAggFinal(sqlite3_context* ctx)
    {
        auto** joined = static_cast<QByteArray**>(sqlite3_aggregate_context(ctx, 0));
        if (!joined || !*joined) {
            sqlite3_result_null(ctx);
            return;
        }
        sqlite3_result_text(ctx, (*joined)->constData(), int((*joined)->size()), SQLITE_TRANSIENT);
        delete *joined;
        *joined = nullptr;
    }

    // A text function of the program (SqlFunctions.h); NULL gives NULL.
    static void textFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const auto* fn = static_cast<const SqlTextFunction*>(sqlite3_user_data(ctx));
        const QString in = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                             sqlite3_value_bytes(argv[0]));
        const QByteArray out = (*fn)(in).toUtf8();
        sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    }

    static bool registerTextFunctions(sqlite3* h, QString* error)
    {
        for (const SqlTextFunctionEntry& e : RegisteredSqlTextFunctions()) {
            auto* fn = new SqlTextFunction(e.function);
            const QByteArray name = e.name.toUtf8();
            // SQLite frees the copy through the destructor, also on failure.
            if (sqlite3_create_function_v2(h, name.constData(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, fn,
                                           textFunction, nullptr, nullptr,
                                           [](void* p) { delete static_cast<SqlTextFunction*>(p); })
                != SQLITE_OK) {
                *error = QStringLiteral("Cannot register %1() on the database").arg(e.name);
                return false;
            }
        }
        return true;
    }

    // FLOOR(x) and POWER(x, y) as PostgreSQL has them, on any SQLite: its
    // own come only with a build that has its math functions. NULL gives
    // NULL; a whole number floors to itself; no real result gives NULL.
    static void floorFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        switch (sqlite3_value_numeric_type(argv[0])) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            break;
        case SQLITE_INTEGER:
            sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
            break;
        default:
            sqlite3_result_double(ctx, std::floor(sqlite3_value_double(argv[0])));
        }
    }
    static void powerFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
        if (std::isfinite(r))
            sqlite3_result_double(ctx, r);
        else
            sqlite3_result_null(ctx);
    }

    static bool setUp(QSqlDatabase& db, QString* error)
    {
        sqlite3* h = handleOf(db);
        if (!h
            || sqlite3_create_function_v2(h, "GETDATE", 0, SQLITE_UTF8, nullptr, getDate, nullptr, nullptr, nullptr)
                != SQLITE_OK) {
            *error = QStringLiteral("Cannot register GETDATE() on the database");
            return false;
        }
        if (sqlite3_create_function_v2(h, "STRING_AGG", 2, SQLITE_UTF8, nullptr, nullptr, stringAggStep,
                                       stringAggFinal, nullptr)
            != SQLITE_OK) {
            *error = QStringLiteral("Cannot register STRING_AGG() on the database");
            return false;
        }
        const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        if (sqlite3_create_function_v2(h, "FLOOR", 1, deterministic, nullptr, floorFunction, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || sqlite3_create_function_v2(h, "POWER", 2, deterministic, nullptr, powerFunction, nullptr, nullptr,
                                          nullptr)
                != SQLITE_OK) {
            *error = QStringLiteral("Cannot register FLOOR() and POWER() on the database");
            return false;
        }
        if (!registerTextFunctions(h, error))
            return false;
        // Foreign keys are enforced as PostgreSQL enforces them.
        return datalayer::runStatements(
            db, {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA foreign_keys=ON"),
                 QStringLiteral("PRAGMA cache_size=-32768")},
            error);
    }
};

}  // namespace

const SqlDialect& SqlDialect::sqlite()
{
    static const SqliteDialect d;
    return d;
}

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
