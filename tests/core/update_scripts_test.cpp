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
