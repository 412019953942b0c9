#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"
#include "support/FaultProxyTesting.h"
#include "support/OwnPostgresCluster.h"
#include "support/ProgramFixture.h"
#include "support/SqliteProcessSettings.h"
#include "support/TextTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

class UpdateScriptsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            connectProgram();
    }
    void TearDown() override
    {
        SetFileWriteFault(nullptr);
        SetUpdateScriptNoticeMs(1000);
        ProgramTest::TearDown();
    }
    // Load.dat cannot be written from its write number `from` on (1: the
    // first), as on a disk that has just become full.
    void diskFullFromWrite(int from)
    {
        auto writes = std::make_shared<int>(0);
        SetFileWriteFault([this, writes, from](const QString& p) {
            return p == loadFile() && ++*writes >= from ? ENOSPC : 0;
        });
    }
    void queue(const QStringList& scripts)
    {
        QByteArray xml = "<?xml version=\"1.0\"?>\n<Load>\n";
        for (const QString& s : scripts)
            xml += "  <Sql>" + EncodeUpdateScript(s).toLatin1() + "</Sql>\n";
        xml += "</Load>\n";
        QFile f(loadFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    QString loadFile() const { return ProgramPath(QStringLiteral("\\Load.dat")); }
    // The first column of the first row on the program's own session.
    QString programValue(const QString& sql)
    {
        RecordsetObject rs;
        rs.setActiveConnection(gConnection);
        if (!rs.open(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << gConnection.firstErrorText().toStdString();
            return QString();
        }
        return rs.hasRow() ? rs.text(0) : QString();
    }
    QByteArray loadFileText() const
    {
        QFile f(loadFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(UpdateScriptsTest, EveryScriptRunsOnceEvenAfterAFailureWhichIsNamed)
{
    queue({QStringLiteral("CREATE TABLE 升级一(x INTEGER); INSERT INTO 升级一 VALUES(1);"),
           QStringLiteral("INSERT INTO 升级一 VALUES(2);\nINSERT INTO no_such_table VALUES(1)"),
           QStringLiteral("CREATE TABLE 升级三(名称 TEXT)")});
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 升级一")), 1);  // the failed script left nothing
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 升级三")), 0);
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO 升级三 VALUES('x')")));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
    // The user learns which script failed, and why.
    ASSERT_EQ(driver.messages.size(), 1u);
    const QString text = driver.messages[0].text;
    EXPECT_TRUE(text.startsWith(kUpdateScriptFailedMessage + QStringLiteral("第2个脚本（INSERT INTO 升级一 VALUES(2);）："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("no_such_table"))) << text.toStdString();
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);

    RunUpdateScripts();  // nothing left to run
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 升级一")), 1);
}

TEST_F(UpdateScriptsTest, WrappedEntryDecodesAndRuns)
{
    const QString encoded = EncodeUpdateScript(
        QStringLiteral("CREATE TABLE 换行脚本(编号 TEXT, 数量 INTEGER); INSERT INTO 换行脚本 VALUES('长长的一行', 7);"));
    // Wrapped the way editors and mail do: "\r\n" and "\n", at any place,
    // also inside a group of four and right before the padding.
    QByteArray wrapped;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0 && i % 13 == 0)
            wrapped += (i / 13) % 2 ? "\r\n" : "\n";
        wrapped += encoded[i].toLatin1();
    }
    wrapped += "\r\n";
    {
        QFile f(loadFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\r\n<Load>\r\n<Sql>" + wrapped + "</Sql>\r\n</Load>\r\n");
    }
    RunUpdateScripts();
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT 编号 FROM 换行脚本 WHERE 数量=?"), {7}), QStringLiteral("长长的一行"));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
}

TEST_F(UpdateScriptsTest, FailedCommitIsReportedAfterTheTransactionEnded)
{
    // A deferred check fails only at COMMIT, on both engines.
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 父项(ID INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(db.execute(QStringLiteral(
        "CREATE TABLE 子项(父 INTEGER REFERENCES 父项(ID) DEFERRABLE INITIALLY DEFERRED)")));
    queue({QStringLiteral("INSERT INTO 子项 VALUES(5)"), QStringLiteral("INSERT INTO 父项 VALUES(1)")});
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(kUpdateScriptFailedMessage)) << driver.messages[0].text.toStdString();
    EXPECT_GT(driver.messages[0].text.size(), kUpdateScriptFailedMessage.size());  // with the reason
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 子项")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 父项")), 1);  // the next script still ran
    EXPECT_FALSE(loadFileText().contains("<Sql"));
}

TEST_F(UpdateScriptsTest, AQueueThatCannotBeRewrittenRunsNothingAndSaysSo)
{
    queue({QStringLiteral("CREATE TABLE 保存不了(x INTEGER)")});
    const QByteArray before = loadFileText();
    diskFullFromWrite(1);
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(driver.messageTexts(), QStringList{kLoadFileNotSavedMessage + QStringLiteral("磁盘空间不足")});
    EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONWARNING);
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 保存不了")));
    EXPECT_EQ(loadFileText(), before);  // it runs at the next start
}

// A disk that fills up between the scripts: a script whose removal cannot
// be recorded is rolled back and stays queued, so that two starts run each
// script once (a row was inserted twice after two logins).
TEST_F(UpdateScriptsTest, AScriptWhoseRemovalCannotBeRecordedIsNotKeptAndRunsOnceLater)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 计次(x INTEGER)")));
    queue({QStringLiteral("INSERT INTO 计次 VALUES(1)"), QStringLiteral("INSERT INTO 计次 VALUES(2)")});
    diskFullFromWrite(3);  // the check and the first removal go through
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(driver.messageTexts(), QStringList{kLoadFileNotSavedMessage + QStringLiteral("磁盘空间不足")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(x), 0) AS n FROM 计次")), QStringLiteral("1/1"));
    EXPECT_EQ(loadFileText().count("<Sql"), 1);

    SetFileWriteFault(nullptr);
    RunUpdateScripts();  // the next start
    RunUpdateScripts();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(x), 0) AS n FROM 计次")), QStringLiteral("2/3"));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
    EXPECT_EQ(driver.messages.size(), 1u);
}

// Decoded up to the bad character, the first entry would still be a whole
// statement: nothing of it runs.
TEST_F(UpdateScriptsTest, AnEntryThatIsNotValidBase64IsDroppedWhole)
{
    const QString good = EncodeUpdateScript(QStringLiteral("CREATE TABLE 半截(x INTEGER)"));
    const QString damaged = good.left(good.size() - good.size() % 4) + QStringLiteral("*") +
                            EncodeUpdateScript(QStringLiteral("; INSERT INTO 半截 VALUES(1)"));
    {
        QFile f(loadFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Load><Sql>" + damaged.toLatin1() + "</Sql><Sql>" +
                EncodeUpdateScript(QStringLiteral("CREATE TABLE 完整(x INTEGER)")).toLatin1() + "</Sql></Load>");
    }
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(driver.messageTexts(),
              QStringList{kUpdateScriptFailedMessage + QStringLiteral("第1个脚本：") + kInvalidScriptEntryMessage});
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 半截")));
    EXPECT_TRUE(db.execute(QStringLiteral("SELECT * FROM 完整")));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
}

// A script that commits on its own would keep what it did before its
// COMMIT, however the rest of it went, and before its removal from the
// queue was recorded. The engine refuses it: nothing of it stays, and it is
// named by its first line of SQL, the refused statement by its own.
TEST_F(UpdateScriptsTest, AScriptThatEndsOrBeginsATransactionLeavesNothingAndIsNamed)
{
    const struct {
        const char* script;
        const char* table;  // made before the statement that is refused
        const char* named;  // how the message begins to name the script
        const char* refused;
        bool sqliteKnowsIt;  // else a syntax error to SQLite: it fails
    } cases[] = {
        {"CREATE TABLE c1(x INTEGER); COMMIT; INSERT INTO 不存在 VALUES(1);", "c1", "CREATE TABLE c1", "COMMIT",
         true},
        {"CREATE TABLE c2(x INTEGER);\ncommit transaction", "c2", "CREATE TABLE c2(x INTEGER);）",
         "commit transaction", true},
        {"CREATE TABLE c3(x INTEGER); END;", "c3", "CREATE TABLE c3", "END", true},
        {"CREATE TABLE c4(x INTEGER); /* done */ ROLLBACK; CREATE TABLE c4b(x INTEGER)", "c4", "CREATE TABLE c4",
         "ROLLBACK", true},
        {"BEGIN; CREATE TABLE c5(x INTEGER); COMMIT", "c5", "BEGIN; CREATE TABLE c5", "BEGIN", true},
        {"CREATE TABLE c6(x INTEGER); SAVEPOINT s; RELEASE s", "c6", "CREATE TABLE c6", "SAVEPOINT s", true},
        {"CREATE TABLE c7(x INTEGER); START TRANSACTION", "c7", "CREATE TABLE c7", "START TRANSACTION", false},
        {"-- 升级说明\nCREATE TABLE c8(x INTEGER);\n-- 说明\nCOMMIT", "c8", "CREATE TABLE c8(x INTEGER);）",
         "COMMIT", true},
        // Named whole: its first line, and the kind that line does not say.
        {"CREATE TABLE c9(x INTEGER);\nprepare\n  transaction 'c9'", "c9", "CREATE TABLE c9(x INTEGER);）",
         "prepare …，即PREPARE TRANSACTION", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        queue({QString::fromUtf8(c.script)});
        driver.messages.clear();
        driver.answerMessages({IDOK});
        RunUpdateScripts();
        EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM %1").arg(QString::fromUtf8(c.table))));
        ASSERT_EQ(driver.messages.size(), 1u);
        const QString text = driver.messages[0].text;
        EXPECT_TRUE(text.startsWith(kUpdateScriptFailedMessage + QStringLiteral("第1个脚本（") +
                                    QString::fromUtf8(c.named)))
            << text.toStdString();
        if (c.sqliteKnowsIt || isPostgres()) {
            EXPECT_TRUE(text.endsWith(kScriptControlsTransactionMessage.arg(QString::fromUtf8(c.refused))))
                << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("syntax error"))) << text.toStdString();
        }
        EXPECT_FALSE(loadFileText().contains("<Sql"));
    }
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM c4b")));
    // The words in a name or a text are no such statement.
    queue({QStringLiteral("CREATE TABLE commit_log(x TEXT); INSERT INTO commit_log VALUES('COMMIT; BEGIN')")});
    RunUpdateScripts();
    EXPECT_EQ(scalar(QStringLiteral("SELECT x FROM commit_log")), QStringLiteral("COMMIT; BEGIN"));
    EXPECT_EQ(driver.messages.size(), 1u);
}

// The engine reads the script, not a reader of ours: SQLite ends a comment
// at its first "*/" (so the COMMIT after it is a statement), PostgreSQL
// reads E'' strings and dollar quotes; a trigger's or a function's body is
// no end of a statement.
TEST_F(UpdateScriptsTest, TheEngineJudgesTheScript)
{
    const char* const refusedOnSqlite = "CREATE TABLE e1(x INTEGER); /* /* */ COMMIT; INSERT INTO 不存在 VALUES(1);";
    const char* const refusedOnPostgres = "CREATE TABLE e1(x INTEGER); SELECT E'\\''; COMMIT; SELECT E'\\'';";
    const char* const runs = isPostgres()
                                 ? "CREATE TABLE e2(x INTEGER);\n"
                                   "CREATE FUNCTION f2() RETURNS int AS $$ BEGIN RETURN 2; END $$ LANGUAGE plpgsql;\n"
                                   "INSERT INTO e2 VALUES(f2());"
                                 : "CREATE TABLE e2(x INTEGER);\n"
                                   "CREATE TRIGGER tr2 AFTER INSERT ON e2 BEGIN UPDATE e2 SET x = 2; END;\n"
                                   "INSERT INTO e2 VALUES(1);";
    const QString refused = QString::fromUtf8(isPostgres() ? refusedOnPostgres : refusedOnSqlite);
    queue({refused, QString::fromUtf8(runs)});
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(driver.messageTexts(),
              QStringList{kUpdateScriptFailedMessage + QStringLiteral("第1个脚本（") + refused.left(40) +
                          QStringLiteral("…）：") + kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT"))});
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM e1")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT x FROM e2")), QStringLiteral("2"));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
}

// A queued script runs on a session of its own: nothing it sets, prepares,
// attaches, listens to or makes temporary reaches the program's session,
// whether it ran, failed or was refused. Each case names what it would
// leave there (read back on the program's session, the same before and
// after); after each the program still writes as it wrote before.
TEST_F(UpdateScriptsTest, NothingAScriptLeavesReachesTheProgramsSession)
{
    enum Outcome { Runs, Fails, Refused };
    struct Case {
        QString script;
        Outcome outcome;
        QString leaves;  // read back on the program's session
        QString ending = QString();  // how a message ends: the reason
    };
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 计次(x INTEGER)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 计次 VALUES(1)")));
    const QString nul = QStringLiteral("CREATE TABLE 空字符(x INTEGER);") + QChar(0) + QStringLiteral("SELECT 1;");
    // The script's session has the program's own settings and limits.
    const QString settings = isPostgres()
                                 ? QStringLiteral("current_setting('lock_timeout') || '/' || "
                                                  "current_setting('idle_in_transaction_session_timeout') || '/' || "
                                                  "current_setting('random_page_cost')")
                                 : QStringLiteral("(SELECT foreign_keys FROM pragma_foreign_keys) || '/' || "
                                                  "(SELECT timeout FROM pragma_busy_timeout) || '/' || "
                                                  "(SELECT journal_mode FROM pragma_journal_mode)");
    const QString ownSession = QStringLiteral("CREATE TABLE 会话设置 AS SELECT %1 AS s").arg(settings);
    const QString tables = QStringLiteral("SELECT COUNT(*) FROM 计次");
    std::vector<Case> cases;
    if (isPostgres()) {
        const QString limits =
            QStringLiteral("SELECT current_setting('lock_timeout') || '/' || "
                           "current_setting('idle_in_transaction_session_timeout') || '/' || "
                           "current_setting('search_path') || '/' || current_setting('random_page_cost') || '/' || "
                           "current_setting('client_min_messages') || '/' || "
                           "current_setting('default_transaction_read_only')");
        const QString superuser = programValue(QStringLiteral("SELECT CAST(rolsuper AS int) FROM pg_roles "
                                                              "WHERE rolname = current_user"));
        cases = {
            {ownSession, Runs, limits},
            {QStringLiteral("SET lock_timeout = 0; SET idle_in_transaction_session_timeout = 0;"), Runs, limits},
            {QStringLiteral("SELECT set_config('lock_timeout', '0', false)"), Runs, limits},
            {QStringLiteral("SET default_transaction_read_only = on"), Runs, limits},
            {QStringLiteral("SET search_path = ''"), Runs, limits},
            {QStringLiteral("RESET ALL"), Runs, limits},
            // The head pg_dump writes: no limits, and no schema to find the
            // program's tables in.
            {QStringLiteral("SET statement_timeout = 0;\nSET lock_timeout = 0;\n"
                            "SET idle_in_transaction_session_timeout = 0;\nSET client_encoding = 'UTF8';\n"
                            "SET standard_conforming_strings = on;\n"
                            "SELECT pg_catalog.set_config('search_path', '', false);\n"
                            "SET check_function_bodies = false;\nSET xmloption = content;\n"
                            "SET client_min_messages = warning;\nSET row_security = off;\n"
                            "CREATE TABLE public.转储表 (x integer);"),
             Runs, limits},
            {QStringLiteral("SET lock_timeout = 0; INSERT INTO 不存在 VALUES(1);"), Fails, limits},
            {QStringLiteral("SET lock_timeout = 0; COMMIT;"), Refused, limits,
             kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT"))},
            // A temporary table named like a real one, read in its place.
            {QStringLiteral("CREATE TEMP TABLE 计次(x integer)"), Runs, tables},
            {QStringLiteral("LISTEN 升级频道"), Runs, QStringLiteral("SELECT COUNT(*) FROM pg_listening_channels()")},
            {QStringLiteral("DECLARE 升级游标 CURSOR WITH HOLD FOR SELECT 1"), Runs,
             QStringLiteral("SELECT COUNT(*) FROM pg_cursors")},
            {QStringLiteral("PREPARE 升级语句 AS SELECT 1"), Runs,
             QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name = '升级语句'")},
            {QStringLiteral("PREPARE 失败语句 AS SELECT 1; INSERT INTO 不存在 VALUES(1);"), Fails,
             QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name = '失败语句'")},
            // Once cut at the NUL: the statements before it ran, the rest
            // was dropped unseen.
            {nul, Fails, QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename = '空字符'"),
             kScriptHoldsNulMessage},
            // Once passed over as blank, the rest committed.
            {QStringLiteral("CREATE TABLE 断言(x int); CREATE ASSERTION 断言一 CHECK (1 = 0); INSERT INTO 断言 VALUES(1);"),
             Fails, QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename = '断言'"),
             QStringLiteral("CREATE ASSERTION is not yet implemented(0A000)")},
            {QStringLiteral("CREATE FUNCTION 原子() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; END;"), Runs,
             limits},
        };
        if (superuser == QLatin1String("1")) {
            cases.push_back({QStringLiteral("SET ROLE pg_monitor"), Runs, QStringLiteral("SELECT current_user")});
            cases.push_back({QStringLiteral("SET SESSION AUTHORIZATION pg_monitor"), Runs,
                             QStringLiteral("SELECT session_user || '/' || current_user")});
        }
    } else {
        const QString pragmas = QStringLiteral(
            "SELECT q.query_only || '/' || l.locking_mode || '/' || w.writable_schema || '/' || "
            "c.ignore_check_constraints || '/' || r.recursive_triggers || '/' || f.foreign_keys "
            "FROM pragma_query_only q, pragma_locking_mode l, pragma_writable_schema w, "
            "pragma_ignore_check_constraints c, pragma_recursive_triggers r, pragma_foreign_keys f");
        const QString temporary = QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master");
        const QString attached = QStringLiteral("SELECT COUNT(*) FROM pragma_database_list");
        const QString other = QDir(home).filePath(QStringLiteral("附加.db"));
        // What every connection of the process shares: the heap limits and
        // the folder of temporary files.
        const QString heap = QStringLiteral("SELECT h.hard_heap_limit || '/' || s.soft_heap_limit "
                                            "FROM pragma_hard_heap_limit h, pragma_soft_heap_limit s");
        const QString hardLimit = QStringLiteral("PRAGMA hard_heap_limit=200000");
        const QString tempFolder = QStringLiteral("PRAGMA temp_store_directory = '%1'").arg(home);
        cases = {
            {ownSession, Runs, pragmas},
            {QStringLiteral("PRAGMA query_only = 1"), Runs, pragmas},
            {QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; SELECT COUNT(*) FROM 计次;"), Runs, pragmas},
            {QStringLiteral("PRAGMA writable_schema = 1"), Runs, pragmas},
            {QStringLiteral("PRAGMA ignore_check_constraints = 1"), Runs, pragmas},
            {QStringLiteral("PRAGMA recursive_triggers = 1"), Runs, pragmas},
            {QStringLiteral("PRAGMA query_only = 1; INSERT INTO 不存在 VALUES(1);"), Fails, pragmas},
            {QStringLiteral("PRAGMA query_only = 1; COMMIT;"), Refused, pragmas,
             kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT"))},
            {QStringLiteral("CREATE TEMP TABLE 计次(x INTEGER)"), Runs, tables},
            // A temporary trigger that would undo the program's own writes.
            {QStringLiteral("CREATE TEMP TRIGGER 临时 AFTER INSERT ON main.计次 BEGIN DELETE FROM 计次; END;"), Runs,
             temporary},
            // Attached once, and created, even when the script then failed.
            {QStringLiteral("ATTACH DATABASE '%1' AS 附加; INSERT INTO 不存在 VALUES(1);").arg(other), Refused, attached,
             kScriptAttachesMessage.arg(QStringLiteral("ATTACH DATABASE '%1' AS 附加").arg(other))},
            {nul, Fails, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '空字符'"),
             kScriptHoldsNulMessage},
            // Set as SQLite prepares them, even in a script that then
            // fails: every statement of the program ran out of memory.
            {hardLimit + QLatin1Char(';'), Refused, heap, kScriptSetsProcessMessage.arg(hardLimit)},
            {QStringLiteral("CREATE TABLE 堆(x INTEGER);\n%1;\nINSERT INTO 不存在 VALUES(1);").arg(hardLimit), Refused,
             heap, kScriptSetsProcessMessage.arg(hardLimit)},
            {QStringLiteral("PRAGMA soft_heap_limit = 300000"), Refused, heap,
             kScriptSetsProcessMessage.arg(QStringLiteral("PRAGMA soft_heap_limit = 300000"))},
            {tempFolder, Refused, QStringLiteral("PRAGMA temp_store_directory"),
             kScriptSetsProcessMessage.arg(tempFolder)},
            // The schema's own text edited: new sessions would not read the
            // program's tables.
            {QStringLiteral("PRAGMA writable_schema = ON;\n"
                            "UPDATE sqlite_schema SET sql = replace(sql, '操作员', '操作者') WHERE name = '系统日志';"),
             Fails, QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE sql LIKE '%操作者%'")},
        };
    }
    const KeptSqliteProcessSettings process;
    int written = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const QString before = programValue(c.leaves);
        queue({c.script});
        driver.messages.clear();
        if (c.outcome != Runs)
            driver.answerMessages({IDOK});
        RunUpdateScripts();
        if (c.outcome == Runs) {
            EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
        } else {
            ASSERT_EQ(driver.messages.size(), 1u);
            const QString text = driver.messages[0].text;
            EXPECT_TRUE(text.startsWith(kUpdateScriptFailedMessage)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(c.ending)) << text.toStdString();
        }
        EXPECT_FALSE(loadFileText().contains("<Sql"));
        EXPECT_EQ(programValue(c.leaves), before);
        // The program writes as before, into its own table.
        EXPECT_FALSE(gConnection.inTransaction());
        ASSERT_TRUE(gConnection.beginTrans()) << gConnection.firstErrorText().toStdString();
        EXPECT_TRUE(gConnection.execute(QStringLiteral("INSERT INTO 计次 VALUES(2)")))
            << gConnection.firstErrorText().toStdString();
        EXPECT_TRUE(gConnection.commitTrans()) << gConnection.firstErrorText().toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 计次")), ++written);
        // A new session reads the program's tables as before.
        ConnectionObject fresh = openSecondConnection();
        RecordsetObject log;
        log.setActiveConnection(fresh);
        EXPECT_TRUE(log.open(QStringLiteral("SELECT COUNT(操作员) FROM 系统日志"))) << fresh.firstErrorText().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT s FROM 会话设置")), programValue(QStringLiteral("SELECT ") + settings));
    if (!isPostgres()) {
        EXPECT_FALSE(QFile::exists(QDir(home).filePath(QStringLiteral("附加.db"))));
    }
}

// Each queued script runs on a session of its own, opened with the
// program's own set-up and closed after it: nothing of one entry reaches
// the next, whether it ran, failed or was refused. Each pair queues an
// entry and one after it that a shared session would turn (a table in the
// place of another, no limits, no schema, a name taken, a lock held, a
// check or a write switched off); the second goes as on a fresh session,
// and the program writes as before.
TEST_F(UpdateScriptsTest, NothingOfOneScriptReachesTheNext)
{
    enum Outcome { Runs, Fails, Refused };
    struct Pair {
        QString first;
        Outcome firstEnds;
        QString second;
        Outcome secondEnds;
        QString check;  // read afterwards on the program's session
        QString value;
    };
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 计次(x INTEGER)")));
    const QString fails = QStringLiteral(" INSERT INTO 不存在 VALUES(1);");
    const QString counted = QStringLiteral("SELECT COUNT(*) FROM 计次 WHERE x = %1");
    std::vector<Pair> pairs;
    if (isPostgres()) {
        const QString limits = QStringLiteral(
            "current_setting('lock_timeout') || '/' || current_setting('idle_in_transaction_session_timeout') || '/' "
            "|| current_setting('statement_timeout') || '/' || current_setting('search_path')");
        const QString own = programValue(QStringLiteral("SELECT ") + limits);
        // The head pg_dump writes: no limits, and no schema to create in.
        const QString dumpHead = QStringLiteral(
            "SET statement_timeout = 0;\nSET lock_timeout = 0;\nSET idle_in_transaction_session_timeout = 0;\n"
            "SELECT pg_catalog.set_config('search_path', '', false);\n");
        const QString locks = QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND objid IN (4711, 4712)");
        // What the driver sets as a session opens, which the program reads
        // its values by.
        const QString driverSettings = QStringLiteral(
            "current_setting('client_encoding') || '/' || current_setting('DateStyle') || '/' || "
            "current_setting('bytea_output') || '/' || current_setting('standard_conforming_strings')");
        pairs = {
            {QStringLiteral("SET client_encoding = 'LATIN1'; SET DateStyle = 'German'; SET bytea_output = hex; "
                            "SET standard_conforming_strings = off;"),
             Runs, QStringLiteral("CREATE TABLE 编码之后 AS SELECT %1 AS s, '编码' AS t").arg(driverSettings), Runs,
             QStringLiteral("SELECT s || '/' || t FROM 编码之后"),
             programValue(QStringLiteral("SELECT %1 || '/编码'").arg(driverSettings))},
            {QStringLiteral("CREATE TEMP TABLE 计次(x integer)"), Runs, QStringLiteral("INSERT INTO 计次 VALUES(1)"),
             Runs, counted.arg(1), QStringLiteral("1")},
            {QStringLiteral("SET default_transaction_read_only = on"), Runs, QStringLiteral("INSERT INTO 计次 VALUES(6)"),
             Runs, counted.arg(6), QStringLiteral("1")},
            {QStringLiteral("CREATE TEMP TABLE 计次(x integer);") + fails, Fails,
             QStringLiteral("INSERT INTO 计次 VALUES(2)"), Runs, counted.arg(2), QStringLiteral("1")},
            {dumpHead + QStringLiteral("CREATE TABLE public.转储(x integer);"), Runs,
             QStringLiteral("CREATE TABLE 转储之后 AS SELECT %1 AS s").arg(limits), Runs,
             QStringLiteral("SELECT s FROM 转储之后"), own},
            {dumpHead + fails, Fails, QStringLiteral("CREATE TABLE 失败之后 AS SELECT %1 AS s").arg(limits), Runs,
             QStringLiteral("SELECT s FROM 失败之后"), own},
            {QStringLiteral("SET lock_timeout = 0; SET statement_timeout = 0; COMMIT;"), Refused,
             QStringLiteral("CREATE TABLE 拒绝之后 AS SELECT %1 AS s").arg(limits), Runs,
             QStringLiteral("SELECT s FROM 拒绝之后"), own},
            // A statement prepared outlives the rollback of its script.
            {QStringLiteral("PREPARE 语句甲 AS SELECT 1;") + fails, Fails,
             QStringLiteral("PREPARE 语句甲 AS SELECT 2; INSERT INTO 计次 VALUES(3);"), Runs, counted.arg(3),
             QStringLiteral("1")},
            {QStringLiteral("PREPARE 语句乙 AS SELECT 1; COMMIT;"), Refused,
             QStringLiteral("PREPARE 语句乙 AS SELECT 2; INSERT INTO 计次 VALUES(4);"), Runs, counted.arg(4),
             QStringLiteral("1")},
            // An advisory lock is held until its session ends.
            {QStringLiteral("SELECT pg_advisory_lock(4711)"), Runs,
             QStringLiteral("CREATE TABLE 咨询锁甲 AS SELECT (%1) AS n").arg(locks),
             Runs, QStringLiteral("SELECT n FROM 咨询锁甲"), QStringLiteral("0")},
            {QStringLiteral("SELECT pg_advisory_lock(4712);") + fails, Fails,
             QStringLiteral("CREATE TABLE 咨询锁乙 AS SELECT (%1) AS n").arg(locks), Runs,
             QStringLiteral("SELECT n FROM 咨询锁乙"), QStringLiteral("0")},
        };
        if (programValue(QStringLiteral("SELECT CAST(rolsuper AS int) FROM pg_roles WHERE rolname = current_user"))
            == QLatin1String("1")) {
            const QString who = programValue(QStringLiteral("SELECT session_user || '/' || current_user"));
            pairs.push_back({QStringLiteral("SET ROLE pg_monitor"), Runs,
                             QStringLiteral("CREATE TABLE 角色甲 AS SELECT session_user || '/' || current_user AS u"),
                             Runs, QStringLiteral("SELECT u FROM 角色甲"), who});
            pairs.push_back({QStringLiteral("SET SESSION AUTHORIZATION pg_monitor;") + fails, Fails,
                             QStringLiteral("CREATE TABLE 角色乙 AS SELECT session_user || '/' || current_user AS u"),
                             Runs, QStringLiteral("SELECT u FROM 角色乙"), who});
        }
    } else {
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 检查(x INTEGER CHECK (x >= 0))")));
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 父(ID INTEGER PRIMARY KEY)")));
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 子(父 INTEGER REFERENCES 父(ID))")));
        const QString checked = QStringLiteral("INSERT INTO 检查 VALUES(-1)");
        const QString none = QStringLiteral("SELECT COUNT(*) FROM 检查");
        pairs = {
            {QStringLiteral("PRAGMA ignore_check_constraints = 1"), Runs, checked, Fails, none, QStringLiteral("0")},
            {QStringLiteral("PRAGMA ignore_check_constraints = 1;") + fails, Fails, checked, Fails, none,
             QStringLiteral("0")},
            {QStringLiteral("PRAGMA ignore_check_constraints = 1; COMMIT;"), Refused, checked, Fails, none,
             QStringLiteral("0")},
            {QStringLiteral("PRAGMA foreign_keys = 0"), Runs, QStringLiteral("INSERT INTO 子 VALUES(99)"), Fails,
             QStringLiteral("SELECT COUNT(*) FROM 子"), QStringLiteral("0")},
            // A temporary trigger that would empty the table.
            {QStringLiteral("CREATE TEMP TRIGGER 清空 AFTER INSERT ON main.计次 BEGIN DELETE FROM 计次; END;"), Runs,
             QStringLiteral("INSERT INTO 计次 VALUES(1)"), Runs, counted.arg(1), QStringLiteral("1")},
            {QStringLiteral("CREATE TEMP TRIGGER 清空 AFTER INSERT ON main.计次 BEGIN DELETE FROM 计次; END;") +
                 fails,
             Fails, QStringLiteral("INSERT INTO 计次 VALUES(2)"), Runs, counted.arg(2), QStringLiteral("1")},
            {QStringLiteral("PRAGMA query_only = 1; COMMIT;"), Refused, QStringLiteral("INSERT INTO 计次 VALUES(3)"),
             Runs, counted.arg(3), QStringLiteral("1")},
            {QStringLiteral("PRAGMA query_only = 1;") + fails, Fails, QStringLiteral("INSERT INTO 计次 VALUES(4)"),
             Runs, counted.arg(4), QStringLiteral("1")},
            // The write lock held past the transaction, for good.
            {QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; SELECT COUNT(*) FROM 计次;"), Runs,
             QStringLiteral("INSERT INTO 计次 VALUES(5)"), Runs, counted.arg(5), QStringLiteral("1")},
        };
    }
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.first.toStdString());
        queue({p.first, p.second});
        driver.messages.clear();
        if (p.firstEnds != Runs || p.secondEnds != Runs)
            driver.answerMessages({IDOK});
        RunUpdateScripts();
        const QString said = driver.messageTexts().join(QStringLiteral("\n"));
        EXPECT_EQ(said.contains(QStringLiteral("第1个脚本")), p.firstEnds != Runs) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("第2个脚本")), p.secondEnds != Runs) << said.toStdString();
        if (p.firstEnds == Refused) {
            EXPECT_TRUE(said.contains(kScriptControlsTransactionMessage.arg(QStringLiteral("COMMIT"))))
                << said.toStdString();
        }
        EXPECT_EQ(programValue(p.check), p.value);
        EXPECT_FALSE(loadFileText().contains("<Sql"));
        // The program writes as before.
        ASSERT_TRUE(gConnection.beginTrans()) << gConnection.firstErrorText().toStdString();
        EXPECT_TRUE(gConnection.execute(QStringLiteral("INSERT INTO 计次 VALUES(0)")))
            << gConnection.firstErrorText().toStdString();
        EXPECT_TRUE(gConnection.commitTrans()) << gConnection.firstErrorText().toStdString();
    }
}

// The notice of a queue is gone with its busy cursor when the queue ends,
// however it ended, and never comes up over the queue's message: here one
// that fails at once, whose message is read for longer than the moment
// after which a running queue says so.
TEST_F(UpdateScriptsTest, TheNoticeNeverCoversTheQueuesMessage)
{
    queue({QStringLiteral("INSERT INTO 不存在 VALUES(1)")});
    const int noticeMs = 300;
    SetUpdateScriptNoticeMs(noticeMs);
    bool read = false;
    driver.whileShown = [&](const RecordedMessage&) {
        QEventLoop reading;
        QTimer::singleShot(noticeMs + 200, Qt::PreciseTimer, &reading, &QEventLoop::quit);
        reading.exec();
        EXPECT_TRUE(rt.waitNotice().isEmpty()) << rt.waitNotice().toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        read = true;
    };
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    driver.whileShown = nullptr;
    EXPECT_TRUE(read);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(kUpdateScriptFailedMessage));
    EXPECT_TRUE(rt.waitNotice().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// psql's own input is said as such before anything of it runs: pg_dump's
// plain output begins with a \restrict line, and without that line its
// COPY ... FROM stdin is followed by rows of data. Made here by pg_dump
// from a database of its own (on a server of the test's own when the test
// runs on SQLite), with and without --inserts. Without its backslash lines
// the --inserts output is PostgreSQL's SQL: it runs there, and the entry
// after it runs as on a fresh session; SQLite cannot read its first SET.
TEST_F(UpdateScriptsTest, PgDumpOutputIsSaidToBePsqlInput)
{
    QString pgDump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (pgDump.isEmpty())
        pgDump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"), {QStringLiteral("/usr/lib/postgresql/15/bin")});
    if (pgDump.isEmpty())
        GTEST_SKIP() << "pg_dump is not installed";
    std::unique_ptr<OwnPostgresCluster> own;
    if (!isPostgres() && !qEnvironmentVariableIsSet("WAREBOOK_TEST_PG_HOST")) {
        own = std::make_unique<OwnPostgresCluster>();
        ASSERT_TRUE(own->isUp()) << own->error().toStdString();
    }
    const QString host = qEnvironmentVariable("WAREBOOK_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    const QString port = qEnvironmentVariable("WAREBOOK_TEST_PG_PORT", QStringLiteral("5432"));
    const QString user = qEnvironmentVariable("WAREBOOK_TEST_PG_USER", QStringLiteral("postgres"));
    const QString password = qEnvironmentVariable("WAREBOOK_TEST_PG_PASSWORD");
    const QString source = QStringLiteral("wb_dump_%1").arg(QCoreApplication::applicationPid());
    const QString sourceConnection =
        BuildConnectionString(ClientConfigRecord{host + QLatin1Char(',') + port, user, password, source});
    QString error;
    ASSERT_TRUE(CreateDatabase(sourceConnection, &error)) << error.toStdString();
    const auto dropSource = qScopeGuard([&] { DropDatabase(sourceConnection); });
    {
        ConnectionObject c;
        ASSERT_TRUE(c.open(sourceConnection)) << c.firstErrorText().toStdString();
        ASSERT_TRUE(c.execute(QStringLiteral("CREATE TABLE 零件(编号 integer, 名称 text, 单价 numeric(8,2))")));
        for (const QVariantList& row : {QVariantList{1, QStringLiteral("螺丝"), QStringLiteral("12.50")},
                                        QVariantList{2, QStringLiteral("垫圈;\\n"), QStringLiteral("0.35")}})
            ASSERT_TRUE(c.execute(QStringLiteral("INSERT INTO 零件 VALUES(?, ?, CAST(? AS numeric))"), row))
                << c.firstErrorText().toStdString();
    }
    const auto dump = [&](bool inserts) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), password);
        p.setProcessEnvironment(env);
        QStringList arguments{QStringLiteral("-h"), host, QStringLiteral("-p"), port, QStringLiteral("-U"), user,
                              QStringLiteral("--no-password")};
        if (inserts)
            arguments << QStringLiteral("--inserts");
        p.start(pgDump, arguments << source);
        const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        EXPECT_TRUE(done) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The line psql reads as its command, and the COPY of the rows.
    const auto lineOf = [](const QString& text, const QString& start) -> std::pair<int, QString> {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return {i + 1, lines[i].size() > 60 ? lines[i].left(60) + QStringLiteral("…") : lines[i]};
        return {0, QString()};
    };
    const auto withoutBackslashLines = [](const QString& text) {
        QStringList kept;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1Char('\\')))
                kept << line;
        return kept.join(QLatin1Char('\n'));
    };
    const auto runQueued = [&](const QStringList& scripts, bool saysSomething) {
        queue(scripts);
        driver.messages.clear();
        if (saysSomething)
            driver.answerMessages({IDOK});
        RunUpdateScripts();
        EXPECT_FALSE(loadFileText().contains("<Sql"));
        return driver.messageTexts().join(QStringLiteral("\n"));
    };
    for (const bool inserts : {false, true}) {
        SCOPED_TRACE(inserts ? "--inserts" : "COPY");
        const QString output = dump(inserts);
        ASSERT_TRUE(output.contains(QStringLiteral("螺丝")));
        const auto [restrictLine, restrictText] = lineOf(output, QStringLiteral("\\restrict "));
        ASSERT_GT(restrictLine, 0) << "pg_dump wrote no \\restrict line";
        QString said = runQueued({output}, true);
        EXPECT_TRUE(said.contains(kScriptPsqlCommandMessage.arg(restrictLine).arg(restrictText))) << said.toStdString();
        EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 零件")));

        const QString sql = withoutBackslashLines(output);
        if (!isPostgres()) {
            said = runQueued({sql}, true);
            EXPECT_TRUE(said.contains(QStringLiteral("near \"SET\": syntax error"))) << said.toStdString();
        } else if (!inserts) {
            const auto [copyLine, copyText] = lineOf(sql, QStringLiteral("COPY public."));
            ASSERT_GT(copyLine, 0);
            said = runQueued({sql}, true);
            EXPECT_TRUE(said.contains(kScriptPsqlCopyMessage.arg(QString::number(copyLine), copyText, kScriptCopyFromClient)))
                << said.toStdString();
        } else {
            said = runQueued({sql, QStringLiteral("CREATE TABLE 转储之后(x integer)")}, false);
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("SELECT 单价 FROM 零件 WHERE 名称 = '螺丝'")), QStringLiteral("12.5"));
            EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 零件 WHERE 编号 = 2")), QStringLiteral("垫圈;\\n"));
            EXPECT_TRUE(db.execute(QStringLiteral("SELECT * FROM 转储之后")));
        }
        EXPECT_EQ(db.execute(QStringLiteral("SELECT * FROM 零件")), isPostgres() && inserts);
    }
}

// A queue that takes longer than a moment says on screen which script it
// is at, in a window of its own before the main window shows, and no more
// once it is done. Here another desk holds what the first script needs
// until the notice was seen.
TEST_F(UpdateScriptsTest, ALongQueueSaysWhichScriptItIsAt)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 等待(x INTEGER)")));
    queue({QStringLiteral("INSERT INTO 等待 VALUES(1)"), QStringLiteral("INSERT INTO 等待 VALUES(2)")});
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.beginTrans()) << other.firstErrorText().toStdString();  // SQLite: the write lock
    if (isPostgres()) {
        ASSERT_TRUE(other.execute(QStringLiteral("LOCK TABLE 等待 IN EXCLUSIVE MODE")));
    }
    SetUpdateScriptNoticeMs(0);
    QStringList seen;
    bool onScreen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (rt.waitNotice().isEmpty() || !other.inTransaction())
            return;
        seen << rt.waitNotice();
        for (QWidget* w : QApplication::topLevelWidgets())
            onScreen = onScreen || (qobject_cast<QLabel*>(w) && w->objectName() == QStringLiteral("等待提示")
                                    && w->isVisible() && static_cast<QLabel*>(w)->text() == rt.waitNotice());
        other.rollbackTrans();
    });
    watch.start(0);
    RunUpdateScripts();
    watch.stop();
    EXPECT_EQ(seen, QStringList{kUpdateScriptsRunningNotice.arg(1).arg(2)});
    EXPECT_TRUE(onScreen);
    EXPECT_TRUE(rt.waitNotice().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 等待")), 2);
    EXPECT_FALSE(loadFileText().contains("<Sql"));
}

// Without a session of its own the queue runs nothing and stays for the
// next start; the user is told why.
TEST_F(UpdateScriptsTest, AQueueWithoutASessionOfItsOwnRunsNothingAndStays)
{
    const QStringList scripts{QStringLiteral("CREATE TABLE 无会话(x INTEGER)"),
                              QStringLiteral("CREATE TABLE 无会话二(x INTEGER)")};
    queue(scripts);
    // The server takes no new session on the database (said from its
    // maintenance database); the embedded database's file is not there.
    const QString file = LocalDatabasePath(scratch().catalog);
    ConnectionObject maintenance;
    const auto allowConnections = [&](bool allow) {
        return maintenance.execute(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2")
                                       .arg(SqlDialect::quoteIdentifier(scratch().catalog),
                                            allow ? QStringLiteral("true") : QStringLiteral("false")));
    };
    if (isPostgres()) {
        ASSERT_TRUE(maintenance.open(BuildConnectionString(ClientConfigRecord{
            scratch().server(), scratch().login(), scratch().password(), QStringLiteral("postgres")})))
            << maintenance.firstErrorText().toStdString();
        ASSERT_TRUE(allowConnections(false)) << maintenance.firstErrorText().toStdString();
    } else {
        ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    }
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    if (isPostgres()) {
        EXPECT_TRUE(allowConnections(true)) << maintenance.firstErrorText().toStdString();
    } else {
        EXPECT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
    }
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(kUpdateScriptsKeptMessage +
                                                   QStringLiteral("第1个脚本（CREATE TABLE 无会话(x INTEGER)）：") +
                                                   kScriptSessionNotOpenedReason))
        << driver.messages[0].text.toStdString();
    const QByteArray left = loadFileText();
    EXPECT_EQ(left.count("<Sql"), 2);
    for (const QString& script : scripts)
        EXPECT_TRUE(left.contains(EncodeUpdateScript(script).toLatin1()));
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 无会话")));
}

// A login of the test's own on its PostgreSQL database, as a hardened
// server gives a desk: it may create in the schema public, and no login but
// the superuser may make temporary tables there (REVOKE TEMP ... FROM
// PUBLIC). It goes, with what it owns, when the object goes.
class DeskLogin {
public:
    DeskLogin(ConnectionObject& db, const ScratchDatabase& scratch) : m_db(db)
    {
        m_name = QStringLiteral("wb_desk_%1_%2").arg(QCoreApplication::applicationPid()).arg(++s_made);
        const QString role = SqlDialect::quoteIdentifier(m_name);
        m_made = db.execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'wb-desk'").arg(role));
        m_ok = m_made && db.execute(QStringLiteral("GRANT CREATE, USAGE ON SCHEMA public TO %1").arg(role))
               && db.execute(QStringLiteral("REVOKE TEMP ON DATABASE %1 FROM PUBLIC")
                                 .arg(SqlDialect::quoteIdentifier(scratch.catalog)));
        m_connectionString = BuildConnectionString(
            ClientConfigRecord{scratch.server(), m_name, QStringLiteral("wb-desk"), scratch.catalog});
    }
    ~DeskLogin()
    {
        if (!m_made)
            return;
        const QString role = SqlDialect::quoteIdentifier(m_name);
        m_db.execute(QStringLiteral("DROP OWNED BY %1").arg(role));
        m_db.execute(QStringLiteral("DROP ROLE %1").arg(role));
    }
    DeskLogin(const DeskLogin&) = delete;
    DeskLogin& operator=(const DeskLogin&) = delete;

    bool ok() const { return m_ok; }
    QString name() const { return SqlDialect::quoteIdentifier(m_name); }
    QString connectionString() const { return m_connectionString; }

private:
    static inline int s_made = 0;
    ConnectionObject& m_db;
    QString m_name;
    QString m_connectionString;
    bool m_made = false;
    bool m_ok = false;
};

// Judging a script asks the server nothing: a login without the TEMP
// privilege runs its queue. Once the login is read-only, its queue waits
// for a start where it is not, and the user is told why.
TEST_F(UpdateScriptsTest, ALoginWithoutTempRunsItsQueueAndAReadOnlyOneKeepsIt)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL's privileges";
    DeskLogin login(db, scratch());
    ASSERT_TRUE(login.ok()) << db.firstErrorText().toStdString();
    ASSERT_TRUE(gConnection.open(login.connectionString())) << gConnection.firstErrorText().toStdString();
    EXPECT_FALSE(gConnection.execute(QStringLiteral("CREATE TEMP TABLE 临时试(x integer)")));
    queue({QStringLiteral("CREATE TABLE 无临时(x integer); INSERT INTO 无临时 VALUES(1);"),
           QStringLiteral("CREATE FUNCTION 无临时函数() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 2; END $$;\n"
                          "INSERT INTO 无临时 VALUES(无临时函数());"),
           QStringLiteral("DO $$ BEGIN INSERT INTO 无临时 VALUES(3); END $$;")});
    RunUpdateScripts();
    EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
    const QString rows = QStringLiteral("SELECT COUNT(*) || '/' || SUM(x) FROM 无临时");
    EXPECT_EQ(scalar(rows), QStringLiteral("3/6"));
    EXPECT_FALSE(loadFileText().contains("<Sql"));

    ASSERT_TRUE(db.execute(QStringLiteral("ALTER ROLE %1 SET default_transaction_read_only = on").arg(login.name())));
    queue({QStringLiteral("INSERT INTO 无临时 VALUES(4);"), QStringLiteral("INSERT INTO 无临时 VALUES(5);")});
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(driver.messageTexts(), QStringList{kUpdateScriptsKeptMessage +
                                                 QStringLiteral("第1个脚本（INSERT INTO 无临时 VALUES(4);）：") +
                                                 kScriptDatabaseReadOnlyReason});
    EXPECT_EQ(loadFileText().count("<Sql"), 2);
    EXPECT_EQ(scalar(rows), QStringLiteral("3/6"));

    ASSERT_TRUE(db.execute(QStringLiteral("ALTER ROLE %1 RESET default_transaction_read_only").arg(login.name())));
    driver.messages.clear();
    RunUpdateScripts();
    EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(scalar(rows), QStringLiteral("5/15"));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
    gConnection.close();
}

// A queue is never lost for a cause that is not the script's own: while
// the database is read-only, when the session goes in the middle of a
// script, or when another desk holds what the script needs past the
// program's bound on a wait, that script runs nothing, it and the rest stay
// for the next start, and the user is told why; at the next start each
// runs once.
TEST_F(UpdateScriptsTest, AQueueStaysForACauseNotItsOwn)
{
    std::unique_ptr<FaultProxyTesting> net;
    ConnectionObject holder;
    const ServerWaits waits = CurrentServerWaits();
    const QString database = SqlDialect::quoteIdentifier(scratch().catalog);
    const struct {
        const char* name;
        bool postgresOnly;
        std::function<void()> block;
        std::function<void()> unblock;
        QStringList reasons;  // how the message may go on after the script's name
    } cases[] = {
        {"read-only", true,
         [&] {
             ASSERT_TRUE(db.execute(
                 QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(database)));
         },
         [&] {
             ASSERT_TRUE(db.execute(QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(database)));
         },
         {kScriptDatabaseReadOnlyReason}},
        {"lost", true,
         [&] {
             net = std::make_unique<FaultProxyTesting>(scratch());
             ASSERT_TRUE(net->proxy().isUp()) << net->proxy().error().toStdString();
             gConnection = net->openDesk();
             ASSERT_TRUE(gConnection.isOpen()) << gConnection.firstErrorText().toStdString();
             // The script's session goes as the server runs the script.
             net->proxy().failNextStatement(PgFaultProxy::CommitFault::DropBeforeCommit, "DO");
         },
         [&] { EXPECT_EQ(net->proxy().faultsDone(), 1); },
         {kConnectionLostWorkMessage}},
        {"held", false,
         [&] {
             ServerWaits brief = waits;
             brief.lockWaitMs = 300;
             brief.writeWaitMs = 600;
             SetServerWaits(brief);
             holder = openSecondConnection();
             ASSERT_TRUE(holder.beginTrans()) << holder.firstErrorText().toStdString();  // SQLite: the write lock
             if (isPostgres()) {
                 ASSERT_TRUE(holder.execute(QStringLiteral("LOCK TABLE 外因 IN EXCLUSIVE MODE")));
             }
         },
         [&] {
             holder.rollbackTrans();
             SetServerWaits(waits);
         },
         {kOtherDeskChangingMessage, kOtherDeskHoldsDataMessage}},
    };
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 外因(名称 TEXT, x INTEGER)")));
    for (const auto& c : cases) {
        if (c.postgresOnly && !isPostgres())
            continue;
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString first = QStringLiteral("INSERT INTO 外因 VALUES('%1', 1);").arg(name);
        queue({first, QStringLiteral("INSERT INTO 外因 VALUES('%1', 2);").arg(name)});
        c.block();
        driver.messages.clear();
        driver.answerMessages({IDOK});
        RunUpdateScripts();
        c.unblock();
        ASSERT_EQ(driver.messages.size(), 1u);
        const QString text = driver.messages[0].text;
        const QString said = kUpdateScriptsKeptMessage + QStringLiteral("第1个脚本（%1）：").arg(first);
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(),
                                [&](const QString& reason) { return text.startsWith(said + reason); }))
            << text.toStdString();
        EXPECT_EQ(loadFileText().count("<Sql"), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 外因 WHERE 名称 = ?"), {name}), 0);

        driver.messages.clear();
        RunUpdateScripts();  // the next start
        EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '/' || SUM(x) FROM 外因 WHERE 名称 = ?"), {name}),
                  QStringLiteral("2/3"));
        EXPECT_FALSE(loadFileText().contains("<Sql"));
    }
    gConnection.close();
}

// The reply to a script's COMMIT lost with its session: the server is
// asked what became of the transaction. Stored: the script is done and
// does not run again. Undone: it goes back at the head of the queue, the
// user is told, and it runs once at the next start. The script waits on a
// lock the test holds, and the fault is armed while it waits, so that it
// meets the script's own COMMIT.
TEST_F(UpdateScriptsTest, AScriptWhoseCommitReplyIsLostRunsOnce)
{
    if (!isPostgres())
        GTEST_SKIP() << "the embedded database loses no reply";
    FaultProxyTesting net(scratch());
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    gConnection = net.openDesk();
    ASSERT_TRUE(gConnection.isOpen()) << gConnection.firstErrorText().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 回复(x INTEGER)")));
    const struct {
        PgFaultProxy::CommitFault fault;
        bool stored;
    } cases[] = {{PgFaultProxy::CommitFault::DropAfterCommit, true},
                 {PgFaultProxy::CommitFault::DropBeforeCommit, false}};
    int value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? "stored" : "undone");
        const QString first = QStringLiteral("INSERT INTO 回复 VALUES(%1)").arg(++value);
        const QString second = QStringLiteral("INSERT INTO 回复 VALUES(%1)").arg(++value);
        queue({first, second});
        ConnectionObject holder = openSecondConnection();
        ASSERT_TRUE(holder.beginTrans());
        ASSERT_TRUE(holder.execute(QStringLiteral("LOCK TABLE 回复 IN EXCLUSIVE MODE")));
        QTimer::singleShot(0, [&] {
            ConnectionObject watcher = openSecondConnection();
            EXPECT_TRUE(WaitForALockWaiter(watcher));
            net.proxy().failNextCommit(c.fault);
            holder.rollbackTrans();
        });
        driver.messages.clear();
        if (!c.stored)
            driver.answerMessages({IDOK});
        RunUpdateScripts();
        EXPECT_TRUE(net.proxy().waitForFaults(int(&c - cases) + 1, 10000));
        const QString rows = QStringLiteral("SELECT COUNT(*) FROM 回复 WHERE x = ?");
        if (c.stored) {
            EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
            EXPECT_FALSE(loadFileText().contains("<Sql"));
        } else {
            ASSERT_EQ(driver.messages.size(), 1u);
            EXPECT_TRUE(driver.messages[0].text.startsWith(kUpdateScriptsKeptMessage +
                                                           QStringLiteral("第1个脚本（%1）：").arg(first) +
                                                           kConnectionLostWorkMessage))
                << driver.messages[0].text.toStdString();
            EXPECT_EQ(loadFileText().count("<Sql"), 2);
            EXPECT_EQ(count(rows, {value - 1}), 0);
            driver.messages.clear();
            RunUpdateScripts();  // the next start
            EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
        }
        EXPECT_EQ(count(rows, {value - 1}), 1);
        EXPECT_EQ(count(rows, {value}), 1);
        EXPECT_FALSE(loadFileText().contains("<Sql"));
    }
    gConnection.close();
}

// Judging asks the server nothing, so the server's log holds no ERROR line
// for a queue of scripts that run, nor for those refused before they run
// (on a server of the test's own, whose log is the test's alone).
class UpdateScriptsOnOwnServerTest : public OnOwnPostgresCluster<UpdateScriptsTest> {};

TEST_F(UpdateScriptsOnOwnServerTest, AQueueLeavesNoErrorInTheServersLog)
{
    QFile log(qEnvironmentVariable("WAREBOOK_TEST_PG_DIR") + QStringLiteral("/server.log"));
    const auto errors = [&] {
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        const int n = int(log.readAll().count("ERROR:"));
        log.close();
        return n;
    };
    const int before = errors();
    ASSERT_GE(before, 0) << log.fileName().toStdString();
    queue({QStringLiteral("CREATE TABLE 日志(x integer, 名称 text);\nINSERT INTO 日志 VALUES(1, 'a;b''c');"),
           QStringLiteral("CREATE FUNCTION 日志函数() RETURNS int LANGUAGE plpgsql AS $f$ BEGIN RETURN 2; END $f$;\n"
                          "INSERT INTO 日志 VALUES(日志函数(), E'\\'');"),
           QStringLiteral("CREATE FUNCTION 原子函数() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 3; END;\n"
                          "GO\nINSERT INTO 日志 VALUES(原子函数(), $$x$$);\n-- 完"),
           QStringLiteral("DO $$ BEGIN INSERT INTO 日志 VALUES(4, NULL); END $$; /* ; */ ;;"),
           QStringLiteral("INSERT INTO 日志 VALUES(5, 'x'); COMMIT;"),
           QStringLiteral("COPY 日志 FROM stdin;\n6\tx\n\\.\n"),
           QStringLiteral("\\connect 其他库\nINSERT INTO 日志 VALUES(7, 'x');"),
           QStringLiteral("INSERT INTO 日志 VALUES(8, 'x');\nSELECT JSON_OBJECT('a' VALUE 1);\nSAVEPOINT s;")});
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text.count(QStringLiteral("个脚本（")), 4) << driver.messages[0].text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '/' || SUM(x) FROM 日志")), QStringLiteral("4/10"));
    EXPECT_EQ(errors(), before);
}

// Past its size, or no regular file, Load.dat is damaged: none of it runs,
// it stays as it is for whoever mends it, and the user is told.
TEST_F(UpdateScriptsTest, AnOversizedOrOddQueueRunsNothingAndStays)
{
    for (const OddFile kind : kOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        ASSERT_TRUE(MakeOddFile(loadFile(), kind));
        driver.messages.clear();
        driver.answerMessages({IDOK});
        RunUpdateScripts();
        const QString why = kind == OddFile::Sparse4Gb ? QStringLiteral("文件过大（超过16 MB）")
                                                       : QStringLiteral("不是普通文件");
        EXPECT_EQ(driver.messageTexts(), QStringList{kLoadFileDamagedMessage + why});
        const QFileInfo left(loadFile());
        EXPECT_EQ(left.isSymLink(), kind == OddFile::LinkToDevZero);
        if (kind == OddFile::Sparse4Gb) {
            EXPECT_EQ(left.size(), qint64(4) << 30);
        }
    }
}

// While it lives, this thread opens files as a user without root's rights
// ("nobody"), where the test runs as root: the file system's user of the
// thread (setfsuid) only, so the rest of the process keeps its own.
class ThreadWithoutRootsRights {
public:
    ThreadWithoutRootsRights()
    {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~ThreadWithoutRootsRights()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    ThreadWithoutRootsRights(const ThreadWithoutRootsRights&) = delete;
    ThreadWithoutRootsRights& operator=(const ThreadWithoutRootsRights&) = delete;
};

// A Load.dat that is there but cannot be read (a folder in its place, a
// file the program's user may not read) is no empty queue: none of it
// runs, it stays as it is for the start after it was mended, and each
// start says why. Once, it was taken for no queue, in silence.
TEST_F(UpdateScriptsTest, AQueueThatCannotBeReadRunsNothingStaysAndIsSaidAtEachStart)
{
    const QString script = QStringLiteral("CREATE TABLE 读不到(x INTEGER)");
    const struct {
        const char* what;
        std::function<void()> make;
        QString why;
    } cases[] = {
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(loadFile())); }, QStringLiteral("同名的是文件夹，不是文件")},
        {"no right to read it",
         [&] {
             queue({script});
             ASSERT_TRUE(QFile::setPermissions(loadFile(), QFileDevice::WriteOwner));
         },
         QStringLiteral("没有读取的权限")},
    };
    // The program directory lets everyone through to the file itself.
    const QFileDevice::Permissions homeRights = QFile::permissions(home);
    const auto putBack = qScopeGuard([&] { QFile::setPermissions(home, homeRights); });
    ASSERT_TRUE(QFile::setPermissions(home, homeRights | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(loadFile()).removeRecursively();
        QFile::remove(loadFile());
        c.make();
        const QByteArray before = loadFileText();
        {
            ThreadWithoutRootsRights unprivileged;
            if (QFileInfo(loadFile()).isFile()) {
                const int fd = ::open(QFile::encodeName(loadFile()).constData(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                    GTEST_SKIP() << "a file of mode 200 is read here all the same";
                }
            }
            for (int start = 1; start <= 2; ++start) {
                SCOPED_TRACE(start);
                driver.messages.clear();
                driver.answerMessages({IDOK});
                RunUpdateScripts();
                EXPECT_EQ(driver.messageTexts(), QStringList{kLoadFileUnreadableMessage + c.why});
                EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONWARNING);
            }
        }
        EXPECT_EQ(loadFileText(), before);
        EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 读不到")));
    }
    QFile::setPermissions(loadFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Mended, the queue runs.
    driver.messages.clear();
    RunUpdateScripts();
    EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(db.execute(QStringLiteral("SELECT * FROM 读不到"))) << db.firstErrorText().toStdString();
}

TEST(UpdateScriptEntry, OnlyWholeBase64Decodes)
{
    const QString sql = QStringLiteral("SELECT '脚本'");
    const QString encoded = EncodeUpdateScript(sql);
    EXPECT_EQ(DecodeUpdateScript(encoded), sql);
    // White space anywhere, as editors and the XML writer leave it.
    QString spread = encoded;
    spread.insert(4, QStringLiteral("\r\n  "));
    spread.insert(0, QStringLiteral("\n\t"));
    EXPECT_EQ(DecodeUpdateScript(spread + QStringLiteral(" \n")), sql);
    for (const QString& bad : {encoded + QStringLiteral("*"), encoded.left(encoded.size() - 1),
                               QStringLiteral("Zm9v=Zm9v"), encoded + QStringLiteral("全")})
        EXPECT_FALSE(DecodeUpdateScript(bad).has_value()) << bad.toStdString();
}

// A missing or empty Load.dat is an empty queue. One that is not XML is
// damaged: none of it runs, it stays as it is, and the user is told.
TEST_F(UpdateScriptsTest, MissingOrBrokenFileRunsNothing)
{
    RunUpdateScripts();
    EXPECT_FALSE(QFile::exists(loadFile()));
    for (const QByteArray& bytes : {QByteArray(), QByteArray(" \r\n"), QByteArray("not xml <")}) {
        SCOPED_TRACE(bytes.toStdString());
        {
            QFile f(loadFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        driver.messages.clear();
        const bool damaged = !bytes.trimmed().isEmpty();
        if (damaged)
            driver.answerMessages({IDOK});
        RunUpdateScripts();
        EXPECT_EQ(driver.messageTexts(),
                  damaged ? QStringList{kLoadFileDamagedMessage + kLoadFileNotXmlReason} : QStringList());
        if (damaged) {
            EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
        }
        EXPECT_EQ(loadFileText(), bytes);
    }
}

}  // namespace
