// A recordset reads its rows straight through the engine's own library
// where it can: every value must come back as Qt's driver hands it over on
// the same connection settings (type, value, NULL), and statements the
// direct path does not serve still run.
#include "support/TestDatabase.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

// Fixture checking RecordsetObject on db against a plain QSqlQuery on a separate connection opened
// with the same settings.
class DirectRead : public TestDatabase {
protected:
    // The rows of sql as Qt's driver reads them on a connection of its own,
    // set up as the program sets up its connections (NUMERIC as double).
    std::vector<QVariantList> readThroughQt(const QString& sql, const QVariantList& params = {})
    {
        // Left empty when the reference connection fails to open, so the caller's size comparison
        // fails as well.
        std::vector<QVariantList> rows;
        const ConnectionSettings settings = ConnectionSettings::parse(connectionString());
        // A fixed name, removed at the end, so each call opens a fresh connection.
        const QString name = QStringLiteral("direct-read-reference");
        QString error;
        if (!SqlDialect::forSettings(settings).openConnection(settings, name, &error)) {
            ADD_FAILURE() << error.toStdString();
            return rows;
        }
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            q.setForwardOnly(true);
            // Forward-only reading with NUMERIC read as double, matching the settings the overview
            // comment names.
            q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            bool ok = q.prepare(sql);
            for (const QVariant& p : params)
                q.addBindValue(db.dialect().bindValue(p));
            ok = ok && q.exec();
            EXPECT_TRUE(ok) << sql.toStdString();
            const QSqlRecord rec = q.record();
            while (ok && q.next()) {
                QVariantList row;
                for (int i = 0; i < rec.count(); ++i) {
                    // NULL becomes an invalid QVariant, matching the validity check in
                    // expectSameAsQt.
                    QVariant v = q.isNull(i) ? QVariant() : q.value(i);
                    // A field typed Double but handed over as text, such as "12.5000", is turned
                    // into the number 12.5 so values compare as numbers.
                    if (rec.field(i).metaType().id() == QMetaType::Double && v.typeId() == QMetaType::QString)
                        v = v.toString().toDouble();
                    row << v;
                }
                rows.push_back(row);
            }
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    void expectSameAsQt(const QString& sql, const QVariantList& params = {})
    {
        const std::vector<QVariantList> expected = readThroughQt(sql, params);
        RecordsetObject r;
        r.setActiveConnection(db);
        ASSERT_TRUE(r.open(sql, params)) << db.firstErrorText().toStdString();
        // Row counts must match before values are compared.
        ASSERT_EQ(size_t(r.recordCount()), expected.size()) << sql.toStdString();
        // r advances with moveNext in step with row.
        for (size_t row = 0; row < expected.size(); ++row, r.moveNext())
            for (int c = 0; c < r.fieldCount(); ++c) {
                // QList::value gives an invalid QVariant past the end, so a missing column fails
                // the checks instead of reading out of range.
                const QVariant want = expected[row].value(c);
                const QVariant got = r.value(c);
                const std::string where = r.fieldName(c).toStdString() + " row " + std::to_string(row);
                // Validity, then type id, then value; NaN never equals itself, so it is checked
                // with isnan.
                EXPECT_EQ(got.isValid(), want.isValid()) << where;
                EXPECT_EQ(got.typeId(), want.typeId()) << where;
                if (want.typeId() == QMetaType::Double && std::isnan(want.toDouble()))
                    EXPECT_TRUE(std::isnan(got.toDouble())) << where;
                else
                    EXPECT_EQ(got, want) << where << ": " << got.toString().toStdString() << " vs "
                                         << want.toString().toStdString();
            }
    }
};

TEST_F(DirectRead, TableColumnsComeBackAsQtReadsThem)
{
    // Row one mixes a NULL 补助, a date-time and 0.1 + 0.2, which is not exactly 0.3, so doubles
    // must survive unrounded.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 基本工资, 福利, 补助, 生日) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("1000001"), QStringLiteral("张三"), 1, 12.5, 0.1 + 0.2, QVariant(),
                            QDateTime(QDate(1990, 1, 2), QTime(3, 4, 5))}));
    // Row two brings an empty text, a negative level, a tiny negative and a large amount; the
    // unnamed columns stay NULL.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 基本工资, 福利) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {QStringLiteral("1000002"), QString(QLatin1String("")), -7, -0.0001, 1e12}));
    expectSameAsQt(QStringLiteral("SELECT * FROM 员工信息 ORDER BY 编号"));
    // Computed columns (a division, COUNT, SUM) take their types from the engine, not from the
    // table.
    expectSameAsQt(QStringLiteral("SELECT 名称, 基本工资 / 3 AS 三分之一, COUNT(*) AS 行数, SUM(级别) AS 合计 "
                                  "FROM 员工信息 WHERE 编号 >= ? GROUP BY 名称, 基本工资 ORDER BY 名称"),
                   {QStringLiteral("1000001")});
}

// Every kind of value the server can send, NULLs of each included.
TEST_F(DirectRead, EveryTypeOfTheEngineComesBackAsQtReadsIt)
{
    // The PostgreSQL list covers its wider range of types (NaN, infinity, boolean, time zones,
    // array, oid); SQLite's list is shorter. Both end in six bound parameters p1 to p6.
    const QString sql = isPostgres()
        ? QStringLiteral(
              "SELECT CAST(1 AS smallint) AS a, 2147483647 AS b, CAST(-5 AS bigint) AS c, "
              "CAST(9000000000 AS bigint) AS d, CAST(1.25 AS real) AS e, CAST(1e300 AS float8) AS f, "
              "CAST(12.3456 AS NUMERIC(19,4)) AS g, CAST('NaN' AS numeric) AS h, "
              "CAST('-Infinity' AS float8) AS i, true AS j, false AS k, DATE '2024-02-29' AS l, "
              "TIME '10:11:12' AS m, TIMESTAMP '2024-01-02 03:04:05' AS n, "
              "TIMESTAMP '2024-01-02 03:04:05.678' AS o, CAST('2024-01-02 03:04:05+02' AS timestamptz) AS p, "
              "CAST('\\x00ff27' AS bytea) AS q, '文本 ''引号''' AS r, '' AS s, CAST(NULL AS integer) AS t, "
              "CAST(NULL AS numeric) AS u, CAST(NULL AS timestamp) AS v, CAST(NULL AS bytea) AS w, "
              "CAST(NULL AS text) AS x, CAST('{1,2}' AS integer[]) AS y, CAST(5 AS oid) AS z, "
              "CAST(? AS text) AS p1, CAST(? AS integer) AS p2, CAST(? AS NUMERIC(19,4)) AS p3, "
              "CAST(? AS bytea) AS p4, CAST(? AS timestamp) AS p5, CAST(? AS text) AS p6")
        : QStringLiteral(
              "SELECT 1 AS a, 9000000000 AS b, -5 AS c, 1.25 AS e, 1e300 AS f, 12.3456 AS g, "
              "x'00ff27' AS q, '文本 ''引号''' AS r, '' AS s, NULL AS t, "
              "CAST(? AS text) AS p1, CAST(? AS integer) AS p2, CAST(? AS REAL) AS p3, "
              "? AS p4, ? AS p5, ? AS p6");
    // Text holding ? and quotes, an integer, an inexact double, bytes with a NUL, a date-time and
    // a NULL.
    expectSameAsQt(sql, {QStringLiteral("问号? 和 'x'"), 42, 0.1 + 0.2, QByteArray("\0a\xff", 3),
                         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QVariant()});
}

// Decimals come back as the nearest double, however the engine prints
// them: short ones, long ones, tiny ones, with and without decimals.
TEST_F(DirectRead, DecimalsComeBackAsTheNearestDouble)
{
    // Includes negative zero, very small and very long values, and 2^53 with the next integer
    // after it, which has no exact double and must round as Qt rounds it.
    const QStringList decimals = {
        QStringLiteral("0"), QStringLiteral("-0.0000"), QStringLiteral("12.5000"), QStringLiteral("0.1"),
        QStringLiteral("-0.3000"), QStringLiteral("100"), QStringLiteral("0.0012"),
        QStringLiteral("9007199254740992"), QStringLiteral("9007199254740993"),
        QStringLiteral("123456789012345.6789"), QStringLiteral("-99999999999999.9999"),
        QStringLiteral("0.00000000000000000000001"), QStringLiteral("1234567890123456789012345.5"),
        QStringLiteral("2.0000000000000000000000000001"),
    };
    QStringList columns;
    // Literal c0 to c13, cast to numeric on PostgreSQL and REAL on SQLite.
    for (int i = 0; i < decimals.size(); ++i)
        columns << QStringLiteral("CAST('%1' AS %2) AS c%3")
                       .arg(decimals[i], isPostgres() ? QStringLiteral("numeric") : QStringLiteral("REAL"))
                       .arg(i);
    // Bound decimals past the ninth placeholder too.
    QVariantList params;
    for (int i = 0; i < 11; ++i) {
        columns << QStringLiteral("CAST(? AS %1) AS p%2")
                       .arg(isPostgres() ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("REAL"))
                       .arg(i);
        // Values run from -5.625 (i = 0) to 5.625 (i = 10); each is exact in binary and fits
        // NUMERIC(19,4).
        params << (i - 5) * 1.125;
    }
    expectSameAsQt(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")), params);
}

// A question mark inside quotes is text, not a parameter.
TEST_F(DirectRead, QuotedQuestionMarksStayText)
{
    RecordsetObject r;
    r.setActiveConnection(db);
    // Only the ? in b is a placeholder, so exactly one value is bound.
    ASSERT_TRUE(r.open(QStringLiteral("SELECT '?' AS a, CAST(? AS text) AS b, 'it''s ?' AS c"), {QStringLiteral("x")}))
        << db.firstErrorText().toStdString();
    EXPECT_EQ(r.text(0), "?");
    EXPECT_EQ(r.text(1), "x");
    EXPECT_EQ(r.text(2), "it's ?");
}

// A change statement that returns rows hands them over like a read; a
// closing semicolon is fine; a failure reports the server's text.
TEST_F(DirectRead, OtherStatementsStillRun)
{
    RecordsetObject r;
    r.setActiveConnection(db);
    // RETURNING yields one row holding the new ID and name.
    ASSERT_TRUE(r.open(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?) RETURNING ID, 名称"),
                       {QStringLiteral("20001"), QStringLiteral("公司")}))
        << db.firstErrorText().toStdString();
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.text(QStringLiteral("名称")), "公司");
    EXPECT_GT(r.value(QStringLiteral("ID")).toInt(), 0);

    ASSERT_TRUE(r.open(QStringLiteral("SELECT 名称 FROM 公司信息;")));
    EXPECT_EQ(r.recordCount(), 1);

    // An unknown column makes open fail with a message naming it.
    EXPECT_FALSE(r.open(QStringLiteral("SELECT 没有 FROM 公司信息")));
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有"))) << db.firstErrorText().toStdString();
}
