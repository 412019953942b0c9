// The static recordset: navigation, field look-up, text conversions, and
// row editing with addNew / setValue / update.
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <functional>

// Fixture over TestDatabase: each test works through its `db` connection, seeds rows with
// `addCompany` and reads them back through recordsets made by `rs()`.
class Recordset : public TestDatabase {
protected:
    // Gives a recordset bound to the fixture's connection but not yet opened. Returning it by
    // value is fine because copies share one recordset, as `CopiesShareOneRecordset` checks.
    RecordsetObject rs()
    {
        RecordsetObject r;
        r.setActiveConnection(db);
        return r;
    }
    // Fills only the code and name columns, through bound parameters, and returns whether
    // `execute` succeeded. Later tests rely on the unique index on 编号 to make a second row with
    // the same code fail.
    bool addCompany(const QString& code, const QString& name)
    {
        return db.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code, name});
    }
};

// State is 0 before `open` and after `close`, and 1 while open. With no rows the recordset is at
// both ends at once, yet the field list still comes from the query. Reading a field with no
// current row gives an invalid value and empty text.
TEST_F(Recordset, EmptyResultIsBothBofAndEof)
{
    RecordsetObject r = rs();
    EXPECT_EQ(r.state(), 0);
    ASSERT_TRUE(r.open(QStringLiteral("SELECT 编号, 名称 FROM 公司信息"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(r.state(), 1);
    EXPECT_TRUE(r.bof());
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.recordCount(), 0);
    EXPECT_EQ(r.fieldCount(), 2);
    EXPECT_EQ(r.fieldNames(), QStringList({QStringLiteral("编号"), QStringLiteral("名称")}));
    EXPECT_FALSE(r.value(QStringLiteral("编号")).isValid());
    EXPECT_EQ(r.text(QStringLiteral("编号")), "");
    r.close();
    EXPECT_EQ(r.state(), 0);
}

// Rows come back in ID order. `absolutePosition` counts from zero, so the last of three rows is 2.
// `moveLast` then two `movePrevious` calls land on index 0, and a third moves before the first
// row: `bof` becomes true while `eof` stays false. `setAbsolutePosition(1)` then selects the
// second row, 20002.
TEST_F(Recordset, WalksEveryRowForwardAndBack)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(addCompany(QStringLiteral("2000%1").arg(i), QStringLiteral("公司%1").arg(i)));
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT 编号, 名称 FROM 公司信息 ORDER BY ID")));
    EXPECT_EQ(r.recordCount(), 3);
    QStringList seen;
    r.moveFirst();
    while (!r.eof()) {
        seen << r.text(QStringLiteral("名称"));
        r.moveNext();
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("公司1"), QStringLiteral("公司2"), QStringLiteral("公司3")}));
    EXPECT_FALSE(r.hasRow());
    r.moveLast();
    // `text` also takes a column index; index 1 is 名称 in this query.
    EXPECT_EQ(r.text(1), "公司3");
    EXPECT_EQ(r.absolutePosition(), 2);
    r.movePrevious();
    r.movePrevious();
    EXPECT_EQ(r.text(0), "20001");
    r.movePrevious();
    EXPECT_TRUE(r.bof());
    EXPECT_FALSE(r.eof());
    r.setAbsolutePosition(1);
    EXPECT_EQ(r.text(QStringLiteral("编号")), "20002");
    EXPECT_EQ(r.rows().size(), 3u);
}

// Look-up tries the exact name first, then ignores case and takes the first match in column order.
// "NUM" only matches case-blind. "BIG" has no exact match, so it finds column "Big" before "big"
// and yields 2. An unknown name gives index -1 and an invalid value.
TEST_F(Recordset, FieldsAreFoundByExactNameFirstThenWithoutCase)
{
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT 1 AS Num, 2 AS \"Big\", 3 AS \"big\"")))
        << db.firstErrorText().toStdString();
    EXPECT_EQ(r.value(QStringLiteral("Num")).toInt(), 1);  // PostgreSQL names it "num"
    EXPECT_EQ(r.value(QStringLiteral("NUM")).toInt(), 1);
    EXPECT_EQ(r.value(QStringLiteral("Big")).toInt(), 2);
    EXPECT_EQ(r.value(QStringLiteral("big")).toInt(), 3);
    EXPECT_EQ(r.value(QStringLiteral("BIG")).toInt(), 2);
    EXPECT_EQ(r.fieldIndex(QStringLiteral("nothing")), -1);
    EXPECT_FALSE(r.value(QStringLiteral("nothing")).isValid());
}

// 补助 is bound as a null QVariant and 密码 is never inserted. Both read as empty text, and 补助 also
// reads as an invalid value.
TEST_F(Recordset, TextOfEveryKindOfValue)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 基本工资, 福利, 补助, 生日) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("1000001"), QStringLiteral("张三"), 1, 12.5, 0.1 + 0.2, QVariant(),
                            QDate(1990, 1, 2)}))
        << db.firstErrorText().toStdString();
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT 级别, 基本工资, 福利, 补助, 生日, 密码, 基本工资 / 3 AS 三分之一, "
                                      "基本工资 * 8 AS 整数 FROM 员工信息")))
        << db.firstErrorText().toStdString();
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.text(QStringLiteral("级别")), "1");
    EXPECT_EQ(r.text(QStringLiteral("基本工资")), "12.5");
    // 0.1 + 0.2 is stored as 0.30000000000000004 but prints as "0.3", because the text keeps 13
    // significant digits.
    EXPECT_EQ(r.text(QStringLiteral("福利")), "0.3");
    EXPECT_EQ(r.text(QStringLiteral("补助")), "");
    EXPECT_FALSE(r.value(QStringLiteral("补助")).isValid());
    // A date column reads with a midnight time appended.
    EXPECT_EQ(r.text(QStringLiteral("生日")), "1990-01-02 00:00:00");
    EXPECT_EQ(r.text(QStringLiteral("密码")), "");
    // 12.5 / 3 = 4.1666… is cut to 13 significant digits, and 12.5 * 8 = 100.0 prints with no
    // fraction at all.
    EXPECT_EQ(r.text(QStringLiteral("三分之一")), "4.166666666667");
    EXPECT_EQ(r.text(QStringLiteral("整数")), "100");
    // Money is a number on both engines, never text.
    EXPECT_EQ(r.value(QStringLiteral("基本工资")).metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("基本工资")).toDouble(), 12.5);
}

// Null and typed-null values give empty text, a bool true gives "1", and a date gains " 00:00:00".
// Doubles keep 13 significant digits, so 2/3 is 0.6666666666667, and whole-valued doubles drop the
// decimal point.
TEST(VariantText, Conversions)
{
    EXPECT_EQ(VariantToText(QVariant()), "");
    EXPECT_EQ(VariantToText(QVariant(QMetaType::fromType<double>())), "");
    EXPECT_EQ(VariantToText(qlonglong(1234567890123456789LL)), "1234567890123456789");
    EXPECT_EQ(VariantToText(-7), "-7");
    EXPECT_EQ(VariantToText(2.0 / 3.0), "0.6666666666667");
    EXPECT_EQ(VariantToText(100.0), "100");
    EXPECT_EQ(VariantToText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "2024-03-05 07:08:09");
    EXPECT_EQ(VariantToText(QDate(2024, 3, 5)), "2024-03-05 00:00:00");
    EXPECT_EQ(VariantToText(QStringLiteral("文本")), "文本");
    EXPECT_EQ(VariantToText(true), "1");
    // Dates and times read as Qt writes them with the same format, in and
    // out of the years written digit by digit.
    const QDateTime times[] = {QDateTime(QDate(1, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(999, 12, 31), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
                               QDateTime(QDate(10000, 1, 1), QTime(1, 2, 3)),
                               QDateTime(QDate(-5, 6, 7), QTime(8, 9, 10)),
                               QDateTime(QDate(2026, 7, 8), QTime(9, 10, 11), QTimeZone::systemTimeZone()),
                               QDateTime()};
    // Year 1, year 999, year 10000, a negative year, a zoned time and an invalid QDateTime must
    // all match Qt's own output for the same pattern. The date alone must match its date text plus
    // midnight.
    for (const QDateTime& t : times) {
        EXPECT_EQ(VariantToText(t), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << t.toString().toStdString();
        EXPECT_EQ(VariantToText(t.date()), t.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    }
}

// `WHERE 1 = 0` opens an empty result that still carries every column. `addNew` makes a pending
// row, so `eof` is false. `setValue` is readable before `update`, and `update` inserts the row and
// fills in the generated ID. The quotes and commas in the name must survive the round trip
// unchanged.
TEST_F(Recordset, AddNewInsertsAndTakesBackTheId)
{
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT * FROM 公司信息 WHERE 1 = 0")));
    r.addNew();
    EXPECT_FALSE(r.eof());
    r.setValue(QStringLiteral("编号"), QStringLiteral("20001"));
    r.setValue(QStringLiteral("名称"), QStringLiteral("O'Brien,,''"));
    EXPECT_EQ(r.text(QStringLiteral("名称")), "O'Brien,,''");
    ASSERT_TRUE(r.update()) << db.firstErrorText().toStdString();
    EXPECT_GT(r.value(QStringLiteral("ID")).toInt(), 0);
    EXPECT_EQ(r.recordCount(), 1);
    r.addNew();
    r.setValue(QStringLiteral("编号"), QStringLiteral("20002"));
    ASSERT_TRUE(r.update());
    EXPECT_GT(r.value(QStringLiteral("ID")).toInt(), 0);

    RecordsetObject check = rs();
    // `open` takes bound parameters the same way `execute` does.
    ASSERT_TRUE(check.open(QStringLiteral("SELECT ID, 名称 FROM 公司信息 WHERE 编号 = ?"), {QStringLiteral("20001")}));
    ASSERT_EQ(check.recordCount(), 1);
    EXPECT_EQ(check.text(QStringLiteral("名称")), "O'Brien,,''");
}

// The recordset includes ID, so `update` changes only that row. The check reads in code order and
// expects the other company untouched.
TEST_F(Recordset, UpdateChangesTheRowById)
{
    ASSERT_TRUE(addCompany(QStringLiteral("20001"), QStringLiteral("旧")));
    ASSERT_TRUE(addCompany(QStringLiteral("20002"), QStringLiteral("别的")));
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT ID, 名称 FROM 公司信息 WHERE 编号 = ?"), {QStringLiteral("20001")}));
    r.setValue(QStringLiteral("名称"), QStringLiteral("新"));
    ASSERT_TRUE(r.update()) << db.firstErrorText().toStdString();
    EXPECT_EQ(r.text(QStringLiteral("名称")), "新");

    RecordsetObject check = rs();
    ASSERT_TRUE(check.open(QStringLiteral("SELECT 编号, 名称 FROM 公司信息 ORDER BY 编号")));
    EXPECT_EQ(check.text(QStringLiteral("名称")), "新");
    check.moveNext();
    EXPECT_EQ(check.text(QStringLiteral("名称")), "别的");
}

// `update` is never called here: moving off an edited row writes the edit first, as the check
// recordset confirms.
TEST_F(Recordset, MovingAwayWritesAnEditedRow)
{
    ASSERT_TRUE(addCompany(QStringLiteral("20001"), QStringLiteral("a")));
    ASSERT_TRUE(addCompany(QStringLiteral("20002"), QStringLiteral("b")));
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT * FROM 公司信息 ORDER BY ID")));
    r.setValue(QStringLiteral("名称"), QStringLiteral("a2"));
    r.moveNext();
    RecordsetObject check = rs();
    ASSERT_TRUE(check.open(QStringLiteral("SELECT 名称 FROM 公司信息 WHERE 编号 = '20001'")));
    EXPECT_EQ(check.text(0), "a2");
}

// `update` refuses a result without an ID column with a message containing "no ID", and a result
// over a join or two tables with one containing "one table". A duplicate code added through
// `addNew` fails with the server's message, and the failed row is not counted.
TEST_F(Recordset, UpdateFailuresAreReported)
{
    ASSERT_TRUE(addCompany(QStringLiteral("20001"), QStringLiteral("a")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 部门信息 (编号, 上级) VALUES ('30001', '20001')")));
    struct Case {
        const char* sql;
        const char* why;
    };
    const Case cases[] = {
        {"SELECT 名称 FROM 公司信息", "no ID"},
        {"SELECT 公司信息.ID, 公司信息.名称 FROM 公司信息 LEFT JOIN 部门信息 ON 部门信息.上级 = 公司信息.编号",
         "one table"},
        {"SELECT a.ID, a.名称 FROM 公司信息 a, 部门信息 b", "one table"},
    };
    for (const Case& c : cases) {
        RecordsetObject r = rs();
        ASSERT_TRUE(r.open(QString::fromUtf8(c.sql))) << db.firstErrorText().toStdString();
        r.setValue(QStringLiteral("名称"), QStringLiteral("x"));
        EXPECT_FALSE(r.update()) << c.sql;
        EXPECT_TRUE(db.firstErrorText().contains(QString::fromUtf8(c.why))) << db.firstErrorText().toStdString();
    }

    // A duplicate number breaks the unique index: the server's message.
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT * FROM 公司信息 WHERE 1 = 0")));
    r.addNew();
    r.setValue(QStringLiteral("编号"), QStringLiteral("20001"));
    EXPECT_FALSE(r.update());
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    EXPECT_EQ(r.recordCount(), 0);
}

// Each step starts with the first row edited to a code the unique index rejects. Every move and
// `addNew` must then return false and leave an error, and the database must still hold 20001.
// After a harmless edit, `moveNext` and `addNew` both return true.
TEST_F(Recordset, MovesAndAddNewReportAnEditThatCouldNotBeWritten)
{
    ASSERT_TRUE(addCompany(QStringLiteral("20001"), QStringLiteral("a")));
    ASSERT_TRUE(addCompany(QStringLiteral("20002"), QStringLiteral("b")));
    // Each step leaves the first row edited to a number the second row
    // holds, which the unique index refuses.
    const std::function<bool(RecordsetObject&)> steps[] = {
        [](RecordsetObject& r) { return r.moveNext(); },
        [](RecordsetObject& r) { return r.moveFirst(); },
        [](RecordsetObject& r) { return r.movePrevious(); },
        [](RecordsetObject& r) { return r.moveLast(); },
        [](RecordsetObject& r) { return r.setAbsolutePosition(1); },
        [](RecordsetObject& r) { return r.addNew(); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        RecordsetObject r = rs();
        ASSERT_TRUE(r.open(QStringLiteral("SELECT * FROM 公司信息 ORDER BY ID")));
        r.setValue(QStringLiteral("编号"), QStringLiteral("20002"));
        // Clears any earlier error, so the check that follows sees only the error from this step.
        db.setErrorText(QString());
        EXPECT_FALSE(steps[i](r)) << "step " << i;
        EXPECT_FALSE(db.firstErrorText().isEmpty()) << "step " << i;
        RecordsetObject check = rs();
        ASSERT_TRUE(check.open(QStringLiteral("SELECT 编号 FROM 公司信息 ORDER BY ID")));
        EXPECT_EQ(check.text(0), "20001") << "step " << i;
    }

    // A clean move says so.
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT * FROM 公司信息 ORDER BY ID")));
    r.setValue(QStringLiteral("名称"), QStringLiteral("a2"));
    EXPECT_TRUE(r.moveNext()) << db.firstErrorText().toStdString();
    EXPECT_TRUE(r.addNew());
}

// Moving the copy moves the original, because both refer to one shared recordset.
TEST_F(Recordset, CopiesShareOneRecordset)
{
    ASSERT_TRUE(addCompany(QStringLiteral("20001"), QStringLiteral("a")));
    ASSERT_TRUE(addCompany(QStringLiteral("20002"), QStringLiteral("b")));
    RecordsetObject r = rs();
    ASSERT_TRUE(r.open(QStringLiteral("SELECT 名称 FROM 公司信息 ORDER BY ID")));
    RecordsetObject copy = r;
    copy.moveNext();
    EXPECT_EQ(r.text(0), "b");
}

// A failed open leaves the recordset closed, and the connection's error text names the missing
// column.
TEST_F(Recordset, FailedOpenLeavesItClosedWithTheError)
{
    RecordsetObject r = rs();
    EXPECT_FALSE(r.open(QStringLiteral("SELECT 不存在 FROM 公司信息")));
    EXPECT_EQ(r.state(), 0);
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("不存在"))) << db.firstErrorText().toStdString();
}
