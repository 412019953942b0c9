// The connection: opening, statements, transactions and savepoints, the
// same on every engine; what differs is asked of the connection's dialect.

#include "platform/data/DataLayerPrivate.h"
#include "platform/data/RowStore.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace datalayer {

QString errorTextOf(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    // Qt's PostgreSQL driver ends the text with "(SQLSTATE)", also when a
    // lost session's result has none: an empty "()" says nothing.
    if (t.endsWith(QLatin1String("()")))
        t = t.chopped(2).trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("warebook-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

bool openQtConnection(const QString& driver, const QString& name, const std::function<void(QSqlDatabase&)>& configure,
                      const std::function<bool(QSqlDatabase&, QString*)>& setUp, QString* error)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        configure(db);
        if (!db.open()) {
            *error = errorTextOf(db.lastError());
        } else {
            ok = setUp(db, error);
            if (!ok)
                db.close();
        }
    }
    if (!ok)
        QSqlDatabase::removeDatabase(name);
    return ok;
}

bool changesRows(const QString& sql)
{
    static const QRegularExpression firstWord(QStringLiteral("^[\\s(]*([A-Za-z]+)"));
    static const QRegularExpression changes(QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString word = firstWord.match(sql).captured(1).toUpper();
    if (word == QLatin1String("WITH"))
        return changes.match(sql).hasMatch();
    return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")
        || word == QLatin1String("MERGE");
}

bool runStatements(QSqlDatabase& db, const QStringList& statements, QString* error)
{
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *error = errorTextOf(q.lastError());
            return false;
        }
    }
    return true;
}

}  // namespace datalayer

using datalayer::errorTextOf;
using datalayer::SessionState;
using datalayer::SessionEvent;

QString OutcomeUnknownMessage(const QString& toCheck)
{
    return QStringLiteral("与服务器的连接中断,无法确认本次操作是否已保存,请先查看%1,确认没有保存再重试!")
        .arg(toCheck.isEmpty() ? QStringLiteral("相关数据") : toCheck);
}

namespace {

QMutex& serverWaitsMutex()
{
    static QMutex m;
    return m;
}

ServerWaits& serverWaits()
{
    static ServerWaits w;
    return w;
}

}  // namespace

void SetServerWaits(const ServerWaits& waits)
{
    QMutexLocker lock(&serverWaitsMutex());
    serverWaits() = waits;
}

ServerWaits CurrentServerWaits()
{
    QMutexLocker lock(&serverWaitsMutex());
    return serverWaits();
}

QString WithServerDetail(const QString& message, const QString& detail)
{
    const QString text = detail.trimmed();
    return text.isEmpty() ? message : message + QStringLiteral("\r\n\r\n") + text;
}

bool OpenFailureSaysWhy(const QString& text)
{
    const auto opensWith = [&text](const QString& message) {
        return text.startsWith(message.section(QLatin1Char('%'), 0, 0));
    };
    return opensWith(kDiskFullMessage) || IsServerTooOldMessage(text) || opensWith(kSessionSettingsRefusedMessage)
        || opensWith(kStatementPoolingMessage) || opensWith(kServerBusyMessage) || opensWith(kDatabaseReadOnlyMessage);
}

namespace {

// Open connections, so that the ones still open when the application object
// goes are closed while Qt SQL still exists (a global connection handle is
// destroyed after it). Never freed: handles may outlive every static.
struct LiveConnections {
    QMutex mutex;
    QSet<ConnectionObject::Impl*> set;
    QCoreApplication* cleanupFor = nullptr;
};

LiveConnections& liveConnections()
{
    static LiveConnections* live = new LiveConnections;
    return *live;
}

void closeLiveConnections()
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    for (ConnectionObject::Impl* impl : std::as_const(live.set))
        impl->closeDb();
    live.cleanupFor = nullptr;
}

void rememberConnection(ConnectionObject::Impl* impl)
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    live.set.insert(impl);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && live.cleanupFor != app) {
        live.cleanupFor = app;
        qAddPostRoutine(closeLiveConnections);
    }
}

void forgetConnection(ConnectionObject::Impl* impl)
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    live.set.remove(impl);
}

}  // namespace

// ---------------------------------------------------------------------------
// ConnectionObject::Impl

ConnectionObject::Impl::~Impl()
{
    forgetConnection(this);
    closeDb();
}

QString& ConnectionObject::Impl::foreignThreadError()
{
    thread_local QString text;
    return text;
}

bool ConnectionObject::Impl::usable()
{
    if (foreignThread()) {
        // Told to the calling thread only: the owner's state is not touched
        // from here.
        foreignThreadError() = QStringLiteral(
            "The database connection belongs to another thread; open one for this thread with openForThisThread()");
        return false;
    }
    if (!session.isOpen()) {
        error = QStringLiteral("The database connection is not open");
        return false;
    }
    return true;
}

bool ConnectionObject::Impl::transactionOpen()
{
    if (!usable())
        return false;
    if (!session.inTransaction()) {
        error = QStringLiteral("No transaction is open");
        return false;
    }
    return true;
}

void ConnectionObject::Impl::fail(const QString& why)
{
    error = why.isEmpty() ? QStringLiteral("The statement failed") : why;
    failureKind = dialect().classifyFailure(db(), error);
    QString serverDown;
    if (failureKind == FailureKind::ConnectionLost && !session.inTransaction()
        && datalayer::StatementWasAbandoned(&serverDown)) {
        // The desk ended the session itself: the server (a pooler whose
        // server sessions were all taken) had not begun the write within
        // its bound, or the server behind the pooler is down. Nothing of
        // it ran; the next statement opens a new session.
        if (!serverDown.isEmpty()) {
            markLost(serverDown);
            return;
        }
        session.on(SessionEvent::Lost);
        failureKind = FailureKind::LockTimeout;
        error = ServerSessionsTakenMessage(datalayer::WriteBoundSeconds());
        return;
    }
    if (failureKind == FailureKind::ConnectionLost) {
        markLost(why);
        return;
    }
    // A wait given up at its bound (a write's, or an embedded database's
    // lock) is a lock wait that ran out, whatever the engine calls it.
    if (datalayer::StatementGaveUp())
        failureKind = FailureKind::LockTimeout;
    if (failureKind == FailureKind::LockTimeout)
        error = WithServerDetail(session.inWrite() || write ? kOtherDeskChangingMessage : kOtherDeskHoldsDataMessage,
                                 error);
    else if (dialect().diskFull(db(), error))
        error = WithServerDetail(kDiskFullMessage, error);
    else if (dialect().readOnlyRefusal(error))
        error = WithServerDetail(kReadOnlyNotSavedMessage, error);
    if (session.inTransaction()) {
        lastTransFailure = error;
        if (transFailureKind == FailureKind::None)
            transFailureKind = failureKind;
    }
}

void ConnectionObject::Impl::markLost(const QString& detail)
{
    const bool firstLoss = !session.sessionGone();
    session.on(SessionEvent::Lost);
    failureKind = FailureKind::ConnectionLost;
    if (!session.inTransaction()) {
        // Said only when no new session can be had either; otherwise the
        // statement runs again.
        error = WithServerDetail(kServerUnreachableMessage, detail);
        return;
    }
    if (firstLoss) {
        transLostDetail = detail;
        lastTransFailure = WithServerDetail(kConnectionLostWorkMessage, detail);
    }
    transFailureKind = FailureKind::ConnectionLost;
    error = lastTransFailure;
}

bool ConnectionObject::Impl::sessionLost()
{
    if (session.liveSession() && dialect().sessionGone(name))
        markLost(QString());
    return session.sessionGone();
}

bool ConnectionObject::Impl::refuseInLostTransaction()
{
    error = lastTransFailure;
    failureKind = FailureKind::ConnectionLost;
    return false;
}

bool ConnectionObject::Impl::readyForStatement()
{
    if (!usable())
        return false;
    const bool gone = sessionLost();
    if (gone && session.inTransaction())
        return refuseInLostTransaction();
    return !gone || reconnect();
}

bool ConnectionObject::Impl::reconnect()
{
    // A server that restarts takes a moment to take sessions again; one
    // that is down answers at once, and the user waits for the message no
    // longer than a few seconds (one try to an unreachable host may take
    // the whole connect timeout).
    static constexpr ulong kWaitsMs[] = {0, 250, 500, 1000};
    const qint64 triesWithinMs = CurrentServerWaits().reconnectWithinMs;
    QElapsedTimer clock;
    clock.start();
    QString why;
    for (const ulong wait : kWaitsMs) {
        if (wait > 0) {
            if (clock.elapsed() > triesWithinMs)
                break;
            QThread::msleep(wait);
        }
        dropQtConnection();
        const QString fresh = datalayer::newConnectionName();
        if (dialect().openConnection(settings, fresh, &why)) {
            sessionOpened(fresh);
            if (longWork > 0 && !setLongWork(true))
                return false;
            error.clear();
            failureKind = FailureKind::None;
            return true;
        }
        // A server that refuses the program (a pooler that lends sessions
        // by statement, one too old) refuses it again.
        if (OpenFailureSaysWhy(why))
            break;
    }
    error = OpenFailureSaysWhy(why) ? why : WithServerDetail(kServerUnreachableMessage, why);
    failureKind = FailureKind::ConnectionLost;
    return false;
}

void ConnectionObject::Impl::sessionOpened(const QString& fresh)
{
    name = fresh;
    session.on(SessionEvent::Opened);
    begin = dialect().beginTransaction(true);
}

bool ConnectionObject::Impl::setLongWork(bool on)
{
    QString why;
    QSqlDatabase d = db();
    if (datalayer::runStatements(d, dialect().longWorkStatements(on), &why))
        return true;
    fail(why);
    return false;
}

std::optional<QVariantList> ConnectionObject::Impl::firstRow(const QString& sql, const QVariantList& params)
{
    QVariantList bound;
    for (const QVariant& p : params)
        bound << dialect().bindValue(p);
    QVariantList values;
    const bool read = mended(sql, [&] {
        values.clear();
        QStringList names;
        RowStore rows;
        QString why;
        if (const std::optional<bool> direct = dialect().readRows(db(), sql, bound, &names, &rows, &why)) {
            if (!*direct) {
                fail(why);
                return false;
            }
            error.clear();
            failureKind = FailureKind::None;
            if (rows.rowCount() > 0)
                for (int i = 0; i < names.size(); ++i)
                    values << rows.value(0, i);
            return true;
        }
        QSqlQuery q(db());
        if (!run(q, sql, params))
            return false;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i);
        return true;
    });
    return read ? std::optional<QVariantList>(values) : std::nullopt;
}

std::optional<QVariant> ConnectionObject::Impl::firstValue(const QString& sql, const QVariantList& params)
{
    const std::optional<QVariantList> row = firstRow(sql, params);
    return row ? std::optional<QVariant>(row->value(0)) : std::nullopt;
}

namespace {

// A transaction's id as the server gives it: a whole number, as text.
bool plausibleTransactionId(const QVariant& id)
{
    const QString text = id.toString();
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); })
        && text != QLatin1String("0");
}

}  // namespace

bool ConnectionObject::Impl::resolveLostCommit(const QVariant& id, const QVariant& serverSession)
{
    const QString lost = lastTransFailure;
    const QString detail = transLostDetail;
    // serverSession ran the transaction (behind a pooler not always the
    // one the desk opened on); the questions below open another.
    endTransaction();
    using Outcome = SqlDialect::TransactionOutcome;
    Outcome outcome = Outcome::Committed;  // a transaction without an id changed nothing
    if (!id.isNull() && !plausibleTransactionId(id)) {
        outcome = Outcome::Unknown;  // nothing the server could be asked about
    } else if (!id.isNull()) {
        // The server may not have found the old session gone yet, its
        // transaction still running and holding its locks (a user's retry
        // would wait on them): it is ended, and the answer is then the
        // server's rollback, or the commit it had made. The new session,
        // and a server that cannot be reached, are found by the question
        // itself.
        const qint64 within = CurrentServerWaits().outcomeWaitMs;
        bool ended = false;
        QElapsedTimer clock;
        clock.start();
        for (ulong wait = 20;; wait = std::min<ulong>(wait * 2, 500)) {
            const std::optional<QVariant> answer = firstValue(dialect().transactionOutcomeQuery(), {id});
            outcome = answer ? dialect().transactionOutcome(*answer) : Outcome::Unknown;
            if (outcome != Outcome::Running)
                break;
            if (!ended && serverSession.isValid() && !dialect().endLostSessionQuery().isEmpty()) {
                ended = true;
                // Refused (a role without the right), it is waited for as
                // before; the server ends it once it finds the desk gone.
                firstValue(dialect().endLostSessionQuery(), {serverSession, id});
                continue;
            }
            if (clock.elapsed() + qint64(wait) > within) {
                outcome = Outcome::Unknown;
                break;
            }
            QThread::msleep(wait);
        }
    }
    switch (outcome) {
    case Outcome::Committed:
        error.clear();
        failureKind = transFailureKind = FailureKind::None;
        lastTransFailure.clear();
        return true;
    case Outcome::RolledBack:
        error = lost;
        failureKind = transFailureKind = FailureKind::ConnectionLost;
        return false;
    default:
        error = WithServerDetail(OutcomeUnknownMessage(), detail);
        failureKind = transFailureKind = FailureKind::OutcomeUnknown;
        return false;
    }
}

void ConnectionObject::Impl::dropQtConnection()
{
    if (name.isEmpty())
        return;
    // The dialect's statements prepared on the old session go with it.
    dialect().closingConnection(name);
    parked.clear();
    {
        QSqlDatabase d = db();
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    name.clear();
}

bool ConnectionObject::Impl::run(QSqlQuery& q, const QString& sql, const QVariantList& params,
                                 QSql::NumericalPrecisionPolicy numbers)
{
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(numbers);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params)
                q.addBindValue(dialect().bindValue(p));
            ok = q.exec();
        }
    }
    if (ok) {
        error.clear();
        failureKind = FailureKind::None;
        return true;
    }
    fail(errorTextOf(q.lastError()));
    if (session.inTransaction() && dialect().failedStatementAbortsTransaction())
        parked.push_back(std::move(q));
    return false;
}

bool ConnectionObject::Impl::control(const QString& sql)
{
    const datalayer::BusyWaitScope waitEnds;
    if (session.inTransaction() && sessionLost())
        return refuseInLostTransaction();
    if (const std::optional<bool> direct = runDirect(sql, {}, nullptr))
        return *direct;
    QSqlQuery q(db());
    return run(q, sql, {});
}

std::optional<bool> ConnectionObject::Impl::runDirect(const QString& sql, const QVariantList& bound, qint64* changed)
{
    QStringList names;
    RowStore rows;
    QString why;
    const std::optional<bool> direct = dialect().readRows(db(), sql, bound, &names, &rows, &why, changed);
    if (direct) {
        if (*direct) {
            error.clear();
            failureKind = FailureKind::None;
        } else {
            fail(why);
        }
    }
    return direct;
}

void ConnectionObject::Impl::endTransaction()
{
    session.on(SessionEvent::TransactionEnded);
    transLostDetail.clear();
    parked.clear();
}

void ConnectionObject::Impl::closeDb()
{
    if (!name.isEmpty()) {
        dialect().closingConnection(name);
        if (QThread::currentThread() == thread) {
            QSqlDatabase d = db();
            if (d.isOpen()) {
                if (session.value() == SessionState::InTransaction)
                    QSqlQuery(d).exec(QStringLiteral("ROLLBACK"));
                parked.clear();
                d.close();
            }
        }
        parked.clear();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
    session.on(SessionEvent::Closed);
    thread = nullptr;
}

// ---------------------------------------------------------------------------
// ConnectionObject

ConnectionObject::ConnectionObject() : d(std::make_shared<Impl>()) {}
ConnectionObject::~ConnectionObject() = default;
ConnectionObject::ConnectionObject(const ConnectionObject&) = default;
ConnectionObject& ConnectionObject::operator=(const ConnectionObject&) = default;

bool ConnectionObject::open(const QString& connectionString)
{
    close();
    d->connectionString = connectionString;
    d->settings = ConnectionSettings::parse(connectionString);
    d->engine = &SqlDialect::forSettings(d->settings);

    const QString name = datalayer::newConnectionName();
    QString why;
    if (!d->dialect().openConnection(d->settings, name, &why)) {
        d->error = IsDiskFullText(why) ? WithServerDetail(kDiskFullMessage, why) : why;
        return false;
    }
    d->sessionOpened(name);
    d->thread = QThread::currentThread();
    rememberConnection(d.get());
    d->error.clear();
    return true;
}

bool ConnectionObject::isOpen() const
{
    if (QThread::currentThread() != d->thread)
        return d->session.isOpen();  // Qt SQL answers only on the owning thread
    return d->session.isOpen() && (d->sessionLost() || d->db().isOpen());
}

void ConnectionObject::close() { d->closeDb(); }

bool ConnectionObject::execute(const QString& sql, const QVariantList& params, qint64* recordsAffected)
{
    if (recordsAffected)
        *recordsAffected = 0;
    // Straight through the engine's library where the dialect can. Only
    // dates, times and bools change on the way to it: a list without any
    // goes as it is.
    const auto converted = [](const QVariant& p) {
        switch (p.typeId()) {
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::Bool: return true;
        default: return false;
        }
    };
    QVariantList bound;
    if (std::any_of(params.begin(), params.end(), converted)) {
        bound.reserve(params.size());
        for (const QVariant& p : params)
            bound << d->dialect().bindValue(p);
    } else {
        bound = params;
    }
    return d->mended(sql, [&] {
        qint64 changed = 0;
        if (const std::optional<bool> direct = d->runDirect(sql, bound, &changed)) {
            if (*direct && recordsAffected)
                *recordsAffected = changed;
            return *direct;
        }
        QSqlQuery q(d->db());
        if (!d->run(q, sql, params))
            return false;
        if (recordsAffected)
            *recordsAffected = q.numRowsAffected();
        return true;
    });
}

bool ConnectionObject::Impl::beginTrans()
{
    if (!usable())
        return false;
    if (session.inTransaction()) {
        error = QStringLiteral("A transaction is already open (transactions are not nested)");
        return false;
    }
    transFailureKind = FailureKind::None;
    const QString statement = longWork > 0 ? dialect().beginTransaction(false) : begin;
    const bool begun = mended(statement, [&] {
        session.on(SessionEvent::BeginSent);
        const bool ok = control(statement);
        session.on(ok ? SessionEvent::Begun : SessionEvent::BeginFailed);
        return ok;
    });
    if (!begun) {
        transFailureKind = failureKind;
        return false;
    }
    lastTransFailure.clear();
    return true;
}

bool ConnectionObject::Impl::commitTrans()
{
    if (!transactionOpen())
        return false;
    if (sessionLost()) {
        refuseInLostTransaction();
        endTransaction();
        return false;
    }
    const QString cause = lastTransFailure;
    const SqlDialect::TransactionState state = dialect().transactionState(db());
    if (state != SqlDialect::TransactionState::Open) {
        session.on(SessionEvent::TransactionEnded);
        if (state == SqlDialect::TransactionState::Aborted)
            control(QStringLiteral("ROLLBACK"));
        endTransaction();
        error = QStringLiteral("The transaction was rolled back");
        if (!cause.isEmpty())
            error += QStringLiteral(": ") + cause;
        return false;
    }
    // The transaction's id, so that a COMMIT whose reply is lost can be
    // asked about; nothing to ask on an engine whose replies are not lost.
    QVariant id;
    QVariant serverSession;
    if (const QString idQuery = dialect().transactionIdQuery(); !idQuery.isEmpty()) {
        const std::optional<QVariantList> read = firstRow(idQuery);
        if (!read) {
            // Lost, or aborted by the failed question: the work is undone.
            const QString why = error;
            const bool lost = session.transactionLost();
            session.on(SessionEvent::TransactionEnded);
            if (!lost)
                control(QStringLiteral("ROLLBACK"));
            endTransaction();
            error = why;
            return false;
        }
        id = read->value(0);
        serverSession = read->value(1);
    }
    if (!control(QStringLiteral("COMMIT"))) {
        if (session.transactionLost())
            return resolveLostCommit(id, serverSession);
        const QString why = error;
        if (dialect().failedCommitKeepsTransaction())
            QSqlQuery(db()).exec(QStringLiteral("ROLLBACK"));
        endTransaction();
        error = why;
        return false;
    }
    endTransaction();
    return true;
}

bool ConnectionObject::Impl::rollbackTrans()
{
    if (!transactionOpen())
        return false;
    // A session that is gone took its work with it: nothing is left to undo.
    if (sessionLost()) {
        endTransaction();
        return true;
    }
    session.on(SessionEvent::TransactionEnded);
    const bool ok = control(QStringLiteral("ROLLBACK"));
    endTransaction();
    return ok || session.sessionGone();
}

bool ConnectionObject::Impl::ownTransaction(const std::function<bool()>& attempt)
{
    for (int round = 1;; ++round) {
        if (!beginTrans())
            return false;
        if (attempt()) {
            if (commitTrans())
                return true;
        } else {
            const QString why = error;
            const FailureKind kind = failureKind;
            rollbackTrans();
            error = why;
            failureKind = kind;
        }
        // Work that went with its session never committed: once more, on
        // a new session (opened by the next BEGIN).
        if (transFailureKind != FailureKind::ConnectionLost || round == 2)
            return false;
    }
}

bool ConnectionObject::beginTrans() { return d->beginTrans(); }
bool ConnectionObject::commitTrans() { return d->commitTrans(); }
bool ConnectionObject::rollbackTrans() { return d->rollbackTrans(); }

bool ConnectionObject::inTransaction() const { return d->session.inTransaction(); }

bool ConnectionObject::tolerant(const std::function<bool()>& fn)
{
    if (!d->session.inTransaction())
        return fn();
    if (!d->usable())
        return false;
    if (d->sessionLost())
        return d->refuseInLostTransaction();
    // Named by depth, not by a running number: the same few statements run
    // each time, and the engine can keep them prepared.
    struct Depth {
        int& n;
        explicit Depth(int& depth) : n(++depth) {}
        ~Depth() { --n; }
    } depth(d->savepointDepth);
    const QString sp = QStringLiteral("wb_sp_%1").arg(depth.n);
    if (!d->control(QStringLiteral("SAVEPOINT ") + sp))
        return false;
    const QString before = d->lastTransFailure;
    const FailureKind kindBefore = d->transFailureKind;
    if (fn())
        return d->control(QStringLiteral("RELEASE SAVEPOINT ") + sp);
    if (d->session.transactionLost())
        return false;  // the session and the savepoint are gone; the loss is the reason
    // Undo what fn did and keep the transaction usable; the error of fn stays.
    const QString why = d->error;
    const FailureKind kind = d->failureKind;
    d->control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
    d->parked.clear();
    d->control(QStringLiteral("RELEASE SAVEPOINT ") + sp);
    d->lastTransFailure = before;
    d->transFailureKind = kindBefore;
    d->error = why;
    d->failureKind = kind;
    return false;
}

QString ConnectionObject::firstErrorText() const
{
    return d->foreignThread() ? Impl::foreignThreadError() : d->error;
}

void ConnectionObject::setErrorText(const QString& text)
{
    if (d->foreignThread())
        Impl::foreignThreadError() = text;
    else
        d->error = text;
}

FailureKind ConnectionObject::lastFailure() const
{
    return d->foreignThread() ? FailureKind::Other : d->failureKind;
}

FailureKind ConnectionObject::transactionFailure() const
{
    return d->foreignThread() ? FailureKind::Other : d->transFailureKind;
}

const SqlDialect& ConnectionObject::dialect() const { return d->dialect(); }
bool ConnectionObject::isSqlite() const { return d->session.isOpen() && d->engine == &SqlDialect::sqlite(); }
bool ConnectionObject::isPostgres() const { return d->session.isOpen() && d->engine == &SqlDialect::postgres(); }
QSqlDatabase ConnectionObject::database() const
{
    // A Qt class that asks gets a live session where one can be had.
    if (!d->foreignThread() && d->session.isOpen() && !d->session.inTransaction() && d->sessionLost())
        d->reconnect();
    return d->db();
}
QString ConnectionObject::connectionName() const { return d->name; }
QString ConnectionObject::connectionString() const { return d->connectionString; }

ConnectionObject ConnectionObject::openForThisThread() const
{
    ConnectionObject c;
    if (d->connectionString.isEmpty() && !d->session.isOpen()) {
        c.setErrorText(QStringLiteral("The database connection is not open"));
        return c;
    }
    c.open(d->connectionString);
    return c;
}

bool ConnectionObject::sameInstance(const ConnectionObject& other) const { return d == other.d; }

// ---------------------------------------------------------------------------
// LongRunningWork

LongRunningWork::LongRunningWork(ConnectionObject& connection) : m_connection(connection)
{
    ConnectionObject::Impl& c = *m_connection.impl();
    if (c.longWork++ == 0 && c.readyForStatement())
        c.setLongWork(true);
}

LongRunningWork::~LongRunningWork()
{
    ConnectionObject::Impl& c = *m_connection.impl();
    if (--c.longWork == 0 && !c.foreignThread() && c.session.liveSession())
        c.setLongWork(false);
}

// ---------------------------------------------------------------------------
// Creating and dropping databases

bool CreateDatabase(const QString& connectionString, QString* error)
{
    const ConnectionSettings s = ConnectionSettings::parse(connectionString);
    QString why;
    const bool ok = SqlDialect::forSettings(s).createDatabase(s, &why);
    if (!ok && error)
        *error = why;
    return ok;
}

bool DropDatabase(const QString& connectionString, QString* error)
{
    const ConnectionSettings s = ConnectionSettings::parse(connectionString);
    QString why;
    const bool ok = SqlDialect::forSettings(s).dropDatabase(s, &why);
    if (!ok && error)
        *error = why;
    return ok;
}
