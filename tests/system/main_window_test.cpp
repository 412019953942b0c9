// What the two main windows share, each edition with its own texts and log
// lines: the exit question, re-login and the password change.

#include "assets/AssetMainWindow.h"
#include "core/Globals.h"
#include "support/ProgramFixture.h"
#include "system/MainWindowShared.h"
#include "system/WarehouseMainWindow.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }
    // The window's menu item of that text.
    static QAction* menuItem(WindowBase* w, const QString& text)
    {
        for (QAction* a : w->form()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    int logLines() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 <> '登录固定资产管理系统'")); }
    Runtime& rt = Runtime::instance();
};

TEST_F(MainWindowTest, TheAssetEditionAsksBeforeItEndsAndWritesNoLogLine)
{
    WindowBase* w = rt.openWindow(QStringLiteral("AssetMainWindow"));
    ASSERT_NE(w, nullptr);
    driver.answerMessages({IDNO, IDYES});
    w->form()->close();
    EXPECT_FALSE(w->isClosed());
    EXPECT_TRUE(driver.exitCodes.empty());

    w->form()->close();
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{QStringLiteral("即将退出固定资产管理系统,是否允许该操作继续执行?"),
                           QStringLiteral("即将退出固定资产管理系统,是否允许该操作继续执行?")}));
    EXPECT_EQ(driver.messages.back().style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_EQ(logLines(), 0);
}

TEST_F(MainWindowTest, ReloginStartsANewCopyAndLogsAsTheEditionSays)
{
    const struct {
        const char* window;
        int logLines;
    } cases[] = {{"AssetMainWindow", 0}, {"WarehouseMainWindow", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
        driver.started.clear();
        driver.exitCodes.clear();
        rt.resetEnded();
        WindowBase* w = rt.openWindow(QString::fromUtf8(c.window));
        ASSERT_NE(w, nullptr);
        QAction* relogin = menuItem(w, QStringLiteral("重新登录"));
        ASSERT_NE(relogin, nullptr);
        relogin->trigger();
        ASSERT_EQ(driver.started.size(), 1u);
        EXPECT_EQ(driver.started[0].program, Runtime::programFile());
        EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = '退出重登'")), c.logLines);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志")), c.logLines);
        w->close();
    }
}

TEST_F(MainWindowTest, BothEditionsOpenThePasswordChange)
{
    for (const char* window : {"AssetMainWindow", "WarehouseMainWindow"}) {
        SCOPED_TRACE(window);
        WindowBase* w = rt.openWindow(QString::fromUtf8(window));
        ASSERT_NE(w, nullptr);
        QAction* change = menuItem(w, QStringLiteral("修改密码"));
        ASSERT_NE(change, nullptr);
        driver.onModal(QStringLiteral("ChangePasswordWindow"));
        change->trigger();
        w->close();
    }
    EXPECT_EQ(driver.modalsOpened,
              (QStringList{QStringLiteral("ChangePasswordWindow"), QStringLiteral("ChangePasswordWindow")}));
}

TEST_F(MainWindowTest, SystemMenuActionsNotInThisBuildSaySo)
{
    driver.answerMessages({IDOK});
    RunSystemMenuAction(SystemMenuAction::Calculator, AssetEdition());
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该功能尚未提供")});
    EXPECT_TRUE(driver.started.empty());
    EXPECT_TRUE(driver.exitCodes.empty());
}

}  // namespace
