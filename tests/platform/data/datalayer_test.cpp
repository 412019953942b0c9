// Statements, bound values, GETDATE(), transactions and savepoints, and
// connections per thread, on the engine the test run selects.
#include "support/TestDatabase.h"
#include "support/WarningTrap.h"

#include "platform/data/SqlDialect.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>

#include <thread>

namespace {

// Fixture on top of TestDatabase's connection db: each test also gets 测试表, whose four column types
// come from db.dialect(), so the same statements run on whichever engine the run selected.
class DataLayer : public TestDatabase {
protected:
    void SetUp() override
    {
        TestDatabase::SetUp();
        // When the base SetUp failed fatally, db is not usable, so returning here avoids a second
        // failure from the CREATE TABLE.
        if (HasFatalFailure())
            return;
        // Taking the Identity, Text, Money and DateTime types from the dialect keeps this
        // statement valid on both engines; on failure the message carries the connection's first
        // error text.
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 测试表 (ID %1, 名称 %2, 数量 %3, 时间 %4)")
                                   .arg(db.dialect().columnType(ColType::Identity),
                                        db.dialect().columnType(ColType::Text),
                                        db.dialect().columnType(ColType::Money),
                                        db.dialect().columnType(ColType::DateTime))))
            << db.firstErrorText().toStdString();
    }

    // Opens a recordset on c and appends where as it stands, so where must start with a space ("
    // WHERE ..."); params bind to its placeholders. A failed open records a non-fatal failure and
    // returns -1, a value no row count can have, so the caller's EXPECT_EQ fails as well.
    int count(ConnectionObject c, const QString& where = QString(), const QVariantList& params = {})
    {
        RecordsetObject rs;
        rs.setActiveConnection(c);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 测试表") + where, params)) {
            ADD_FAILURE() << c.firstErrorText().toStdString();
            return -1;
        }
        return rs.value(QStringLiteral("n")).toInt();
    }

    // The one-argument form inserts through db; the static form takes any connection, such as one
    // from openSecondConnection. Only 名称 is given; the result is execute's success flag.
    bool insert(const QString& name) { return insert(db, name); }
    static bool insert(ConnectionObject c, const QString& name)
    {
        return c.execute(QStringLiteral("INSERT INTO 测试表 (名称) VALUES (?)"), {name});
    }
};

}  // namespace

TEST_F(DataLayer, BoundTextsSurviveUntouched)
{
    // Commas, quotes, a backslash, a question mark, a comment marker, a newline and non-ASCII text
    // must all be stored exactly as bound. The empty string and the null QVariant must stay apart:
    // the first reads back non-null, the second null.
    const QVariant values[] = {QStringLiteral("a,,b"),  QStringLiteral("O'Brien"), QStringLiteral("''"),
                               QString(""),             QVariant(),                QStringLiteral("?"),
                               QStringLiteral("a\\b"),  QStringLiteral("'a','',,"), QStringLiteral("中文 \"引号\""),
                               QStringLiteral("-- x"), QStringLiteral("line\nbreak")};
    for (const QVariant& v : values) {
        // Emptying the table each round keeps recordCount at exactly 1 and lets the count below
        // see only this row.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 测试表")));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 测试表 (名称) VALUES (?)"), {v}))
            << db.firstErrorText().toStdString();
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称 FROM 测试表")));
        ASSERT_EQ(rs.recordCount(), 1);
        if (v.isNull()) {
            EXPECT_TRUE(rs.value(0).isNull());
        } else {
            EXPECT_FALSE(rs.value(0).isNull()) << v.toString().toStdString();
            EXPECT_EQ(rs.text(0), v.toString());
        }
        // And the same value finds its row again.
        if (!v.isNull()) {
            // Skipped for null because a comparison with NULL is never true in SQL, so that count
            // would be 0.
            EXPECT_EQ(count(db, QStringLiteral(" WHERE 名称 = ?"), {v}), 1) << v.toString().toStdString();
        }
    }
}

TEST_F(DataLayer, DatesBindSoThatADayRangeFindsThem)
{
    // Three moments around the end of 5 March: inside the day, its last second, and midnight of
    // the next day.
    const QDateTime morning(QDate(2024, 3, 5), QTime(9, 30, 0));
    const QDateTime lastSecond(QDate(2024, 3, 5), QTime(23, 59, 59));
    const QDateTime nextDay(QDate(2024, 3, 6), QTime(0, 0, 0));
    for (const QDateTime& t : {morning, lastSecond, nextDay})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 测试表 (名称, 时间) VALUES ('x', ?)"), {t}))
            << db.firstErrorText().toStdString();
    // A bare QDate is bound as well; it must read back as midnight, checked at the end.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 测试表 (名称, 时间) VALUES ('d', ?)"), {QDate(2024, 3, 5)}));

    // Worked count: from 2024-03-05 (midnight) to 23:59:59 holds morning, lastSecond and the 'd'
    // row, so 3; nextDay is outside. The text form and the QDate/QDateTime form must give the same
    // answer.
    const QString range = QStringLiteral(" WHERE 时间 >= ? AND 时间 <= ?");
    // As the windows give a range: date texts, the end at 23:59:59.
    EXPECT_EQ(count(db, range, {QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05 23:59:59")}), 3);
    // As dates and times.
    EXPECT_EQ(count(db, range, {QDate(2024, 3, 5), lastSecond}), 3);
    // A range of one instant finds only the row stored at exactly 2024-03-06 00:00:00, so bound
    // timestamps compare exactly.
    EXPECT_EQ(count(db, range, {nextDay, nextDay}), 1);

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 时间 FROM 测试表 WHERE 名称 = ? ORDER BY ID"), {QStringLiteral("x")}));
    // The first 'x' row by ID is morning; text() must give "yyyy-MM-dd HH:mm:ss" and value() a
    // QDateTime equal to the one bound.
    EXPECT_EQ(rs.text(QStringLiteral("时间")), "2024-03-05 09:30:00");
    EXPECT_EQ(rs.value(QStringLiteral("时间")).toDateTime(), morning);
    // Opening the same recordset again replaces its rows with the result of the new statement.
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 时间 FROM 测试表 WHERE 名称 = 'd'")));
    EXPECT_EQ(rs.text(0), "2024-03-05 00:00:00");
}

TEST_F(DataLayer, GetDateIsTheServersLocalTime)
{
    // The window runs from two seconds before the insert to two seconds after the read, allowing
    // for rounding between the two clocks.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 测试表 (名称, 时间) VALUES ('t', GETDATE())")))
        << db.firstErrorText().toStdString();
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // One row: GETDATE() evaluated now, and the subquery reads the only row in 测试表, the one
    // inserted just above.
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT GETDATE() AS 时间, (SELECT 时间 FROM 测试表) AS 已存")))
        << db.firstErrorText().toStdString();
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);
    for (const char* field : {"时间", "已存"}) {
        const QString text = rs.text(QString::fromUtf8(field));
        // Parsed with whole seconds; an invalid result means text() printed some other format.
        const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(t.isValid()) << text.toStdString();
        // The milliseconds of before are dropped because the text has whole seconds: before
        // 10:00:01.700 becomes 10:00:01.000, so a server value printed as 10:00:01 still passes.
        EXPECT_GE(t, before.addMSecs(-before.time().msec()));
        // Both bounds come from this machine's local clock, so a server value in another zone
        // falls outside the window by the zone's offset.
        EXPECT_LE(t, after);
    }
}

TEST_F(DataLayer, ErrorsCarryTheServersTextAndClearOnSuccess)
{
    // Starting at -1 proves that execute itself writes 0 on failure.
    qint64 affected = -1;
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 没有的表"), {}, &affected));
    // The table name in the error text shows the server's own message is passed on.
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(affected, 0);

    ASSERT_TRUE(insert(QStringLiteral("a")));
    ASSERT_TRUE(insert(QStringLiteral("b")));
    // Without WHERE the UPDATE touches both rows, so affected is 2; the success must also clear
    // the error left by the failed SELECT.
    EXPECT_TRUE(db.execute(QStringLiteral("UPDATE 测试表 SET 数量 = ?"), {2.5}, &affected));
    EXPECT_EQ(affected, 2);
    EXPECT_TRUE(db.firstErrorText().isEmpty());
}

TEST_F(DataLayer, RollbackLeavesNothing)
{
    ASSERT_TRUE(db.beginTrans()) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(insert(QStringLiteral("a")));
    ASSERT_TRUE(insert(QStringLiteral("b")));
    EXPECT_TRUE(db.rollbackTrans());
    EXPECT_FALSE(db.inTransaction());
    // Rollback drops both inserts, so the table is empty again.
    EXPECT_EQ(count(db), 0);
}

TEST_F(DataLayer, CommitMakesRowsVisibleToOthersAndNotBefore)
{
    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(insert(QStringLiteral("a")));
    // Opening while another connection writes is no problem either.
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.isOpen()) << other.firstErrorText().toStdString();
    // db sees its own uncommitted row while other, a separate connection, sees nothing until the
    // commit below.
    EXPECT_EQ(count(db), 1);
    EXPECT_EQ(count(other), 0);
    EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
    EXPECT_EQ(count(other), 1);
}

TEST_F(DataLayer, TransactionsDoNotNest)
{
    // With no transaction open, commit and rollback both fail. A second beginTrans fails with an
    // error text and leaves the first transaction running, so there is no nesting depth.
    EXPECT_FALSE(db.commitTrans());
    EXPECT_FALSE(db.rollbackTrans());
    ASSERT_TRUE(db.beginTrans());
    EXPECT_FALSE(db.beginTrans());
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    EXPECT_TRUE(db.inTransaction());
    // Ends the open transaction so the test finishes without one.
    EXPECT_TRUE(db.rollbackTrans());
}

TEST_F(DataLayer, CommitThatFailsIsReportedAndUndone)
{
    // A deferred foreign key is checked at COMMIT on both engines.
    const SqlDialect& d = db.dialect();
    // 子表's reference to 父表 is checked only at COMMIT, so inserting 99 with no such parent succeeds
    // now.
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 父表 (ID %1)").arg(d.columnType(ColType::Identity))));
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 子表 (父 INTEGER REFERENCES 父表 (ID) "
                                          "DEFERRABLE INITIALLY DEFERRED)")));
    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(insert(QStringLiteral("kept?")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 子表 (父) VALUES (?)"), {99}))
        << db.firstErrorText().toStdString();
    // The failing commit must set an error, end the transaction and also undo the earlier insert
    // into 测试表, leaving count 0.
    EXPECT_FALSE(db.commitTrans());
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(db), 0);
    // The connection is usable again.
    ASSERT_TRUE(db.beginTrans()) << db.firstErrorText().toStdString();
    ASSERT_TRUE(insert(QStringLiteral("next")));
    EXPECT_TRUE(db.commitTrans());
    EXPECT_EQ(count(db), 1);
}

TEST_F(DataLayer, CommitAfterAFailedStatementOnPostgresIsAFailure)
{
    // Runs on PostgreSQL only.
    if (!isPostgres())
        GTEST_SKIP() << "SQLite keeps a transaction alive after a failed statement";
    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(insert(QStringLiteral("a")));
    // On PostgreSQL this failure aborts the transaction; the commit must then fail with a text
    // holding both "rolled back" and the failed statement's table name.
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 没有的表")));
    EXPECT_FALSE(db.commitTrans());
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("rolled back"))) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表")));
    EXPECT_FALSE(db.inTransaction());
    // The insert of 'a' made before the failure is gone too.
    EXPECT_EQ(count(db), 0);
}

TEST_F(DataLayer, TolerantKeepsTheTransactionAliveAfterAFailingStatement)
{
    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(insert(QStringLiteral("before")));
    // tolerant runs the lambda; on false it undoes only the lambda's own work, the 'undone' row,
    // and keeps the outer transaction open with the failing statement's error text.
    const bool ok = db.tolerant([&] {
        return insert(QStringLiteral("undone")) && db.execute(QStringLiteral("INSERT INTO 没有的表 VALUES (1)"));
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表"))) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.tolerant([&] { return insert(QStringLiteral("inside")); }));
    ASSERT_TRUE(insert(QStringLiteral("after"))) << db.firstErrorText().toStdString();
    ASSERT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
    // Worked count: before, inside and after remain, so 3, and 'undone' is absent.
    EXPECT_EQ(count(db), 3);
    EXPECT_EQ(count(db, QStringLiteral(" WHERE 名称 = 'undone'")), 0);
}

TEST_F(DataLayer, TolerantOutsideATransactionJustRuns)
{
    // Outside a transaction tolerant just returns the lambda's result; the insert stays, giving
    // count 1.
    EXPECT_TRUE(db.tolerant([&] { return insert(QStringLiteral("a")); }));
    EXPECT_FALSE(db.tolerant([] { return false; }));
    EXPECT_EQ(count(db), 1);
}

TEST_F(DataLayer, EachThreadOpensItsOwnConnection)
{
    ASSERT_TRUE(insert(QStringLiteral("a")));
    int seen = -1;
    QString foreignUse;
    QString workerName;
    // Captures by reference; the results are read only after join.
    std::thread worker([&] {
        // The shared connection refuses work on a thread that did not open it.
        RecordsetObject shared;
        shared.setActiveConnection(db);
        // Using db from a thread that did not open it must fail with an error text mentioning
        // "another thread".
        if (!shared.open(QStringLiteral("SELECT 1 AS one")))
            foreignUse = db.firstErrorText();

        // A connection of the worker's own; its name is kept to check below that it was released.
        ConnectionObject own = db.openForThisThread();
        if (!own.isOpen())
            return;
        workerName = own.connectionName();
        RecordsetObject rs;
        rs.setActiveConnection(own);
        if (rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 测试表")))
            seen = rs.value(0).toInt();
    });
    worker.join();
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(foreignUse.contains(QStringLiteral("another thread"))) << foreignUse.toStdString();
    EXPECT_FALSE(workerName.isEmpty());
    // The worker's connection went out of scope when the lambda ended, and its name must no longer
    // be registered with Qt.
    EXPECT_FALSE(QSqlDatabase::contains(workerName));
    // The shared connection still works on its own thread.
    EXPECT_EQ(count(db), 1);
}

TEST_F(DataLayer, BytesRoundTrip)
{
    // All 256 byte values, then a NUL, a quote, a backslash and 'x'; the length 4 keeps the
    // embedded NUL.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    bytes.append("\0'\\x", 4);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 相片) VALUES (?, ?)"),
                           {QStringLiteral("1000001"), bytes}))
        << db.firstErrorText().toStdString();
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 相片 FROM 员工信息 WHERE 编号 = ?"), {QStringLiteral("1000001")}));
    // The blob must come back byte for byte equal.
    EXPECT_EQ(rs.value(QStringLiteral("相片")).toByteArray(), bytes);
}

// Statements run again with the same text: after a change of the table they
// read, after one that failed, and after a close, as if each were new.
TEST_F(DataLayer, AStatementRunAgainSeesTheTableAsItIsNow)
{
    const QString all = QStringLiteral("SELECT * FROM 测试表");
    ASSERT_TRUE(insert(QStringLiteral("甲")));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // Four fields: the columns created in SetUp.
    ASSERT_TRUE(rs.open(all));
    EXPECT_EQ(rs.fieldCount(), 4);
    // Adds a fifth column; reopening the same text must report 5 fields and read the new one.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 测试表 ADD COLUMN 备注 %1")
                               .arg(db.dialect().columnType(ColType::Text))))
        << db.firstErrorText().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 测试表 SET 备注 = ?"), {QStringLiteral("新")}));
    ASSERT_TRUE(rs.open(all)) << db.firstErrorText().toStdString();
    ASSERT_EQ(rs.fieldCount(), 5);
    EXPECT_EQ(rs.text(QStringLiteral("备注")), QStringLiteral("新"));
}

TEST_F(DataLayer, AStatementThatFailedRunsAgainWithOtherValues)
{
    // Makes the second insert of 甲 fail on the unique index.
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE UNIQUE INDEX 测试表_名称 ON 测试表 (名称)")));
    const QString sql = QStringLiteral("INSERT INTO 测试表 (名称) VALUES (?)");
    ASSERT_TRUE(db.execute(sql, {QStringLiteral("甲")}));
    EXPECT_FALSE(db.execute(sql, {QStringLiteral("甲")}));
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    // The same SQL text with a new value must succeed after the failure; count is 甲 and 乙, so 2.
    EXPECT_TRUE(db.execute(sql, {QStringLiteral("乙")})) << db.firstErrorText().toStdString();
    EXPECT_EQ(count(db), 2);
}

TEST_F(DataLayer, AConnectionThatRanStatementsClosesCleanly)
{
    // Collects warnings while the test runs; none may appear, checked below.
    WarningTrap trap;
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.isOpen()) << other.firstErrorText().toStdString();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(insert(other, QStringLiteral("甲%1").arg(i)));
        // Each insert on other is visible to other at once: 1, 2, 3.
        EXPECT_EQ(count(other), i + 1);
    }
    ASSERT_TRUE(other.beginTrans());
    ASSERT_TRUE(insert(other, QStringLiteral("乙")));
    ASSERT_TRUE(other.commitTrans());
    // db sees the three rows plus the committed 乙, so 4.
    EXPECT_EQ(count(db), 4);
    other.close();
    EXPECT_FALSE(other.isOpen());
    // other is already closed, so closing db leaves no connection open on the file.
    if (!isPostgres()) {
        // The last connection to close folds the write-ahead log into the
        // file and removes it: only when every handle really closed.
        db.close();
        EXPECT_FALSE(QFileInfo::exists(LocalDatabasePath(scratch().catalog) + QStringLiteral("-wal")));
        // Reopens db with the same connection string for the rest of the test.
        db.open(connectionString());
        ASSERT_TRUE(db.isOpen()) << db.firstErrorText().toStdString();
    }
    EXPECT_EQ(trap.warnings(), QStringList());
    // The same connection opened again runs the same statements.
    other = openSecondConnection();
    ASSERT_TRUE(other.isOpen());
    EXPECT_EQ(count(other), 4);
}
