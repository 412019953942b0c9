// The embedded database: SQLite, one file per database under DataBase/.
// Its rows read straight through SQLite are in SqliteReadPath.cpp, the
// administration of its files in SqliteAdmin.cpp.

#include "platform/data/SqliteDialect.h"
#include "platform/data/SqlFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cmath>

using datalayer::PatternPiece;
using datalayer::splitPattern;
using datalayer::sqlString;
using sqlitedialect::handleOf;

namespace {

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

    // REAL is a double, read by its fifteen significant digits
    // (Decimal::fromVariant): every figure of four places below 1e11 reads
    // back as it was written, and 100000000000.0001 already does not.
    QString largestMoneyText() const override { return QStringLiteral("99999999999.9999"); }
    QString largestMoneyWords() const override
    {
        return QStringLiteral("嵌入式数据库（SQLite）能准确保存的数量、单价和金额最大为") + largestMoneyText();
    }

    QString forUpdate() const override { return QString(); }
    QString forKeyShare() const override { return QString(); }
    QString tableCountQuery() const override
    {
        return QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?");
    }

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
        auto configure = [&](QSqlDatabase& db) { db.setDatabaseName(path); };
        return datalayer::openQtConnection(QStringLiteral("QSQLITE"), connectionName, configure, setUp, error);
    }

    QString beginTransaction(bool bounded) const override
    {
        Q_UNUSED(bounded);  // the write's bound is the data layer's own
        return QStringLiteral("BEGIN IMMEDIATE");
    }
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

    // SQLITE_FULL where SQLite knows it; a file it could not create or grow
    // (the write-ahead log, its index) says only "disk I/O error", with the
    // system's error number beside it.
    bool diskFull(const QSqlDatabase& db, const QString& errorText) const override
    {
        if (sqlite3* h = handleOf(db)) {
            const int rc = sqlite3_extended_errcode(h);
            if ((rc & 0xff) == SQLITE_FULL)
                return true;
            const int system = sqlite3_system_errno(h);
            if ((rc & 0xff) == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT))
                return true;
        }
        return SqlDialect::diskFull(db, errorText);
    }

    ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script) const override
    {
        return sqlitedialect::judgeScript(db, script);
    }
    bool runScript(const QSqlDatabase& db, const QString& script, QString* error) const override
    {
        return sqlitedialect::runScript(db, script, error);
    }
    std::optional<bool> endsStatement(const QSqlDatabase&, const QString& text, QString*) const override
    {
        return sqlitedialect::endsStatement(text);
    }

    bool createDatabase(const ConnectionSettings& settings, QString* error) const override
    {
        return CreateLocalDatabase(settings.catalog, error);
    }

    bool dropDatabase(const ConnectionSettings& settings, QString* error) const override
    {
        return sqlitedialect::dropDatabase(settings, error);
    }

    bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error) const override
    {
        return sqlitedialect::backupDatabase(settings, file, error);
    }

    bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                              QString* error, bool* unreadable) const override
    {
        return sqlitedialect::restoreToNewDatabase(settings, file, stagedCatalog, error, unreadable);
    }

    bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog,
                         QString* error) const override
    {
        return sqlitedialect::replaceDatabase(settings, stagedCatalog, error);
    }

    QString shrinkStatement() const override { return QStringLiteral("VACUUM"); }

    QString statisticsStatement() const override { return QStringLiteral("ANALYZE"); }

    std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                                 QStringList* names, RowStore* rows, QString* error,
                                 qint64* changed) const override
    {
        sqlite3* h = handleOf(db);
        if (!h)
            return std::nullopt;
        return sqlitedialect::readSqliteRows(db.connectionName(), h, sql, params, names, rows, error, changed);
    }

    void closingConnection(const QString& connectionName) const override
    {
        sqlitedialect::releaseStatements(connectionName);
    }

private:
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

    // Another connection holds the write lock (another program on the same
    // file, a worker of this one): waited for while the write's bound lasts
    // (ServerWaits::writeWaitMs; a statement of no write has that long of
    // its own), then given up, which the connection reports as a lock wait
    // that ran out, not as a clash to try again: the wait was the whole
    // bound. The wait is told to the user interface, once for a write. It
    // ends when its statement does (datalayer::EndBusyWait).
    static int busyWait(void*, int count)
    {
        static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        datalayer::StatementWaitWatch& watch = datalayer::BusyWait(count == 0);
        if (watch.expired()) {
            watch.giveUp();
            return 0;
        }
        int delay = kDelaysMs[std::min<size_t>(size_t(count), std::size(kDelaysMs) - 1)];
        if (const int check = watch.msUntilCheck(); check >= 0)
            delay = std::clamp(check, 1, delay);
        sqlite3_sleep(delay);
        watch.stillWaiting();
        return 1;
    }

    static bool setUp(QSqlDatabase& db, QString* error)
    {
        sqlite3* h = handleOf(db);
        if (h)
            sqlite3_busy_handler(h, busyWait, nullptr);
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
        if (datalayer::runStatements(
                db, {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA foreign_keys=ON"),
                     QStringLiteral("PRAGMA cache_size=-32768")},
                error))
            return true;
        // The log files are made here: on a full disk SQLite says only
        // "disk I/O error"; the reason goes with it, in the words the data
        // layer knows whatever the user's language.
        const int system = sqlite3_system_errno(h);
        if ((sqlite3_extended_errcode(h) & 0xff) == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT))
            *error += QStringLiteral(" (No space left on device)");
        return false;
    }
};

}  // namespace

const SqlDialect& SqlDialect::sqlite()
{
    static const SqliteDialect d;
    return d;
}

namespace sqlitedialect {

sqlite3* handleOf(const QSqlDatabase& db)
{
    return static_cast<sqlite3*>(datalayer::driverHandle(db, {"sqlite3*"}));
}

}  // namespace sqlitedialect
