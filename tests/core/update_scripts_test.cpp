#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"
#include "support/ProgramFixture.h"
#include "support/TextTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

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

// Past its size Load.dat is damaged: none of it runs, it stays as it is for
// whoever mends it, and the user is told. A FIFO nobody writes to reads as
// an empty file at once: nothing to run.
TEST_F(UpdateScriptsTest, AnOversizedOrOddQueueRunsNothingAndStays)
{
    for (const OddFile kind : kOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        ASSERT_TRUE(MakeOddFile(loadFile(), kind));
        driver.messages.clear();
        if (kind != OddFile::Fifo)
            driver.answerMessages({IDOK});
        RunUpdateScripts();
        const QStringList said = kind == OddFile::Fifo
                                     ? QStringList()
                                     : QStringList{kLoadFileDamagedMessage + QStringLiteral("文件过大（超过16 MB）")};
        EXPECT_EQ(driver.messageTexts(), said);
        const QFileInfo left(loadFile());
        EXPECT_EQ(left.isSymLink(), kind == OddFile::LinkToDevZero);
        if (kind == OddFile::Sparse4Gb) {
            EXPECT_EQ(left.size(), qint64(4) << 30);
        }
    }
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
