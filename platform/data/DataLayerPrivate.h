#pragma once
// What the files of the data layer share; not for its callers.

#include "platform/data/DataLayer.h"
#include "platform/data/SessionState.h"
#include "platform/data/SqlDialect.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace datalayer {

// The server's text of an error, else the driver's.
QString errorTextOf(const QSqlError& e);

// A Qt connection name not used before in this process.
QString newConnectionName();

// Adds the Qt connection `name` for driver, lets configure set it up, opens
// it and runs setUp on it. On any failure the reason goes to *error and the
// Qt connection is removed again.
bool openQtConnection(const QString& driver, const QString& name, const std::function<void(QSqlDatabase&)>& configure,
                      const std::function<bool(QSqlDatabase&, QString*)>& setUp, QString* error);

// The engine's own handle (sqlite3*, PGconn*) under a Qt connection, when
// Qt's driver hands one out under one of these type names; null otherwise.
void* driverHandle(const QSqlDatabase& db, std::initializer_list<const char*> typeNames);

// True when sql changes rows: INSERT, UPDATE, DELETE, MERGE, or WITH
// around one of them.
bool changesRows(const QString& sql);

// Runs statements on db, stopping at the first that fails (its error in
// *error).
bool runStatements(QSqlDatabase& db, const QStringList& statements, QString* error);

// The line of a script (counted from 1) that holds the character at index,
// and its text, trimmed and cut short after `shown` characters ("…").
struct ScriptLine {
    int number = 1;
    QString text;
};
ScriptLine scriptLineAt(const QString& script, qsizetype index, qsizetype shown);

// Which way a COPY statement would pass its data through psql, as
// PostgreSQL's parser reads it whichever engine met it:
// kScriptCopyToClient, else kScriptCopyFromClient.
QString copyKindOf(const QString& statement);

// Dates and times as the 'yyyy-MM-dd HH:mm:ss' text the columns hold (on
// PostgreSQL taken as a timestamp without any time zone shift; Qt would send
// a QDateTime as UTC with a zone); bools as 0/1.
QVariant dateTimeAsText(const QVariant& value);

// "yyyy-MM-dd HH:mm:ss" of a date and time as VariantToText writes it;
// nothing for a year outside 1..9999 or an invalid date or time.
std::optional<QString> plainDateTimeText(const QDate& date, const QTime& time);
// The same 19 characters written into out (char or char16_t); false where
// plainDateTimeText gives nothing.
template <typename Char>
bool writePlainDateTime(const QDate& date, const QTime& time, Char* out)
{
    if (!date.isValid() || !time.isValid())
        return false;
    int year, month, day;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return false;
    const auto put = [out](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = Char('0' + value % 10);
    };
    put(0, year, 4);
    out[4] = Char('-');
    put(5, month, 2);
    out[7] = Char('-');
    put(8, day, 2);
    out[10] = Char(' ');
    put(11, time.hour(), 2);
    out[13] = Char(':');
    put(14, time.minute(), 2);
    out[16] = Char(':');
    put(17, time.second(), 2);
    return true;
}

// The UTC offsets of a time zone between its transitions, read once, so that
// a local date and time far from any transition finds its offset by a binary
// search instead of a look-up in the zone's rules for every value.
class ZoneOffsets {
public:
    explicit ZoneOffsets(const QTimeZone& zone);
    // The offset in seconds of the local date (Julian day) and time
    // (milliseconds of the day): nothing when it lies within two days of a
    // transition (where it may not exist or exist twice), outside the years
    // 1900 to 2199, or when the zone is not valid.
    std::optional<int> offsetOf(qint64 julianDay, int msecs) const;
    // The system's zone, read when first asked for.
    static const ZoneOffsets& system();

private:
    std::vector<qint64> m_at;  // transitions, msecs since the epoch in UTC
    std::vector<int> m_offsets;  // m_offsets[i] holds before m_at[i], the last after the last
    qint64 m_from = 0, m_to = 0;  // the local msecs covered
    bool m_valid = false;
};

// The waits of one write (RunInTransaction), its tries together: when they
// are given up, and the observer told that the write waits, which is told
// its end as the write ends.
struct WriteWait {
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    StatementWaitObserver told;
    WaitCause cause = WaitCause::Reply;
    // A statement of it was cancelled at the deadline: the server may take
    // the request only as the next statement runs.
    bool cancelled = false;
    // The bound it started with (ms; -1: none).
    int boundMs = -1;
};

// The statement the calling thread runs on a connection now (made by the
// connection around it; an inner one stands in for the outer while it
// lives): the write it belongs to, if any, and whether its wait was given
// up at the write's bound (its failure is then a LockTimeout).
class StatementScope {
public:
    explicit StatementScope(WriteWait* write);
    ~StatementScope();
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

    // The calling thread's, or null.
    static StatementScope* current();
    WriteWait* write() const { return m_write; }
    bool gaveUp() const { return m_gaveUp; }
    void setGaveUp() { m_gaveUp = true; }
    bool abandoned() const { return m_abandoned; }
    const QString& serverDown() const { return m_serverDown; }
    void setAbandoned(const QString& serverDown)
    {
        m_abandoned = true;
        m_serverDown = serverDown;
    }

private:
    WriteWait* m_write;
    StatementScope* m_outer;
    bool m_gaveUp = false;
    bool m_abandoned = false;
    QString m_serverDown;
};

// True when the calling thread's statement gave up its wait at its bound.
bool StatementGaveUp();
// The desk ended the session of the calling thread's statement itself,
// which a pooler held in its queue, and the statement is given up: at its
// bound, its cancel unanswered (a pooler takes none for a desk it has lent
// no server session yet), and its failure is that of the wait, not of a
// lost server; or as soon as a second session found the server behind the
// pooler down (serverDown: the pooler's words), which is its failure.
void StatementAbandoned(const QString& serverDown = QString());
// True when it did; *serverDown: the pooler's words, or empty.
bool StatementWasAbandoned(QString* serverDown = nullptr);
// The bound of the calling thread's write, in whole seconds (at least 1);
// ServerWaits::writeWaitMs when the statement belongs to no write.
int WriteBoundSeconds();
// The server says the calling thread's statement was cancelled: when its
// write had cancelled one at its deadline, it is that (a request that came
// as the next statement ran), and the statement counts as given up.
void StatementCancelled();

// One statement's wait on its database, for the observer of the calling
// thread (SetStatementWaitObserver) and for the bound of its write: made as
// the statement goes out. The wait asks msUntilCheck() how long it may
// block before it must call stillWaiting() (-1: as long as it likes);
// stillWaiting() tells the observer once the wait has lasted long enough,
// and the end is told as the watch goes (as the write ends, for a
// statement of a write). Once expired() the wait is to be given up
// (giveUp(): the statement then fails as a LockTimeout). bounded: a wait
// that belongs to no write ends after ServerWaits::writeWaitMs of its own
// (an embedded database's lock); else only a write bounds it.
class StatementWaitWatch {
public:
    StatementWaitWatch(WaitCause cause, bool bounded);
    ~StatementWaitWatch();
    StatementWaitWatch(const StatementWaitWatch&) = delete;
    StatementWaitWatch& operator=(const StatementWaitWatch&) = delete;

    int msUntilCheck() const;
    void stillWaiting();
    bool expired() const;
    void giveUp();
    // True when it has a bound (it belongs to a write, or was made bounded).
    bool bounded() const { return !m_deadline.isForever(); }

private:
    StatementWait said(bool waiting) const;

    StatementWaitObserver m_observer;
    QElapsedTimer m_clock;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    WriteWait* m_write = nullptr;
    int m_afterMs = 0;
    WaitCause m_cause;
    bool m_told = false;
    bool m_gaveUp = false;
};

// The calling thread's wait for an embedded database's write lock, which
// the engine's busy handler waits out on its own: begun anew when fresh is
// true (the handler's first call of a wait), ended by EndBusyWait when the
// statement is over.
StatementWaitWatch& BusyWait(bool fresh);
void EndBusyWait();
// Ends the calling thread's busy wait as the statement it belongs to ends.
struct BusyWaitScope {
    BusyWaitScope() = default;
    ~BusyWaitScope() { EndBusyWait(); }
    BusyWaitScope(const BusyWaitScope&) = delete;
    BusyWaitScope& operator=(const BusyWaitScope&) = delete;
};

// SQL text literal of text (for the dialects' own format strings only).
QString sqlString(const QString& text);

// One piece of a date pattern: a picture ("yyyy", "MM", ...) or literal text.
struct PatternPiece {
    bool picture;
    QString text;
};
std::vector<PatternPiece> splitPattern(const QString& pattern);

}  // namespace datalayer

struct ConnectionObject::Impl {
    QString name;  // Qt connection name while open
    QString connectionString;
    ConnectionSettings settings;
    const SqlDialect* engine = &SqlDialect::sqlite();
    // Where the session and its transaction stand (SessionState.h). The Qt
    // connection (name) is there whenever the session is live.
    datalayer::SessionState session;
    int savepointDepth = 0;  // savepoints open through tolerant()
    QString error;
    QString lastTransFailure;  // the latest failing statement of the open transaction
    FailureKind failureKind = FailureKind::None;  // of the latest statement
    FailureKind transFailureKind = FailureKind::None;  // of the transaction's first failure
    // The server's text when the open transaction's session went (empty
    // when none).
    QString transLostDetail;
    QThread* thread = nullptr;
    // The statement that begins a transaction on the session (with the
    // server's bounds; LongRunningWork lifts them).
    QString begin;
    // LongRunningWork objects alive on this connection.
    int longWork = 0;
    // The waits of the write running on it (RunInTransaction), if any.
    datalayer::WriteWait* write = nullptr;
    // Failed prepared statements of an aborted transaction: they can only
    // be freed once the transaction (or savepoint) is rolled back.
    std::vector<QSqlQuery> parked;

    ~Impl();

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    const SqlDialect& dialect() const { return *engine; }
    bool foreignThread() const { return thread && QThread::currentThread() != thread; }
    static QString& foreignThreadError();

    // False (with the reason) when the connection is not open or belongs
    // to another thread.
    bool usable();
    // usable() with a transaction open; false (with the reason) otherwise.
    bool transactionOpen();
    // Records a failure; inside a transaction it is also the cause a later
    // COMMIT reports. A failure that lost the session is marked as such.
    void fail(const QString& why);
    // Runs attempt (the statement sql, whose Qt queries end with it) when
    // the connection is ready for one. When the statement finds the session
    // gone outside a transaction, it runs once more on a new session. A
    // statement outside a transaction that changes rows commits as it ends,
    // and a reply lost with the session would leave its outcome a guess: on
    // an engine whose replies can be lost it runs as a transaction of its
    // own, whose COMMIT is resolved like any other (ownTransaction).
    template <typename Attempt>
    bool mended(const QString& sql, Attempt&& attempt)
    {
        const datalayer::StatementScope statement(write);
        const datalayer::BusyWaitScope waitEnds;
        if (!readyForStatement())
            return false;
        if (!session.inTransaction() && !dialect().transactionIdQuery().isEmpty() && datalayer::changesRows(sql))
            return ownTransaction(attempt);
        if (attempt())
            return true;
        // A statement given up at its write's bound is not run again.
        if (session.value() != datalayer::SessionState::Gone || datalayer::StatementGaveUp())
            return false;
        return reconnect() && attempt();
    }
    // Runs attempt inside a transaction and commits it. A session lost
    // before the COMMIT, or with a COMMIT the server rolled back, took the
    // work with it: it runs once more on a new session. A COMMIT whose
    // outcome the server cannot tell fails as OutcomeUnknown.
    bool ownTransaction(const std::function<bool()>& attempt);
    // The transaction calls of ConnectionObject.
    bool beginTrans();
    bool commitTrans();
    bool rollbackTrans();
    // Whether a statement may run: false (the reason set) inside a lost
    // transaction, or when a session known to be gone cannot be replaced.
    bool readyForStatement();
    // True (and marked) when the session is known to be gone.
    bool sessionLost();
    // Marks the session gone, detail being the server's text: the error
    // says what the user has lost.
    void markLost(const QString& detail);
    // Opens a new session with the same settings in place of the lost one.
    bool reconnect();
    // A session was opened under name: it is taken as the connection's.
    void sessionOpened(const QString& name);
    // Runs the dialect's statements that lift (on) or restore the server's
    // bounds on the session; false with the error set.
    bool setLongWork(bool on);
    // The session went while COMMIT of the transaction with that id (NULL:
    // it changed nothing) waited for its reply; serverSession is the
    // server's number of the session that ran it, as the transaction read
    // it: asks the server on a new session what became of it. The
    // transaction has ended; true when it committed, else the reason set
    // (rolled back, or unknown).
    bool resolveLostCommit(const QVariant& id, const QVariant& serverSession);
    // The values of the first row of sql (none when there is no row; a
    // NULL value is an invalid QVariant); nullopt with the error set when
    // it fails.
    std::optional<QVariantList> firstRow(const QString& sql, const QVariantList& params = {});
    // The first of them (invalid when there is none).
    std::optional<QVariant> firstValue(const QString& sql, const QVariantList& params = {});
    // Closes and removes the Qt connection; the connection stays open.
    void dropQtConnection();
    // Runs sql with params on q; sets or clears the error. NUMERIC comes as
    // a double, or as its text where the reader keeps money exactly.
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& params,
             QSql::NumericalPrecisionPolicy numbers = QSql::LowPrecisionDouble);
    // Runs sql with values already bound as the dialect says straight
    // through the engine's library where the dialect can: nullopt when it
    // cannot (nothing ran), else whether it worked, the error set or cleared.
    std::optional<bool> runDirect(const QString& sql, const QVariantList& bound, qint64* changed);
    // A statement of our own (transaction control), no values.
    bool control(const QString& sql);
    // The transaction is over: its failed statements can go, and a session
    // it lost is left to be opened again.
    void endTransaction();
    // The reason of a statement refused inside a lost transaction.
    bool refuseInLostTransaction();
    void closeDb();
};

namespace datalayer {

// The waits of one write on connection (RunInTransaction), its tries
// together, bounded by ServerWaits::writeWaitMs from now (no bound under
// LongRunningWork); the observer told that the write waits is told its end
// as the scope goes.
class WriteWaitScope {
public:
    explicit WriteWaitScope(ConnectionObject& connection);
    ~WriteWaitScope();
    WriteWaitScope(const WriteWaitScope&) = delete;
    WriteWaitScope& operator=(const WriteWaitScope&) = delete;

    // The bound has passed: no more tries.
    bool spent() const { return m_wait.deadline.hasExpired(); }
    // What is left of it (ms); -1 when there is no bound.
    qint64 remainingMs() const { return m_wait.deadline.remainingTime(); }

private:
    std::shared_ptr<ConnectionObject::Impl> m_connection;  // null when it is not this thread's
    WriteWait m_wait;
    WriteWait* m_outer = nullptr;
};

}  // namespace datalayer
