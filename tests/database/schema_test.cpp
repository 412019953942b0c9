// The schema on a new database, and the dialect's pieces of SQL run on the
// engine they belong to.
#include "support/TestDatabase.h"

#include "database/Schema.h"
#include "platform/data/SqlDialect.h"

#include <QSqlRecord>

// Keeps TestDatabase's withSchema, which the pooled and upgrade fixtures turn off; its tests
// insert into the schema's tables at once, so they rely on the fixture's database already holding
// them.
class Schema : public TestDatabase {
protected:
    // A failed open is recorded as a non-fatal expectation naming the SQL and the connection's
    // first error, and the recordset is still returned, so the caller's own checks fail next to
    // it.
    RecordsetObject query(const QString& sql, const QVariantList& params = {})
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql, params)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        return rs;
    }

    // The server's stamp of a statement run since `before` carries the day
    // read then or the day now: a run across midnight holds either way.
    static ::testing::AssertionResult datedToday(const QString& stamp, const QDate& before)
    {
        // The first ten characters are the yyyy-MM-dd day of a stamp such as "2024-03-05
        // 07:08:09", so the check holds only while the server's text begins with that form.
        const QString day = stamp.left(10);
        const QString first = before.toString(QStringLiteral("yyyy-MM-dd"));
        const QString last = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // With `before` on 2024-03-05 and the statement run after midnight, the stamp reads
        // 2024-03-06, which matches `last` and passes.
        if (day == first || day == last)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << stamp.toStdString() << " is not dated " << first.toStdString();
    }
};

TEST_F(Schema, EveryTableHasItsColumns)
{
    ASSERT_NE(FindTable(QStringLiteral("员工信息")), nullptr);
    // Adding or dropping a column of 员工信息 in the schema must change this count.
    EXPECT_EQ(FindTable(QStringLiteral("员工信息"))->columns.size(), 29u);
    EXPECT_EQ(FindTable(QStringLiteral("没有")), nullptr);
    // Each table is compared with the live record: equal counts and every named column found mean
    // no column is missing or extra.
    for (const TableDef& table : SchemaTables()) {
        const QSqlRecord rec = db.database().record(table.name);
        ASSERT_EQ(rec.count(), int(table.columns.size())) << table.name.toStdString();
        for (const ColumnDef& c : table.columns)
            EXPECT_GE(rec.indexOf(c.name), 0) << table.name.toStdString() << "." << c.name.toStdString();
    }
}

TEST_F(Schema, CreatingAgainChangesNothing)
{
    // A row put in before CreateSchema runs again; a count of 1 afterwards shows the tables were
    // kept, not dropped and made anew.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', 'a')")));
    QString error;
    EXPECT_TRUE(CreateSchema(db, &error)) << error.toStdString();
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) AS n FROM 公司信息")).value(0).toInt(), 1);
}

TEST_F(Schema, NumbersAreUniqueAndIdsCount)
{
    for (const QString& table : {QStringLiteral("员工信息"), QStringLiteral("公司信息"), QStringLiteral("部门信息")}) {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO %1 (编号) VALUES (?)").arg(table), {QStringLiteral("1")}))
            << db.firstErrorText().toStdString();
        // The same 编号 a second time must be refused by the table's uniqueness rule.
        EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO %1 (编号) VALUES (?)").arg(table), {QStringLiteral("1")}))
            << table.toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO %1 (编号) VALUES (?)").arg(table), {QStringLiteral("2")}));
        // Read in ID order, the second row's ID must be larger, so IDs count upwards.
        RecordsetObject rs = query(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table));
        ASSERT_EQ(rs.recordCount(), 2);
        const int first = rs.value(0).toInt();
        rs.moveNext();
        EXPECT_GT(rs.value(0).toInt(), first);
    }
}

TEST_F(Schema, SystemLogTakesTheServerTime)
{
    const QDate today = QDate::currentDate();
    // The quote at the end of the event text goes through parameter binding and must come back
    // unchanged at the check below.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 系统日志(公司,部门,操作员,操作事件,时间) VALUES(?,?,?,?,GETDATE())"),
                           {QStringLiteral("公司"), QStringLiteral("部门"), QStringLiteral("admin"),
                            QStringLiteral("登录系统'")}))
        << db.firstErrorText().toStdString();
    RecordsetObject rs = query(QStringLiteral("SELECT 操作事件, 时间 FROM 系统日志"));
    EXPECT_EQ(rs.text(QStringLiteral("操作事件")), "登录系统'");
    EXPECT_TRUE(datedToday(rs.text(QStringLiteral("时间")), today));
}

TEST_F(Schema, DialectDateFormatting)
{
    // One row dated 2024-03-05 07:08:09 gives each pattern's expected text, e.g. yyMMdd gives
    // 240305.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 系统日志 (操作事件, 时间) VALUES ('x', ?)"),
                           {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))}));
    const SqlDialect& d = db.dialect();
    struct Case {
        QString pattern;
        QString text;
    };
    // "100%" holds no date letters, so the percent sign must come back as it is.
    const Case cases[] = {
        {QStringLiteral("yyMMdd"), QStringLiteral("240305")},
        {QStringLiteral("yyyyMMdd"), QStringLiteral("20240305")},
        {QStringLiteral("yyyy-MM-dd"), QStringLiteral("2024-03-05")},
        {QStringLiteral("yyyy/MM/dd HH:mm:ss"), QStringLiteral("2024/03/05 07:08:09")},
        {QStringLiteral("yyyy年MM月dd日"), QStringLiteral("2024年03月05日")},
        {QStringLiteral("100%"), QStringLiteral("100%")},
    };
    for (const Case& c : cases) {
        // formatDate returns an SQL expression over the column, spliced into the SELECT.
        RecordsetObject rs = query(QStringLiteral("SELECT %1 AS t FROM 系统日志").arg(d.formatDate(QStringLiteral("时间"), c.pattern)));
        EXPECT_EQ(rs.text(0), c.text) << c.pattern.toStdString();
    }
    RecordsetObject rs = query(QStringLiteral("SELECT %1 AS d, %2 AS dt, %3 AS s FROM 系统日志")
                                   .arg(d.dateText(QStringLiteral("时间")), d.dateTimeText(QStringLiteral("时间")),
                                        d.toText(QStringLiteral("操作事件"))));
    EXPECT_EQ(rs.text(QStringLiteral("d")), "2024-03-05");
    EXPECT_EQ(rs.text(QStringLiteral("dt")), "2024-03-05 07:08:09");
    EXPECT_EQ(rs.text(QStringLiteral("s")), "x");
}

TEST_F(Schema, DialectDayDifferenceCountsDayBoundaries)
{
    // A stamp a minute before midnight: 2024-03-06 00:00:01 is one day later though only two
    // minutes pass, midnight of the same day is 0, 1 March is -4, and 2025-03-05 is 365 because 29
    // February 2024 falls before 5 March.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 系统日志 (操作事件, 时间) VALUES ('x', ?)"),
                           {QDateTime(QDate(2024, 3, 5), QTime(23, 59, 0))}));
    const SqlDialect& d = db.dialect();
    struct Case {
        QVariant to;
        int days;
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)), 1},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)), 0},
        {QDate(2024, 3, 1), -4},
        {QDate(2025, 3, 5), 365},
    };
    for (const Case& c : cases) {
        // The second operand is a placeholder, so each case's value is bound as the query's
        // parameter.
        RecordsetObject rs =
            query(QStringLiteral("SELECT %1 AS n FROM 系统日志").arg(d.dateDiffDays(QStringLiteral("时间"), QStringLiteral("?"))),
                  {c.to});
        EXPECT_EQ(rs.value(0).toInt(), c.days) << c.to.toString().toStdString();
    }
}

TEST_F(Schema, DialectLikeNoCaseNowAndForUpdate)
{
    // Mixed case in the text; the lower-case pattern below matches only when likeNoCase ignores
    // case.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 系统日志 (操作事件) VALUES ('查看ABC明细')")));
    const SqlDialect& d = db.dialect();
    RecordsetObject rs = query(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE %1")
                                   .arg(d.likeNoCase(QStringLiteral("操作事件"), QStringLiteral("?"))),
                               {QStringLiteral("%abc%")});
    EXPECT_EQ(rs.value(0).toInt(), 1);

    const QDate today = QDate::currentDate();
    rs = query(QStringLiteral("SELECT %1 AS t").arg(d.now()));
    EXPECT_TRUE(datedToday(rs.text(0), today));

    // The locking suffixes are appended inside a transaction; on SQLite they are empty, so the
    // query runs plain.
    ASSERT_TRUE(db.beginTrans());
    rs = query(QStringLiteral("SELECT ID FROM 系统日志 WHERE 操作事件 = ?") + d.forUpdate(), {QStringLiteral("查看ABC明细")});
    EXPECT_EQ(rs.recordCount(), 1);
    rs = query(QStringLiteral("SELECT ID FROM 系统日志 WHERE 操作事件 = ?") + d.forKeyShare(), {QStringLiteral("查看ABC明细")});
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_TRUE(db.commitTrans());
    EXPECT_EQ(d.name(), isPostgres() ? "postgres" : "sqlite");
}

TEST(SqlDialect, QuotesIdentifiers)
{
    // An embedded double quote is doubled and the whole name wrapped in double quotes.
    EXPECT_EQ(SqlDialect::quoteIdentifier(QStringLiteral("a\"b")), "\"a\"\"b\"");
    EXPECT_EQ(SqlDialect::sqlite().columnType(ColType::Money), "REAL");
    EXPECT_EQ(SqlDialect::postgres().columnType(ColType::Money), "NUMERIC(19,4)");
    EXPECT_EQ(SqlDialect::sqlite().forUpdate(), "");
    EXPECT_EQ(SqlDialect::postgres().forUpdate(), " FOR UPDATE");
    EXPECT_EQ(SqlDialect::sqlite().forKeyShare(), "");
    EXPECT_EQ(SqlDialect::postgres().forKeyShare(), " FOR KEY SHARE");
}
