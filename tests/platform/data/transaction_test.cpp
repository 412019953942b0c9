// The transaction guard and the run that tries a transaction again after it
// met another session, on the engine the test run selects.
#include "support/StatementWaitsSeen.h"
#include "support/TestDatabase.h"

#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class TransactionTest : public TestDatabase {
protected:
    void SetUp() override
    {
        m_waits = CurrentServerWaits();
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        const SqlDialect& d = db.dialect();
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 账 (ID %1, 余额 %2)")
                                   .arg(d.columnType(ColType::Identity), d.columnType(ColType::Money))))
            << db.firstErrorText().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 账 (余额) VALUES (100)")));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 账 (余额) VALUES (100)")));
    }

    double balance(ConnectionObject c, int id)
    {
        RecordsetObject rs;
        rs.setActiveConnection(c);
        if (!rs.open(QStringLiteral("SELECT 余额 FROM 账 WHERE ID = ?"), {id}) || !rs.hasRow()) {
            ADD_FAILURE() << c.firstErrorText().toStdString();
            return -1;
        }
        return rs.value(0).toDouble();
    }

    void TearDown() override
    {
        TestDatabase::TearDown();
        SetServerWaits(m_waits);
    }

    static bool add(ConnectionObject& c, int id, int amount)
    {
        qint64 n = 0;
        return c.execute(QStringLiteral("UPDATE 账 SET 余额 = 余额 + ? WHERE ID = ?"), {amount, id}, &n) && n == 1;
    }

    // The bound of every write from now on (ServerWaits::writeWaitMs), short
    // for a test; put back as the test ends.
    static void boundWrites(int ms)
    {
        ServerWaits w = CurrentServerWaits();
        w.writeWaitMs = ms;
        SetServerWaits(w);
    }

private:
    ServerWaits m_waits;
};

}  // namespace

TEST_F(TransactionTest, LeavingTheScopeUncommittedUndoesTheWorkAndKeepsTheReason)
{
    {
        Transaction t(db);
        ASSERT_TRUE(t.isOpen()) << db.firstErrorText().toStdString();
        ASSERT_TRUE(add(db, 1, 5));
        EXPECT_FALSE(db.execute(QStringLiteral("UPDATE 没有的表 SET x = 1")));
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(balance(db, 1), 100);

    // A commit that did not happen is reported; the guard is spent.
    Transaction t(db);
    ASSERT_TRUE(add(db, 1, 5));
    ASSERT_TRUE(t.commit()) << db.firstErrorText().toStdString();
    EXPECT_FALSE(t.commit());
    EXPECT_EQ(balance(db, 1), 105);
}

TEST_F(TransactionTest, ASavepointUndoesOnlyItsOwnWork)
{
    Transaction t(db);
    ASSERT_TRUE(add(db, 1, 1));
    EXPECT_FALSE(t.savepoint([&] { return add(db, 2, 50) && db.execute(QStringLiteral("SELECT * FROM 没有的表")); }));
    ASSERT_TRUE(add(db, 1, 1)) << db.firstErrorText().toStdString();
    ASSERT_TRUE(t.commit()) << db.firstErrorText().toStdString();
    EXPECT_EQ(balance(db, 1), 102);
    EXPECT_EQ(balance(db, 2), 100);
    EXPECT_EQ(db.transactionFailure(), FailureKind::None);
}

TEST_F(TransactionTest, AWorkThatGivesUpIsRunOnceAndRolledBack)
{
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(db, [&] {
        ++runs;
        return add(db, 1, 7) && db.execute(QStringLiteral("SELECT * FROM 没有的表"));
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(db.transactionFailure(), FailureKind::Other);
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(balance(db, 1), 100);

    runs = 0;
    EXPECT_FALSE(RunInTransaction(db, [&] {
        ++runs;
        db.setErrorText(QStringLiteral("库存不足"));
        return false;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(db.firstErrorText(), QStringLiteral("库存不足"));
}

// Two desks change the same two rows in opposite orders at the same moment:
// on PostgreSQL they cross, and one of them, chosen as the deadlock's
// victim, runs again; on SQLite the second meets the first's write lock at
// BEGIN and waits for it in the program's busy handler. Either way both
// transfers land.
TEST_F(TransactionTest, TransactionsThatMeetAnotherDeskWaitOrRunAgainAndBothLand)
{
    StatementWaitsSeen secondWaits;  // SQLite: the second desk's
    std::mutex m;
    std::condition_variable cv;
    int atFirstRow = 0;
    std::atomic<int> runs{0};
    std::atomic<int> failures{0};
    QString why[2];

    const auto desk = [&](int index) {
        ConnectionObject c = openSecondConnection();
        if (!c.isOpen()) {
            why[index] = c.firstErrorText();
            ++failures;
            return;
        }
        const bool watched = c.isSqlite() && index == 1;
        if (watched)
            secondWaits.watchThisThread();
        const int first = index == 0 ? 1 : 2;
        const int second = index == 0 ? 2 : 1;
        bool met = false;
        const bool ok = RunInTransaction(c, [&] {
            ++runs;
            if (!add(c, first, -10))
                return false;
            if (!met) {
                // Only the first tries wait for each other: that is what
                // makes them cross.
                met = true;
                std::unique_lock lock(m);
                ++atFirstRow;
                cv.notify_all();
                cv.wait_for(lock, std::chrono::seconds(60), [&] { return atFirstRow >= 2; });
                lock.unlock();
                // SQLite: the first desk holds the lock until the second
                // waits for it.
                if (c.isSqlite()) {
                    EXPECT_TRUE(secondWaits.awaitWait()) << "the second desk never waited for the lock";
                }
            }
            return add(c, second, 10);
        });
        if (watched)
            secondWaits.stopWatching();
        if (!ok) {
            why[index] = c.firstErrorText();
            ++failures;
        }
    };
    if (isPostgres()) {
        std::thread a(desk, 0), b(desk, 1);
        a.join();
        b.join();
    } else {
        // SQLite takes the write lock at BEGIN: the second desk meets the
        // first there. It begins while the first holds the lock.
        std::thread a(desk, 0);
        {
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::seconds(60), [&] { return atFirstRow >= 1; });
            ++atFirstRow;
            cv.notify_all();
        }
        std::thread b(desk, 1);
        a.join();
        b.join();
    }
    EXPECT_EQ(failures, 0) << why[0].toStdString() << " / " << why[1].toStdString();
    if (isPostgres()) {
        EXPECT_GE(runs.load(), 3);
    } else {
        // Each desk ran once; the second waited once, for the lock.
        EXPECT_EQ(runs.load(), 2);
        ASSERT_EQ(secondWaits.waits(), 1);
        EXPECT_EQ(secondWaits.told().front().cause, WaitCause::DatabaseLock);
    }
    EXPECT_EQ(balance(db, 1), 100);
    EXPECT_EQ(balance(db, 2), 100);
}

// Another desk holds the row for good: PostgreSQL ends each wait at the
// session's lock_timeout, SQLite's busy handler at the write's bound (both
// shortened here).
TEST_F(TransactionTest, AConflictThatOutlastsEveryTryIsReportedAsOne)
{
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.isOpen()) << holder.firstErrorText().toStdString();
    ASSERT_TRUE(holder.beginTrans());
    ASSERT_TRUE(add(holder, 1, 1));
    ConnectionObject writer = db;
    if (db.isSqlite()) {
        boundWrites(200);
    } else {
        writer = openSecondConnectionWaitingAtMost(50);
        ASSERT_TRUE(writer.isOpen()) << writer.firstErrorText().toStdString();
    }
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(
        writer,
        [&] {
            ++runs;
            return add(writer, 1, 1);
        },
        3));
    // A lock wait that times out on PostgreSQL (55P03) is no deadlock: the
    // wait was long already, so it is tried once more, then reported in the
    // user's words. On SQLite the write meets the lock at BEGIN and waits
    // there until its bound has passed, which ends its tries.
    EXPECT_EQ(runs, db.isSqlite() ? 0 : 2);
    EXPECT_EQ(writer.transactionFailure(), FailureKind::LockTimeout);
    EXPECT_TRUE(writer.firstErrorText().startsWith(kOtherDeskChangingMessage))
        << writer.firstErrorText().toStdString();
    ASSERT_TRUE(holder.rollbackTrans());
    EXPECT_EQ(balance(db, 1), 100);
}

// A statement that waits on another writer (a row lock on PostgreSQL, the
// database's write lock on SQLite) is told to the thread's observer once it
// has waited a moment, as a wait on another desk or on the database's lock,
// and its end is told when the other writer lets go; a statement that does
// not wait tells nothing.
TEST_F(TransactionTest, AStatementThatWaitsOnAnotherWriterIsToldAndItsEndToo)
{
    StatementWaitsSeen seen;
    seen.watchThisThread(100);
    ASSERT_TRUE(add(db, 1, 1));
    EXPECT_TRUE(seen.told().empty());

    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    std::thread holder([&] {
        ConnectionObject other = openSecondConnection();
        const bool ok = other.beginTrans() && add(other, 1, 1);
        {
            std::lock_guard lock(m);
            held = true;
        }
        cv.notify_all();
        // Lets go once the test's statement has been told that it waits.
        if (ok) {
            EXPECT_TRUE(seen.awaitWait()) << "the waiting statement was never told";
            other.commitTrans();
        }
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return held; });
    }
    EXPECT_TRUE(add(db, 1, 1)) << db.firstErrorText().toStdString();
    holder.join();
    seen.stopWatching();
    std::vector<std::pair<bool, WaitCause>> told;
    for (const StatementWait& wait : seen.told())
        told.emplace_back(wait.waiting, wait.cause);
    const WaitCause cause = db.isSqlite() ? WaitCause::DatabaseLock : WaitCause::OtherDesk;
    EXPECT_EQ(told, (std::vector<std::pair<bool, WaitCause>>{{true, cause}, {false, cause}}));
    EXPECT_EQ(balance(db, 1), 103);
}

namespace {

// The bound of a write, short for a test (the server's bound on one lock
// wait stays as long as the program's: 20 s), put back as the test ends.
class WriteBoundTest : public TransactionTest {
protected:
    void SetUp() override
    {
        TransactionTest::SetUp();
        boundWrites(kBoundMs);
    }
    void TearDown() override
    {
        SetStatementWaitObserver(nullptr);
        TransactionTest::TearDown();
    }

    // Another desk holds row 1: a transaction that changed it, left open
    // on a connection of its own (on SQLite it holds the write lock).
    ConnectionObject holdRow1()
    {
        ConnectionObject holder = openSecondConnection();
        EXPECT_TRUE(holder.isOpen()) << holder.firstErrorText().toStdString();
        EXPECT_TRUE(holder.beginTrans()) << holder.firstErrorText().toStdString();
        EXPECT_TRUE(add(holder, 1, 1)) << holder.firstErrorText().toStdString();
        return holder;
    }

    // The waits told to the observer go to m_told.
    void watchWaits()
    {
        SetStatementWaitObserver([this](const StatementWait& wait) { m_told.push_back(wait); }, 100);
    }
    static constexpr int kBoundMs = 1500;
    std::vector<StatementWait> m_told;
};

}  // namespace

// A write behind another desk that does not let go is given up when its
// bound has passed, not when the server's bound on one lock would end it
// (once for each try): told once, as a wait on that desk (on SQLite on the
// database's lock) with the bound left, then in the user's words, and not
// tried again. Once the other desk is done the next write saves.
TEST_F(WriteBoundTest, AWriteBehindAnotherDeskIsToldOnceWithinItsBound)
{
    ConnectionObject holder = holdRow1();
    watchWaits();
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(db, [&] {
        ++runs;
        return add(db, 1, 5);
    }));
    // SQLite meets the lock at BEGIN; PostgreSQL at the row.
    EXPECT_EQ(runs, db.isSqlite() ? 0 : 1);
    EXPECT_EQ(db.transactionFailure(), FailureKind::LockTimeout);
    EXPECT_TRUE(db.firstErrorText().startsWith(kOtherDeskChangingMessage)) << db.firstErrorText().toStdString();
    ASSERT_EQ(m_told.size(), 2u);
    const WaitCause cause = db.isSqlite() ? WaitCause::DatabaseLock : WaitCause::OtherDesk;
    EXPECT_TRUE(m_told[0].waiting);
    EXPECT_EQ(m_told[0].cause, cause);
    EXPECT_GT(m_told[0].boundMs, 0);
    EXPECT_LE(m_told[0].boundMs, kBoundMs);
    EXPECT_FALSE(m_told[1].waiting);

    ASSERT_TRUE(holder.rollbackTrans()) << holder.firstErrorText().toStdString();
    EXPECT_TRUE(RunInTransaction(db, [&] { return add(db, 1, 5); })) << db.firstErrorText().toStdString();
    EXPECT_EQ(balance(db, 1), 105);
    EXPECT_EQ(m_told.size(), 2u);
}

// A statement of no write on SQLite waits as long for the lock, and is told
// in the user's words too.
TEST_F(WriteBoundTest, AStatementOfNoWriteWaitsForTheLockAsLongAsAWrite)
{
    if (!db.isSqlite())
        GTEST_SKIP() << "a server bounds one statement's wait on a lock itself (lock_timeout)";
    ConnectionObject holder = holdRow1();
    watchWaits();
    EXPECT_FALSE(add(db, 1, 5));
    EXPECT_EQ(db.lastFailure(), FailureKind::LockTimeout);
    EXPECT_TRUE(db.firstErrorText().startsWith(kOtherDeskHoldsDataMessage)) << db.firstErrorText().toStdString();
    ASSERT_EQ(m_told.size(), 2u);
    EXPECT_EQ(m_told[0].cause, WaitCause::DatabaseLock);
    ASSERT_TRUE(holder.rollbackTrans());
    EXPECT_EQ(balance(db, 1), 100);
}

// The bound is the write's, its tries together: the server's bound on one
// lock wait (here shorter than the write's) ends the first try, which runs
// once more at once, and that try's wait is given up when the write's
// bound has passed, before the server would end it. Told once.
TEST_F(WriteBoundTest, TheBoundHoldsAcrossTheTryAfterALockWaitRanOut)
{
    if (!db.isPostgres())
        GTEST_SKIP() << "the embedded database bounds no single lock wait of its own";
    // The server ends the first try's wait at 2 s; the write's bound the
    // second's at 3 s, a second before the server would.
    boundWrites(3000);
    ConnectionObject holder = holdRow1();
    ConnectionObject writer = openSecondConnectionWaitingAtMost(2000);
    ASSERT_TRUE(writer.isOpen()) << writer.firstErrorText().toStdString();
    watchWaits();
    int runs = 0;
    EXPECT_FALSE(RunInTransaction(writer, [&] {
        ++runs;
        return add(writer, 1, 5);
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(writer.transactionFailure(), FailureKind::LockTimeout);
    // Not the server's words for its own bound (55P03): the write's.
    const QString said = writer.firstErrorText();
    EXPECT_TRUE(said.startsWith(kOtherDeskChangingMessage)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("55P03"))) << said.toStdString();
    ASSERT_EQ(m_told.size(), 2u);
    EXPECT_TRUE(m_told[0].waiting);
    EXPECT_FALSE(m_told[1].waiting);
    ASSERT_TRUE(holder.rollbackTrans());
    EXPECT_EQ(balance(db, 1), 100);
}
