// A server behind a connection pooler (PgBouncer), as sites with many desks
// run one: the program's sessions open through it with the server's bounds
// in force, read back as the server holds them; under session and
// transaction pooling every transaction has the bounds, whichever server
// session runs it (one new to the pool after the pooler's RECONNECT has
// none of the program's settings), so a desk frozen inside its transaction
// holds the others only for the bound, and a COMMIT whose reply is lost is
// answered definitely, by the server's own number of the session that ran
// it rather than the pooler's or the one the desk opened on; a pooler that
// lends server sessions by statement is refused as the desk opens, in
// words; a desk that waits for a server session of a pool all taken says
// so and gives up at a write's bound, as it opens and as it saves; every
// transaction has the isolation the program's writes are made for,
// whatever the database's default; a database made read-only and a server
// down behind the pooler are said in words. PostgreSQL only, on a pooler
// of the test's own.
#include "support/FaultProxyTesting.h"
#include "support/PgPooler.h"
#include "support/StatementWaitsSeen.h"
#include "support/TestDatabase.h"

#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QSqlDriver>
#include <QThread>

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Fault = PgFaultProxy::CommitFault;

// One value a desk reads (its error text when the read fails).
QString read(ConnectionObject& desk, const QString& sql)
{
    RecordsetObject rs;
    rs.setActiveConnection(desk);
    return rs.open(sql) ? rs.text(0) : desk.firstErrorText();
}

// The pool modes under which the program works.
const char* const kWorkingModes[] = {"session", "transaction"};

class PoolerTest : public TestDatabase {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_POOLER();
        m_waits = CurrentServerWaits();
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(makeTwoAccounts(db)) << db.firstErrorText().toStdString();
        startPooler(PgPooler::Setup());
    }
    // A pooler of its own in place of the one running.
    void startPooler(const PgPooler::Setup& setup)
    {
        pooler.reset();
        pooler = std::make_unique<PgPooler>(scratch(), setup);
        ASSERT_TRUE(pooler->isUp()) << pooler->error().toStdString();
    }
    static PgPooler::Setup pooling(const char* mode)
    {
        PgPooler::Setup setup;
        setup.poolMode = QString::fromLatin1(mode);
        return setup;
    }
    // The pooler's RECONNECT: each server session is closed as soon as it
    // is free, and the pool's next ones are new to it.
    void renewServerSessions()
    {
        QString why;
        ASSERT_TRUE(pooler->command(QStringLiteral("RECONNECT"), &why)) << why.toStdString();
    }
    void TearDown() override
    {
        pooler.reset();
        SetServerWaits(m_waits);
        TestDatabase::TearDown();
    }

    // The server's bounds for the sessions opened from now on (and the
    // bound of a write, when given).
    static void boundSessions(int idleInTransactionMs, int lockWaitMs, int writeWaitMs = 0)
    {
        ServerWaits w = CurrentServerWaits();
        w.idleInTransactionMs = idleInTransactionMs;
        w.lockWaitMs = lockWaitMs;
        if (writeWaitMs > 0)
            w.writeWaitMs = writeWaitMs;
        SetServerWaits(w);
    }
    ConnectionObject openDesk()
    {
        ConnectionObject desk;
        desk.open(scratch().connectionStringThrough(pooler->server()));
        return desk;
    }
    // Desks whose transactions hold n server sessions of the pool (under
    // transaction pooling), in holders.
    void holdServerSessions(int n, std::vector<ConnectionObject>* holders)
    {
        for (int i = 0; i < n; ++i) {
            holders->push_back(openDesk());
            ConnectionObject& holder = holders->back();
            ASSERT_TRUE(holder.isOpen()) << holder.firstErrorText().toStdString();
            ASSERT_TRUE(holder.beginTrans()) << holder.firstErrorText().toStdString();
            ASSERT_EQ(read(holder, QStringLiteral("SELECT 1 AS one")), QStringLiteral("1"));
        }
    }
    // Read on the test's own connection, past the pooler.
    double balance(int id) { return value(QStringLiteral("SELECT 余额 FROM 账 WHERE ID = ?"), {id}).toDouble(); }
    // The two bounds of a desk's session, as the server shows them.
    static std::string bounds(ConnectionObject& desk)
    {
        return (read(desk, QStringLiteral("SHOW idle_in_transaction_session_timeout")) + QLatin1Char(' ')
                + read(desk, QStringLiteral("SHOW lock_timeout")))
            .toStdString();
    }

    std::unique_ptr<PgPooler> pooler;

private:
    ServerWaits m_waits;
};

}  // namespace

TEST_F(PoolerTest, TheProgramsSessionsOpenWithTheirBoundsAndTheServersOwnNumber)
{
    boundSessions(7000, 9000);
    const std::string bounded = "7s 9s";
    ConnectionObject desk = openDesk();
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    EXPECT_EQ(bounds(desk), bounded);
    // The number the lost-reply resolution ends a session by is the
    // server's; the one libpq has is the pooler's.
    const auto serverPid = [&] { return read(desk, QStringLiteral("SELECT pg_backend_pid() AS pid")); };
    const QString pid = serverPid();
    EXPECT_EQ(desk.dialect().sessionId(desk.database()).toString().toStdString(), pid.toStdString());
    const QVariant handle = desk.database().driver()->handle();
    EXPECT_NE(std::to_string(PQbackendPID(*static_cast<PGconn* const*>(handle.constData()))), pid.toStdString());
    // Long work lifts the bounds and puts the program's back.
    {
        const LongRunningWork longWork(desk);
        EXPECT_EQ(bounds(desk), "0 0");
    }
    EXPECT_EQ(bounds(desk), bounded);
    // A write saves.
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 5) && credit(desk, 2, -5); }))
        << desk.firstErrorText().toStdString();
    EXPECT_EQ(balance(1), 105);
    // A session the server ended is opened anew with its bounds, and its
    // own number.
    run(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer))"), {pid});
    EXPECT_EQ(bounds(desk), bounded);
    EXPECT_NE(serverPid().toStdString(), pid.toStdString());
    EXPECT_EQ(desk.dialect().sessionId(desk.database()).toString().toStdString(), serverPid().toStdString());
}

TEST_F(PoolerTest, ASessionThatCannotHaveItsBoundsDoesNotOpenAndSaysSo)
{
    // A bound the server refuses, for want of a pooler that drops one.
    boundSessions(15000, -1);
    for (const bool throughPooler : {false, true}) {
        SCOPED_TRACE(throughPooler ? "through the pooler" : "straight to the server");
        ConnectionObject desk;
        EXPECT_FALSE(desk.open(throughPooler ? scratch().connectionStringThrough(pooler->server())
                                             : connectionString()));
        const QString said = desk.firstErrorText();
        EXPECT_TRUE(said.startsWith(kSessionSettingsRefusedMessage)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("lock_timeout"))) << said.toStdString();
    }
}

// Every transaction of every desk has the bounds, whichever server session
// runs it: under transaction pooling desks share the server sessions, a
// server session new to the pool (the pooler's RECONNECT) has none of the
// program's settings, and another program's session may leave its own on
// one.
TEST_F(PoolerTest, EveryTransactionHasTheBoundsWhicheverServerSessionRunsIt)
{
    boundSessions(7000, 9000);
    for (const char* mode : kWorkingModes) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(startPooler(pooling(mode)));
        std::vector<ConnectionObject> desks;
        for (int i = 0; i < 3; ++i) {
            desks.push_back(openDesk());
            ASSERT_TRUE(desks.back().isOpen()) << desks.back().firstErrorText().toStdString();
        }
        // A write of each desk, reading the bounds it has as it writes.
        const auto writeEach = [&](const char* when) {
            SCOPED_TRACE(when);
            for (ConnectionObject& desk : desks) {
                std::string held;
                EXPECT_TRUE(RunInTransaction(desk, [&] {
                    held = bounds(desk);
                    return credit(desk, 1, 1) && credit(desk, 2, -1);
                })) << desk.firstErrorText().toStdString();
                EXPECT_EQ(held, "7s 9s");
            }
        };
        writeEach("as the desks opened");
        ASSERT_NO_FATAL_FAILURE(renewServerSessions());
        writeEach("on the pool's new server sessions");
        // Another program's session through the pooler lifts the bounds of
        // the server session it is lent.
        PGconn* other = PQconnectdb(QStringLiteral("host=127.0.0.1 port=%1 dbname='%2' user='%3'")
                                        .arg(pooler->port())
                                        .arg(scratch().catalog, scratch().login())
                                        .toUtf8()
                                        .constData());
        ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
        PQclear(PQexec(other, "SET lock_timeout = 0; SET idle_in_transaction_session_timeout = 0"));
        PQfinish(other);
        writeEach("after another program's settings");
        EXPECT_EQ(balance(1) + balance(2), 200);
    }
}

// The other desk stopped inside its transaction (a laptop suspended): the
// server ends its session once it has been idle for the bound, and the desk
// that waits on its row saves; the stopped desk is told its work is lost.
// The pool's server sessions are new to it (the pooler's RECONNECT).
TEST_F(PoolerTest, ADeskFrozenInsideItsTransactionHoldsTheOthersOnlyForTheBound)
{
    boundSessions(2000, 60000, 10000);
    double expected = 100;
    for (const char* mode : kWorkingModes) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(startPooler(pooling(mode)));
        ConnectionObject frozen = openDesk();
        ConnectionObject other = openDesk();
        ASSERT_TRUE(frozen.isOpen()) << frozen.firstErrorText().toStdString();
        ASSERT_TRUE(other.isOpen()) << other.firstErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(renewServerSessions());
        ASSERT_TRUE(frozen.beginTrans());
        ASSERT_TRUE(credit(frozen, 1, 5)) << frozen.firstErrorText().toStdString();
        // The frozen desk sends nothing more; the other waits on its row.
        EXPECT_TRUE(RunInTransaction(other, [&] { return credit(other, 1, 1); }))
            << other.firstErrorText().toStdString();
        EXPECT_EQ(balance(1), expected += 1);
        EXPECT_FALSE(frozen.commitTrans());
        EXPECT_TRUE(frozen.firstErrorText().startsWith(kConnectionLostWorkMessage))
            << frozen.firstErrorText().toStdString();
        EXPECT_EQ(balance(1), expected);
    }
}

// The desk's link to the pooler breaks while it commits. Behind a pooler
// the server's session of a stranded COMMIT stays open (the pooler holds
// it), and the desk ends it by the server's number of the session that ran
// the transaction: a definite answer. Under transaction pooling that is not
// the session the desk opened on, which another desk's transaction holds
// meanwhile; that one is left alone.
TEST_F(PoolerTest, ALostReplyIsAnsweredDefinitely)
{
    double expected = 100;
    for (const char* mode : kWorkingModes) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(startPooler(pooling(mode)));
        FaultProxyTesting net(scratch(), PgFaultProxy::Network::Loopback, pooler->server());
        ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
        ConnectionObject desk = net.openDesk();
        ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
        ConnectionObject other = openDesk();
        ASSERT_TRUE(other.isOpen()) << other.firstErrorText().toStdString();
        const struct {
            const char* name;
            Fault fault;
            bool stored;
        } cases[] = {
            {"the reply lost after the server committed", Fault::DropAfterCommit, true},
            {"the COMMIT lost on its way, the server's session still open", Fault::StrandBeforeCommit, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The other desk's transaction takes the server session the
            // pool lent last: the one the desk's own opening ran on.
            ASSERT_TRUE(other.beginTrans()) << other.firstErrorText().toStdString();
            EXPECT_EQ(read(other, QStringLiteral("SELECT 1 AS one")), QStringLiteral("1"));
            net.proxy().failNextCommit(c.fault);
            int runs = 0;
            const bool saved = RunInTransaction(desk, [&] {
                ++runs;
                return credit(desk, 1, 5) && credit(desk, 2, -5);
            });
            EXPECT_EQ(saved, c.stored) << desk.firstErrorText().toStdString();
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(desk.transactionFailure(), c.stored ? FailureKind::None : FailureKind::ConnectionLost)
                << desk.firstErrorText().toStdString();
            if (!c.stored) {
                EXPECT_TRUE(desk.firstErrorText().startsWith(kConnectionLostWorkMessage))
                    << desk.firstErrorText().toStdString();
            }
            EXPECT_TRUE(other.commitTrans()) << other.firstErrorText().toStdString();
            expected += c.stored ? 5 : 0;
            EXPECT_EQ(balance(1), expected);
            // Nothing holds the rows: the user's next try saves at once.
            EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 5) && credit(desk, 2, -5); }))
                << desk.firstErrorText().toStdString();
            expected += 5;
            EXPECT_EQ(balance(1), expected);
            // The desk opens anew before the next fault is armed: its
            // opening commits the session's settings.
            net.proxy().endSessions();
            EXPECT_EQ(read(desk, QStringLiteral("SELECT 1 AS one")), QStringLiteral("1"));
        }
    }
}

// A pooler that lends a server session for one statement only cannot run
// the program's transactions (it ends the desk's session as one begins):
// the desk does not open, and says what the pooler must be set to.
TEST_F(PoolerTest, APoolerThatLendsSessionsByStatementIsRefusedAsTheDeskOpens)
{
    ASSERT_NO_FATAL_FAILURE(startPooler(pooling("statement")));
    ConnectionObject desk = openDesk();
    EXPECT_FALSE(desk.isOpen());
    const QString said = desk.firstErrorText();
    EXPECT_TRUE(said.startsWith(kStatementPoolingMessage)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("pool_mode = session"))) << said.toStdString();
}

// Every server session of the pool is taken (a pool of one, held by another
// desk): the pooler holds a new desk's first statement until one is free.
// The desk says within a moment that it waits, gives up at a write's bound,
// and says why; once a server session is free again, desks open.
TEST_F(PoolerTest, ADeskWaitingForAServerSessionSaysSoAndGivesUpAtTheBound)
{
    PgPooler::Setup full;
    full.poolSize = 1;
    full.queueWaitS = 10;
    ASSERT_NO_FATAL_FAILURE(startPooler(full));
    ConnectionObject holder = openDesk();
    ASSERT_TRUE(holder.isOpen()) << holder.firstErrorText().toStdString();
    const ServerWaits w = CurrentServerWaits();
    boundSessions(w.idleInTransactionMs, w.lockWaitMs, 1500);
    StatementWaitsSeen seen;
    seen.watchThisThread(700);
    ConnectionObject waiting;
    EXPECT_FALSE(waiting.open(scratch().connectionStringThrough(pooler->server())));
    seen.stopWatching();
    const QString said = waiting.firstErrorText();
    EXPECT_TRUE(said.startsWith(kServerBusyMessage.section(QLatin1Char('%'), 0, 0))) << said.toStdString();
    EXPECT_TRUE(OpenFailureSaysWhy(said)) << said.toStdString();
    const std::vector<StatementWait> told = seen.told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].waiting);
    EXPECT_EQ(told[0].cause, WaitCause::Reply);
    EXPECT_FALSE(told[1].waiting);

    holder.close();
    boundSessions(w.idleInTransactionMs, w.lockWaitMs, w.writeWaitMs);
    ConnectionObject next = openDesk();
    EXPECT_TRUE(next.isOpen()) << next.firstErrorText().toStdString();
}

// The link breaks while the desk opens, at each statement of the opening
// (Qt's driver's, then the program's own set-up), straight to the server or
// through the pooler: the desk says the connection was lost, in the
// server's words, never that the server is too old (libpq gives a lost
// session's version as 0).
TEST_F(PoolerTest, ALinkCutWhileTheDeskOpensIsSaidAsALostConnection)
{
    const char* const cutAt[] = {"SELECT version()", "SET CLIENT_ENCODING", "SET DATESTYLE", "SET bytea_output",
                                 "BEGIN; SELECT pg_backend_pid()", "COMMIT"};
    for (const bool throughPooler : {false, true}) {
        SCOPED_TRACE(throughPooler ? "through the pooler" : "straight to the server");
        FaultProxyTesting net(scratch(), PgFaultProxy::Network::Loopback,
                              throughPooler ? pooler->server() : QString());
        ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
        int cuts = 0;
        for (const char* statement : cutAt) {
            SCOPED_TRACE(statement);
            net.proxy().failNextStatement(Fault::DropBeforeCommit, statement);
            ConnectionObject desk;
            EXPECT_FALSE(desk.open(net.connectionString()));
            EXPECT_EQ(net.proxy().faultsDone(), ++cuts);
            const QString said = desk.firstErrorText();
            EXPECT_FALSE(said.trimmed().isEmpty());
            EXPECT_FALSE(OpenFailureSaysWhy(said)) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("PostgreSQL 13"))) << said.toStdString();
            net.proxy().failNextCommit(Fault::None);
            net.proxy().endSessions();
        }
    }
}

// Under transaction pooling every server session of the pool is held (three
// long transactions on a pool of three): the pooler holds a save's BEGIN in
// its queue (up to its query_wait_timeout) and drops the desk's cancel,
// since it has lent the desk no server session. The desk ends the wait
// itself at the save's bound and says so, with that bound; nothing is
// stored; once a server session is free the desk's next save opens a new
// session and saves.
TEST_F(PoolerTest, ASaveWaitingForAServerSessionOfAFullPoolIsToldAtItsBound)
{
    PgPooler::Setup full = pooling("transaction");
    full.poolSize = 3;
    full.queueWaitS = 30;
    ASSERT_NO_FATAL_FAILURE(startPooler(full));
    ServerWaits w = CurrentServerWaits();
    w.idleInTransactionMs = 60000;  // the holders are not ended by the server
    w.writeWaitMs = 2000;
    w.cancelAnswerMs = 500;
    SetServerWaits(w);
    ConnectionObject desk = openDesk();
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    std::vector<ConnectionObject> holders;
    ASSERT_NO_FATAL_FAILURE(holdServerSessions(3, &holders));

    StatementWaitsSeen seen;
    seen.watchThisThread(300);
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(desk, [&] {
        ++runs;
        return credit(desk, 1, 5);
    }));
    seen.stopWatching();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(desk.firstErrorText().toStdString(), ServerSessionsTakenMessage(2).toStdString());
    EXPECT_EQ(desk.transactionFailure(), FailureKind::LockTimeout);
    // The notice said no more than the bound, and ended with the save.
    const std::vector<StatementWait> told = seen.told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].waiting);
    EXPECT_GT(told[0].boundMs, 0);
    EXPECT_LE(told[0].boundMs, 2000);
    EXPECT_FALSE(told[1].waiting);
    EXPECT_EQ(balance(1), 100);

    ASSERT_TRUE(holders[0].commitTrans()) << holders[0].firstErrorText().toStdString();
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 5); })) << desk.firstErrorText().toStdString();
    EXPECT_EQ(balance(1), 105);
}

// A database whose transactions are serializable by default: every
// transaction of the program states the isolation its writes are made for,
// so a save that meets another desk's committed change saves as it would
// anywhere else, instead of failing with the server's "could not
// serialize access".
TEST_F(PoolerTest, ADatabaseSerializableByDefaultSavesAsBefore)
{
    run(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = serializable")
            .arg(SqlDialect::quoteIdentifier(scratch().catalog)));
    double expected = 100;
    for (const char* mode : kWorkingModes) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(startPooler(pooling(mode)));
        ConnectionObject first = openDesk();
        ConnectionObject second = openDesk();
        ASSERT_TRUE(first.isOpen()) << first.firstErrorText().toStdString();
        ASSERT_TRUE(second.isOpen()) << second.firstErrorText().toStdString();
        EXPECT_EQ(read(first, QStringLiteral("SHOW default_transaction_isolation")), QStringLiteral("serializable"));
        // The first desk's transaction has read; the second saves the same
        // row meanwhile; then the first changes it.
        ASSERT_TRUE(first.beginTrans()) << first.firstErrorText().toStdString();
        EXPECT_EQ(read(first, QStringLiteral("SHOW transaction_isolation")), QStringLiteral("read committed"));
        EXPECT_EQ(read(first, QStringLiteral("SELECT 余额 FROM 账 WHERE ID = 1")).toDouble(), expected);
        EXPECT_TRUE(RunInTransaction(second, [&] { return credit(second, 1, 5); }))
            << second.firstErrorText().toStdString();
        EXPECT_TRUE(credit(first, 1, 1)) << first.firstErrorText().toStdString();
        EXPECT_TRUE(first.commitTrans()) << first.firstErrorText().toStdString();
        EXPECT_EQ(balance(1), expected += 6);
    }
}

// The administrator makes the database read-only while a desk works (under
// transaction pooling its next transaction runs on a server session that
// has the setting): its save says so in words, and a new desk does not
// open, saying why. The setting is not overridden.
TEST_F(PoolerTest, ADatabaseMadeReadOnlyIsSaidSo)
{
    ASSERT_NO_FATAL_FAILURE(startPooler(pooling("transaction")));
    ConnectionObject desk = openDesk();
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    run(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on")
            .arg(SqlDialect::quoteIdentifier(scratch().catalog)));
    ASSERT_NO_FATAL_FAILURE(renewServerSessions());
    EXPECT_FALSE(RunInTransaction(desk, [&] { return credit(desk, 1, 5); }));
    const QString said = desk.firstErrorText();
    EXPECT_TRUE(said.startsWith(kReadOnlyNotSavedMessage + QStringLiteral("\r\n\r\n"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("read-only transaction"))) << said.toStdString();
    EXPECT_EQ(balance(1), 100);

    ConnectionObject next;
    EXPECT_FALSE(next.open(scratch().connectionStringThrough(pooler->server())));
    EXPECT_EQ(next.firstErrorText().toStdString(),
              WithServerDetail(kDatabaseReadOnlyMessage, QStringLiteral("default_transaction_read_only = on"))
                  .toStdString());
    EXPECT_TRUE(OpenFailureSaysWhy(next.firstErrorText()));
}

// The server behind the pooler goes down (nothing listens where it was)
// after the pooler has reached it: the pooler lets a desk in from what it
// knows of the server and holds its first statement in its queue, as it
// would for a pool whose server sessions are all taken. The desk is told
// that the server cannot be reached, with the pooler's reason, and not
// after its bound.
TEST_F(PoolerTest, AServerDownBehindThePoolerIsSaidAsDownWithThePoolersReason)
{
    auto net = std::make_unique<FaultProxyTesting>(scratch());
    ASSERT_TRUE(net->proxy().isUp()) << net->proxy().error().toStdString();
    PgPooler::Setup through = pooling("transaction");
    through.server = net->server();
    ASSERT_NO_FATAL_FAILURE(startPooler(through));
    ConnectionObject before = openDesk();
    ASSERT_TRUE(before.isOpen()) << before.firstErrorText().toStdString();
    before.close();
    // The pool's server session goes with the server.
    net->proxy().endSessions();
    net.reset();
    ServerWaits w = CurrentServerWaits();
    w.writeWaitMs = 20000;
    SetServerWaits(w);

    ConnectionObject desk;
    EXPECT_FALSE(desk.open(scratch().connectionStringThrough(pooler->server())));
    const QString said = desk.firstErrorText();
    EXPECT_FALSE(OpenFailureSaysWhy(said)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("server login has been failing"))) << said.toStdString();
}

// The server behind the pooler goes down while a desk is open on it (under
// transaction pooling the desk keeps its session with the pooler): the
// pooler holds the desk's next save in its queue, as it would for a pool
// whose server sessions are all taken, and drops its cancel. The save is
// told that the server cannot be reached, with the pooler's reason, not as
// a pool all taken: once it has waited a moment when the server was down
// as it began, at its bound when the server went while it waited for a
// session of a full pool. Nothing of it runs or is stored.
TEST_F(PoolerTest, ASaveMeetingAServerDownBehindThePoolerIsSaidAsDown)
{
    const struct {
        const char* what;
        bool poolFull;
        int writeWaitMs;
    } cases[] = {
        {"down as the save begins", false, 20000},  // told long before its bound
        {"gone while the save waits for a session of a full pool", true, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto net = std::make_unique<FaultProxyTesting>(scratch());
        ASSERT_TRUE(net->proxy().isUp()) << net->proxy().error().toStdString();
        PgPooler::Setup through = pooling("transaction");
        through.server = net->server();
        through.poolSize = 3;
        ASSERT_NO_FATAL_FAILURE(startPooler(through));
        ServerWaits w = CurrentServerWaits();
        w.writeWaitMs = c.writeWaitMs;
        w.idleInTransactionMs = 60000;  // the holders are not ended by the server
        SetServerWaits(w);
        ConnectionObject desk = openDesk();
        ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
        std::vector<ConnectionObject> holders;
        ASSERT_NO_FATAL_FAILURE(holdServerSessions(c.poolFull ? 3 : 0, &holders));
        // The server goes (nothing it is asked for gets in) once the
        // desk's save and the second session it asked for both wait in
        // the pooler's queue; or before the save.
        const auto serverGoes = [&] {
            net->proxy().setRefusingSessions(true);
            net->proxy().endSessions();
        };
        std::thread whileWaiting;
        if (c.poolFull)
            whileWaiting = std::thread([&] {
                for (int i = 0; i < 3000 && pooler->waitingDesks() < 2; ++i)
                    QThread::msleep(10);
                serverGoes();
            });
        else
            serverGoes();

        int runs = 0;
        EXPECT_FALSE(RunInTransaction(desk, [&] {
            ++runs;
            return credit(desk, 1, 5);
        }));
        if (whileWaiting.joinable())
            whileWaiting.join();
        EXPECT_EQ(runs, 0);
        const QString said = desk.firstErrorText();
        EXPECT_TRUE(said.startsWith(kServerUnreachableMessage + QStringLiteral("\r\n\r\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("server login has been failing"))) << said.toStdString();
        EXPECT_EQ(desk.transactionFailure(), FailureKind::ConnectionLost);
        EXPECT_EQ(balance(1), 100);
    }
}
