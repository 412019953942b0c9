// The program's shared services when the server restarts, stops and starts
// again under a logged-in user: the plug-in's borrowed connection, the
// start-up count's worker and the right checks go on with the mended
// connection, and a right that cannot be looked up is said to be a database
// fault, never a missing right. PostgreSQL, on a cluster of the test's own.
#include "core/PluginTestSupport.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Startup.h"
#include "support/OwnPostgresCluster.h"
#include "support/ProgramFixture.h"
#include "support/windows/RuntimeTestWindow.h"

namespace {

const QString kTestWindow = QStringLiteral("RuntimeTestWindow");

class LostServerTest : public OnOwnPostgresCluster<ProgramTest> {
protected:
    void SetUp() override
    {
        OnOwnPostgresCluster::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
        if (!Runtime::instance().hasWindowClass(QStringLiteral("WorkReminderWindow")))
            Runtime::instance().registerWindow(QStringLiteral("WorkReminderWindow"), [] {
                return new RuntimeTestWindow(QStringLiteral("WorkReminderWindow"));
            });
    }
    void TearDown() override
    {
        WaitForStartupCount();
        SetPendingWorkCounter(nullptr);
        OnOwnPostgresCluster::TearDown();
    }
};

TEST_F(LostServerTest, PlugInsWorkersAndRightsGoOnAfterARestartAndSayWhenTheServerIsDown)
{
    const QString employee = gCurrentUser.Employee.code;
    ASSERT_EQ(LookUpPermission(employee, QStringLiteral("50")), PermissionAnswer::Granted);
    const QString plugin = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Velquin.dll"));
    SetPendingWorkCounter([](ConnectionObject& connection) {
        const qint64 n = QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息"));
        if (n < 0)
            return false;
        AppendWorkResult(QString::number(n));
        return true;
    });

    ASSERT_TRUE(cluster().restartServer()) << cluster().error().toStdString();
    // The plug-in's first statement meets the ended session of the
    // connection it borrowed, and reads on the new one.
    driver.onModal(kTestWindow, [](WindowBase*) {});
    EXPECT_TRUE(CallPlugin(QStringLiteral("\\Velquin.dll")));
    const PluginCallRecord* record = RecordOf(plugin);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->queried, gCurrentUser.Employee.name);
    // The start-up count on its worker, and the right checks.
    gHomeResults.clear();
    Runtime::instance().fireTimer(ScheduleStartupSequence());
    EXPECT_EQ(gHomeResults, QStringList{QString::number(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息")))});
    EXPECT_TRUE(CheckPermission(QStringLiteral("50")));
    EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();

    ASSERT_TRUE(cluster().stopServer()) << cluster().error().toStdString();
    EXPECT_FALSE(HasPermission(employee, QStringLiteral("50")));
    driver.answerMessages({IDOK});
    EXPECT_FALSE(CheckPermission(QStringLiteral("50")));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n") + kServerUnreachableMessage))
        << driver.messages[0].text.toStdString();

    ASSERT_TRUE(cluster().startServer()) << cluster().error().toStdString();
    EXPECT_TRUE(CheckPermission(QStringLiteral("50")));
    EXPECT_EQ(driver.messages.size(), 1u);
}

}  // namespace
