/*
 * Runs the plug-in call path against a database opened by ProgramConnectionTest, with gCurrentUser
 * filled in and stored in 员工信息 before each test. The recording plug-in keeps a PluginCallRecord,
 * and RecordOf(path) reads it back, so the tests can see whether the entry ran and what it read
 * through the host's connection, user and item. logLines reads back each 系统日志 row LaunchPlugin
 * wrote. TestDriver answers the modal window the plug-in opens and the messages the host shows.
 * Any test that expects the plug-in to run must call driver.onModal before the call.
 */
#include "core/PluginTestSupport.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PluginHost.h"
#include "support/ProgramFixture.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Plug-ins over an open database: the user's rights decide, the system log
// records the use.
class PluginLaunchTest : public ProgramConnectionTest {
protected:
    void SetUp() override
    {
        ProgramConnectionTest::SetUp();
        // A failed base SetUp leaves no usable connection, so the insert below is skipped.
        if (HasFatalFailure())
            return;
        gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("王小明")};
        gCurrentUser.Department = {QStringLiteral("30001"), QStringLiteral("仓储部")};
        gCurrentUser.Company = {QStringLiteral("20001"), QStringLiteral("总公司")};
        gCurrentUser.Rights = QStringLiteral("87$96");
        // The recording plug-in looks up this 编号 in 员工信息, so its 名称 becomes r->queried only
        // because this row exists.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息(编号,名称,权限) VALUES(?,?,?)"),
                               {gCurrentUser.Employee.code, gCurrentUser.Employee.name, gCurrentUser.Rights}))
            << db.firstErrorText().toStdString();
    }

    // The 操作事件 of every 系统日志 row, with its user columns checked.
    QStringList logLines()
    {
        // EXPECT rather than ASSERT is used in this method, because gtest's ASSERT macros can only
        // be used in functions that return void.
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 公司, 部门, 操作员, 操作事件 FROM 系统日志 ORDER BY ID")))
            << db.firstErrorText().toStdString();
        QStringList lines;
        for (; rs.hasRow(); rs.moveNext()) {
            // Each log row must carry the names SetUp put in gCurrentUser, so the launcher logs as
            // the current user.
            EXPECT_EQ(rs.text(QStringLiteral("公司")), QStringLiteral("总公司"));
            EXPECT_EQ(rs.text(QStringLiteral("部门")), QStringLiteral("仓储部"));
            EXPECT_EQ(rs.text(QStringLiteral("操作员")), QStringLiteral("王小明"));
            lines << rs.text(QStringLiteral("操作事件"));
        }
        return lines;
    }

    TestDriver driver;
};

TEST_F(PluginLaunchTest, PluginWorksOnTheHostsOpenConnection)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Velquin.dll"));
    const ConnectionObject before = gConnection;
    // The recording plug-in runs a modal RuntimeTestWindow before it returns, and this queues the
    // driver's answer to it.
    driver.onModal(QStringLiteral("RuntimeTestWindow"));

    EXPECT_TRUE(CallPlugin(QStringLiteral("\\Velquin.dll")));

    const PluginCallRecord* r = RecordOf(path);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->connectionOpen);
    EXPECT_EQ(r->queried, QStringLiteral("王小明"));
    // The host's connection object must be the same instance after the call and still open, so the
    // plug-in used it without replacing it.
    EXPECT_TRUE(gConnection.sameInstance(before));
    EXPECT_TRUE(gConnection.isOpen());
}

TEST_F(PluginLaunchTest, LauncherChecksRightThenLogsThenCalls)
{
    const struct {
        QString code;
        QString logLine;
        bool called;
        QStringList messages;
    } cases[] = {
        {QString(), QStringLiteral("查看物品入库明细"), true, {}},
        {QStringLiteral("96"), QStringLiteral("查看系统日志"), true, {}},
        {QStringLiteral("87"), QString(), true, {}},
        {QStringLiteral("90"), QStringLiteral("查看系统日志"), false, {kNoPermissionMessage}},
        {QStringLiteral("9"), QString(), false, {kNoPermissionMessage}},
    };
    // Each case gets its own library name, Case1.dll, Case2.dll and so on, so each has its own
    // record and a call count of 1 belongs to that case alone.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " " + c.logLine.toStdString());
        const QString library = QStringLiteral("\\Case%1.dll").arg(++n);
        const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), library);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
        driver.messages.clear();
        if (c.called)
            driver.onModal(QStringLiteral("RuntimeTestWindow"));
        // One IDOK is queued for each message the case expects.
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            driver.answerMessages({IDOK});

        LaunchPlugin(library, c.code, c.logLine);

        const PluginCallRecord* r = RecordOf(path);
        // A missing record counts the same as no call. With rights "87$96", the empty code and the
        // codes 87 and 96 call the plug-in; 90 and the prefix 9 do not.
        EXPECT_EQ(r != nullptr && r->calls == 1, c.called);
        EXPECT_EQ(driver.messageTexts(), c.messages);
        // A log line is expected only when the plug-in is called and the case gives a line. A
        // refused launch or an empty logLine leaves 系统日志 empty.
        EXPECT_EQ(logLines(), c.called && !c.logLine.isEmpty() ? QStringList{c.logLine} : QStringList{});
    }
}

TEST_F(PluginLaunchTest, LauncherPassesItsItem)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Frandol.dll"));
    CodeNamePair warehouse{QStringLiteral("60001"), QStringLiteral("一号仓库")};
    driver.onModal(QStringLiteral("RuntimeTestWindow"));

    LaunchPlugin(QStringLiteral("\\Frandol.dll"), QStringLiteral("96"), QString(), &warehouse);

    const PluginCallRecord* r = RecordOf(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->item, &warehouse);
    EXPECT_EQ(r->itemSeen.name, QStringLiteral("一号仓库"));
}

TEST_F(PluginLaunchTest, MissingLibraryIsReportedAfterTheLogLine)
{
    // The load-failure message is answered in advance, because the library is never installed.
    driver.answerMessages({IDOK});
    LaunchPlugin(QStringLiteral("\\Pembrik.dll"), QString(), QStringLiteral("查看销售汇总"));

    // The log line is written even though the library then fails to load, and the message names
    // the library's full path.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("查看销售汇总")});
    EXPECT_EQ(driver.messageTexts(),
              QStringList{kPluginLoadFailedMessage + PluginLibraryPath(QStringLiteral("\\Pembrik.dll"))});
}

}  // namespace
