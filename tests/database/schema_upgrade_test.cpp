// Schema versions: a database made by the first version, upgraded, equals a
// new one; a newer database and a failing step change nothing; wbsetup
// upgrades an existing database.
#include "support/TestDatabase.h"

#include "core/DatabaseSetup.h"
#include "database/DemoData.h"
#include "database/Schema.h"
#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace {

QString join(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

class SchemaUpgradeTest : public TestDatabase {
protected:
    bool withSchema() const override { return false; }

    // A home made by the build before versions were recorded: the first
    // version's steps and the demo data.
    void makeVersionOne()
    {
        const SchemaUpgrade made = UpgradeSchema(db, 1);
        ASSERT_EQ(made.outcome, SchemaUpgrade::Outcome::Upgraded) << made.error.toStdString();
        QString error;
        ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
        ASSERT_EQ(version(), 1);
    }
    void makeCurrent()
    {
        QString error;
        ASSERT_TRUE(CreateSchema(db, &error)) << error.toStdString();
        ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
    }
    int version()
    {
        QString error;
        const int v = DatabaseSchemaVersion(db, &error);
        EXPECT_GE(v, 0) << error.toStdString();
        return v;
    }
    QString describe(ConnectionObject& connection)
    {
        QString error;
        const QStringList lines = DescribeSchema(connection, &error);
        EXPECT_FALSE(lines.isEmpty()) << error.toStdString();
        return join(lines);
    }
    // The shape of a database made new by this program.
    QString newDatabase()
    {
        ScratchDatabase fresh;
        QString error;
        EXPECT_TRUE(fresh.setUp(&error)) << error.toStdString();
        EXPECT_EQ(DatabaseSchemaVersion(fresh.db), CurrentSchemaVersion());
        return describe(fresh.db);
    }
    int staff()
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息"))) << db.firstErrorText().toStdString();
        return rs.value(0).toInt();
    }
};

TEST_F(SchemaUpgradeTest, VersionOneUpgradedEqualsANewDatabase)
{
    for (size_t i = 0; i < SchemaSteps().size(); ++i)
        EXPECT_LE(SchemaSteps()[i].version, i == 0 ? 1 : SchemaSteps()[i - 1].version + 1) << "versions without a gap";
    ASSERT_GE(CurrentSchemaVersion(), 2);
    EXPECT_EQ(version(), 0);
    makeVersionOne();
    const QString before = describe(db);
    EXPECT_FALSE(before.contains(QString::fromUtf8(kSchemaVersionTable)));

    const SchemaUpgrade upgrade = UpgradeSchema(db);
    EXPECT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
    EXPECT_EQ(upgrade.from, 1);
    EXPECT_EQ(version(), CurrentSchemaVersion());
    EXPECT_EQ(describe(db), newDatabase());
    EXPECT_EQ(staff(), 2);  // the data stays

    EXPECT_EQ(UpgradeSchema(db).outcome, SchemaUpgrade::Outcome::Current);
}

// A database the program cannot bring up to date is left exactly as it was.
TEST_F(SchemaUpgradeTest, RefusedOrFailedUpgradeChangesNothing)
{
    const int current = CurrentSchemaVersion();
    std::vector<SchemaStep> faulty = SchemaSteps();
    faulty.push_back({current + 1,
                      {addTable({QStringLiteral("新表"), {col("ID", ColType::Identity), col("编号", ColType::Text)}}),
                       addStatement(QStringLiteral("INSERT INTO 无此表 (编号) VALUES (?)"), {QStringLiteral("1")})}});
    struct Case {
        const char* name;
        int startAt;  // 1 or the current version
        int newerBy;  // recorded versions above the program's
        const std::vector<SchemaStep>* steps;
        SchemaUpgrade::Outcome outcome;
    };
    const Case cases[] = {
        {"newer database", current, 1, &SchemaSteps(), SchemaUpgrade::Outcome::Newer},
        {"failing step after the first version", 1, 0, &faulty, SchemaUpgrade::Outcome::Failed},
        {"failing step on a current database", current, 0, &faulty, SchemaUpgrade::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase scratch;
        QString error;
        ASSERT_TRUE(scratch.setUp(&error, false)) << error.toStdString();
        db = scratch.db;
        if (c.startAt == 1)
            makeVersionOne();
        else
            makeCurrent();
        if (HasFatalFailure())
            return;
        if (c.newerBy) {
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {current + c.newerBy}));
        }
        const QString before = describe(db);
        const int startVersion = version();

        const SchemaUpgrade upgrade = UpgradeSchema(db, c.steps->back().version, *c.steps);
        EXPECT_EQ(upgrade.outcome, c.outcome);
        EXPECT_EQ(upgrade.from, startVersion);
        EXPECT_FALSE(upgrade.error.isEmpty());
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(describe(db), before);
        EXPECT_EQ(version(), startVersion);
        EXPECT_EQ(staff(), 2);
        db = ConnectionObject();
    }
}

// wbsetup, as a user runs it, on a home made by the first version.
TEST_F(SchemaUpgradeTest, WbsetupUpgradesAnExistingDatabase)
{
    const QString wbsetup = QCoreApplication::applicationDirPath() + QStringLiteral("/wbsetup");
    ASSERT_TRUE(QFile::exists(wbsetup)) << "build wbsetup first";
    struct Case {
        const char* name;
        bool embeddedOnly;
        QStringList args;
    };
    const Case cases[] = {
        {"server", false,
         {QStringLiteral("server"), QStringLiteral("--server"), scratch().server(), QStringLiteral("--login"),
          scratch().login(), QStringLiteral("--database"), QStringLiteral("CATALOG")}},
        {"demo", true, {QStringLiteral("demo"), QStringLiteral("--database"), QStringLiteral("CATALOG")}},
    };
    for (const Case& c : cases) {
        if (c.embeddedOnly && isPostgres())
            continue;
        SCOPED_TRACE(c.name);
        ScratchDatabase home;
        QString error;
        ASSERT_TRUE(home.setUp(&error, false)) << error.toStdString();
        db = home.db;
        makeVersionOne();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteClientFile({home.server(), home.login(), home.password(), home.catalog}));
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("CATALOG"), home.catalog);

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAREBOOK_DB_PASSWORD"), home.password());
        tool.setProcessEnvironment(env);
        tool.start(wbsetup, args);
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(version(), CurrentSchemaVersion());
        EXPECT_EQ(staff(), 2);  // no second set of demo data
        db = ConnectionObject();
    }
}

// The program's own preparation, on an existing database and on a newer one.
TEST_F(SchemaUpgradeTest, PrepareDatabaseUpgradesAndRefusesNewer)
{
    const ClientConfigRecord config{scratch().server(), scratch().login(), scratch().password(), scratch().catalog};
    makeVersionOne();
    QString error;
    ASSERT_TRUE(PrepareDatabase(config, true, &error)) << error.toStdString();
    EXPECT_EQ(version(), CurrentSchemaVersion());
    EXPECT_EQ(staff(), 2);

    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {CurrentSchemaVersion() + 1}));
    const QString before = describe(db);
    EXPECT_FALSE(PrepareDatabase(config, true, &error));
    EXPECT_TRUE(error.contains(QString::number(CurrentSchemaVersion() + 1))) << error.toStdString();
    EXPECT_EQ(describe(db), before);
}

}  // namespace
