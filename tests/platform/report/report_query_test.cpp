// Report rows from a statement on the program's connection.

#include "platform/data/SqlDialect.h"
#include "platform/report/Report.h"
#include "support/TestDatabase.h"
#include "support/TestDriver.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// withSchema returns false. SetUp builds the only table used here.
class ReportQueryTest : public TestDatabase {
protected:
    TestDriver driver;
    ConnectionObject connection;

    bool withSchema() const override { return false; }

    void SetUp() override
    {
        TestDatabase::SetUp();
        // The report tests use this connection to the fixture's database.
        connection = db;
        ASSERT_TRUE(connection.execute(QStringLiteral("CREATE TABLE 报表明细 (ID INTEGER PRIMARY KEY, 单据编号 TEXT, "
                                                      "商品编号 TEXT, 数量 REAL, 单价 REAL)")));
        // PD0001 has two rows: 2 × 12.5 = 25 and -1 × 30 = -30. PD0002 has one row.
        const QVariantList rows[] = {
            {1, QStringLiteral("PD0001"), QStringLiteral("13000001"), 2.0, 12.5},
            {2, QStringLiteral("PD0001"), QStringLiteral("13000002"), -1.0, 30.0},
            {3, QStringLiteral("PD0002"), QStringLiteral("13000003"), 5.0, 1.0},
        };
        // Each insert binds its five values to the placeholders in order. A failure prints the
        // connection's first error.
        for (const QVariantList& r : rows)
            ASSERT_TRUE(connection.execute(
                QStringLiteral("INSERT INTO 报表明细 (ID, 单据编号, 商品编号, 数量, 单价) VALUES (?, ?, ?, ?, ?)"), r))
                << connection.firstErrorText().toStdString();
    }
};

TEST_F(ReportQueryTest, TemplateQueryBindsItsNamedParameters)
{
    ReportObject r;
    // The parameter's value is bound to :单号 in the detail query.
    r.addParameter(QStringLiteral("单号"), QStringLiteral("PD0001"));
    r.addField(QStringLiteral("编号"));
    r.addField(QStringLiteral("盈亏金额"), ReportFieldType::Currency, QStringLiteral("0.00"));
    r.addColumn(QStringLiteral("编号"), QStringLiteral("编号"), QStringLiteral("编号"), 2);
    r.addColumn(QStringLiteral("盈亏金额"), QStringLiteral("盈亏金额"), QStringLiteral("盈亏金额"), 2);
    r.definition().detail.query = QStringLiteral(
        "SELECT 商品编号 AS 编号, 单价 * 数量 AS 盈亏金额 FROM 报表明细 WHERE 单据编号 = :单号 ORDER BY ID");
    r.setConnection(connection);
    ASSERT_TRUE(r.process()) << r.lastError().toStdString();
    // Only the two PD0001 rows match.
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.cellText(0, r.definition().detail.columns[0]), QStringLiteral("13000001"));
    // Row 1 is 30 × -1 = -30, which the "0.00" format prints as "-30.00".
    EXPECT_EQ(r.cellText(1, r.definition().detail.columns[1]), QStringLiteral("-30.00"));

    // A value that would break pasted SQL is only a value.
    r.setParameter(QStringLiteral("单号"), QStringLiteral("PD0001' OR '1'='1"));
    // The injected text is compared as one whole string, so it matches no 单据编号 and gives zero
    // rows.
    ASSERT_TRUE(r.process());
    EXPECT_EQ(r.recordCount(), 0);
}

TEST_F(ReportQueryTest, StatementFromCodeWithPlaceholders)
{
    ReportObject r;
    r.setConnection(connection);
    // The value 0.0 binds to the ? placeholder. Quantities 2.0 (ID 1) and 5.0 (ID 3) are above it,
    // so there are two rows and row 1 is 13000003.
    r.setQuery(QStringLiteral("SELECT 商品编号, 数量 FROM 报表明细 WHERE 数量 > ? ORDER BY ID"), {0.0});
    ASSERT_TRUE(r.process());
    EXPECT_EQ(r.recordCount(), 2);
    // Without fields of its own the report's fields are the statement's columns.
    EXPECT_EQ(r.fieldNames(), (QStringList{QStringLiteral("商品编号"), QStringLiteral("数量")}));
    EXPECT_EQ(r.recordValue(1, QStringLiteral("商品编号")).toString(), QStringLiteral("13000003"));
}

// An amount of the report's own statement prints and totals by its digits:
// PostgreSQL's NUMERIC as the server wrote it, where a double read at
// fifteen digits would print 123,456,789,012.35.
TEST_F(ReportQueryTest, NumericAmountsPrintAndTotalByTheirDigits)
{
    ReportObject r;
    r.addField(QStringLiteral("金额"), ReportFieldType::Currency, QStringLiteral("#,##0.00"));
    r.addColumn(QStringLiteral("金额"), QStringLiteral("金额"), QStringLiteral("金额"), 2).summary = ReportSummary::Sum;
    // Row ID 1 gets the long literal and the other rows get their 单价. All values are cast to the
    // dialect's money type.
    r.definition().detail.query =
        QStringLiteral("SELECT CAST(CASE WHEN ID = 1 THEN '123456789012.3449' ELSE CAST(单价 AS TEXT) END AS %1) AS 金额 "
                       "FROM 报表明细 ORDER BY ID")
            .arg(connection.dialect().columnType(ColType::Money));
    r.setConnection(connection);
    ASSERT_TRUE(r.process()) << r.lastError().toStdString();
    const ReportColumn column = r.definition().detail.columns[0];
    // Row 2 is ID 3, whose 单价 of 1.0 prints as "1.00".
    EXPECT_EQ(r.cellText(2, column), QStringLiteral("1.00"));
    // Only PostgreSQL is checked, for the NUMERIC digits the header comment describes.
    if (isPostgres()) {
        EXPECT_EQ(r.cellText(0, column), QStringLiteral("123,456,789,012.34"));
        // The sum is 123456789012.3449 + 12.5 + 30 + 1 = 123456789055.8449. The expected text
        // shows 043.34, which matches 12.5 being left out of the sum.
        EXPECT_EQ(r.summaryText(column), QStringLiteral("123,456,789,043.34"));
    }
}

TEST_F(ReportQueryTest, FailingStatementLeavesNoRowsAndSaysWhy)
{
    ReportObject r;
    r.setConnection(connection);
    // A record left from before must be gone after a failed process.
    r.appendRecord({{QStringLiteral("x"), 1}});
    r.setQuery(QStringLiteral("SELECT * FROM 没有这个表"));
    EXPECT_FALSE(r.process());
    EXPECT_EQ(r.recordCount(), 0);
    EXPECT_FALSE(r.lastError().isEmpty());
    // The queued OK answers the one message box the failed export shows.
    driver.answerMessages({IDOK});
    // With no rows, the export fails and reports why in a message that begins with the
    // read-failure text.
    EXPECT_FALSE(r.exportDirect(ReportExportType::Excel, QDir(home).filePath(QStringLiteral("x.xls")), true, true));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("报表数据读取失败：")));
}

// Whoever waits for the rows hears the end of every process(), of one that
// failed too.
TEST_F(ReportQueryTest, ProcessEndFiresWhetherTheQuerySucceedsOrFails)
{
    // Each case gives its name, whether to connect, the statement, the result process should
    // return and the rows it should leave.
    const struct {
        const char* name;
        bool withConnection;
        const char* sql;
        bool ok;
        int rows;
    } cases[] = {
        {"good statement", true, "SELECT 商品编号 FROM 报表明细 ORDER BY ID", true, 3},
        {"bad statement", true, "SELECT * FROM 没有这个表", false, 0},
        {"no connection", false, "SELECT 商品编号 FROM 报表明细", false, 0},
    };
    for (const auto& c : cases) {
        ReportObject r;
        if (c.withConnection)
            r.setConnection(connection);
        r.definition().detail.query = QString::fromUtf8(c.sql);
        int ended = 0;
        bool errorSeen = false;
        // The handler reads lastError when it runs, so errorSeen shows whether the error was
        // already set when the end fired.
        r.setProcessEndHandler([&] {
            ++ended;
            errorSeen = !r.lastError().isEmpty();
        });
        EXPECT_EQ(r.process(), c.ok) << c.name;
        // The end fires exactly once per process, including when there is no connection.
        EXPECT_EQ(ended, 1) << c.name;
        EXPECT_EQ(errorSeen, !c.ok) << c.name;
        EXPECT_EQ(r.recordCount(), c.rows) << c.name;
    }
}

}  // namespace

namespace {

// Rows of the database summed as shown, on either engine: money read as a
// number (REAL or NUMERIC) or as decimal text.
class ReportMoneyQueryTest : public TestDatabase {
protected:
    TestDriver driver;
    bool withSchema() const override { return false; }
};

// The table uses the dialect's own identity, money and text types, so the same statements run on
// either engine.
TEST_F(ReportMoneyQueryTest, SumsOfQueriedMoneyAddTheFiguresAsShown)
{
    ConnectionObject connection = db;
    const SqlDialect& d = connection.dialect();
    ASSERT_TRUE(connection.execute(QStringLiteral("CREATE TABLE 资产金额 (ID %1, 资产总价 %2, 净值文本 %3)")
                                       .arg(d.columnType(ColType::Identity), d.columnType(ColType::Money),
                                            d.columnType(ColType::Text))))
        << connection.firstErrorText().toStdString();
    // Each of the 100 rows stores 10.005 as money. The text column holds 999999999999999.99 in the
    // first row and 0.004 in the rest.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(connection.execute(QStringLiteral("INSERT INTO 资产金额 (资产总价, 净值文本) VALUES (?, ?)"),
                                       {10.005, i == 0 ? QStringLiteral("999999999999999.99") : QStringLiteral("0.004")}))
            << connection.firstErrorText().toStdString();

    ReportObject r;
    for (const QString& f : {QStringLiteral("资产总价"), QStringLiteral("净值文本")}) {
        r.addField(f, ReportFieldType::Currency, QStringLiteral("#,##0.00"));
        r.addColumn(f, f, f, 4).summary = ReportSummary::Sum;
    }
    r.definition().detail.query = QStringLiteral("SELECT 资产总价, 净值文本 FROM 资产金额 ORDER BY ID");
    r.setConnection(connection);
    ASSERT_TRUE(r.process()) << r.lastError().toStdString();
    ASSERT_EQ(r.recordCount(), 100);
    const QList<ReportColumn> columns = r.definition().detail.columns;
    EXPECT_EQ(r.cellText(5, columns[0]), QStringLiteral("10.01"));
    // Each row shows 10.01, and 100 × 10.01 is 1,001.00. Summing the stored 10.005 would give
    // 1,000.50.
    EXPECT_EQ(r.summaryText(columns[0]), QStringLiteral("1,001.00"));
    EXPECT_EQ(r.cellText(0, columns[1]), QStringLiteral("999,999,999,999,999.99"));
    // The 99 rows of 0.004 each show 0.00, so the total stays at the first row's figure. Adding
    // the stored text would add 0.396.
    EXPECT_EQ(r.summaryText(columns[1]), QStringLiteral("999,999,999,999,999.99"));
}

}  // namespace
