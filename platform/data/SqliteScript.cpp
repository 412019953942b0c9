// The SQLite dialect's scripts from outside the program: statements read by
// SQLite's own parser, one prepare at a time, and what a script may not do
// found as it is prepared (the authorizer).

#include "platform/data/SqliteDialect.h"

namespace {

// Denies, while installed, every statement that begins, ends or steps
// inside a transaction: BEGIN, COMMIT, END, ROLLBACK (SQLITE_TRANSACTION)
// and SAVEPOINT, RELEASE, ROLLBACK TO (SQLITE_SAVEPOINT); and ATTACH and
// DETACH, which would reach other database files. SQLite asks as it
// prepares a statement (and prepares it again after a change of the
// schema), never as it runs one already prepared.
struct ScriptGuard {
    enum class Denied { Nothing, Transaction, OtherFile };
    sqlite3* h;
    Denied denied = Denied::Nothing;

    explicit ScriptGuard(sqlite3* handle) : h(handle) { sqlite3_set_authorizer(h, &ScriptGuard::judge, this); }
    ~ScriptGuard() { sqlite3_set_authorizer(h, nullptr, nullptr); }
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;

    static int judge(void* self, int action, const char*, const char*, const char*, const char*)
    {
        Denied& denied = static_cast<ScriptGuard*>(self)->denied;
        switch (action) {
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            denied = Denied::Transaction;
            return SQLITE_DENY;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            denied = Denied::OtherFile;
            return SQLITE_DENY;
        default:
            return SQLITE_OK;
        }
    }
};

QString errorOf(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

}  // namespace

namespace sqlitedialect {

bool runScript(const QSqlDatabase& db, const QString& script, QString* refused, QString* error)
{
    sqlite3* h = handleOf(db);
    if (!h) {
        *error = QStringLiteral("The database connection is not open");
        return false;
    }
    if (sqlite3_get_autocommit(h)) {
        *error = QStringLiteral("A script runs inside a transaction");
        return false;
    }
    const QByteArray text = script.toUtf8();
    const char* at = text.constData();
    const char* const end = at + text.size();
    ScriptGuard guard(h);
    while (at < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = end;
        const int rc = sqlite3_prepare_v2(h, at, int(end - at), &st, &tail);
        bool ok = true;
        if (guard.denied != ScriptGuard::Denied::Nothing) {
            *refused = QString::fromUtf8(at, (tail > at && tail <= end ? tail : end) - at);
            *error = guard.denied == ScriptGuard::Denied::Transaction ? kScriptControlsTransactionMessage
                                                                     : kScriptAttachesMessage;
            ok = false;
        } else if (rc != SQLITE_OK) {
            *error = errorOf(h);
            ok = false;
        } else if (!st) {
            // Only blanks and comments were left, or SQLite read no
            // further (a NUL character): the rest never runs unseen.
            if (tail < end) {
                *error = kScriptHoldsNulMessage;
                ok = false;
            }
            return ok;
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
        if (!ok)
            return false;
        at = tail;
    }
    return true;
}

bool endsStatement(const QString& text)
{
    return sqlite3_complete((text + QLatin1Char(';')).toUtf8().constData()) != 0;
}

}  // namespace sqlitedialect
