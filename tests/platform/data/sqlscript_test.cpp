// Scripts of several statements: splitting and running.
#include "support/TestDatabase.h"

TEST(SplitSqlScript, Cases)
{
    struct Case {
        QString script;
        QStringList statements;
    };
    const Case cases[] = {
        {QStringLiteral("SELECT 1; SELECT 2;"), {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT 1\nSELECT 2"), {QStringLiteral("SELECT 1\nSELECT 2")}},
        {QStringLiteral("SELECT 1\nGO\nSELECT 2\n  go  \n"), {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT 1\r\nGO\r\nSELECT 2"), {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT 'a;b'; SELECT 'it''s; here'"),
         {QStringLiteral("SELECT 'a;b'"), QStringLiteral("SELECT 'it''s; here'")}},
        {QStringLiteral("SELECT 1 AS \"x;y\"; SELECT 2"), {QStringLiteral("SELECT 1 AS \"x;y\""), QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT 1 -- not; the end\n; SELECT 2"),
         {QStringLiteral("SELECT 1 -- not; the end"), QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT /* a; b */ 1; SELECT 2"), {QStringLiteral("SELECT /* a; b */ 1"), QStringLiteral("SELECT 2")}},
        // GO inside a string or a comment, or as part of a word, is not a separator.
        {QStringLiteral("SELECT 'x\nGO\ny'"), {QStringLiteral("SELECT 'x\nGO\ny'")}},
        {QStringLiteral("/*\nGO\n*/ SELECT 1"), {QStringLiteral("/*\nGO\n*/ SELECT 1")}},
        {QStringLiteral("SELECT 1 AS GOAL\nGOTO"), {QStringLiteral("SELECT 1 AS GOAL\nGOTO")}},
        // Nothing but blanks and comments makes no statement.
        {QStringLiteral(" ;; \n-- only a comment\nGO\n/* x */"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSqlScript(c.script), c.statements) << c.script.toStdString();
}

class SqlScript : public TestDatabase {
protected:
    int rows()
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 脚本表")))
            return -1;
        return rs.value(0).toInt();
    }
};

TEST_F(SqlScript, RunsEveryStatementInOrder)
{
    QStringList errors;
    ASSERT_TRUE(RunSqlScript(db,
                             QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT);\n"
                                            "INSERT INTO 脚本表 (名称) VALUES ('a;1');\nGO\n"
                                            "INSERT INTO 脚本表 (名称) VALUES ('b''2')"),
                             true, &errors))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(rows(), 2);
}

TEST_F(SqlScript, StopsAtTheFirstFailureOrRunsOn)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT)")));
    const QString script = QStringLiteral("INSERT INTO 脚本表 VALUES ('1');\n"
                                          "INSERT INTO 没有的表 VALUES ('2');\n"
                                          "INSERT INTO 脚本表 VALUES ('3');");
    QStringList errors;
    EXPECT_FALSE(RunSqlScript(db, script, true, &errors));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).contains(QStringLiteral("没有的表")));
    EXPECT_EQ(rows(), 1);

    errors.clear();
    EXPECT_FALSE(RunSqlScript(db, script, false, &errors));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(rows(), 3);
}

TEST(EndsOrBeginsTransaction, Cases)
{
    const struct {
        const char* statement;
        bool controls;
    } cases[] = {
        {"COMMIT", true},
        {"commit transaction", true},
        {"END", true},
        {"end work", true},
        {"ROLLBACK", true},
        {"ROLLBACK TO SAVEPOINT s", true},
        {"ABORT", true},
        {"BEGIN", true},
        {"BEGIN IMMEDIATE", true},
        {"START TRANSACTION", true},
        {"SAVEPOINT s", true},
        {"RELEASE SAVEPOINT s", true},
        {"PREPARE TRANSACTION 'x'", true},
        {"COMMIT PREPARED 'x'", true},
        {"  -- a note\n/* one /* nested */ more */ Commit", true},
        {"SELECT 'COMMIT'", false},
        {"CREATE TABLE commit_log(x INTEGER)", false},
        {"INSERT INTO t VALUES('BEGIN')", false},
        {"UPDATE \"END\" SET x = 1", false},
        {"COMMITS", false},
        {"PREPARE q AS SELECT 1", false},
        {"-- COMMIT\nSELECT 1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsOrBeginsTransaction(QString::fromUtf8(c.statement)), c.controls) << c.statement;
}

// Inside the caller's transaction a script cannot end it (keeping what came
// before) or begin another: refused before any of it runs. Outside one it
// runs as written.
TEST_F(SqlScript, InsideATransactionAScriptThatEndsOrBeginsOneRunsNothing)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT)")));
    const QString script = QStringLiteral("INSERT INTO 脚本表 VALUES ('1');\nCOMMIT;\n"
                                          "INSERT INTO 没有的表 VALUES ('2');");
    ASSERT_TRUE(db.beginTrans());
    QStringList errors;
    EXPECT_FALSE(RunSqlScript(db, script, false, &errors));
    EXPECT_EQ(errors, QStringList{kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT"))});
    EXPECT_EQ(db.firstErrorText(), errors.value(0));
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.rollbackTrans());
    EXPECT_EQ(rows(), 0);

    errors.clear();
    EXPECT_TRUE(RunSqlScript(db,
                             QStringLiteral("BEGIN;\nINSERT INTO 脚本表 VALUES ('1');\n"
                                            "INSERT INTO 脚本表 VALUES ('2');\nCOMMIT;"),
                             true, &errors))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(), 2);
}
