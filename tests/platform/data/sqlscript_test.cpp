// Scripts of several statements from outside the program: split and judged
// by the engine that runs them.
#include "support/SqliteProcessSettings.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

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
    ASSERT_TRUE(RunSqlScript(db,
                             QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT);\n"
                                            "INSERT INTO 脚本表 (名称) VALUES ('a;1');\nGO\n"
                                            "INSERT INTO 脚本表 (名称) VALUES ('b''2')")))
        << db.firstErrorText().toStdString();
    EXPECT_EQ(rows(), 2);
}

// A script stands or falls whole: outside a transaction in one of its own,
// inside one under a savepoint, and the caller's transaction goes on.
TEST_F(SqlScript, StopsAtTheFirstFailure)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT)")));
    const QString script = QStringLiteral("INSERT INTO 脚本表 VALUES ('1');\n"
                                          "INSERT INTO 没有的表 VALUES ('2');\n"
                                          "INSERT INTO 脚本表 VALUES ('3');");
    EXPECT_FALSE(RunSqlScript(db, script));
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表"))) << db.firstErrorText().toStdString();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), 0);

    ASSERT_TRUE(db.beginTrans());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 脚本表 VALUES ('before')")));
    EXPECT_FALSE(RunSqlScript(db, script));
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有的表"))) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO 脚本表 VALUES ('after')")));
    EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
    EXPECT_EQ(rows(), 2);  // 'before' and 'after'
}

// A script cannot end the caller's transaction (keeping what came before)
// or begin another, nor, outside one, the transaction it runs in: refused,
// and nothing of it stays.
TEST_F(SqlScript, AScriptThatEndsOrBeginsATransactionRunsNothing)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT)")));
    const QString script = QStringLiteral("INSERT INTO 脚本表 VALUES ('1');\nCOMMIT;\n"
                                          "INSERT INTO 没有的表 VALUES ('2');");
    ASSERT_TRUE(db.beginTrans());
    EXPECT_FALSE(RunSqlScript(db, script));
    EXPECT_EQ(db.firstErrorText(), kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT")));
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
    EXPECT_EQ(rows(), 0);

    EXPECT_FALSE(RunSqlScript(db, QStringLiteral("BEGIN;\nINSERT INTO 脚本表 VALUES ('1');\n"
                                                 "INSERT INTO 脚本表 VALUES ('2');\nCOMMIT;")));
    EXPECT_EQ(db.firstErrorText(), kScriptControlsTransactionMessage.arg(QStringLiteral("BEGIN")));
    EXPECT_FALSE(RunSqlScript(db, script));
    EXPECT_EQ(db.firstErrorText(), kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT")));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), 0);
    // The connection goes on as before.
    EXPECT_TRUE(RunSqlScript(db, QStringLiteral("INSERT INTO 脚本表 VALUES ('x')"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(rows(), 1);
}

// The engines read a NUL character as the end of the text: a script that
// holds one runs nothing, rather than what comes before it alone.
TEST_F(SqlScript, AScriptThatHoldsANulRunsNothing)
{
    const QString script = QStringLiteral("CREATE TABLE 脚本表 (名称 TEXT);\nINSERT INTO 脚本表 VALUES ('1');") +
                           QChar(0) + QStringLiteral("\nINSERT INTO 脚本表 VALUES ('2');");
    EXPECT_FALSE(RunSqlScript(db, script));
    EXPECT_EQ(db.firstErrorText(), kScriptHoldsNulMessage);
    ASSERT_TRUE(db.beginTrans());
    EXPECT_FALSE(RunSqlScript(db, script));
    EXPECT_EQ(db.firstErrorText(), kScriptHoldsNulMessage);
    EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
    EXPECT_EQ(rows(), -1);  // no such table
}

// Each script runs inside a transaction, as a queued start-up script does:
// it runs, is refused for transaction control (naming the statement) before
// any of it runs, or fails; a procedure that would commit is refused by the
// server only as it runs (Ends: what ran is undone, and the server's words
// name the procedure). One refused or failing leaves nothing, even when the
// caller's transaction commits afterwards. The engine reads each script as it reads
// any SQL: SQLite ends a comment at the first "*/" and has no dollar
// quotes or E'' strings; PostgreSQL nests comments.
TEST_F(SqlScript, EachScriptRunsOrIsRefusedAsTheEngineReadsIt)
{
    enum Outcome { Runs, Refused, Fails, Attaches, Ends, SetsProcess };
    const struct {
        const char* script;
        Outcome onSqlite, onPostgres;
        const char* refused;  // the statement the refusal names
        const char* tables;   // made by the script: none stays unless it runs
        const char* check = nullptr;  // when it runs: a query, and its value
        const char* value = nullptr;
    } cases[] = {
        {"CREATE TABLE s1(x INTEGER); /* /* */ COMMIT; INSERT INTO 不存在 VALUES(1);", Refused, Fails, "COMMIT",
         "s1"},
        {"CREATE TABLE s2(x INTEGER); /* 注释 /* 嵌套 */ END;", Refused, Fails, "END", "s2"},
        {"CREATE TABLE p3(x int); SELECT $q$'$q$; COMMIT; SELECT $q$'$q$; INSERT INTO 不存在 VALUES(1);", Fails,
         Refused, "COMMIT", "p3"},
        {"CREATE TABLE p4(x INTEGER); SELECT E'\\''; COMMIT; SELECT E'\\'';", Fails, Refused, "COMMIT", "p4"},
        {"CREATE TABLE p5(note TEXT); INSERT INTO p5 VALUES('x'); UPDATE p5 SET note=E'It\\'s'; COMMIT;", Fails,
         Refused, "COMMIT", "p5"},
        // PostgreSQL cannot read SQLite's trigger: its scanner cuts the
        // script, and the END of the body stands as a statement of its own.
        {"CREATE TABLE t6(x INTEGER);\nCREATE TRIGGER tr6 AFTER INSERT ON t6 BEGIN UPDATE t6 SET x = x + 1; END;\n"
         "INSERT INTO t6 VALUES(1);",
         Runs, Refused, "END", "t6", "SELECT x FROM t6", "2"},
        {"CREATE FUNCTION f7() RETURNS int AS $$ BEGIN RETURN 7; END $$ LANGUAGE plpgsql;\n"
         "CREATE TABLE t7 AS SELECT f7() AS x;",
         Fails, Runs, nullptr, "t7", "SELECT x FROM t7", "7"},
        {"CREATE TABLE t8(x INTEGER); DO $$ BEGIN PERFORM 1; INSERT INTO t8 VALUES(8); END $$;", Fails, Runs, nullptr,
         "t8", "SELECT x FROM t8", "8"},
        {"CREATE TABLE t9(x INTEGER); -- COMMIT;\n/* COMMIT; */ INSERT INTO t9 VALUES(9);", Runs, Runs, nullptr, "t9",
         "SELECT x FROM t9", "9"},
        {"CREATE TABLE t10(x TEXT); INSERT INTO t10 VALUES('COMMIT; BEGIN');", Runs, Runs, nullptr, "t10",
         "SELECT x FROM t10", "COMMIT; BEGIN"},
        {"CREATE TABLE \"end\"(\"begin\" INTEGER); INSERT INTO \"end\"(\"begin\") VALUES(11);", Runs, Runs, nullptr,
         "\"end\"", "SELECT \"begin\" FROM \"end\"", "11"},
        {"CREATE TABLE t12(x INTEGER); INSERT INTO t12 SELECT CASE WHEN 1 = 1 THEN 12 ELSE 0 END;", Runs, Runs,
         nullptr, "t12", "SELECT x FROM t12", "12"},
        {"CREATE TABLE t13(x INTEGER);\n-- 说明\nCOMMIT", Refused, Refused, "COMMIT", "t13"},
        {"CREATE TABLE t14(x INTEGER); SAVEPOINT s; RELEASE SAVEPOINT s;", Refused, Refused, "SAVEPOINT s", "t14"},
        // The runner's own savepoint is out of reach too.
        {"CREATE TABLE t15(x INTEGER);\nROLLBACK TO SAVEPOINT wb_sp_1;", Refused, Refused,
         "ROLLBACK TO SAVEPOINT wb_sp_1", "t15"},
        {"BEGIN; CREATE TABLE t16(x INTEGER); COMMIT;", Refused, Refused, "BEGIN", "t16"},
        {"CREATE TABLE t17(x INTEGER); PREPARE TRANSACTION 'wb17';", Fails, Refused, "PREPARE TRANSACTION 'wb17'",
         "t17"},
        {"CREATE TABLE t18(x INTEGER); ABORT;", Fails, Refused, "ABORT", "t18"},
        {"CREATE TABLE t19(x INTEGER); BEGIN IMMEDIATE;", Refused, Refused, "BEGIN IMMEDIATE", "t19"},
        {"CREATE TABLE t20(x INTEGER);\nCREATE PROCEDURE pr20() LANGUAGE plpgsql AS $$ BEGIN COMMIT; END $$;\n"
         "CALL pr20();",
         Fails, Ends, "pr20()", "t20"},
        {"CREATE TABLE t21(x INTEGER); INSERT INTO t21 VALUES(1); INSERT INTO 不存在 VALUES(1);", Fails, Fails,
         nullptr, "t21"},
        // Lines holding only GO end a statement, where the text before it
        // ended by ";" would end one to the engine.
        {"CREATE TABLE g1(x INTEGER)\nGO\nINSERT INTO g1 VALUES(1)\r\n  go  \r\nINSERT INTO g1 VALUES(2)\ngo", Runs,
         Runs, nullptr, "g1", "SELECT COUNT(*) FROM g1", "2"},
        {"CREATE TABLE g2(x TEXT); INSERT INTO g2 VALUES('a\nGO\nb');", Runs, Runs, nullptr, "g2",
         "SELECT x FROM g2", "a\nGO\nb"},
        {"CREATE TABLE g3(x INTEGER); /*\nGO\n*/ INSERT INTO g3 VALUES(3);", Runs, Runs, nullptr, "g3",
         "SELECT x FROM g3", "3"},
        {"CREATE TABLE g4(x INTEGER)\nGO\nCOMMIT\nGO", Refused, Refused, "COMMIT", "g4"},
        {"CREATE TABLE g5(x TEXT); INSERT INTO g5 VALUES($$a\nGO\nb$$);", Fails, Runs, nullptr, "g5",
         "SELECT x FROM g5", "a\nGO\nb"},
        {"CREATE TABLE g6(x INTEGER);\nCREATE TRIGGER trg6 AFTER INSERT ON g6 BEGIN UPDATE g6 SET x = 6; END\nGO\n"
         "INSERT INTO g6 VALUES(1)",
         Runs, Refused, "END", "g6", "SELECT x FROM g6", "6"},
        {"-- nothing\n/* at all; */\nGO\n ;; \ngo", Runs, Runs, nullptr, ""},
        // Every statement the server cannot read fails the script as the
        // server fails it: none is passed over as if it were blank.
        {"CREATE TABLE a1(x INTEGER); CREATE ASSERTION as1 CHECK (1 = 0); INSERT INTO a1 VALUES(1);", Fails, Fails,
         nullptr, "a1"},
        {"CREATE TABLE a2(x INTEGER); ;; -- 说明\n ; /* ; */ ; INSERT INTO a2 VALUES(2);;", Runs, Runs, nullptr, "a2",
         "SELECT x FROM a2", "2"},
        // A body of statements ended by ";" is one statement.
        {"CREATE FUNCTION fa3() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 3; END;\n"
         "CREATE TABLE a3 AS SELECT fa3() AS x;",
         Fails, Runs, nullptr, "a3", "SELECT x FROM a3", "3"},
        // The statement a refusal names is found past every ";" of a quote,
        // a comment, a quoted name or a body before it.
        {"CREATE TABLE r1(x TEXT); INSERT INTO r1 VALUES(';;;;;;;;;;;;;;;;;;;;'); COMMIT;", Refused, Refused,
         "COMMIT", "r1"},
        {"CREATE TABLE r2(x TEXT); /* ;;;; /* ;;;; */ ;;;; */ SELECT $q$;;;;;;;;$q$ AS \"a;;;;b\"; SAVEPOINT r2;",
         Fails, Refused, "SAVEPOINT r2", "r2"},
        {"CREATE TABLE r3(x TEXT); INSERT INTO r3 VALUES('a') -- ;;;; 'b' ;;\n; ROLLBACK;", Refused, Refused,
         "ROLLBACK", "r3"},
        {"CREATE FUNCTION fr4() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; SELECT 4; END;\n"
         "SELECT 'x;y'; END;",
         Fails, Refused, "END", ""},
        {"CREATE TABLE \"a;b\"(x INTEGER); PREPARE TRANSACTION 'r5'", Fails, Refused, "PREPARE TRANSACTION 'r5'",
         "\"a;b\""},
        {"CREATE TABLE r6(x INTEGER);\n-- 说明：甲; 乙 'x\n--\nCOMMIT;", Refused, Refused, "COMMIT", "r6"},
        // Other database files are out of a script's reach.
        {"CREATE TABLE f1(x INTEGER); ATTACH DATABASE 'f1.db' AS f1; CREATE TABLE f1.t(x INTEGER);", Attaches, Fails,
         "ATTACH DATABASE 'f1.db' AS f1", "f1"},
        {"CREATE TABLE f2(x INTEGER); DETACH DATABASE main;", Attaches, Fails, "DETACH DATABASE main", "f2"},
        // What every connection of the process shares is out of reach too,
        // named as SQLite's parser reads the PRAGMA (quoted, in any letter
        // case, of a schema); SQLite sets it as it prepares the statement,
        // so even a script that then fails would leave it set.
        {"CREATE TABLE h1(x INTEGER);\nPRAGMA hard_heap_limit=200000;\nINSERT INTO 不存在 VALUES(1);", SetsProcess,
         Fails, "PRAGMA hard_heap_limit=200000", "h1"},
        {"CREATE TABLE h2(x INTEGER); PRAGMA main.\"Soft_Heap_Limit\"(300000);", SetsProcess, Fails,
         "PRAGMA main.\"Soft_Heap_Limit\"(300000)", "h2"},
        {"CREATE TABLE h3(x INTEGER);\nPRAGMA temp_store_directory = '/tmp';", SetsProcess, Fails,
         "PRAGMA temp_store_directory = '/tmp'", "h3"},
        {"CREATE TABLE h4(x INTEGER);\npragma DATA_STORE_DIRECTORY = '/tmp';", SetsProcess, Fails,
         "pragma DATA_STORE_DIRECTORY = '/tmp'", "h4"},
        // Reading them is no change.
        {"CREATE TABLE h5(x INTEGER); PRAGMA hard_heap_limit; INSERT INTO h5 SELECT 5 FROM pragma_soft_heap_limit;",
         Runs, Fails, nullptr, "h5", "SELECT x FROM h5", "5"},
        // The connection is defensive while a script runs: no edit of the
        // schema's own text, no routine's address handed to FTS3.
        {"CREATE TABLE d1(x INTEGER); PRAGMA writable_schema = ON;\n"
         "UPDATE sqlite_schema SET sql = 'CREATE TABLE d1(y INTEGER' WHERE name = 'd1';",
         Fails, Fails, nullptr, "d1"},
        {"CREATE TABLE d2(x INTEGER); SELECT fts3_tokenizer('另一个', fts3_tokenizer('simple'));", Fails, Fails,
         nullptr, "d2"},
        {"CREATE TABLE d3(x INTEGER); SELECT load_extension('libm.so.6');", Fails, Fails, nullptr, "d3"},
    };
    const KeptSqliteProcessSettings process;
    const QString refusal = kScriptControlsTransactionMessage.section(QChar(u'（'), 0, 0);
    for (const auto& c : cases) {
        const QString script = QString::fromUtf8(c.script);
        SCOPED_TRACE(c.script);
        const Outcome expected = isPostgres() ? c.onPostgres : c.onSqlite;
        ASSERT_TRUE(db.beginTrans()) << db.firstErrorText().toStdString();
        const bool ran = RunSqlScript(db, script);
        const QString why = db.firstErrorText();
        EXPECT_EQ(ran, expected == Runs) << why.toStdString();
        EXPECT_TRUE(db.inTransaction());
        // The caller's transaction is as it was before the script: its
        // commit keeps all of a script that ran, and nothing of any other.
        EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
        if (expected == Ends) {
            EXPECT_TRUE(why.startsWith(kScriptEndedTransactionMessage.section(QLatin1Char('%'), 0, 0)) &&
                        why.contains(QString::fromUtf8(c.refused)))
                << why.toStdString();
        } else if (expected == Refused) {
            EXPECT_EQ(why, kScriptControlsTransactionMessage.arg(QString::fromUtf8(c.refused)));
        } else if (expected == Attaches) {
            EXPECT_EQ(why, kScriptAttachesMessage.arg(QString::fromUtf8(c.refused)));
        } else if (expected == SetsProcess) {
            EXPECT_EQ(why, kScriptSetsProcessMessage.arg(QString::fromUtf8(c.refused)));
            EXPECT_TRUE(process.unchanged());
        } else if (expected == Fails) {
            EXPECT_FALSE(why.isEmpty() || why.startsWith(refusal)) << why.toStdString();
        }
        for (const QString& table : QString::fromUtf8(c.tables).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            EXPECT_EQ(db.execute(QStringLiteral("SELECT * FROM ") + table), expected == Runs) << table.toStdString();
        }
        if (expected == Runs && c.check) {
            EXPECT_EQ(VariantToText(value(QString::fromUtf8(c.check))), QString::fromUtf8(c.value));
        }
    }
}

// A script runs once or not at all. One that is refused runs nothing: not
// even what cannot be undone (a sequence's step, a PRAGMA, a prepared
// statement, a program the server starts, a row another session stores). One
// that fails ran once, up to its failure, and no statement of it runs again
// (the refused statement is named from what the engine said, never found by
// running the script once more).
TEST_F(SqlScript, ARefusedScriptRunsNothingAndAFailedOneRunsOnce)
{
    struct Case {
        QString script;
        const char* refused;  // the statement named; nullptr: the script fails
        QString effect;       // read after the script
        QString after;        // and what it reads then
    };
    std::vector<Case> cases;
    QString removeAfter;
    if (isPostgres()) {
        run(QStringLiteral("CREATE SEQUENCE 脚本序列"));
        run(QStringLiteral("CREATE TABLE 外来行(x INTEGER)"));
        const QString steps = QStringLiteral("SELECT last_value || '/' || is_called FROM 脚本序列");
        const QString prepared = QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name = 'h_pp'");
        cases = {
            {QStringLiteral("SELECT nextval('脚本序列'); COMMIT;"), "COMMIT", steps, QStringLiteral("1/false")},
            {QStringLiteral("PREPARE h_pp AS SELECT 1; COMMIT;"), "COMMIT", prepared, QStringLiteral("0")},
            {QStringLiteral("SELECT nextval('脚本序列');\nSELECT nextval('脚本序列') FROM 不存在;"), nullptr, steps,
             QStringLiteral("1/true")},
            {QStringLiteral("PREPARE h_pp AS SELECT 1; INSERT INTO 不存在 VALUES(1);"), nullptr, prepared,
             QStringLiteral("1")},
        };
        if (value(QStringLiteral("SELECT CAST(rolsuper AS int) FROM pg_roles WHERE rolname = current_user")).toInt()
            == 1) {
            // The server's own program writes a line to a file of the
            // server's user for each run.
            const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("warebook-%1.lines").arg(scratch().catalog));
            QFile::remove(file);
            removeAfter = file;
            const QString lines =
                QStringLiteral("SELECT COALESCE(length(pg_read_file('%1', 0, 1000, true)), 0)").arg(file);
            const QString write = QStringLiteral("COPY (SELECT 1) TO PROGRAM 'cat >> %1';").arg(file);
            cases.push_back({write + QStringLiteral(" COMMIT;"), "COMMIT", lines, QStringLiteral("0")});
            cases.push_back({write + QStringLiteral(" INSERT INTO 不存在 VALUES(1);"), nullptr, lines,
                             QStringLiteral("2")});
            // A row stored by a session of its own, which no rollback undoes.
            if (db.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS dblink"))) {
                const QString other =
                    QStringLiteral("SELECT dblink_exec('host=%1 port=%2 user=%3 dbname=%4', "
                                   "'INSERT INTO 外来行 VALUES(1)');")
                        .arg(qEnvironmentVariable("WAREBOOK_TEST_PG_HOST", QStringLiteral("127.0.0.1")),
                             qEnvironmentVariable("WAREBOOK_TEST_PG_PORT", QStringLiteral("5432")),
                             scratch().login(), scratch().catalog);
                const QString rows = QStringLiteral("SELECT COUNT(*) FROM 外来行");
                cases.push_back({other + QStringLiteral(" COMMIT;"), "COMMIT", rows, QStringLiteral("0")});
                cases.push_back({other + QStringLiteral(" INSERT INTO 不存在 VALUES(1);"), nullptr, rows,
                                 QStringLiteral("1")});
            }
        }
    } else {
        const QString pragma = QStringLiteral("SELECT recursive_triggers FROM pragma_recursive_triggers");
        cases = {
            {QStringLiteral("PRAGMA recursive_triggers = 1; COMMIT;"), "COMMIT", pragma, QStringLiteral("0")},
            {QStringLiteral("PRAGMA recursive_triggers = 1; ATTACH DATABASE 'anderer.db' AS anderer;"),
             "ATTACH DATABASE 'anderer.db' AS anderer", pragma, QStringLiteral("0")},
            {QStringLiteral("PRAGMA recursive_triggers = 1; INSERT INTO 不存在 VALUES(1);"), nullptr, pragma,
             QStringLiteral("1")},
        };
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        ASSERT_TRUE(db.beginTrans()) << db.firstErrorText().toStdString();
        EXPECT_FALSE(RunSqlScript(db, c.script));
        const QString why = db.firstErrorText();
        EXPECT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();
        if (!c.refused) {
            EXPECT_TRUE(why.contains(QStringLiteral("不存在"))) << why.toStdString();
        } else if (c.script.contains(QStringLiteral("ATTACH"))) {
            EXPECT_EQ(why, kScriptAttachesMessage.arg(QString::fromUtf8(c.refused)));
        } else {
            EXPECT_EQ(why, kScriptControlsTransactionMessage.arg(QString::fromUtf8(c.refused)));
        }
        EXPECT_EQ(VariantToText(value(c.effect)), c.after);
    }
    if (!removeAfter.isEmpty())
        QFile::remove(removeAfter);
}

// psql's own input is no SQL: a line it reads as its command (a backslash
// outside every quote and comment) and a COPY whose data comes through psql
// are refused before anything runs, named by their line. A backslash in a
// quote, a dollar quote or a comment is SQL like the text around it.
TEST_F(SqlScript, PsqlInputIsRefusedBeforeAnythingRuns)
{
    enum Outcome { Runs, Command, CopyIn, CopyOut };
    const struct {
        const char* script;
        Outcome onSqlite, onPostgres;
        int line;            // the line named
        const char* text;    // its text
        const char* table;   // made by the script: stays only when it ran
        const char* check = nullptr;  // when it runs: a query, and its value
        const char* value = nullptr;
    } cases[] = {
        {"CREATE TABLE q1(x INTEGER);\n\\connect 其他库\nINSERT INTO q1 VALUES(1);", Command, Command, 2,
         "\\connect 其他库", "q1"},
        {"-- 转储\n\\restrict AbC123\n\nCREATE TABLE q2(x INTEGER);\n", Command, Command, 2, "\\restrict AbC123",
         "q2"},
        {"CREATE TABLE q3(x INTEGER); SELECT 1 \\gset\n", Command, Command, 1, "CREATE TABLE q3(x INTEGER); SELECT 1 \\gset",
         "q3"},
        {"CREATE TABLE q4(x INTEGER);\nCOPY q4 (x) FROM stdin;\n1\n2\n\\.\n", CopyIn, CopyIn, 2,
         "COPY q4 (x) FROM stdin;", "q4"},
        {"CREATE TABLE q5(x INTEGER);\n/* 数据 */\ncopy q5 from STDIN;\n", CopyIn, CopyIn, 3, "copy q5 from STDIN;", "q5"},
        {"CREATE TABLE q6(x TEXT);\nINSERT INTO q6 VALUES('第一行\n\\第二行;');", Runs, Runs, 0, "", "q6",
         "SELECT x FROM q6", "第一行\n\\第二行;"},
        {"CREATE TABLE q7(x INTEGER);\n/*\n\\i 其他.sql\n*/\n-- \\q\nINSERT INTO q7 VALUES(7);", Runs, Runs, 0, "", "q7",
         "SELECT x FROM q7", "7"},
        {"CREATE TABLE q8(x TEXT);\nINSERT INTO q8 VALUES($q$\n\\i 其他.sql\n$q$);", Command, Runs, 3,
         "\\i 其他.sql", "q8", "SELECT x FROM q8", "\n\\i 其他.sql\n"},
        {"CREATE TABLE \"q9\\\"(x INTEGER);\nINSERT INTO \"q9\\\" VALUES(9);", Runs, Runs, 0, "", "\"q9\\\"",
         "SELECT x FROM \"q9\\\"", "9"},
        // COPY to psql is said to be one, whichever way its data would go.
        {"CREATE TABLE q10(x INTEGER);\nCOPY q10\n  TO STDOUT;", CopyOut, CopyOut, 2, "COPY q10", "q10"},
        {"CREATE TABLE q11(x INTEGER);\n/* 导出 */ COPY (SELECT x FROM q11) TO stdout (FORMAT csv);", CopyOut,
         CopyOut, 2, "/* 导出 */ COPY (SELECT x FROM q11) TO stdout (FORMAT csv);", "q11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome expected = isPostgres() ? c.onPostgres : c.onSqlite;
        const bool ran = RunSqlScript(db, QString::fromUtf8(c.script));
        const QString why = db.firstErrorText();
        EXPECT_EQ(ran, expected == Runs) << why.toStdString();
        const QString line = QString::number(c.line), text = QString::fromUtf8(c.text);
        if (expected == Command) {
            EXPECT_EQ(why, kScriptPsqlCommandMessage.arg(line, text));
        } else if (expected != Runs) {
            const QString way = expected == CopyIn ? QStringLiteral("FROM stdin") : QStringLiteral("TO STDOUT");
            EXPECT_TRUE(why.contains(QStringLiteral("（COPY … %1）").arg(way))) << why.toStdString();
            EXPECT_EQ(why, kScriptPsqlCopyMessage.arg(line, text,
                                                      expected == CopyIn ? kScriptCopyFromClient : kScriptCopyToClient));
        }
        EXPECT_EQ(db.execute(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(c.table)), expected == Runs);
        if (expected == Runs && c.check) {
            EXPECT_EQ(VariantToText(value(QString::fromUtf8(c.check))), QString::fromUtf8(c.value));
        }
    }
}

// A refused statement is named whole: its first line of SQL, and when it
// goes on past that line, "…" and its kind where the line does not say it.
TEST_F(SqlScript, ARefusedStatementIsNamedWhole)
{
    const struct {
        const char* script;
        const char* named;  // on PostgreSQL
    } cases[] = {
        {"CREATE TABLE w1(x INTEGER);\nprepare\n transaction 'w1';", "prepare …，即PREPARE TRANSACTION"},
        {"CREATE TABLE w2(x INTEGER);\nROLLBACK\n  TO SAVEPOINT s;", "ROLLBACK …，即ROLLBACK TO SAVEPOINT"},
        {"CREATE TABLE w3(x INTEGER);\nCOMMIT -- 提交\n  AND NO CHAIN;", "COMMIT -- 提交 …"},
        {"CREATE TABLE w4(x INTEGER);\nEND\n-- 完\n", "END"},
        {"CREATE TABLE w5(x INTEGER);\n/* 收尾 */\nCOMMIT\nPREPARED 'w5'", "COMMIT …，即COMMIT PREPARED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE(RunSqlScript(db, QString::fromUtf8(c.script)));
        if (isPostgres()) {
            EXPECT_EQ(db.firstErrorText(), kScriptControlsTransactionMessage.arg(QString::fromUtf8(c.named)));
        }
        EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM w1")));
    }
}

// A statement PostgreSQL 15's parser cannot read (the SQL/JSON of
// PostgreSQL 16, a transaction mode of no release yet) is judged by its
// leading keywords, the script cut by the scanner: a transaction statement
// or COPY to psql is refused before anything runs, and anything else goes
// to the server, which fails what it cannot read with its own words.
TEST_F(SqlScript, AStatementTheParserCannotReadIsJudgedByItsKeywords)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL's grammar";
    run(QStringLiteral("CREATE SEQUENCE 新语法序列"));
    const QString steps = QStringLiteral("SELECT CAST(last_value AS text) || '/' || CAST(is_called AS text) FROM 新语法序列");
    const QString json = QStringLiteral("JSON_OBJECT('a' VALUE 1)");
    const struct {
        QString script;
        QString said;  // the message, or how the server's words end
        bool refused;
    } cases[] = {
        {QStringLiteral("SELECT nextval('新语法序列');\nSELECT %1;\nBEGIN ISOLATION LEVEL SNAPSHOT;").arg(json),
         kScriptControlsTransactionMessage.arg(QStringLiteral("BEGIN ISOLATION LEVEL SNAPSHOT")), true},
        {QStringLiteral("SELECT nextval('新语法序列');\nCOPY (SELECT %1) TO STDOUT;").arg(json),
         kScriptPsqlCopyMessage.arg(QStringLiteral("2"), QStringLiteral("COPY (SELECT %1) TO STDOUT;").arg(json),
                                    kScriptCopyToClient),
         true},
        {QStringLiteral("SELECT nextval('新语法序列');\nSELECT %1 AS j;\nSAVEPOINT \"新语法\";").arg(json),
         kScriptControlsTransactionMessage.arg(QStringLiteral("SAVEPOINT \"新语法\"")), true},
        // The server's parser reads the whole script before any of it runs.
        {QStringLiteral("SELECT nextval('新语法序列');\nCREATE TABLE 新语法 AS SELECT %1 AS j;").arg(json),
         QStringLiteral("LINE 2: CREATE TABLE 新语法 AS SELECT %1 AS j;(42601)").arg(json), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_FALSE(RunSqlScript(db, c.script));
        const QString why = db.firstErrorText();
        if (c.refused) {
            EXPECT_EQ(why, c.said);
        } else {
            EXPECT_TRUE(why.contains(QStringLiteral("syntax error")) && why.endsWith(c.said)) << why.toStdString();
        }
        EXPECT_EQ(VariantToText(value(steps)), QStringLiteral("1/false"));  // nothing ran
    }
}

// A long script is read as the engine reads it whole: lines ending in ";"
// inside a quote or a body of statements of more than a megabyte end no
// statement, and the statements after them are judged as any other.
TEST_F(SqlScript, ALongScriptIsCutWhereTheEngineCutsIt)
{
    const QString filler = QStringLiteral("一行说明，其中有分号；也有英文的;\n").repeated(60000);
    QString body;
    for (int i = 0; i < 12000; ++i)
        body += QStringLiteral("SELECT %1 AS 第%1个, '%2';\n").arg(i).arg(QString(80, QLatin1Char('x')));
    const struct {
        QString script;
        bool runsOnSqlite, runsOnPostgres;
        const char* table;
        const char* check;
        const char* value;
    } cases[] = {
        {QStringLiteral("CREATE TABLE 长一(x TEXT);\nINSERT INTO 长一 VALUES('%1');\nCOMMIT;\n").arg(filler), false,
         false, "长一", nullptr, nullptr},
        {QStringLiteral("CREATE TABLE 长二(x TEXT);\n/*\n%1*/\nINSERT INTO 长二 VALUES('%1');\n").arg(filler), true, true,
         "长二", "SELECT length(x) FROM 长二", "1080000"},
        {QStringLiteral("CREATE FUNCTION 长三() RETURNS int LANGUAGE sql BEGIN ATOMIC\n%1SELECT 3;\nEND;\n"
                        "CREATE TABLE 长三 AS SELECT 长三() AS x;")
             .arg(body),
         false, true, "长三", "SELECT x FROM 长三", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const bool runs = isPostgres() ? c.runsOnPostgres : c.runsOnSqlite;
        const bool ran = RunSqlScript(db, c.script);
        EXPECT_EQ(ran, runs) << db.firstErrorText().left(300).toStdString();
        if (!runs && QByteArray(c.table) == "长一") {
            EXPECT_EQ(db.firstErrorText(), kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT")));
        }
        EXPECT_EQ(db.execute(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(c.table)), runs);
        if (runs) {
            EXPECT_EQ(VariantToText(value(QString::fromUtf8(c.check))), QString::fromUtf8(c.value));
        }
    }
}

TEST(FirstSqlLine, PassesOverBlanksAndComments)
{
    const struct {
        const char* sql;
        const char* line;
    } cases[] = {
        {"COMMIT", "COMMIT"},
        {"  -- 说明\nCOMMIT;\nSELECT 1", "COMMIT;"},
        {"/* done */ ROLLBACK", "ROLLBACK"},
        {"/* a\n b */\n\n  INSERT INTO t VALUES(1);  \r\nx", "INSERT INTO t VALUES(1);"},
        {"-- only a comment", ""},
        {"/* never closed\nCOMMIT", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstSqlLine(QString::fromUtf8(c.sql)), QString::fromUtf8(c.line)) << c.sql;
}
