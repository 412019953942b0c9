// Single change statements run straight through the engine's own library
// where the dialect can: the rows they change are counted as before, bound
// values arrive unchanged, and a failure reads and behaves as it did through
// Qt's driver (inside a transaction it aborts it; a savepoint still saves it).
#include "support/TestDatabase.h"

#include "platform/data/SqlDialect.h"

namespace {

// Fixture adding 写入表 with six dialect-typed columns, including an integer and a blob column.
class DirectWrite : public TestDatabase {
protected:
    void SetUp() override
    {
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        const SqlDialect& d = db.dialect();
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 写入表 (ID %1, 名称 %2, 数量 %3, 次数 %4, 时间 %5, 图 %6)")
                                   .arg(d.columnType(ColType::Identity), d.columnType(ColType::Text),
                                        d.columnType(ColType::Money), d.columnType(ColType::Int),
                                        d.columnType(ColType::DateTime), d.columnType(ColType::Blob))))
            << db.firstErrorText().toStdString();
    }

    // changed starts at -1 and must become 1 on success or 0 on failure, so every insert also
    // checks the row count.
    bool insert(const QString& name, const QVariant& amount = 1.0)
    {
        qint64 changed = -1;
        const bool ok = db.execute(QStringLiteral("INSERT INTO 写入表 (名称, 数量) VALUES (?, ?)"), {name, amount},
                                   &changed);
        EXPECT_EQ(changed, ok ? 1 : 0) << name.toStdString();
        return ok;
    }

    int count(const QString& where = QString(), const QVariantList& params = {})
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 写入表") + where, params)) {
            ADD_FAILURE() << db.firstErrorText().toStdString();
            return -1;
        }
        return rs.value(QStringLiteral("n")).toInt();
    }
};

TEST_F(DirectWrite, RowsChangedAreCountedForEachKindOfStatement)
{
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        ASSERT_TRUE(insert(name)) << db.firstErrorText().toStdString();

    struct Case {
        const char* sql;
        QVariantList params;
        qint64 changed;
    };
    // Worked counts after a, b, c: the first UPDATE changes b and c, so 2; the second matches
    // none, 0; deleting b, with a closing semicolon, 1; copying a and c, 2, making four rows; the
    // final DELETE, 4.
    const Case cases[] = {
        {"UPDATE 写入表 SET 数量 = 数量 + ? WHERE 名称 <> ?", {2.5, QStringLiteral("a")}, 2},
        {"UPDATE 写入表 SET 数量 = ? WHERE 名称 = ?", {7, QStringLiteral("没有")}, 0},
        {"DELETE FROM 写入表 WHERE 名称 = ?;", {QStringLiteral("b")}, 1},
        {"INSERT INTO 写入表 (名称, 数量) SELECT 名称 || 'x', 数量 FROM 写入表", {}, 2},
        {"DELETE FROM 写入表", {}, 4},
    };
    for (const Case& c : cases) {
        qint64 changed = -1;
        EXPECT_TRUE(db.execute(QString::fromUtf8(c.sql), c.params, &changed)) << db.firstErrorText().toStdString();
        EXPECT_EQ(changed, c.changed) << c.sql;
    }
}

TEST_F(DirectWrite, BoundValuesArriveUnchanged)
{
    // Five bytes including a NUL, 0xff, a quote, a backslash and a question mark.
    const QByteArray picture("\x00\xff'\\?", 5);
    const QDateTime when(QDate(2024, 3, 5), QTime(23, 59, 59));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 写入表 (名称, 数量, 次数, 时间, 图) VALUES (?, ?, ?, ?, ?)"),
                           {QStringLiteral("引号 '?' ,, ''"), 1234567.8912, 42, when, picture}))
        << db.firstErrorText().toStdString();
    // Second row: every column bound as NULL.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 写入表 (名称, 数量, 次数, 时间, 图) VALUES (?, ?, ?, ?, ?)"),
                           {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}))
        << db.firstErrorText().toStdString();

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, 数量, 次数, 时间, 图 FROM 写入表 ORDER BY ID")));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.text(QStringLiteral("名称")), QStringLiteral("引号 '?' ,, ''"));
    // EXPECT_DOUBLE_EQ allows a few units of rounding in the money column.
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("数量")).toDouble(), 1234567.8912);
    EXPECT_EQ(rs.value(QStringLiteral("次数")).toInt(), 42);
    EXPECT_EQ(rs.value(QStringLiteral("图")).toByteArray(), picture);
    rs.moveNext();
    // Every column of the second row must read as NULL.
    for (const char* column : {"名称", "数量", "次数", "时间", "图"})
        EXPECT_TRUE(rs.value(QString::fromUtf8(column)).isNull()) << column;
    // The bound date-time in WHERE must match the first row exactly.
    EXPECT_EQ(count(QStringLiteral(" WHERE 时间 = ?"), {when}), 1);
}

TEST_F(DirectWrite, AFailingChangeReportsTheServerTextAndAbortsTheTransaction)
{
    // Outside a transaction: the failure only reports the server's text.
    EXPECT_FALSE(db.execute(QStringLiteral("UPDATE 写入表 SET 没有的列 = ?"), {1}));
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的列"))) << db.firstErrorText().toStdString();

    ASSERT_TRUE(db.beginTrans()) << db.firstErrorText().toStdString();
    ASSERT_TRUE(insert(QStringLiteral("before")));
    qint64 changed = -1;
    // A failed change reports 0 changed rows, not the starting -1.
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO 写入表 (没有的列) VALUES (?)"), {1}, &changed));
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的列"))) << db.firstErrorText().toStdString();
    // PostgreSQL rejects further statements after the failure and the commit loses 'before' (count
    // 0); SQLite keeps the transaction and commits 'before' (count 1).
    if (isPostgres()) {
        EXPECT_FALSE(db.execute(QStringLiteral("DELETE FROM 写入表")));
        EXPECT_FALSE(db.commitTrans());
        EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("rolled back"))) << db.firstErrorText().toStdString();
        EXPECT_EQ(count(), 0);
    } else {
        EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
        EXPECT_EQ(count(), 1);
    }
    // Either way commitTrans leaves no transaction open.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(DirectWrite, ASavepointStillKeepsTheTransactionAlive)
{
    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(insert(QStringLiteral("kept")));
    // tolerant rolls back to its savepoint, undoing 'undone' while 'kept' and the transaction
    // remain.
    EXPECT_FALSE(db.tolerant([&] {
        return insert(QStringLiteral("undone")) && db.execute(QStringLiteral("DELETE FROM 写入表 WHERE 没有的列 = ?"), {1});
    }));
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的列"))) << db.firstErrorText().toStdString();
    qint64 changed = -1;
    EXPECT_TRUE(db.execute(QStringLiteral("UPDATE 写入表 SET 次数 = ?"), {3}, &changed))
        << db.firstErrorText().toStdString();
    // Only 'kept' remains, so one row changes.
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
    EXPECT_EQ(count(QStringLiteral(" WHERE 名称 = ? AND 次数 = ?"), {QStringLiteral("kept"), 3}), 1);
    EXPECT_EQ(count(), 1);
}

// Texts of every size in one statement: the empty one stays '' (never
// NULL), short and long ones, and enough of them that they no longer fit
// one shared buffer.
TEST_F(DirectWrite, TextsOfEverySizeArriveUnchanged)
{
    // The last text holds a character outside the BMP, stored in a QString as a surrogate pair.
    const QStringList texts{QString(""),
                            QStringLiteral("库存 'a' ,, ''"),
                            QString(3000, QChar(0x5E93)),
                            QString(400, QChar(0x4FE1)),
                            QString(400, QLatin1Char('x')) + QStringLiteral("尾"),
                            QString(700, QChar(0x91CF)),
                            QStringLiteral("\U0001F600 结束")};
    QStringList rows;
    QVariantList values;
    // One "(?)" per text: a single INSERT of seven rows with seven placeholders.
    for (const QString& t : texts) {
        rows << QStringLiteral("(?)");
        values << t;
    }
    // Twice: the second run takes the kept statement.
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 写入表 (名称) VALUES ") + rows.join(QLatin1Char(',')), values))
            << db.firstErrorText().toStdString();

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称 FROM 写入表 ORDER BY ID")));
    // Two runs of seven texts give 14 rows; i % 7 maps each row back to its text.
    ASSERT_EQ(rs.recordCount(), 2 * int(texts.size()));
    for (int i = 0; rs.hasRow(); rs.moveNext(), ++i) {
        EXPECT_FALSE(rs.value(0).isNull()) << i;
        EXPECT_EQ(rs.value(0).toString(), texts.at(i % texts.size())) << i;
    }
    // The empty text matches '' in both runs, so it was never stored as NULL.
    EXPECT_EQ(count(QStringLiteral(" WHERE 名称 = ?"), {QString("")}), 2);
}

// A kept statement reads the column names of the table as it is now.
TEST_F(DirectWrite, AKeptStatementFollowsAChangedTable)
{
    ASSERT_TRUE(insert(QStringLiteral("a")));
    const QString sql = QStringLiteral("SELECT * FROM 写入表 WHERE 名称 = ?");
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(sql, {QStringLiteral("a")}));
    EXPECT_GE(rs.fieldIndex(QStringLiteral("次数")), 0);
    // After the rename, reopening the same text must show 回数 and no longer 次数.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 写入表 RENAME COLUMN 次数 TO 回数")))
        << db.firstErrorText().toStdString();
    ASSERT_TRUE(rs.open(sql, {QStringLiteral("a")})) << db.firstErrorText().toStdString();
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("次数")), -1);
    EXPECT_GE(rs.fieldIndex(QStringLiteral("回数")), 0);
    EXPECT_EQ(rs.recordCount(), 1);
}

// A kept statement that fails is not run again in a broken state: the
// same text works once the cause is gone.
TEST_F(DirectWrite, AFailedKeptStatementRunsAgainLater)
{
    // The unique index makes the second insert of 'a' fail.
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE UNIQUE INDEX ux_写入表_名称 ON 写入表 (名称)")))
        << db.firstErrorText().toStdString();
    ASSERT_TRUE(insert(QStringLiteral("a")));
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO 写入表 (名称, 数量) VALUES (?, ?)"), {QStringLiteral("a"), 1.0}));
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    // insert uses the same SQL text as the failed statement, which must succeed now, leaving a and
    // b.
    ASSERT_TRUE(insert(QStringLiteral("b"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(count(), 2);
}

}  // namespace
