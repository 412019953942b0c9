// New numbers: the tail from the number series, padding, uniqueness against
// the target column, the end of a used-up series, failures reported as
// failures, and many connections drawing from one series at once.
#include "support/ProgramFixture.h"

#include "core/Numbering.h"
#include "core/Globals.h"
#include "core/WriteResult.h"

#include <QSet>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Each test works on the fixture's database through db. The helpers seed the series table and the
// target table before numbers are drawn.
class Numbering : public TestDatabase {
protected:
    // The series (key, prefix) has handed out tails up to last.
    void setLastTail(const QString& key, const QString& prefix, int last)
    {
        // A row stored here with tail last makes the next draw from the pair (key, prefix) give
        // last + 1.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 编号尾号 (编号类型, 编号序列, 尾号) VALUES (?, ?, ?)"),
                               {key, prefix, last}))
            << db.firstErrorText().toStdString();
    }
    void insertCompany(const QString& code)
    {
        // The code is used as both key and name, so a row exists only to occupy that number.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code, code}))
            << db.firstErrorText().toStdString();
    }
    // The target is always the table insertCompany fills, in the column the code goes to. The
    // uniqueness check runs only when check is true. A failed draw records a test failure and
    // returns "<failed>", so the comparison that follows shows a readable value.
    QString make(const QString& key, const QString& prefix, int digits, bool digitsGiven = true,
                 bool check = false)
    {
        const Lookup<QString> number = MakeNewNumber(db, key, prefix, digits, digitsGiven, QStringLiteral("公司信息"),
                                                     check, QStringLiteral("编号"));
        EXPECT_TRUE(number.isFound()) << number.words().toStdString();
        return number.valueOr(QStringLiteral("<failed>"));
    }
};

}  // namespace

// PadNumberTail keeps the rightmost digits and pads with zeros on the left. For example, 1000 at
// width 3 gives "000", 12345 gives "345", and width 0 gives an empty string.
TEST(NumberTail, IsPaddedToTheWidth)
{
    struct Case {
        qint64 tail;
        int digits;
        const char* expected;
    } cases[] = {
        {12, 3, "012"}, {12, 4, "0012"}, {7, 6, "000007"}, {999, 3, "999"},
        {1000, 3, "000"},  // a longer tail keeps its last digits
        {12345, 3, "345"}, {5, 1, "5"},   {5, 0, ""},
    };
    // The tail and the width are streamed so that a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(PadNumberTail(c.tail, c.digits), QString::fromUtf8(c.expected)) << c.tail << "/" << c.digits;
}

TEST_F(Numbering, PrefixAndPaddedTail)
{
    // The series stands at 11, so the next tail is 12, padded to width 3 as "012" after the
    // prefix.
    setLastTail(QStringLiteral("采购单"), QStringLiteral("CGD240305"), 11);
    EXPECT_EQ(make(QStringLiteral("采购单"), QStringLiteral("CGD240305"), 3), "CGD240305012");
    EXPECT_EQ(make(QStringLiteral("采购单"), QStringLiteral("CGD240305"), 3), "CGD240305013");
}

TEST_F(Numbering, WidthIsFourWhenDigitsAreNotGiven)
{
    setLastTail(QStringLiteral("公司信息"), QStringLiteral("2"), 11);
    // With digitsGiven false, the 3 is ignored and width 4 is used: tail 12 becomes "0012", giving
    // "20012".
    EXPECT_EQ(make(QStringLiteral("公司信息"), QStringLiteral("2"), 3, false), "20012");
}

TEST_F(Numbering, EverySeriesCountsOnItsOwn)
{
    // The pair of key and prefix names a series: a new date starts anew.
    EXPECT_EQ(make(QStringLiteral("入库单"), QStringLiteral("RKD240305"), 3), "RKD240305001");
    // With no row seeded, each new pair starts at tail 1. The same prefix under another key counts
    // on its own, and going back to the first pair continues at 3.
    EXPECT_EQ(make(QStringLiteral("入库单"), QStringLiteral("RKD240305"), 3), "RKD240305002");
    EXPECT_EQ(make(QStringLiteral("入库单"), QStringLiteral("RKD240306"), 3), "RKD240306001");
    EXPECT_EQ(make(QStringLiteral("出库单"), QStringLiteral("RKD240305"), 3), "RKD240305001");
    EXPECT_EQ(make(QStringLiteral("入库单"), QStringLiteral("RKD240305"), 3), "RKD240305003");
}

TEST_F(Numbering, TakenNumbersAreSkipped)
{
    insertCompany(QStringLiteral("20001"));
    insertCompany(QStringLiteral("20002"));
    insertCompany(QStringLiteral("20004"));
    // Tails 1 and 2 are drawn and found taken, so 3 gives 20003. The next call skips the taken 4
    // and gives 20005, which shows that skipped tails are used up.
    EXPECT_EQ(make(QStringLiteral("公司信息"), QStringLiteral("2"), 4, true, true), "20003");
    EXPECT_EQ(make(QStringLiteral("公司信息"), QStringLiteral("2"), 4, true, true), "20005");
    // Without the check the series alone decides.
    EXPECT_EQ(make(QStringLiteral("部门"), QStringLiteral("2"), 4, true, false), "20001");
}

TEST_F(Numbering, ValueExistsLooksAtTheColumn)
{
    insertCompany(QStringLiteral("20001"));
    // A failed lookup is reported and counted as false, so only a found answer can pass.
    const auto exists = [&](const QString& value) {
        const Lookup<bool> found = ValueExists(db, QStringLiteral("公司信息"), QStringLiteral("编号"), value);
        EXPECT_TRUE(found.isFound()) << found.words().toStdString();
        return found.valueOr(false);
    };
    EXPECT_TRUE(exists(QStringLiteral("20001")));
    EXPECT_FALSE(exists(QStringLiteral("20002")));
    // A value with quotes is a value, not SQL.
    EXPECT_FALSE(exists(QStringLiteral("x' OR '1'='1")));
}

TEST_F(Numbering, AFailedLookUpIsNoAnswer)
{
    // A table that does not exist gives a failed lookup with words, not a false answer.
    const Lookup<bool> noTable = ValueExists(db, QStringLiteral("没有这个表"), QStringLiteral("编号"), QStringLiteral("1"));
    EXPECT_TRUE(noTable.isFailed());
    EXPECT_FALSE(noTable.words().isEmpty());

    // A table name carrying a second statement is also a failed lookup with words.
    const Lookup<bool> noName = ValueExists(db, QStringLiteral("公司信息; DROP TABLE 公司信息"), QStringLiteral("编号"),
                                            QStringLiteral("1"));
    EXPECT_TRUE(noName.isFailed());
    EXPECT_FALSE(noName.words().isEmpty());
}

TEST_F(Numbering, AFailedUniquenessLookUpGivesNoNumber)
{
    // When the uniqueness lookup fails, no number comes back, and the failure keeps its words.
    const Lookup<QString> number = MakeNewNumber(db, QStringLiteral("x"), QStringLiteral("9"), 3, true,
                                                 QStringLiteral("没有这个表"), true, QStringLiteral("编号"));
    EXPECT_TRUE(number.isFailed());
    EXPECT_FALSE(number.words().isEmpty());
}

TEST_F(Numbering, AFailedSeriesCallGivesNoNumber)
{
    // With the series table dropped, the draw itself fails, both through MakeNewNumber and through
    // DrawNumberTail.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 编号尾号")));
    const Lookup<QString> number = MakeNewNumber(db, QStringLiteral("公司信息"), QStringLiteral("2"), 4, true,
                                                 QStringLiteral("公司信息"), true, QStringLiteral("编号"));
    EXPECT_TRUE(number.isFailed());
    EXPECT_FALSE(number.words().isEmpty());
    const Lookup<qint64> tail = DrawNumberTail(db, QStringLiteral("公司信息"), QStringLiteral("2"));
    EXPECT_TRUE(tail.isFailed());
    EXPECT_FALSE(tail.words().isEmpty());
}

TEST_F(Numbering, AFailedCallInsideATransactionLeavesItToTheCaller)
{
    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20009', 'a')")));
    // The failing call runs inside an open transaction. It neither commits nor rolls back, so the
    // insert of 20009 vanishes only through the caller's own rollback.
    EXPECT_TRUE(MakeNewNumber(db, QStringLiteral(""), QStringLiteral("2"), 4, true, QString(), false, QString())
                    .isFailed());
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.rollbackTrans());
    const Lookup<bool> exists = ValueExists(db, QStringLiteral("公司信息"), QStringLiteral("编号"), QStringLiteral("20009"));
    ASSERT_TRUE(exists.isFound()) << exists.words().toStdString();
    EXPECT_FALSE(exists.value());
}

TEST_F(Numbering, TheTailWrapsAndSkipsWhatIsTaken)
{
    // 001 to 999 are taken; the tail 1000 comes round to 000, which is free.
    ASSERT_TRUE(db.beginTrans());
    // Codes 7001 to 7999 are all taken, and the fresh series starts at tail 1. The tail climbs to
    // 1000, and padding to width 3 keeps "000", giving 7000.
    for (int i = 1; i <= 999; ++i)
        insertCompany(QStringLiteral("7%1").arg(i, 3, 10, QLatin1Char('0')));
    // Drawn inside the caller's transaction, as a save does.
    EXPECT_EQ(make(QStringLiteral("满"), QStringLiteral("7"), 3, true, true), "7000");
    ASSERT_TRUE(db.commitTrans());
}

TEST_F(Numbering, AUsedUpSeriesIsAFailure)
{
    // Every number of the width is taken: the retry stops with a failure.
    ASSERT_TRUE(db.beginTrans());
    // All of 7000 to 7999 are taken and the series stands at 400, so no tail of width 3 can give a
    // free number.
    for (int i = 0; i <= 999; ++i)
        insertCompany(QStringLiteral("7%1").arg(i, 3, 10, QLatin1Char('0')));
    setLastTail(QStringLiteral("满"), QStringLiteral("7"), 400);
    const Lookup<QString> number = MakeNewNumber(db, QStringLiteral("满"), QStringLiteral("7"), 3, true,
                                                 QStringLiteral("公司信息"), true, QStringLiteral("编号"));
    EXPECT_TRUE(number.isFailed());
    EXPECT_TRUE(number.words().startsWith(QStringLiteral("没有可用的编号"))) << number.words().toStdString();
    ASSERT_TRUE(db.commitTrans());

    // Once a number is free again it is found.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 公司信息 WHERE 编号 = '7401'")));
    // Deleting 7401, the first tail after the seeded 400, frees a number, and the next draw
    // returns it.
    EXPECT_EQ(make(QStringLiteral("满"), QStringLiteral("7"), 3, true, true), "7401");
}

TEST_F(Numbering, ARowAddedUnderAUsedUpSeriesFailsWithItsWords)
{
    // All ten numbers of a one-digit series are taken.
    for (int i = 0; i <= 9; ++i)
        insertCompany(QStringLiteral("8%1").arg(i));
    // The insert callback sets inserted. It stays false because the callback is never called when
    // no number can be drawn.
    bool inserted = false;
    const AddResult added = AddNumberedRow(
        db, {QStringLiteral("满"), QStringLiteral("8"), 1, QStringLiteral("公司信息")},
        [&](const QString&) { return inserted = true; },
        {.failed = QStringLiteral("增加失败："), .toCheck = RecordToCheck(QStringLiteral("8"))});
    // The message is the given failure text followed by the draw's own words, and the code stays
    // empty.
    EXPECT_EQ(added.outcome(), WriteResult::Outcome::Failed);
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(added.code.isEmpty());
    EXPECT_TRUE(added.message.startsWith(QStringLiteral("增加失败：没有可用的编号")))
        << added.message.toStdString();
}

TEST_F(Numbering, ConnectionsDrawingAtOnceNeverShareATail)
{
    // Every fourth number is already taken; eight connections draw numbers
    // at the same time, each on its own thread.
    constexpr int kThreads = 8;
    // 8 threads × 15 draws = 120 numbers.
    constexpr int kEach = 15;
    QSet<QString> taken;
    ASSERT_TRUE(db.beginTrans());
    // The taken codes are 50004, 50008 up to 50200, 50 of them.
    for (int i = 4; i <= 200; i += 4) {
        const QString code = QStringLiteral("5%1").arg(i, 4, 10, QLatin1Char('0'));
        insertCompany(code);
        taken.insert(code);
    }
    ASSERT_TRUE(db.commitTrans());

    std::mutex lock;
    std::vector<QString> drawn;
    QStringList errors;
    // desksAtOnce runs the body on kThreads threads, each with its own connection, and returns the
    // errors it met.
    errors << desksAtOnce(kThreads, [&](int, ConnectionObject& mine) {
        for (int i = 0; i < kEach; ++i) {
            const Lookup<QString> number = MakeNewNumber(mine, QStringLiteral("公司信息"), QStringLiteral("5"), 4, true,
                                                         QStringLiteral("公司信息"), true, QStringLiteral("编号"));
            // drawn and errors are shared by all threads, so each result is stored under the lock.
            std::lock_guard<std::mutex> g(lock);
            if (number.isFound())
                drawn.push_back(number.value());
            else
                errors << number.words();
        }
    });

    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(drawn.size(), size_t(kThreads * kEach));
    QSet<QString> unique(drawn.begin(), drawn.end());
    // A number handed out twice would collapse in the set and leave fewer than 120.
    EXPECT_EQ(unique.size(), kThreads * kEach) << "a number was handed out twice";
    for (const QString& n : unique)
        EXPECT_FALSE(taken.contains(n)) << n.toStdString();
    // No gap: the drawn and the taken numbers fill 1 .. the highest drawn.
    int highest = 0;
    for (const QString& n : unique)
        highest = std::max(highest, n.mid(1).toInt());
    // Tails 1 to 159 hold 39 taken multiples of 4 and 120 free ones, so the highest drawn is
    // 50159, and every code below it is either drawn or taken.
    for (int i = 1; i <= highest; ++i) {
        const QString code = QStringLiteral("5%1").arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_TRUE(unique.contains(code) || taken.contains(code)) << "gap at " << code.toStdString();
    }
    // The series stands at the last tail handed out.
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 尾号 FROM 编号尾号 WHERE 编号类型 = ? AND 编号序列 = ?"),
                        {QStringLiteral("公司信息"), QStringLiteral("5")}));
    // The series row ends at the last tail handed out, 159 in the case above, with no tail used
    // twice.
    EXPECT_EQ(rs.value(0).toInt(), highest);
}

TEST_F(Numbering, ANewSeriesCreatedByManyConnectionsAtOnceIsOne)
{
    constexpr int kThreads = 8;
    std::mutex lock;
    std::vector<qint64> tails;
    QStringList errors;
    // Eight connections draw the first tail of a pair that has no row yet, all at once.
    errors << desksAtOnce(kThreads, [&](int, ConnectionObject& mine) {
        const Lookup<qint64> tail = DrawNumberTail(mine, QStringLiteral("新序列"), QStringLiteral("X"));
        std::lock_guard<std::mutex> g(lock);
        if (tail.isFound())
            tails.push_back(tail.value());
        else
            errors << tail.words();
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // Sorted, the tails must be exactly 1 to 8: no two connections started the series separately.
    std::sort(tails.begin(), tails.end());
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(tails[size_t(i)], i + 1);
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 编号尾号")));
    // Only one row exists for the series, so the racing first draws did not each insert one.
    EXPECT_EQ(rs.value(0).toInt(), 1);
}

TEST_F(Numbering, OnTheProgramConnection)
{
    // For this scope, db is the program's connection. The overloads without a connection then work
    // on it, as the check through gConnection shows.
    const OnProgramConnection onProgramConnection(db);
    insertCompany(QStringLiteral("20001"));
    EXPECT_EQ(MakeNewNumber(QStringLiteral("公司信息"), QStringLiteral("2"), 4, true, QStringLiteral("公司信息"), true,
                            QStringLiteral("编号"))
                  .valueOr(QString()),
              QStringLiteral("20002"));
    EXPECT_TRUE(
        ValueExists(gConnection, QStringLiteral("公司信息"), QStringLiteral("编号"), QStringLiteral("20001")).valueOr(false));
}
