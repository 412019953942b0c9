// A session the server ended is found by the statement that meets it and
// replaced by a new one with the same settings: outside a transaction the
// statement runs again, inside one the work is lost and said to be, and
// while the server is down the program's own message says so. PostgreSQL
// only: the embedded database has no session to lose.
#include "support/OwnPostgresCluster.h"
#include "support/TestDatabase.h"

#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <functional>
#include <thread>

namespace {

// Ends the session of the connection handed over (by the test) in the
// middle of a procedure.
std::function<void()> gEndSessionMidway;

// Moves 5 from account 2 to account 1 in two statements, with the session
// ended between them; a failed statement is reported in the procedure's own
// words.
bool moveWithABreak(ProcedureCall& call)
{
    const QString sql = QStringLiteral("UPDATE 账 SET 余额 = 余额 + ? WHERE ID = ?");
    if (!call.connection.execute(sql, {5, 1}))
        return call.fail(QStringLiteral("记账出错"));
    if (gEndSessionMidway)
        gEndSessionMidway();
    if (!call.connection.execute(sql, {-5, 2}))
        return call.fail(QStringLiteral("记账出错"));
    return call.answer(1);
}

WB_PROCEDURE("测试_断线转账", moveWithABreak);

// The table the tests change, on any connection.
bool createAccounts(ConnectionObject& db)
{
    const SqlDialect& d = db.dialect();
    return db.execute(QStringLiteral("CREATE TABLE 账 (ID %1, 余额 %2)")
                          .arg(d.columnType(ColType::Identity), d.columnType(ColType::Money)))
        && db.execute(QStringLiteral("INSERT INTO 账 (余额) VALUES (100), (100)"));
}

std::optional<double> balanceOf(ConnectionObject& c, int id)
{
    RecordsetObject rs;
    rs.setActiveConnection(c);
    if (!rs.open(QStringLiteral("SELECT 余额 FROM 账 WHERE ID = ?"), {id}) || !rs.hasRow())
        return std::nullopt;
    return rs.value(0).toDouble();
}

bool add(ConnectionObject& c, int id, int amount)
{
    qint64 n = 0;
    return c.execute(QStringLiteral("UPDATE 账 SET 余额 = 余额 + ? WHERE ID = ?"), {amount, id}, &n) && n == 1;
}

// The server's process of the connection's session; 0 when the query fails.
int sessionOf(ConnectionObject& c)
{
    RecordsetObject rs;
    rs.setActiveConnection(c);
    return rs.open(QStringLiteral("SELECT pg_backend_pid() AS pid")) && rs.hasRow() ? rs.value(0).toInt() : 0;
}

// Ends the session through killer, as a restore on another desk does, and
// waits until its process is gone.
bool endSession(ConnectionObject& killer, int pid)
{
    RecordsetObject rs;
    rs.setActiveConnection(killer);
    return pid > 0 && rs.open(QStringLiteral("SELECT pg_terminate_backend(?, 10000) AS ended"), {pid})
        && rs.value(0).toBool();
}

class ReconnectTest : public TestDatabase {
protected:
    void SetUp() override
    {
        if (!TestUsesPostgres())
            GTEST_SKIP() << "the embedded database has no server session to lose";
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(createAccounts(db)) << db.firstErrorText().toStdString();
        killer = openSecondConnection();
        ASSERT_TRUE(killer.isOpen()) << killer.firstErrorText().toStdString();
    }
    void TearDown() override
    {
        gEndSessionMidway = nullptr;
        killer = ConnectionObject();
        TestDatabase::TearDown();
    }

    // Ends the session of db; the test fails when it cannot.
    void endDbSession()
    {
        const int pid = sessionOf(db);
        ASSERT_TRUE(endSession(killer, pid)) << pid << ": " << killer.firstErrorText().toStdString();
    }

    double balance(int id) { return balanceOf(db, id).value_or(-1); }

    ConnectionObject killer;
};

TEST_F(ReconnectTest, AStatementOutsideATransactionRunsAgainOnANewSession)
{
    // Each statement meets the ended session on its own path: libpq
    // straight, Qt's driver, the recordset's row insert, a transaction's
    // BEGIN, a procedure's own transaction.
    const struct {
        const char* path;
        std::function<bool()> run;
    } cases[] = {
        {"read", [this] {
             endDbSession();
             return balanceOf(db, 1) == 100.0;
         }},
        {"change", [this] {
             endDbSession();
             return add(db, 2, 1) && add(db, 2, -1);
         }},
        {"statement through Qt's driver", [this] {
             endDbSession();
             return db.execute(QStringLiteral("CREATE TABLE 另一账 (ID integer)"))
                 && db.execute(QStringLiteral("DROP TABLE 另一账"));
         }},
        {"row added through a recordset", [this] {
             RecordsetObject rs;
             rs.setActiveConnection(db);
             if (!rs.open(QStringLiteral("SELECT ID, 余额 FROM 账 WHERE ID = 0")))
                 return false;
             endDbSession();
             rs.addNew();
             rs.setValue(QStringLiteral("余额"), 7);
             const bool stored = rs.update() && rs.value(QStringLiteral("ID")).toInt() > 2;
             return stored && db.execute(QStringLiteral("DELETE FROM 账 WHERE ID > 2"));
         }},
        {"transaction", [this] {
             endDbSession();
             return RunInTransaction(db, [&] { return add(db, 1, 1) && add(db, 1, -1); });
         }},
        {"procedure", [this] {
             endDbSession();
             return CallProcedure(db, QStringLiteral("测试_断线转账"), {}) == 1
                 && RunInTransaction(db, [&] { return add(db, 1, -5) && add(db, 2, 5); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const int before = sessionOf(db);
        EXPECT_TRUE(c.run()) << db.firstErrorText().toStdString();
        EXPECT_EQ(db.lastFailure(), FailureKind::None);
        EXPECT_TRUE(db.firstErrorText().isEmpty()) << db.firstErrorText().toStdString();
        EXPECT_NE(sessionOf(db), before);
    }
    EXPECT_EQ(balance(1), 100);
    EXPECT_EQ(balance(2), 100);
}

TEST_F(ReconnectTest, WorkOfALostTransactionIsUndoneSaidSoAndDoneAtTheNextTry)
{
    enum Where { AtAStatement, InASavepoint, AtTheCommit, InAProcedure };
    for (const Where where : {AtAStatement, InASavepoint, AtTheCommit, InAProcedure}) {
        SCOPED_TRACE(int(where));
        const int pid = sessionOf(db);
        bool ended = false;
        const auto endOnce = [&] {
            if (!ended)
                ended = endSession(killer, pid);
        };
        int runs = 0;
        const auto work = [&] {
            ++runs;
            switch (where) {
            case AtAStatement:
                if (!add(db, 1, 5))
                    return false;
                endOnce();
                return add(db, 2, -5);
            case InASavepoint:
                if (!add(db, 1, 5))
                    return false;
                endOnce();
                // A savepoint that fails would otherwise let the work go on.
                return !db.tolerant([&] { return add(db, 2, -5) && db.execute(QStringLiteral("SELECT 无此列 FROM 账")); })
                    && add(db, 2, -5);
            case AtTheCommit:
                if (!add(db, 1, 5) || !add(db, 2, -5))
                    return false;
                endOnce();
                return true;
            case InAProcedure:
                gEndSessionMidway = endOnce;
                return CallProcedure(db, QStringLiteral("测试_断线转账"), {}) == 1;
            }
            return false;
        };
        EXPECT_FALSE(RunInTransaction(db, work));
        gEndSessionMidway = nullptr;
        ASSERT_TRUE(ended);
        // Not run again on its own: the user is told and tries again.
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(db.transactionFailure(), FailureKind::ConnectionLost);
        EXPECT_TRUE(db.firstErrorText().startsWith(kConnectionLostWorkMessage)) << db.firstErrorText().toStdString();
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(balance(1), 100);
        EXPECT_EQ(balance(2), 100);

        EXPECT_TRUE(RunInTransaction(db, work)) << db.firstErrorText().toStdString();
        EXPECT_EQ(balance(1), 105);
        EXPECT_EQ(balance(2), 95);
        ASSERT_TRUE(RunInTransaction(db, [&] { return add(db, 1, -5) && add(db, 2, 5); }));
    }
}

TEST_F(ReconnectTest, ALostTransactionRefusesEveryStatementUntilItEnds)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        ASSERT_TRUE(db.beginTrans());
        ASSERT_TRUE(add(db, 1, 5));
        endDbSession();
        EXPECT_FALSE(add(db, 2, -5));
        const QString lost = db.firstErrorText();
        EXPECT_TRUE(lost.startsWith(kConnectionLostWorkMessage + QStringLiteral("\r\n\r\n"))) << lost.toStdString();
        // Nothing later runs by itself outside the transaction it belonged to.
        EXPECT_FALSE(add(db, 2, -5));
        EXPECT_EQ(db.firstErrorText(), lost);
        EXPECT_EQ(db.lastFailure(), FailureKind::ConnectionLost);
        EXPECT_TRUE(db.inTransaction());
        if (commit) {
            EXPECT_FALSE(db.commitTrans());
            EXPECT_EQ(db.firstErrorText(), lost);
        } else {
            EXPECT_TRUE(db.rollbackTrans());
        }
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(balance(1), 100);
        EXPECT_EQ(balance(2), 100);
    }
}

TEST_F(ReconnectTest, AWorkersOwnConnectionMendsItselfOnItsThread)
{
    std::optional<double> read;
    int before = 0, after = 0;
    QString why;
    std::thread worker([&] {
        ConnectionObject own = db.openForThisThread();
        ConnectionObject ender = db.openForThisThread();
        before = sessionOf(own);
        if (!endSession(ender, before)) {
            why = ender.firstErrorText();
            return;
        }
        read = balanceOf(own, 1);
        why = own.firstErrorText();
        after = sessionOf(own);
    });
    worker.join();
    EXPECT_EQ(read, 100.0) << why.toStdString();
    EXPECT_NE(after, before);
    EXPECT_GT(after, 0);
}

// A real restart, then a stop and a start, of a cluster of the test's own.
TEST(ReconnectServer, AServerThatRestartsIsFoundAgainAndOneThatIsDownIsSaidToBe)
{
    if (!TestUsesPostgres())
        GTEST_SKIP() << "the embedded database has no server";
    OwnPostgresCluster cluster;
    ASSERT_TRUE(cluster.isUp()) << cluster.error().toStdString();
    ScratchDatabase scratch;
    QString error;
    ASSERT_TRUE(scratch.setUp(&error, false)) << error.toStdString();
    ConnectionObject& db = scratch.db;
    ASSERT_TRUE(createAccounts(db)) << db.firstErrorText().toStdString();

    ASSERT_TRUE(cluster.restartServer()) << cluster.error().toStdString();
    EXPECT_EQ(balanceOf(db, 1), 100.0) << db.firstErrorText().toStdString();

    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(add(db, 1, 5));
    ASSERT_TRUE(cluster.restartServer()) << cluster.error().toStdString();
    EXPECT_FALSE(add(db, 2, -5));
    EXPECT_TRUE(db.firstErrorText().startsWith(kConnectionLostWorkMessage)) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.rollbackTrans());

    ASSERT_TRUE(cluster.stopServer()) << cluster.error().toStdString();
    EXPECT_EQ(balanceOf(db, 1), std::nullopt);
    const QString down = db.firstErrorText();
    EXPECT_TRUE(down.startsWith(kServerUnreachableMessage + QStringLiteral("\r\n\r\n"))) << down.toStdString();
    EXPECT_GT(down.size(), kServerUnreachableMessage.size() + 2);
    EXPECT_EQ(db.lastFailure(), FailureKind::ConnectionLost);
    EXPECT_TRUE(db.isOpen());
    EXPECT_FALSE(RunInTransaction(db, [&] { return add(db, 1, 5); }));
    EXPECT_TRUE(db.firstErrorText().startsWith(kServerUnreachableMessage)) << db.firstErrorText().toStdString();

    ASSERT_TRUE(cluster.startServer()) << cluster.error().toStdString();
    EXPECT_TRUE(RunInTransaction(db, [&] { return add(db, 1, 5) && add(db, 2, -5); }))
        << db.firstErrorText().toStdString();
    EXPECT_EQ(balanceOf(db, 1), 105.0);
    EXPECT_EQ(balanceOf(db, 2), 95.0);
}

}  // namespace
