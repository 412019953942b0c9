// A COMMIT whose reply is lost with the session is resolved by asking the
// server, never guessed: committed work counts as stored, work the server
// never committed as lost, and an outcome the server cannot tell is said to
// be unknown. A server that goes silent is found by the session's
// keepalives. PostgreSQL only, through the fault proxy: the embedded
// database has no reply to lose.
#include "support/FaultProxyTesting.h"
#include "support/TestDatabase.h"

#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <functional>
#include <map>
#include <string>

namespace {

using Fault = PgFaultProxy::CommitFault;

// Moves 5 from account 2 to account 1: a procedure that commits its own
// transaction when called outside one.
bool moveFive(ProcedureCall& call)
{
    const QString sql = QStringLiteral("UPDATE 账 SET 余额 = 余额 + ? WHERE ID = ?");
    if (!call.connection.execute(sql, {5, 1}) || !call.connection.execute(sql, {-5, 2}))
        return call.fail();
    return call.answer(1);
}

WB_PROCEDURE("测试_转账", moveFive);

class LostCommitTest : public TestDatabase {
protected:
    void SetUp() override
    {
        if (!TestUsesPostgres())
            GTEST_SKIP() << "the embedded database loses no reply";
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(makeTwoAccounts(db)) << db.firstErrorText().toStdString();
        startProxy(PgFaultProxy::Network::Loopback);
    }
    void TearDown() override
    {
        desk = ConnectionObject();
        net.reset();
        TestDatabase::TearDown();
    }

    void startProxy(PgFaultProxy::Network network)
    {
        desk = ConnectionObject();
        net.reset();
        net = std::make_unique<FaultProxyTesting>(scratch(), network);
        ASSERT_TRUE(net->proxy().isUp()) << net->proxy().error().toStdString();
        desk = net->openDesk();
        ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    }

    // Read on the test's own connection, past the proxy.
    double balance(int id) { return value(QStringLiteral("SELECT 余额 FROM 账 WHERE ID = ?"), {id}).toDouble(); }
    PgFaultProxy& proxy() { return net->proxy(); }

    std::unique_ptr<FaultProxyTesting> net;
    ConnectionObject desk;
};

// The ways a write commits: the guard, the guard that runs work again after
// a clash, and a procedure that commits its own transaction. Each moves 5
// from account 2 to account 1 and counts how often its work ran.
struct CommitPath {
    const char* name;
    std::function<bool(ConnectionObject&, int* runs)> write;
};

const CommitPath kPaths[] = {
    {"transaction",
     [](ConnectionObject& c, int* runs) {
         Transaction t(c);
         ++*runs;
         return t.isOpen() && credit(c, 1, 5) && credit(c, 2, -5) && t.commit();
     }},
    {"RunInTransaction",
     [](ConnectionObject& c, int* runs) {
         return RunInTransaction(c, [&] {
             ++*runs;
             return credit(c, 1, 5) && credit(c, 2, -5);
         });
     }},
    {"procedure with its own transaction",
     [](ConnectionObject& c, int* runs) {
         ++*runs;
         return CallProcedure(c, QStringLiteral("测试_转账"), {}) == 1;
     }},
};

}  // namespace

TEST_F(LostCommitTest, AReplyLostAfterTheServerCommittedCountsAsStored)
{
    int expected = 100;
    for (const CommitPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        const int faults = proxy().faultsDone();
        proxy().failNextCommit(Fault::DropAfterCommit);
        int runs = 0;
        EXPECT_TRUE(path.write(desk, &runs)) << desk.firstErrorText().toStdString();
        EXPECT_EQ(proxy().faultsDone(), faults + 1);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(desk.firstErrorText().isEmpty()) << desk.firstErrorText().toStdString();
        EXPECT_EQ(desk.lastFailure(), FailureKind::None);
        EXPECT_EQ(desk.transactionFailure(), FailureKind::None);
        EXPECT_FALSE(desk.inTransaction());
        expected += 5;
        EXPECT_EQ(balance(1), expected);
        EXPECT_EQ(balance(2), 200 - expected);
        // The desk goes on, on a new session.
        EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 0); })) << desk.firstErrorText().toStdString();
    }
}

TEST_F(LostCommitTest, ACommitTheServerNeverGotIsNotSavedAndNotRunAgain)
{
    for (const CommitPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        proxy().failNextCommit(Fault::DropBeforeCommit);
        int runs = 0;
        EXPECT_FALSE(path.write(desk, &runs));
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(desk.firstErrorText().startsWith(kConnectionLostWorkMessage))
            << desk.firstErrorText().toStdString();
        // The broken session's text has no empty SQLSTATE after it.
        EXPECT_FALSE(desk.firstErrorText().endsWith(QStringLiteral("()"))) << desk.firstErrorText().toStdString();
        EXPECT_EQ(desk.transactionFailure(), FailureKind::ConnectionLost);
        EXPECT_FALSE(desk.inTransaction());
        EXPECT_EQ(balance(1), 100);
        EXPECT_EQ(balance(2), 100);
        // The user's next try lands.
        runs = 0;
        ASSERT_TRUE(path.write(desk, &runs)) << desk.firstErrorText().toStdString();
        EXPECT_EQ(balance(1), 105);
        ASSERT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, -5) && credit(desk, 2, 5); }));
    }
}

TEST_F(LostCommitTest, AnOutcomeTheServerCannotTellIsSaidToBeUnknownNeverUnsaved)
{
    const struct {
        const char* name;
        Fault fault;
        bool refuseNewSessions;
        bool stored;
    } cases[] = {
        // The server committed, and cannot be reached to say so.
        {"server unreachable", Fault::DropAfterCommit, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        proxy().setRefusingSessions(c.refuseNewSessions);
        proxy().failNextCommit(c.fault);
        int runs = 0;
        EXPECT_FALSE(RunInTransaction(desk, [&] {
            ++runs;
            return credit(desk, 1, 5) && credit(desk, 2, -5);
        }));
        EXPECT_EQ(runs, 1);
        const QString said = desk.firstErrorText();
        EXPECT_TRUE(said.startsWith(OutcomeUnknownMessage())) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("没有保存,请重试"))) << said.toStdString();
        EXPECT_EQ(desk.transactionFailure(), FailureKind::OutcomeUnknown);
        EXPECT_EQ(desk.lastFailure(), FailureKind::OutcomeUnknown);
        EXPECT_FALSE(desk.inTransaction());

        // What the server made of it, once the proxy lets go.
        proxy().setRefusingSessions(false);
        proxy().endSessions();
        EXPECT_EQ(balance(1), c.stored ? 105 : 100);
        EXPECT_EQ(balance(1) + balance(2), 200);
        run(QStringLiteral("UPDATE 账 SET 余额 = 100"));
    }
}

// The server never got the COMMIT, and holds the transaction open with its
// locks until it notices that the desk is gone. The desk ends that session
// itself (by the backend number it read at connect): the answer is definite
// at once, not saved, and the user's next try does not wait on the old
// session's locks.
TEST_F(LostCommitTest, ASessionStillHoldingTheLostTransactionIsEndedAndTheAnswerIsDefinite)
{
    proxy().failNextCommit(Fault::StrandBeforeCommit);
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(desk, [&] {
        ++runs;
        return credit(desk, 1, 5) && credit(desk, 2, -5);
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(desk.firstErrorText().startsWith(kConnectionLostWorkMessage)) << desk.firstErrorText().toStdString();
    EXPECT_EQ(desk.transactionFailure(), FailureKind::ConnectionLost);
    EXPECT_EQ(balance(1), 100);
    // No session of the test's database holds a row lock any more, though
    // the proxy still holds the stranded session's connection open.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                   "WHERE a.datname = current_database() AND l.locktype = 'transactionid' "
                                   "AND a.pid <> pg_backend_pid()"))
                  .toInt(),
              0);
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 5) && credit(desk, 2, -5); }))
        << desk.firstErrorText().toStdString();
    EXPECT_EQ(balance(1), 105);
}

TEST_F(LostCommitTest, ATransactionThatChangedNothingHasNothingToLose)
{
    for (const Fault fault : {Fault::DropAfterCommit, Fault::DropBeforeCommit}) {
        SCOPED_TRACE(int(fault));
        proxy().failNextCommit(fault);
        EXPECT_TRUE(RunInTransaction(desk, [&] {
            RecordsetObject rs;
            rs.setActiveConnection(desk);
            // A plain read: a row lock would be a change of its own.
            return rs.open(QStringLiteral("SELECT 余额 FROM 账 WHERE ID = 1")) && rs.value(0).toDouble() == 100;
        })) << desk.firstErrorText().toStdString();
        EXPECT_EQ(proxy().faultsDone(), fault == Fault::DropAfterCommit ? 1 : 2);
        EXPECT_EQ(desk.transactionFailure(), FailureKind::None);
    }
}

TEST_F(LostCommitTest, EverySessionFindsASilentPeerAndTheServerBoundsWhatALostDeskHolds)
{
    // The program's own waits: a dead peer found within about a minute.
    const ServerWaits program;
    EXPECT_LE(program.keepaliveIdleS + program.keepaliveIntervalS * program.keepaliveCount, 60);
    EXPECT_LE(program.userTimeoutMs, 60000);

    const ServerWaits w = ShortServerWaits();
    const std::map<std::string, std::string> expected = {
        {"keepalives", "1"},
        {"keepalives_idle", std::to_string(w.keepaliveIdleS)},
        {"keepalives_interval", std::to_string(w.keepaliveIntervalS)},
        {"keepalives_count", std::to_string(w.keepaliveCount)},
        {"tcp_user_timeout", std::to_string(w.userTimeoutMs)},
        {"connect_timeout", std::to_string(w.connectTimeoutS)},
    };
    const auto options = [&] {
        std::map<std::string, std::string> found;
        const QVariant handle = desk.database().driver()->handle();
        PGconn* pg = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
        PQconninfoOption* all = pg ? PQconninfo(pg) : nullptr;
        for (PQconninfoOption* o = all; o && o->keyword; ++o)
            if (expected.count(o->keyword))
                found[o->keyword] = o->val ? o->val : "";
        PQconninfoFree(all);
        return found;
    };
    EXPECT_EQ(options(), expected);
    // The server's end of the session probes the desk alike.
    const auto serverSide = [&] {
        QStringList shown;
        for (const char* setting : {"tcp_keepalives_idle", "tcp_keepalives_interval", "tcp_keepalives_count"}) {
            RecordsetObject rs;
            rs.setActiveConnection(desk);
            shown << (rs.open(QStringLiteral("SHOW ") + QLatin1String(setting)) ? rs.text(0) : desk.firstErrorText());
        }
        return shown;
    };
    const QStringList probes{QString::number(w.keepaliveIdleS), QString::number(w.keepaliveIntervalS),
                             QString::number(w.keepaliveCount)};
    EXPECT_EQ(serverSide(), probes);
    // And bounds what a vanished or frozen desk can hold: a reply it never
    // takes, a transaction it leaves idle, another's wait on its locks (ms).
    const auto bounds = [&] {
        QStringList shown;
        for (const char* setting : {"tcp_user_timeout", "idle_in_transaction_session_timeout", "lock_timeout"}) {
            RecordsetObject rs;
            rs.setActiveConnection(desk);
            shown << (rs.open(QStringLiteral("SELECT setting FROM pg_settings WHERE name = ?"), {QLatin1String(setting)})
                          ? rs.text(0)
                          : desk.firstErrorText());
        }
        return shown;
    };
    const QStringList bounded{QString::number(w.userTimeoutMs), QString::number(w.idleInTransactionMs),
                              QString::number(w.lockWaitMs)};
    EXPECT_EQ(bounds(), bounded);
    EXPECT_LT(program.idleInTransactionMs, program.lockWaitMs);
    const QStringList lifted{QString::number(w.userTimeoutMs), QStringLiteral("0"), QStringLiteral("0")};
    {
        // Long work lifts the two bounds of its session, and puts them back.
        const LongRunningWork longWork(desk);
        EXPECT_EQ(bounds(), lifted);
    }
    EXPECT_EQ(bounds(), bounded);
    // A session opened anew after a loss carries them too.
    proxy().failNextCommit(Fault::DropBeforeCommit);
    EXPECT_FALSE(RunInTransaction(desk, [&] { return credit(desk, 1, 0); }));
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 0); })) << desk.firstErrorText().toStdString();
    EXPECT_EQ(options(), expected);
    EXPECT_EQ(serverSide(), probes);
    EXPECT_EQ(bounds(), bounded);
    // A session opened anew under long work has the bounds lifted too.
    const LongRunningWork longWork(desk);
    proxy().failNextCommit(Fault::DropBeforeCommit);
    EXPECT_FALSE(RunInTransaction(desk, [&] { return credit(desk, 1, 0); }));
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 0); })) << desk.firstErrorText().toStdString();
    EXPECT_EQ(bounds(), lifted);
}

// The link goes down under a waiting statement, as with a pulled cable: no
// reply and no close. The keepalives end the wait within seconds; inside a
// transaction that is the lost work, said so, and the desk goes on once the
// link is back.
TEST_F(LostCommitTest, AStatementWaitingOnASilentServerEndsAsALostSession)
{
    SKIP_WITHOUT_OWN_NETWORK();
    startProxy(PgFaultProxy::Network::Own);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(desk.beginTrans());
    ASSERT_TRUE(credit(desk, 1, 5));
    ASSERT_TRUE(proxy().goSilent()) << proxy().error().toStdString();
    EXPECT_FALSE(credit(desk, 2, -5));
    EXPECT_TRUE(desk.firstErrorText().startsWith(kConnectionLostWorkMessage)) << desk.firstErrorText().toStdString();
    EXPECT_EQ(desk.lastFailure(), FailureKind::ConnectionLost);
    EXPECT_TRUE(desk.rollbackTrans());
    ASSERT_TRUE(proxy().speakAgain()) << proxy().error().toStdString();
    // The server's session still holds the row until the server finds the
    // desk gone (its own keepalives, which the proxy answers here).
    proxy().endSessions();
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, 5) && credit(desk, 2, -5); }))
        << desk.firstErrorText().toStdString();
    EXPECT_EQ(balance(1), 105);
}

// The server commits and its reply vanishes with the link: the desk finds
// the silence by its keepalives, cannot reach the server to ask, and says
// that it cannot tell; the work is stored all the same.
TEST_F(LostCommitTest, AReplyThatVanishesWithTheLinkIsUnknownAndTheWorkIsThere)
{
    SKIP_WITHOUT_OWN_NETWORK();
    startProxy(PgFaultProxy::Network::Own);
    if (HasFatalFailure())
        return;
    proxy().failNextCommit(Fault::SilentAfterCommit);
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(desk, [&] {
        ++runs;
        return credit(desk, 1, 5) && credit(desk, 2, -5);
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(proxy().faultsDone(), 1);
    EXPECT_TRUE(desk.firstErrorText().startsWith(OutcomeUnknownMessage())) << desk.firstErrorText().toStdString();
    EXPECT_EQ(desk.transactionFailure(), FailureKind::OutcomeUnknown);
    EXPECT_EQ(balance(1), 105);
    EXPECT_EQ(balance(2), 95);
    ASSERT_TRUE(proxy().speakAgain()) << proxy().error().toStdString();
    proxy().endSessions();
    EXPECT_TRUE(RunInTransaction(desk, [&] { return credit(desk, 1, -5) && credit(desk, 2, 5); }))
        << desk.firstErrorText().toStdString();
}

TEST_F(LostCommitTest, AChangeOutsideATransactionIsDoneOnceWhereverItsSessionGoes)
{
    // A change outside a transaction commits as it ends: it runs as a
    // transaction of its own, so that a session lost on the way is resolved
    // like any other, and the change is made once, never guessed.
    const struct {
        const char* name;
        const char* statement;  // where the fault meets it
        Fault fault;
    } cases[] = {
        {"the change's reply lost", "UPDATE", Fault::DropAfterCommit},
        {"the change lost on its way", "UPDATE", Fault::DropBeforeCommit},
        {"the reply to its COMMIT lost", "", Fault::DropAfterCommit},
        {"its COMMIT lost on its way", "", Fault::DropBeforeCommit},
    };
    int expected = 100;
    int faults = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        proxy().failNextStatement(c.fault, c.statement);
        EXPECT_TRUE(credit(desk, 1, 5)) << desk.firstErrorText().toStdString();
        EXPECT_EQ(proxy().faultsDone(), ++faults);
        EXPECT_FALSE(desk.inTransaction());
        expected += 5;
        EXPECT_EQ(balance(1), expected);
    }
    // A read is run again on the new session and answers.
    proxy().failNextStatement(Fault::DropAfterCommit, "SELECT");
    RecordsetObject rs;
    rs.setActiveConnection(desk);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 余额 FROM 账 WHERE ID = ?"), {1})) << desk.firstErrorText().toStdString();
    EXPECT_EQ(proxy().faultsDone(), ++faults);
    EXPECT_EQ(rs.value(0).toDouble(), expected);
}
