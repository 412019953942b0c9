// The SQLite dialect's direct read path: statements prepared, bound and
// stepped through SQLite's own library, with the prepared statements kept
// per connection.

#include "platform/data/SqliteDialect.h"
#include "platform/data/RowStore.h"

#include <QMutex>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <unordered_map>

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

}  // namespace

namespace sqlitedialect {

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

void releaseStatements(const QString& connection)
{
    StatementCache::instance().release(connection);
}

}  // namespace sqlitedialect
