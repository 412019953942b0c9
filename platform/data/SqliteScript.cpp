// The SQLite dialect's scripts from outside the program: statements read by
// SQLite's own parser, one prepare at a time, and transaction control found
// as it is prepared (the authorizer).

#include "platform/data/SqliteDialect.h"

namespace {

// Denies, while installed, every statement that begins, ends or steps
// inside a transaction: BEGIN, COMMIT, END, ROLLBACK (SQLITE_TRANSACTION)
// and SAVEPOINT, RELEASE, ROLLBACK TO (SQLITE_SAVEPOINT). SQLite asks as it
// prepares a statement (and prepares it again after a change of the
// schema), never as it runs one already prepared.
struct TransactionGuard {
    sqlite3* h;
    bool denied = false;

    explicit TransactionGuard(sqlite3* handle) : h(handle) { sqlite3_set_authorizer(h, &TransactionGuard::judge, this); }
    ~TransactionGuard() { sqlite3_set_authorizer(h, nullptr, nullptr); }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    static int judge(void* self, int action, const char*, const char*, const char*, const char*)
    {
        if (action != SQLITE_TRANSACTION && action != SQLITE_SAVEPOINT)
            return SQLITE_OK;
        static_cast<TransactionGuard*>(self)->denied = true;
        return SQLITE_DENY;
    }
};

QString errorOf(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

}  // namespace

namespace sqlitedialect {

bool runScript(const QSqlDatabase& db, const QString& script, bool guarded, QString* refused, QString* error)
{
    sqlite3* h = handleOf(db);
    if (!h) {
        *error = QStringLiteral("The database connection is not open");
        return false;
    }
    const QByteArray text = script.toUtf8();
    const char* at = text.constData();
    const char* const end = at + text.size();
    bool ok = true;
    {
        std::optional<TransactionGuard> guard;
        if (guarded)
            guard.emplace(h);
        while (ok && at < end) {
            sqlite3_stmt* st = nullptr;
            const char* tail = end;
            const int rc = sqlite3_prepare_v2(h, at, int(end - at), &st, &tail);
            if (guard && guard->denied) {
                *refused = QString::fromUtf8(at, (tail > at && tail <= end ? tail : end) - at);
                ok = false;
            } else if (rc != SQLITE_OK) {
                *error = errorOf(h);
                ok = false;
            } else if (!st) {
                // Only blanks and comments were left, or SQLite read no
                // further (a NUL character): the rest never runs unseen.
                if (tail < end) {
                    *error = QStringLiteral("The script holds a NUL character");
                    ok = false;
                }
                break;
            } else {
                int step;
                while ((step = sqlite3_step(st)) == SQLITE_ROW) {
                }
                if (step != SQLITE_DONE) {
                    *error = errorOf(h);
                    ok = false;
                }
            }
            sqlite3_finalize(st);
            at = tail;
        }
    }
    if (!guarded && !sqlite3_get_autocommit(h)) {
        // The script began a transaction and did not end it.
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        if (ok)
            *error = kScriptLeftTransactionOpenMessage;
        ok = false;
    }
    return ok;
}

bool endsStatement(const QString& text)
{
    return sqlite3_complete((text + QLatin1Char(';')).toUtf8().constData()) != 0;
}

}  // namespace sqlitedialect
