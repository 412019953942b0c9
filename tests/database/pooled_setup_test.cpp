// A site whose desks reach the server through a connection pooler
// (PgBouncer in session pooling, its defaults otherwise) prepares its
// database with wbsetup through it, the program connects through it from
// the Client.dat wbsetup wrote, and backs up and restores through it.
// PostgreSQL only, on a pooler of the test's own.
#include "support/PgPooler.h"
#include "support/TestDatabase.h"

#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "platform/data/SqlDialect.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace {

class PooledSetupTest : public TestDatabase {
protected:
    bool withSchema() const override { return false; }
};

qint64 staff(ConnectionObject& c)
{
    RecordsetObject rs;
    rs.setActiveConnection(c);
    return rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息")) ? rs.value(0).toLongLong() : -1;
}

}  // namespace

TEST_F(PooledSetupTest, WbsetupAndTheProgramConnectBackUpAndRestoreThroughThePooler)
{
    SKIP_WITHOUT_POOLER();
    const QString wbsetup = QCoreApplication::applicationDirPath() + QStringLiteral("/wbsetup");
    ASSERT_TRUE(QFile::exists(wbsetup)) << "build wbsetup first";
    PgPooler pooler(scratch());
    ASSERT_TRUE(pooler.isUp()) << pooler.error().toStdString();
    // A database wbsetup makes itself, through the pooler's maintenance
    // session; the test's own goes unused.
    const QString catalog = scratch().catalog + QStringLiteral("_pooled");
    struct Dropped {
        QString connection;
        ~Dropped() { DropDatabase(connection); }
    } dropped{BuildConnectionString({scratch().server(), scratch().login(), scratch().password(), catalog})};

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAREBOOK_DB_PASSWORD"), scratch().password());
    tool.setProcessEnvironment(env);
    tool.start(wbsetup, {QStringLiteral("server"), QStringLiteral("--server"), pooler.server(), QStringLiteral("--login"),
                         scratch().login(), QStringLiteral("--database"), catalog, QStringLiteral("--demo")});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    // The program, as it starts, from the Client.dat wbsetup wrote.
    ASSERT_EQ(LoadClientConfig(), ClientFileState::Loaded);
    const QString connectionString = BuildConnectionString();
    const ConnectionSettings settings = ConnectionSettings::parse(connectionString);
    ASSERT_EQ(settings.dataSource, pooler.server());
    ConnectionObject program;
    ASSERT_TRUE(program.open(connectionString)) << program.firstErrorText().toStdString();
    const qint64 demoStaff = staff(program);
    EXPECT_GT(demoStaff, 0) << program.firstErrorText().toStdString();
    RecordsetObject rs;
    rs.setActiveConnection(program);
    ASSERT_TRUE(rs.open(QStringLiteral("SHOW lock_timeout"))) << program.firstErrorText().toStdString();
    EXPECT_EQ(rs.text(0).toStdString(), QStringLiteral("%1s").arg(CurrentServerWaits().lockWaitMs / 1000).toStdString());

    // Backed up (pg_dump) and restored (the maintenance session, pg_restore,
    // the swap) through the pooler.
    const SqlDialect& engine = SqlDialect::forSettings(settings);
    const QString file = home + QStringLiteral("/pooled.backup");
    QString error;
    ASSERT_TRUE(engine.backupDatabase(settings, file, &error)) << error.toStdString();
    ASSERT_TRUE(program.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别) VALUES ('1000099', '后来的', 1)")))
        << program.firstErrorText().toStdString();
    ASSERT_EQ(staff(program), demoStaff + 1);
    QString staged;
    ASSERT_TRUE(engine.restoreToNewDatabase(settings, file, &staged, &error)) << error.toStdString();
    program.close();
    ASSERT_TRUE(engine.replaceDatabase(settings, staged, &error)) << error.toStdString();
    ASSERT_TRUE(program.open(connectionString)) << program.firstErrorText().toStdString();
    EXPECT_EQ(staff(program), demoStaff);
}
