// What the two main windows share, each edition with its own texts and log
// lines: the exit question, re-login, the password change and the
// system-menu actions.

#include "assets/AssetMainWindow.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/MainWindowShared.h"
#include "core/PluginHost.h"
#include "support/ProgramFixture.h"
#include "system/WarehouseMainWindow.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

// Logs in as admin without the edition box, so the only log line is the asset system's login,
// which logLines leaves out.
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
        // Searches every QAction under the form by exact text and gives the first match, or
        // nullptr so callers can assert on it.
        for (QAction* a : w->form()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    int logLines() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 <> '登录固定资产管理系统'")); }
};

TEST_F(MainWindowTest, TheAssetEditionAsksBeforeItEndsAndWritesNoLogLine)
{
    WindowBase* w = rt.openWindow(QStringLiteral("AssetMainWindow"));
    ASSERT_NE(w, nullptr);
    // The first close is answered No and the window stays open with no exit; the second is
    // answered Yes and the program ends with code 0.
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
        // Each round starts with an empty log and fresh driver records, and resetEnded undoes the
        // previous round's end of the program.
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
        // The new copy is the same program file.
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
        // With no callback, the driver only records the modal, so modalsOpened shows one opening
        // per window.
        driver.onModal(QStringLiteral("ChangePasswordWindow"));
        change->trigger();
        w->close();
    }
    EXPECT_EQ(driver.modalsOpened,
              (QStringList{QStringLiteral("ChangePasswordWindow"), QStringLiteral("ChangePasswordWindow")}));
}

TEST_F(MainWindowTest, TheAssetEditionRunsTheSharedSystemMenuActions)
{
    int backups = 0, shrinks = 0;
    // Backup and shrink are replaced by counters, so the test sees whether each ran.
    MainWindowRoutines().backup = [&] { ++backups; };
    MainWindowRoutines().shrink = [&] { ++shrinks; };
    // The expected program for 计算器 is calc-program alone: the first word of the setting, without
    // its argument.
    qputenv("WAREBOOK_CALCULATOR", "calc-program --one");
    qputenv("WAREBOOK_NOTEPAD", "notes-program");
    const QString employee = gCurrentUser.Employee.code;
    const struct {
        const char* item;
        const char* right;      // "" none
        int answer;             // the answer to the question asked, 0 none
        const char* message;    // what the user is told or asked
        const char* program;    // the outside program started
        int backups, shrinks;
    } cases[] = {
        {"数据备份", "50", IDYES, "将备份数据库，请确定要这么做吗？", "", 1, 0},
        {"压缩数据库", "88", 0, "", "", 0, 1},
        {"数据初始化", "87", IDOK, "", "", 0, 0},
        {"计算器", "", 0, "", "calc-program", 0, 0},
        {"记事本", "", 0, "", "notes-program", 0, 0},
        {"屏幕锁", "", IDOK, "", "", 0, 0},
    };
    WindowBase* w = rt.openWindow(QStringLiteral("AssetMainWindow"));
    ASSERT_NE(w, nullptr);
    // Every item runs twice: with rights 50, 87 and 88 granted, and with none.
    for (const bool granted : {true, false}) {
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 权限=? WHERE 编号=?"),
                               {granted ? QStringLiteral("$50$87$88$") : QString(), employee}));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.item) + (granted ? " (granted)" : " (no rights)"));
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
            driver.messages.clear();
            driver.started.clear();
            backups = shrinks = 0;
            // Refused only when the item needs a right and none is granted; then
            // kNoPermissionMessage is the one message and nothing runs or starts.
            const bool refused = !granted && *c.right;
            QString message = QString::fromUtf8(c.message);
            if (refused) {
                driver.answerMessages({IDOK});
                message = kNoPermissionMessage;
            } else if (c.answer) {
                driver.answerMessages({c.answer});
                // An answered item with no message of its own stands for a plug-in that fails to
                // load: 屏幕锁 expects the lock message with Brakin.dll's path, 数据初始化 the plug-in
                // message with Tesmond.dll's.
                if (message.isEmpty() && QString::fromUtf8(c.item) == u"屏幕锁")  // the lock is not there
                    message = kScreenLockMissingMessage + PluginLibraryPath(QStringLiteral("\\Brakin.dll"));
                else if (message.isEmpty())  // the plug-in is not there
                    message = kPluginLoadFailedMessage + PluginLibraryPath(QStringLiteral("\\Tesmond.dll"));
            }
            QAction* item = menuItem(w, QString::fromUtf8(c.item));
            ASSERT_NE(item, nullptr);
            item->trigger();
            EXPECT_EQ(driver.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
            QStringList started;
            for (const auto& s : driver.started)
                started << s.program;
            // An outside program starts only for an item that names one and is not refused.
            EXPECT_EQ(started, !refused && *c.program ? QStringList{QString::fromUtf8(c.program)} : QStringList());
            EXPECT_EQ(backups, refused ? 0 : c.backups);
            EXPECT_EQ(shrinks, refused ? 0 : c.shrinks);
            EXPECT_EQ(logLines(), 0);
            // No system-menu item ends the program.
            EXPECT_TRUE(driver.exitCodes.empty());
        }
    }
    // Restores the real routines and unsets the program settings so later tests are not affected.
    ResetAdministrativeRoutines();
    qunsetenv("WAREBOOK_CALCULATOR");
    qunsetenv("WAREBOOK_NOTEPAD");
}

}  // namespace
