#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "platform/text/Paths.h"
#include "support/ProgramFixture.h"

#include <QFile>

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
        SetLoadFileSaver(nullptr);
        ProgramTest::TearDown();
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

TEST_F(UpdateScriptsTest, EveryScriptRunsOnceEvenAfterAFailure)
{
    queue({QStringLiteral("CREATE TABLE 升级一(x INTEGER); INSERT INTO 升级一 VALUES(1);"),
           QStringLiteral("INSERT INTO 升级一 VALUES(2);\nINSERT INTO no_such_table VALUES(1)"),
           QStringLiteral("CREATE TABLE 升级三(名称 TEXT)")});
    RunUpdateScripts();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 升级一")), 1);  // the failed script left nothing
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 升级三")), 0);
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO 升级三 VALUES('x')")));
    EXPECT_FALSE(loadFileText().contains("<Sql"));
    EXPECT_TRUE(driver.messages.empty());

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

TEST_F(UpdateScriptsTest, LoadFileThatCannotBeSavedIsReported)
{
    queue({QStringLiteral("CREATE TABLE 保存不了(x INTEGER)")});
    const QByteArray before = loadFileText();
    SetLoadFileSaver([](const QString&, const QDomDocument&) { return false; });
    driver.answerMessages({IDOK});
    RunUpdateScripts();
    EXPECT_EQ(driver.messageTexts(), QStringList{kLoadFileNotSavedMessage});
    EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(loadFileText(), before);  // the script runs again at the next start
}

TEST_F(UpdateScriptsTest, MissingOrBrokenFileRunsNothing)
{
    RunUpdateScripts();
    EXPECT_FALSE(QFile::exists(loadFile()));
    {
        QFile f(loadFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not xml <");
    }
    RunUpdateScripts();
    EXPECT_EQ(loadFileText(), QByteArray("not xml <"));
}

}  // namespace
