// Posting stock: IN adds to the batch and averages its price, OUT takes
// from it and refuses a shortage without change, a failed call is a
// failure, and concurrent issues from one batch never take it below zero.
#include "support/ProgramFixture.h"

#include "core/Stock.h"
#include "core/Globals.h"
#include "platform/text/Decimal.h"

#include <mutex>
#include <vector>

namespace {

struct Batch {
    bool exists = false;
    double quantity = 0;
    double price = 0;
};

class Stock : public TestDatabase {
protected:
    int post(const QString& op, const QVariant& quantity, const QVariant& price, const QString& batch = "B1",
             const QString& warehouse = "80001")
    {
        return UpdateStock(db, op, QStringLiteral("20001"), warehouse, QStringLiteral("13000001"), batch, quantity,
                           price);
    }
    Batch batch(const QString& invoice = "B1", const QString& warehouse = "80001")
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? "
                                           "AND 商品编号 = ? AND 发票号 = ?"),
                            {QStringLiteral("20001"), warehouse, QStringLiteral("13000001"), invoice}))
            << db.firstErrorText().toStdString();
        EXPECT_LE(rs.recordCount(), 1);
        if (!rs.hasRow())
            return {};
        return {true, rs.value(0).toDouble(), rs.value(1).toDouble()};
    }
    int batchRows()
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 库存信息")));
        return rs.value(0).toInt();
    }
};

}  // namespace

TEST_F(Stock, InCreatesTheBatchAndAddsToIt)
{
    EXPECT_EQ(post("IN", QStringLiteral("10"), QStringLiteral("2.5")), StockPosted);
    Batch b = batch();
    ASSERT_TRUE(b.exists);
    EXPECT_DOUBLE_EQ(b.quantity, 10);
    EXPECT_DOUBLE_EQ(b.price, 2.5);

    EXPECT_EQ(post("IN", 2.5, 2.5), StockPosted);
    EXPECT_DOUBLE_EQ(batch().quantity, 12.5);
    EXPECT_EQ(batchRows(), 1);

    // Another batch, another warehouse: rows of their own.
    EXPECT_EQ(post("IN", 1, 1, "B2"), StockPosted);
    EXPECT_EQ(post("IN", 1, 1, "B1", "80002"), StockPosted);
    EXPECT_EQ(batchRows(), 3);
    EXPECT_DOUBLE_EQ(batch().quantity, 12.5);
}

TEST_F(Stock, TheEmptyBatchIsAnEmptyTextNeverNull)
{
    EXPECT_EQ(post("IN", 3, 1, QString()), StockPosted);
    EXPECT_EQ(post("IN", 2, 1, QStringLiteral("")), StockPosted);
    EXPECT_EQ(batchRows(), 1);
    EXPECT_DOUBLE_EQ(batch(QStringLiteral("")).quantity, 5);
}

TEST_F(Stock, InAveragesThePriceByQuantity)
{
    struct Step {
        const char* op;
        double quantity;
        double price;
        double expectedQuantity;
        double expectedPrice;
    } steps[] = {
        {"IN", 10, 2, 10, 2},      // a new batch takes the movement's price
        {"IN", 30, 4, 40, 3.5},    // (10*2 + 30*4) / 40
        {"OUT", 15, 9, 25, 3.5},   // an issue leaves the price alone
        {"IN", 0, 100, 25, 3.5},   // nothing moved, nothing averaged
        {"OUT", 25, 0, 0, 3.5},    // emptied; the row stays
        {"IN", 4, 1.25, 4, 1.25},  // an empty batch takes the new price
        {"IN", 2, 1, 6, 1.1667},   // (4*1.25 + 2*1) / 6, four decimals
    };
    for (const Step& s : steps) {
        ASSERT_EQ(post(QString::fromLatin1(s.op), s.quantity, s.price), StockPosted)
            << s.op << " " << s.quantity << ": " << db.firstErrorText().toStdString();
        const Batch b = batch();
        EXPECT_NEAR(b.quantity, s.expectedQuantity, 1e-9) << s.op << " " << s.quantity;
        EXPECT_NEAR(b.price, s.expectedPrice, 1e-9) << s.op << " " << s.quantity;
    }
}

TEST_F(Stock, OutOfMoreThanTheBatchHoldsIsRefusedWithoutChange)
{
    ASSERT_EQ(post("IN", 5, 2), StockPosted);
    EXPECT_EQ(post("OUT", QStringLiteral("5.0001"), 2), StockShort);
    EXPECT_DOUBLE_EQ(batch().quantity, 5);
    // Another batch of the same goods does not count.
    EXPECT_EQ(post("OUT", 1, 2, "B9"), StockShort);
    EXPECT_FALSE(batch("B9").exists);
    EXPECT_EQ(batchRows(), 1);
    // Exactly what it holds is fine.
    EXPECT_EQ(post("OUT", QStringLiteral("5"), 2), StockPosted);
    EXPECT_DOUBLE_EQ(batch().quantity, 0);
    EXPECT_EQ(post("OUT", 0.0001, 2), StockShort);
}

TEST_F(Stock, DecimalsDoNotDriftIntoAShortage)
{
    ASSERT_EQ(post("IN", 0.1, 1), StockPosted);
    ASSERT_EQ(post("IN", 0.2, 1), StockPosted);
    EXPECT_EQ(post("OUT", 0.3, 1), StockPosted);
    EXPECT_NEAR(batch().quantity, 0, 1e-12);
}

// Quantities and prices are posted by their digits: on PostgreSQL every
// ten-thousandth of an amount near the largest a posting takes is kept,
// the average too (a double holds some fifteen digits of these eighteen).
TEST_F(Stock, LargeAmountsArePostedByTheirDigits)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite keeps amounts as doubles";
    const auto held = [this](const QString& invoice) {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 数量, 单价 FROM 库存信息 WHERE 发票号 = ?"), {invoice}));
        return std::pair{rs.decimal(0).value_or(Decimal()).toText(), rs.decimal(1).value_or(Decimal()).toText()};
    };
    ASSERT_EQ(post("IN", QStringLiteral("3"), QStringLiteral("98765432109876.5432")), StockPosted)
        << db.firstErrorText().toStdString();
    EXPECT_EQ(held("B1"), (std::pair{QStringLiteral("3"), QStringLiteral("98765432109876.5432")}));
    // (3 x 98765432109876.5432 + 0.0001) / 4, rounded at the fourth place.
    ASSERT_EQ(post("IN", QStringLiteral("1"), QStringLiteral("0.0001")), StockPosted);
    EXPECT_EQ(held("B1"), (std::pair{QStringLiteral("4"), QStringLiteral("74074074082407.4074")}));

    ASSERT_EQ(post("IN", QStringLiteral("99999999999999.9999"), 1, "B2"), StockPosted);
    ASSERT_EQ(post("OUT", QStringLiteral("0.0001"), 1, "B2"), StockPosted);
    EXPECT_EQ(held("B2").first, QStringLiteral("99999999999999.9998"));
    EXPECT_EQ(post("OUT", QStringLiteral("99999999999999.9999"), 1, "B2"), StockShort);
}

// A receipt that would carry a batch's quantity, or its amount (quantity x
// price, the averaging's product), past the largest figure the engine keeps
// is refused and changes nothing: never wrapped, never rounded.
TEST_F(Stock, AReceiptPastTheLargestFigureIsRefusedWithoutChange)
{
    const bool postgres = isPostgres();
    const QString largest = postgres ? QStringLiteral("999999999999999.9999") : QStringLiteral("99999999999.9999");
    const auto held = [this](const QString& invoice) {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 数量, 单价 FROM 库存信息 WHERE 发票号 = ?"), {invoice}));
        return rs.hasRow() ? rs.decimal(0).value_or(Decimal()).toText() + QLatin1Char('@') +
                                 rs.decimal(1).value_or(Decimal()).toText()
                           : QStringLiteral("none");
    };
    // The largest quantity is kept whole; a ten-thousandth more is not.
    ASSERT_EQ(post("IN", largest, 1), StockPosted) << db.firstErrorText().toStdString();
    EXPECT_EQ(post("IN", QStringLiteral("0.0001"), 1), StockBeyondLargest);
    EXPECT_EQ(held("B1"), largest + QStringLiteral("@1"));
    // An amount past it, in a new batch and in one that holds stock.
    const QString tenth = postgres ? QStringLiteral("100000000000000") : QStringLiteral("10000000000");
    EXPECT_EQ(post("IN", 10, tenth, "B2"), StockBeyondLargest);
    EXPECT_EQ(held("B2"), QStringLiteral("none"));
    ASSERT_EQ(post("IN", 9, tenth, "B3"), StockPosted);
    EXPECT_EQ(post("IN", 1, tenth, "B3"), StockBeyondLargest);
    EXPECT_EQ(held("B3"), QStringLiteral("9@") + tenth);
    // Lines of 10^14 at 10^14, as many as a document may hold: the first is
    // refused, where 128-bit products once wrapped the average.
    EXPECT_EQ(post("IN", QStringLiteral("100000000000000"), QStringLiteral("100000000000000"), "B4"),
              postgres ? StockBeyondLargest : StockPostFailed);
    EXPECT_EQ(held("B4"), QStringLiteral("none"));
    EXPECT_EQ(post("OUT", QStringLiteral("0.0001"), 1), StockPosted);
}

TEST_F(Stock, ABadCallIsAFailureAndChangesNothing)
{
    ASSERT_EQ(post("IN", 5, 2), StockPosted);
    struct Case {
        const char* what;
        QString op;
        QString warehouse;
        QVariant quantity;
        QVariant price;
    } cases[] = {
        {"unknown operation", "MOVE", "80001", 1, 1},
        {"lower-case operation", "out", "80001", 1, 1},
        {"no warehouse", "IN", "", 1, 1},
        {"quantity not a number", "IN", "80001", QStringLiteral("abc"), 1},
        {"no quantity", "OUT", "80001", QStringLiteral(""), 1},
        {"negative quantity", "OUT", "80001", -3, 1},
        {"negative quantity in", "IN", "80001", QStringLiteral("-3"), 1},
        {"price not a number", "IN", "80001", 1, QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        db.setErrorText(QString());
        EXPECT_EQ(post(c.op, c.quantity, c.price, "B1", c.warehouse), StockPostFailed) << c.what;
        EXPECT_FALSE(db.firstErrorText().isEmpty()) << c.what;
    }
    EXPECT_DOUBLE_EQ(batch().quantity, 5);
    EXPECT_DOUBLE_EQ(batch().price, 2);
    EXPECT_EQ(batchRows(), 1);
    // An empty price counts as 0.
    EXPECT_EQ(post("IN", 5, QStringLiteral("")), StockPosted);
    EXPECT_DOUBLE_EQ(batch().price, 1);
}

TEST_F(Stock, AFailingProcedureIsAFailureNotPosted)
{
    // The view of the stock reads the table, so it goes first.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP VIEW 库存状况")));
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 库存信息")));
    EXPECT_EQ(post("IN", 1, 1), StockPostFailed);
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    EXPECT_EQ(post("OUT", 1, 1), StockPostFailed);
}

TEST_F(Stock, ARollbackUndoesThePostingsOfTheTransaction)
{
    ASSERT_EQ(post("IN", 10, 1), StockPosted);
    // Line one posts, line two is short: the caller rolls both back.
    ASSERT_TRUE(db.beginTrans());
    EXPECT_EQ(post("OUT", 4, 1), StockPosted);
    EXPECT_EQ(post("OUT", 7, 1), StockShort);
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.rollbackTrans());
    EXPECT_DOUBLE_EQ(batch().quantity, 10);
}

TEST_F(Stock, ConcurrentIssuesFromOneBatchNeverGoBelowZero)
{
    // 100 on hand; twelve connections each post five issues of 3 at once,
    // every issue in a transaction of its own: 33 of the 60 fit.
    ASSERT_EQ(post("IN", 100, 2), StockPosted);
    constexpr int kThreads = 12;
    constexpr int kEach = 5;
    std::mutex lock;
    int accepted = 0;
    int refused = 0;
    QStringList errors;
    errors << desksAtOnce(kThreads, [&](int, ConnectionObject& mine) {
        for (int i = 0; i < kEach; ++i) {
            if (!mine.beginTrans()) {
                std::lock_guard<std::mutex> g(lock);
                errors << mine.firstErrorText();
                continue;
            }
            const int r = UpdateStock(mine, QStringLiteral("OUT"), QStringLiteral("20001"), QStringLiteral("80001"),
                                      QStringLiteral("13000001"), QStringLiteral("B1"), QStringLiteral("3"),
                                      QStringLiteral("2"));
            bool committed = false;
            if (r == StockPosted)
                committed = mine.commitTrans();
            else
                mine.rollbackTrans();
            std::lock_guard<std::mutex> g(lock);
            if (r == StockPosted && committed)
                ++accepted;
            else if (r == StockShort)
                ++refused;
            else
                errors << QStringLiteral("%1: %2").arg(r).arg(mine.firstErrorText());
        }
    });

    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(accepted, 33);
    EXPECT_EQ(refused, kThreads * kEach - 33);
    const Batch b = batch();
    EXPECT_NEAR(b.quantity, 100 - 3 * accepted, 1e-9);
    EXPECT_GE(b.quantity, 0);
}

TEST_F(Stock, ConcurrentReceiptsIntoANewBatchMakeOneRow)
{
    constexpr int kThreads = 8;
    std::mutex lock;
    QStringList errors;
    errors << desksAtOnce(kThreads, [&](int t, ConnectionObject& mine) {
        const int r = UpdateStock(mine, QStringLiteral("IN"), QStringLiteral("20001"), QStringLiteral("80001"),
                                  QStringLiteral("13000001"), QStringLiteral("NEW"), 2, t + 1);
        if (r != StockPosted) {
            std::lock_guard<std::mutex> g(lock);
            errors << mine.firstErrorText();
        }
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(batchRows(), 1);
    const Batch b = batch(QStringLiteral("NEW"));
    EXPECT_DOUBLE_EQ(b.quantity, 2 * kThreads);
    // Equal quantities at prices 1 .. 8 average to 4.5 in any order.
    EXPECT_NEAR(b.price, 4.5, 1e-3);
}

TEST_F(Stock, OnTheProgramConnection)
{
    const OnProgramConnection onProgramConnection(db);
    EXPECT_EQ(UpdateStock(gConnection, QStringLiteral("IN"), QStringLiteral("20001"), QStringLiteral("80001"),
                          QStringLiteral("13000001"), QStringLiteral("B1"), QStringLiteral("4"), QStringLiteral("1.5")),
              StockPosted);
    EXPECT_EQ(UpdateStock(gConnection, QStringLiteral("OUT"), QStringLiteral("20001"), QStringLiteral("80001"),
                          QStringLiteral("13000001"), QStringLiteral("B1"), QStringLiteral("5"), QStringLiteral("1.5")),
              StockShort);
    EXPECT_DOUBLE_EQ(batch().quantity, 4);
}
