// The program's shared services when the server restarts, stops and starts
// again under a logged-in user: the plug-in's borrowed connection, the
// start-up count's worker and the right checks go on with the mended
// connection, and a right that cannot be looked up is said to be a database
// fault, never a missing right. PostgreSQL, on a cluster of the test's own.
#include "core/PluginTestSupport.h"

#include "approval/WorkReminderWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Startup.h"
#include "support/OwnPostgresCluster.h"
#include "support/ProgramFixture.h"
#include "support/windows/RuntimeTestWindow.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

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
    ASSERT_TRUE(LookUpPermission(employee, QStringLiteral("50")).hasPassed());
    const QString plugin = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Velquin.dll"));
    SetPendingWorkCounter([](ConnectionObject& connection) {
        const Lookup<qint64> n = QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息"));
        if (!n.isFound())
            return false;
        AppendWorkResult(QString::number(n.value()));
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

// The home page with the server down says so once, as every other window
// does, and shows no count; 刷新显示 says it again until the server is back.
TEST_F(LostServerTest, TheHomePageSaysOnceThatTheServerIsDownAndShowsNoCount)
{
    const auto caption = [](WindowBase* w, const char* name) {
        if (auto* b = w->form()->findChild<QPushButton*>(QString::fromUtf8(name)))
            return b->text();
        return w->control<QLabel>(QString::fromUtf8(name))->text();
    };
    const auto opened = Runtime::instance().openWindow(QStringLiteral("WorkReminderWindow"));
    auto* home = qobject_cast<WorkReminderWindow*>(opened);
    ASSERT_NE(home, nullptr) << "the home page did not open";
    home->activated();
    home->waitForCounters();
    ProcessEvents();
    ASSERT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
    home->close();
    ProcessEvents();

    ASSERT_TRUE(cluster().stopServer()) << cluster().error().toStdString();
    driver.answerMessages({IDOK});
    home = qobject_cast<WorkReminderWindow*>(Runtime::instance().openWindow(QStringLiteral("WorkReminderWindow")));
    ASSERT_NE(home, nullptr);
    home->activated();
    home->waitForCounters();
    ProcessEvents();
    ASSERT_EQ(driver.messages.size(), 1u) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n") + kServerUnreachableMessage))
        << driver.messages[0].text.toStdString();
    for (const auto& [control, text] : {std::pair{"超级按钮1", "需要审核的单据：未知"},
                                        std::pair{"LB_固定资产数量", "已录固定资产数：未知"},
                                        std::pair{"Cbutton_本日生日员工", "本日生日的员工：未知"},
                                        std::pair{"Cbutton_本月生日员工", "本月生日的员工：未知"},
                                        std::pair{"Cbutton_库存上下限警报", "库存上下限警报：未知"}})
        EXPECT_EQ(caption(home, control), QString::fromUtf8(text));

    driver.answerMessages({IDOK});
    home->control<QPushButton>(QStringLiteral("超级链接框2"))->click();
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n") + kServerUnreachableMessage));

    ASSERT_TRUE(cluster().startServer()) << cluster().error().toStdString();
    home->control<QPushButton>(QStringLiteral("超级链接框2"))->click();
    EXPECT_EQ(driver.messages.size(), 2u);
    for (const char* control : {"超级按钮1", "Cbutton_库存上下限警报"})
        EXPECT_TRUE(caption(home, control).endsWith(QStringLiteral("个"))) << caption(home, control).toStdString();
}

}  // namespace
