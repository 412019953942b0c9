#pragma once
// What the files of the PostgreSQL dialect share; not for the data layer's
// callers. PostgresDialect.cpp holds the dialect itself (its SQL text,
// connections and transactions) and hands on to PostgresReadPath.cpp (rows
// read straight through libpq), PostgresScript.cpp (scripts from outside
// the program) and PostgresAdmin.cpp (databases made, dropped, backed up,
// restored and swapped).

#include "platform/data/DataLayerPrivate.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class RowStore;

namespace postgresdialect {

// The libpq connection under a Qt connection; null when Qt's driver has
// none or is not the PostgreSQL one. Qt's driver counts a connection whose
// session is gone as not open, but still holds it.
PGconn* pgHandleOf(const QSqlDatabase& db);

// How every transaction of the program begins on the server: at the
// isolation the program's writes are made for (each re-reads under lock
// what it depends on), whatever default the database or the login has
// (default_transaction_isolation = serializable would fail a write that
// meets another with the server's "could not serialize access"). Its
// access mode is the server's: a read-only database stays read-only.
inline const QString kBeginTransaction = QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");

// False, with ServerTooOldMessage naming the server's version in *why,
// when the server of the connection is older than the program can use
// (PostgreSQL 13): checked before anything is done on it. A connection
// that is already gone is judged by nothing but that: false with the
// server's reason.
bool serverRecentEnough(const QSqlDatabase& db, QString* why);

// A second session of the same login, asked for on a thread of its own
// while one of the program's waits for its first reply, with SELECT 1 run
// on it. A pooler holds that waiting statement in its queue whether the
// pool's server sessions are all taken or the server is down, and drops
// its cancel; a pooler that cannot reach (or log in to) the server refuses
// a new session at once with its reason (PgBouncer: "server login has
// been failing, try again later (server_login_retry)"): serverDown(), the
// words in said(). Any other answer (let in, held in the queue as well,
// refused for another reason) says nothing of the server, and the wait
// goes on to its bound. Stopped, or destroyed, it lets go of a statement
// still in the queue and closes its session; the pooler sees one session
// more, and only while a statement waits.
class SecondSession {
public:
    // How long a reply is waited for before one is asked for: through a
    // pooler a statement that begins work, or an open, is answered in
    // milliseconds; straight to the server in a tenth of a second.
    static constexpr int kAskAfterMs = 1000;

    // libpq's keywords and their values.
    using Params = std::vector<std::pair<QByteArray, QByteArray>>;
    // For the server and login of the settings, on the database named.
    static Params paramsOf(const ConnectionSettings& settings, const QString& database);
    // As the session c was opened.
    static Params paramsOf(PGconn* c);

    SecondSession() = default;
    ~SecondSession() { stop(); }
    SecondSession(const SecondSession&) = delete;
    SecondSession& operator=(const SecondSession&) = delete;

    // Asks for one (a former one is stopped first); answered, when given,
    // is called on its thread once it has answered.
    void ask(const Params& params, std::function<void()> answered = {});
    bool asked() const { return m_state != nullptr; }
    // Asked, and not answered yet.
    bool pending() const;
    bool serverDown() const;
    QString said() const;
    void stop();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// datalayer::openQtConnection with Qt's PostgreSQL driver on the server,
// login and database given, run on a thread of its own while the calling
// thread waits for it as for a statement's reply: a wait that lasts is
// told to the calling thread's observer (SetStatementWaitObserver), and it
// is bounded as a write is (ServerWaits::writeWaitMs, or what is left of
// the write it belongs to). A pooler whose server sessions are all taken
// holds a new session's first statement, which Qt's driver sends as it
// opens and waits for without a bound, until one is free (PgBouncer:
// query_wait_timeout, 120 s), and takes no cancel request for it; one that
// cannot reach the server holds it the same way. Once the open has waited
// a moment a SecondSession is asked for: when it finds the server down,
// the open fails at once with the pooler's words; else, given up at the
// bound, with ServerBusyMessage. The opening thread finishes on its own
// and closes what it opened. The connection opened belongs to the calling
// thread.
bool openWatched(const QString& name, const ConnectionSettings& settings, const QString& database,
                 const std::function<bool(QSqlDatabase&, QString*)>& setUp, QString* error);

// Sets up a Qt connection for the server and login of the settings, on the
// database of that name.
std::function<void(QSqlDatabase&)> configureFor(const ConnectionSettings& settings, const QString& database);

// Sets up a session just opened as every session of the program is
// (SqlDialect::sessionStatements: the server's bounds of ServerWaits among
// them) and reads back the bounds and the server's own number of the
// session (SqlDialect::sessionId). False with the reason when the server
// refuses them or does not hold them (kSessionSettingsRefusedMessage),
// when a pooler in front of it ends the session as a transaction begins
// (kStatementPoolingMessage), or with the server's words when the session
// is lost.
bool startSession(QSqlDatabase& db, QString* error);

// The libpq settings that find a silent server (keepalives, TCP user
// timeout) for the waits given, each as key=value: the program's sessions
// and the server's own programs (pg_dump, pg_restore) use the same.
QStringList silentServerSettings(const ServerWaits& waits);

// --- PostgresReadPath.cpp

// SqlDialect::readRows.
std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                             QStringList* names, RowStore* rows, QString* error, qint64* changed);

// --- PostgresScript.cpp (as SqlDialect says)

ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script);
bool runScript(const QSqlDatabase& db, const QString& script, QString* error);
std::optional<bool> endsStatement(const QSqlDatabase& db, const QString& text, QString* error);

// --- PostgresAdmin.cpp (as SqlDialect says)

bool createDatabase(const ConnectionSettings& settings, QString* error);
bool dropDatabase(const ConnectionSettings& settings, QString* error);
bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error);
bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                          QString* error, bool* unreadable);
bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog, QString* error);

}  // namespace postgresdialect
