// The embedded database: SQLite, one file per database under DataBase/.

#include "platform/data/DataLayerPrivate.h"
#include "platform/data/RowStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>

#include <sqlite3.h>

using datalayer::PatternPiece;
using datalayer::splitPattern;
using datalayer::sqlString;

namespace {

// Binds a value as Qt's SQLite driver would.
int bindValue(sqlite3_stmt* st, int index, const QVariant& v)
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
    default: {
        const QString t = v.toString();
        return sqlite3_bind_text16(st, index, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

// Steps a statement straight into the row store: values go in as SQLite
// hands them over (texts as UTF-8), with the types Qt's driver gives
// (whole numbers qlonglong, reals double, texts QString, blobs QByteArray).
bool readSqliteRows(sqlite3* h, const QString& sql, const QVariantList& params, QStringList* names, RowStore* rows,
                    QString* error, qint64* changed)
{
    auto fail = [&](sqlite3_stmt* st) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return false;
    };
    sqlite3_stmt* st = nullptr;
    const void* tail = nullptr;
    if (sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &st, &tail) != SQLITE_OK)
        return fail(st);
    if (tail) {
        const qsizetype used = (static_cast<const char16_t*>(tail) - reinterpret_cast<const char16_t*>(sql.utf16()));
        if (!sql.mid(used).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            *error = QStringLiteral("Unable to execute multiple statements at a time");
            return false;
        }
    }
    if (sqlite3_bind_parameter_count(st) != params.size()) {
        sqlite3_finalize(st);
        *error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(st, i + 1, params.at(i)) != SQLITE_OK)
            return fail(st);
    const int n = sqlite3_column_count(st);
    names->clear();
    for (int i = 0; i < n; ++i)
        *names << QString::fromUtf8(sqlite3_column_name(st, i)).remove(QLatin1Char('"'));
    rows->setColumnCount(n);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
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
        return fail(st);
    sqlite3_finalize(st);
    if (changed)
        *changed = sqlite3_changes64(h);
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

    std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                                 QStringList* names, RowStore* rows, QString* error,
                                 qint64* changed) const override
    {
        sqlite3* h = handleOf(db);
        if (!h)
            return std::nullopt;
        return readSqliteRows(h, sql, params, names, rows, error, changed);
    }

private:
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

    static bool setUp(QSqlDatabase& db, QString* error)
    {
        sqlite3* h = handleOf(db);
        if (!h
            || sqlite3_create_function_v2(h, "GETDATE", 0, SQLITE_UTF8, nullptr, getDate, nullptr, nullptr, nullptr)
                != SQLITE_OK) {
            *error = QStringLiteral("Cannot register GETDATE() on the database");
            return false;
        }
        // Foreign keys are enforced as PostgreSQL enforces them.
        return datalayer::runStatements(
            db, {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA foreign_keys=ON")}, error);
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
