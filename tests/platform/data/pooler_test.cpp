// A server behind a connection pooler (PgBouncer in session pooling, its
// defaults otherwise), as sites with many desks run one: the program's
// sessions open through it with the server's bounds in force, read back as
// the server holds them; a desk frozen inside its transaction holds the
// others only for the bound; and a COMMIT whose reply is lost is answered
// definitely, by the server's own number of the session rather than the
// pooler's. PostgreSQL only, on a pooler of the test's own.
#include "support/FaultProxyTesting.h"
#include "support/PgPooler.h"
#include "support/TestDatabase.h"

#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <memory>
#include <string>

namespace {

using Fault = PgFaultProxy::CommitFault;

// One value a desk reads (its error text when the read fails).
QString read(ConnectionObject& desk, const QString& sql)
{
    RecordsetObject rs;
    rs.setActiveConnection(desk);
    return rs.open(sql) ? rs.text(0) : desk.firstErrorText();
}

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
        pooler = std::make_unique<PgPooler>(scratch());
        ASSERT_TRUE(pooler->isUp()) << pooler->error().toStdString();
    }
    void TearDown() override
    {
        pooler.reset();
        SetServerWaits(m_waits);
        TestDatabase::TearDown();
    }

    // The server's bounds for the sessions opened from now on.
    static void boundSessions(int idleInTransactionMs, int lockWaitMs)
    {
        ServerWaits w = CurrentServerWaits();
        w.idleInTransactionMs = idleInTransactionMs;
        w.lockWaitMs = lockWaitMs;
        SetServerWaits(w);
    }
    ConnectionObject openDesk()
    {
        ConnectionObject desk;
        desk.open(scratch().connectionStringThrough(pooler->server()));
        return desk;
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

// The other desk stopped inside its transaction (a laptop suspended): the
// server ends its session once it has been idle for the bound, and the desk
// that waits on its row saves; the stopped desk is told its work is lost.
TEST_F(PoolerTest, ADeskFrozenInsideItsTransactionHoldsTheOthersOnlyForTheBound)
{
    boundSessions(2000, 60000);
    ConnectionObject frozen = openDesk();
    ConnectionObject other = openDesk();
    ASSERT_TRUE(frozen.isOpen()) << frozen.firstErrorText().toStdString();
    ASSERT_TRUE(other.isOpen()) << other.firstErrorText().toStdString();
    ASSERT_TRUE(frozen.beginTrans());
    ASSERT_TRUE(credit(frozen, 1, 5)) << frozen.firstErrorText().toStdString();
    // The frozen desk sends nothing more; the other waits on its row.
    EXPECT_TRUE(RunInTransaction(other, [&] { return credit(other, 1, 1); })) << other.firstErrorText().toStdString();
    EXPECT_EQ(balance(1), 101);
    EXPECT_FALSE(frozen.commitTrans());
    EXPECT_TRUE(frozen.firstErrorText().startsWith(kConnectionLostWorkMessage)) << frozen.firstErrorText().toStdString();
    EXPECT_EQ(balance(1), 101);
}

// The desk's link to the pooler breaks while it commits. Behind a pooler
// the server's session of a stranded COMMIT stays open (the pooler holds
// it), and the desk ends it by the server's number: a definite answer.
TEST_F(PoolerTest, ALostReplyIsAnsweredDefinitely)
{
    FaultProxyTesting net(scratch(), PgFaultProxy::Network::Loopback, pooler->server());
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    ConnectionObject desk = net.openDesk();
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    const struct {
        const char* name;
        Fault fault;
        bool stored;
    } cases[] = {
        {"the reply lost after the server committed", Fault::DropAfterCommit, true},
        {"the COMMIT lost on its way, the server's session still open", Fault::StrandBeforeCommit, false},
    };
    double expected = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
        expected += c.stored ? 5 : 0;
        EXPECT_EQ(balance(1), expected);
        // Nothing holds the rows: the user's next try saves at once.
        EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 5) && credit(desk, 2, -5); }))
            << desk.firstErrorText().toStdString();
        expected += 5;
        EXPECT_EQ(balance(1), expected);
        net.proxy().endSessions();
    }
}
