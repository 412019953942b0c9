// Two desks locking rows by their codes (LockRows) on PostgreSQL take them
// in one order, whatever the collation of the codes' column: a desk that
// locks more than one batch of codes never holds one row while the other
// holds the next. On both engines a statement orders the codes as the
// program cuts its batches.
#include "core/DataAccess.h"
#include "platform/data/SqlDialect.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace {

class RowLockOrder : public TestDatabase {};

// What one desk's LockRows came to, in a transaction rolled back after it.
struct DeskLock {
    std::optional<QStringList> missing;
    QString error;
};

TEST_F(RowLockOrder, TwoDesksLockingMoreThanABatchNeverMeetCrosswise)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row locks are tested here";
    if (value(QStringLiteral("SELECT COUNT(*) FROM pg_collation WHERE collname = 'zh-x-icu'")).toInt() == 0)
        GTEST_SKIP() << "the server has no ICU collations";
    // The column's collation puts Chinese first, by pinyin, and Latin
    // letters after it, lower case first: 一 (yi) < 中 (zhong) < a < G00.
    // By code points G00 < a < 一 < 中.
    run(QStringLiteral("CREATE TABLE 锁序 (ID SERIAL PRIMARY KEY, 编号 TEXT COLLATE \"zh-x-icu\" NOT NULL UNIQUE)"));
    QStringList fillers;
    for (int i = 0; i < 99; ++i)
        fillers << QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString a = QStringLiteral("a");
    const QString yi = QStringLiteral("一");
    const QString zhong = QStringLiteral("中");
    for (const QString& code : fillers + QStringList{a, yi, zhong})
        run(QStringLiteral("INSERT INTO 锁序 (编号) VALUES (?)"), {code});

    // A third session holds 一, so that the first desk stops between its
    // batches: the fillers and a taken, 一 and 中 still to come.
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.beginTrans());
    RecordsetObject held;
    held.setActiveConnection(holder);
    ASSERT_TRUE(held.open(QStringLiteral("SELECT 编号 FROM 锁序 WHERE 编号 = ? FOR UPDATE"), {yi}));

    const auto lockOnADesk = [&](const QStringList& codes, DeskLock* result) {
        ConnectionObject desk = openSecondConnection();
        if (!desk.beginTrans()) {
            result->error = desk.firstErrorText();
            return;
        }
        QStringList missing;
        const Check held = LockRows(desk, QStringLiteral("锁序"), codes, RowLock::Update, RowsGone::listedIn(&missing));
        if (held.hasPassed())
            result->missing = missing;
        result->error = held.words();
        desk.rollbackTrans();
    };
    ConnectionObject watcher = openSecondConnection();
    DeskLock many, two;
    std::thread first(lockOnADesk, QStringList{zhong, yi, a} + fillers, &many);
    EXPECT_TRUE(WaitForALockWaiter(watcher, 1)) << "the first desk never waited for 一";
    // The second desk locks a and 中, one batch: in the collation's order it
    // would take 中 first, which the first desk wants next, and then wait
    // for a, which the first desk holds.
    std::thread second(lockOnADesk, QStringList{a, zhong}, &two);
    EXPECT_TRUE(WaitForALockWaiter(watcher, 2)) << "the second desk never waited";
    holder.rollbackTrans();
    first.join();
    second.join();

    EXPECT_EQ(many.missing, QStringList()) << many.error.toStdString();
    EXPECT_EQ(two.missing, QStringList()) << two.error.toStdString();
}

// The order a statement gives (SqlDialect::codePointOrder) is the order the
// program sorts codes in (CodePointLess), whatever the column's collation:
// case, accents, digits, Chinese, the characters past the surrogates
// (U+E000 and up) and those above U+FFFF, which UTF-16 writes with
// surrogates.
TEST_F(RowLockOrder, AStatementOrdersCodesAsTheProgramDoes)
{
    const bool icu =
        isPostgres() && value(QStringLiteral("SELECT COUNT(*) FROM pg_collation WHERE collname = 'zh-x-icu'")).toInt() > 0;
    run(QStringLiteral("CREATE TABLE 码序 (ID INTEGER PRIMARY KEY, 编号 TEXT") +
        (icu ? QStringLiteral(" COLLATE \"zh-x-icu\")") : QStringLiteral(")")));
    const QStringList codes{QStringLiteral("b"),          QStringLiteral("B"),  QStringLiteral("a"),
                            QStringLiteral("ab"),         QStringLiteral("a b"), QStringLiteral("é"),
                            QStringLiteral("E"),          QStringLiteral("中"), QStringLiteral("一"),
                            QStringLiteral("Ａ"),         QString(QChar(0xE000)), QStringLiteral("\U00020000"),
                            QStringLiteral("\U0001F600"), QStringLiteral("10"), QStringLiteral("9")};
    for (int i = 0; i < codes.size(); ++i)
        run(QStringLiteral("INSERT INTO 码序 (ID, 编号) VALUES (?, ?)"), {i + 1, codes[i]});

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号 FROM 码序 ORDER BY ") +
                        db.dialect().codePointOrder(QStringLiteral("编号"))))
        << db.firstErrorText().toStdString();
    QStringList stated;
    for (const QVariantList& row : rs.rows())
        stated << row.value(0).toString();
    QStringList sorted = codes;
    std::sort(sorted.begin(), sorted.end(), CodePointLess);
    EXPECT_EQ(stated, sorted);
}

}  // namespace
