// The SQLite dialect's scripts from outside the program: statements read by
// SQLite's own parser, one prepare at a time, and what a script may not do
// found as it is prepared (the authorizer).

#include "platform/data/SqliteDialect.h"

#include <algorithm>
#include <cctype>

namespace {

// True for a PRAGMA that sets what every connection of the process shares,
// as SQLite documents them: the heap limits (sqlite3_soft_heap_limit64 and
// sqlite3_hard_heap_limit64 underneath) and the folders for temporary and
// data files (the globals sqlite3_temp_directory and, on Windows,
// sqlite3_data_directory). Every other PRAGMA acts on its own connection,
// which ends with the script's session, or on the database file, within
// the script's transaction.
bool setsProcess(const char* pragma)
{
    for (const char* name : {"hard_heap_limit", "soft_heap_limit", "temp_store_directory", "data_store_directory"})
        if (sqlite3_stricmp(pragma, name) == 0)
            return true;
    return false;
}

// Denies, while installed, every statement that begins, ends or steps
// inside a transaction: BEGIN, COMMIT, END, ROLLBACK (SQLITE_TRANSACTION)
// and SAVEPOINT, RELEASE, ROLLBACK TO (SQLITE_SAVEPOINT); ATTACH and
// DETACH, which would reach other database files; and a PRAGMA that sets
// what the whole process shares (setsProcess; reading it is left alone).
// SQLite asks as it prepares a statement (and prepares it again after a
// change of the schema), never as it runs one already prepared; it names
// the PRAGMA as its parser read it, unquoted. While a script is only
// judged, every other PRAGMA is passed over as it is prepared: SQLite
// carries out many of them (foreign_keys, query_only, hard_heap_limit, ...)
// as it prepares them, not as they run.
// Meanwhile the connection is defensive (SQLITE_DBCONFIG_DEFENSIVE: no
// edits of the schema through writable_schema, no journal_mode=OFF, no
// schema_version=N, no writes to shadow tables), and fts3_tokenizer() takes
// no routine's address from SQL; both are put back as they were after.
struct ScriptGuard {
    enum class Denied { Nothing, Transaction, OtherFile, Process };
    sqlite3* h;
    bool judging;
    Denied denied = Denied::Nothing;
    struct Switch {
        int option;
        int during;
        int before = 0;
    };
    Switch switches[2] = {{SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0}};

    ScriptGuard(sqlite3* handle, bool onlyJudging) : h(handle), judging(onlyJudging)
    {
        for (Switch& s : switches) {
            sqlite3_db_config(h, s.option, -1, &s.before);
            sqlite3_db_config(h, s.option, s.during, nullptr);
        }
        sqlite3_set_authorizer(h, &ScriptGuard::judge, this);
    }
    ~ScriptGuard()
    {
        sqlite3_set_authorizer(h, nullptr, nullptr);
        for (const Switch& s : switches)
            sqlite3_db_config(h, s.option, s.before, nullptr);
    }
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;

    static int judge(void* self, int action, const char* first, const char* second, const char*, const char*)
    {
        ScriptGuard& guard = *static_cast<ScriptGuard*>(self);
        switch (action) {
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            guard.denied = Denied::Transaction;
            return SQLITE_DENY;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            guard.denied = Denied::OtherFile;
            return SQLITE_DENY;
        case SQLITE_PRAGMA:
            // first: the PRAGMA's name; second: the value it is given, or
            // null when it is only read.
            if (first && second && setsProcess(first)) {
                guard.denied = Denied::Process;
                return SQLITE_DENY;
            }
            return guard.judging ? SQLITE_IGNORE : SQLITE_OK;
        default:
            return SQLITE_OK;
        }
    }
};

ScriptJudgement::Verdict verdictOf(ScriptGuard::Denied denied)
{
    switch (denied) {
    case ScriptGuard::Denied::Transaction:
        return ScriptJudgement::Verdict::ControlsTransaction;
    case ScriptGuard::Denied::OtherFile:
        return ScriptJudgement::Verdict::AttachesFile;
    case ScriptGuard::Denied::Process:
        return ScriptJudgement::Verdict::SetsProcess;
    case ScriptGuard::Denied::Nothing:
        break;
    }
    return ScriptJudgement::Verdict::Runs;
}

// Prepares the statement at `at` of a script's UTF-8 text, which ends at
// `end` with its closing NUL. The length takes in the NUL: SQLite then
// reads the text where it is, where a length short of it makes it copy the
// whole rest of the script before every statement.
int prepareNext(sqlite3* h, const char* at, const char* end, sqlite3_stmt** st, const char** tail)
{
    return sqlite3_prepare_v2(h, at, int(end - at) + 1, st, tail);
}

QString errorOf(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

// The index in the script of a byte of its UTF-8 text.
qsizetype indexOfByte(const QByteArray& text, qsizetype byte)
{
    return QString::fromUtf8(text.constData(), byte).size();
}

// True when SQLite's parser stopped at the text itself, whatever the
// database holds: its syntax errors, which the same text meets again when
// it runs. Any other failure to prepare (a table that is not there) may be
// the script's own doing, by a statement before it that has not run.
bool syntaxError(const QString& error)
{
    return error.endsWith(QLatin1String(": syntax error")) || error.startsWith(QLatin1String("unrecognized token:"))
           || error == QLatin1String("incomplete input");
}

// True when only blanks and comments stand between from and to.
bool blankBetween(sqlite3* h, const char* from, const char* to)
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(h, from, int(to - from), &st, nullptr);
    sqlite3_finalize(st);
    return rc == SQLITE_OK && !st;
}

// True when the word at `at` is `word`, in any letter case, and ends there.
bool wordAt(const char* at, const char* end, const char* word)
{
    const qsizetype n = qsizetype(qstrlen(word));
    if (end - at < n || qstrnicmp(at, word, uint(n)) != 0)
        return false;
    const char next = at + n < end ? at[n] : ' ';
    return !(std::isalnum(uchar(next)) || next == '_' || next == '$' || uchar(next) >= 0x80);
}

// Where the statement that begins at `from` ends, past its ";", as SQLite
// reads statements (sqlite3_complete: quotes, comments and trigger bodies
// its own way), searched from `after`; end when the rest is that statement.
const char* statementEnd(const char* from, const char* after, const char* end)
{
    for (const char* p = std::max(from, after - 1); p < end; ++p) {
        if (*p != ';')
            continue;
        if (sqlite3_complete(QByteArray(from, p + 1 - from).constData()))
            return p + 1;
    }
    return end;
}

}  // namespace

namespace sqlitedialect {

ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script)
{
    ScriptJudgement j;
    sqlite3* h = handleOf(db);
    if (!h) {
        j.verdict = ScriptJudgement::Verdict::Fails;
        j.error = QStringLiteral("The database connection is not open");
        return j;
    }
    const QByteArray text = script.toUtf8();
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    ScriptGuard guard(h, true);
    // Each statement is prepared, as it will be to run, and finalized
    // unrun: the authorizer refuses as it is prepared.
    for (const char* at = begin; at < end;) {
        sqlite3_stmt* st = nullptr;
        const char* tail = end;
        const int rc = prepareNext(h, at, end, &st, &tail);
        sqlite3_finalize(st);
        if (tail <= at || tail > end)
            tail = end;
        if (guard.denied != ScriptGuard::Denied::Nothing) {
            j.verdict = verdictOf(guard.denied);
            j.at = indexOfByte(text, at - begin);
            j.statement = QString::fromUtf8(at, tail - at);
            return j;
        }
        if (rc == SQLITE_OK) {
            if (!st)
                break;  // only blanks and comments were left
            at = tail;
            continue;
        }
        const QString error = errorOf(h);
        // psql's input is found where SQLite stopped reading
        // (sqlite3_error_offset), never by looking for it in the text:
        // SQLite's tokenizer reads a quote, a quoted name or a comment
        // whole, backslashes and all, so a backslash it stops at stands
        // outside all of them (an unrecognized token): psql's command. A
        // statement that SQLite stops at its first word, COPY, with only
        // blanks and comments before it (as SQLite's parser finds them), is
        // PostgreSQL's COPY, as psql sends it with its data.
        const int offset = sqlite3_error_offset(h);
        const char* stoppedAt = offset >= 0 && offset < end - at ? at + offset : nullptr;
        if (stoppedAt && *stoppedAt == '\\') {
            j.verdict = ScriptJudgement::Verdict::PsqlCommand;
            j.at = indexOfByte(text, stoppedAt - begin);
            return j;
        }
        if (stoppedAt && syntaxError(error) && wordAt(stoppedAt, end, "COPY") && blankBetween(h, at, stoppedAt)) {
            j.verdict = ScriptJudgement::Verdict::PsqlCopy;
            j.at = indexOfByte(text, stoppedAt - begin);
            j.statement = QString::fromUtf8(stoppedAt, statementEnd(at, tail, end) - stoppedAt);
            return j;
        }
        if (syntaxError(error)) {
            j.verdict = ScriptJudgement::Verdict::Fails;
            j.error = error;
            return j;
        }
        at = statementEnd(at, tail, end);
    }
    return j;
}

bool runScript(const QSqlDatabase& db, const QString& script, QString* error)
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
    ScriptGuard guard(h, false);
    while (at < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = end;
        const int rc = prepareNext(h, at, end, &st, &tail);
        bool ok = true;
        if (guard.denied != ScriptGuard::Denied::Nothing) {
            // Met only now, where judging could not prepare it (it needs
            // what a statement before it makes): what ran is undone by the
            // caller.
            const QString statement = FirstSqlLine(QString::fromUtf8(at, (tail > at && tail <= end ? tail : end) - at));
            switch (guard.denied) {
            case ScriptGuard::Denied::Transaction:
                *error = kScriptEndedTransactionMessage.arg(statement);
                break;
            case ScriptGuard::Denied::Process:
                *error = kScriptSetsProcessMessage.arg(statement);
                break;
            default:
                *error = statement + QStringLiteral("：") + errorOf(h);
                break;
            }
            ok = false;
        } else if (rc != SQLITE_OK) {
            *error = errorOf(h);
            ok = false;
        } else if (!st) {
            return true;  // only blanks and comments were left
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
