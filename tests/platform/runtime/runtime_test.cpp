#include "platform/runtime/WindowRuntime.h"
#include "platform/runtime/WorkerThread.h"
#include "support/TestDriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A window whose events are counted; its may-close answer is settable.
class RuntimeTestWindow : public WindowBase {
public:
    RuntimeTestWindow() : WindowBase(QStringLiteral("RuntimeTestWindow")) {}
    static inline int created = 0, destroyed = 0, firstActivations = 0;
    static inline bool mayClose = true;

protected:
    void onCreate() override
    {
        ++created;
        connect(control<QPushButton>(QStringLiteral("Button_确定")), &QPushButton::clicked, this, [this] {
            setResult(control<QLineEdit>(QStringLiteral("Edit_名称"))->text().size());
            close();
        });
    }
    bool onMayClose() override { return mayClose; }
    void onDestroy() override { ++destroyed; }
    void onFirstActivate() override { ++firstActivations; }
};
WB_REGISTER_WINDOW(RuntimeTestWindow);

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RuntimeTestWindow::created = RuntimeTestWindow::destroyed = RuntimeTestWindow::firstActivations = 0;
        RuntimeTestWindow::mayClose = true;
    }
    TestDriver driver;
    Runtime& rt = Runtime::instance();
};

TEST_F(RuntimeTest, ModelessWindowIsRegisteredUntilClosed)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("测试窗口"));
    EXPECT_EQ(RuntimeTestWindow::created, 1);
    EXPECT_TRUE(rt.isOpen(QStringLiteral("RuntimeTestWindow")));
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("RuntimeTestWindow")});
    w->close();
    EXPECT_FALSE(rt.isOpen(QStringLiteral("RuntimeTestWindow")));
    EXPECT_EQ(RuntimeTestWindow::destroyed, 1);
}

TEST_F(RuntimeTest, UnknownWindowOpensNothing)
{
    EXPECT_EQ(rt.openWindow(QStringLiteral("NoSuchWindow")), nullptr);
}

TEST_F(RuntimeTest, ModalHandlerDrivesControlsByName)
{
    driver.onModal(QStringLiteral("RuntimeTestWindow"), [](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(QStringLiteral("五个字符的"));
        w->control<QPushButton>(QStringLiteral("Button_确定"))->click();
    });
    EXPECT_EQ(rt.openModal(QStringLiteral("RuntimeTestWindow")), 5);
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("RuntimeTestWindow")});
    EXPECT_EQ(RuntimeTestWindow::destroyed, 1);
}

TEST_F(RuntimeTest, UserCloseAsksMayClose)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    RuntimeTestWindow::mayClose = false;
    w->form()->close();
    EXPECT_FALSE(w->isClosed());
    RuntimeTestWindow::mayClose = true;
    w->form()->close();
    EXPECT_TRUE(w->isClosed());
}

TEST_F(RuntimeTest, MessagesTakeQueuedAnswersAndAreRecorded)
{
    driver.answerMessages({IDNO});
    EXPECT_EQ(rt.message(QStringLiteral("继续?"), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(rt.message(QStringLiteral("再来?"), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(rt.message(QStringLiteral("好"), MB_ICONINFORMATION, QStringLiteral("出错提示")), IDOK);
    ASSERT_EQ(driver.messages.size(), 3u);
    EXPECT_EQ(driver.messages[0].title, QStringLiteral("信息："));
    EXPECT_EQ(driver.messages[2].title, QStringLiteral("出错提示"));
    EXPECT_EQ(driver.messages[2].style, MB_ICONINFORMATION);
}

TEST_F(RuntimeTest, EndProgramLeavesModalLoops)
{
    driver.onModal(QStringLiteral("RuntimeTestWindow"), [this](WindowBase*) { rt.endProgram(3); });
    rt.openModal(QStringLiteral("RuntimeTestWindow"));
    EXPECT_TRUE(rt.ended());
    EXPECT_EQ(rt.exitCode(), 3);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{3});
}

TEST_F(RuntimeTest, FirstActivationRunsOnce)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    w->activated();
    w->activated();
    EXPECT_EQ(RuntimeTestWindow::firstActivations, 1);
}

TEST_F(RuntimeTest, TimerRoutineCanKillItsTimer)
{
    int runs = 0;
    int id = 0;
    id = rt.setTimer(1000, [&] {
        ++runs;
        rt.killTimer(id);
    });
    EXPECT_TRUE(rt.fireTimer(id));
    EXPECT_FALSE(rt.fireTimer(id));
    EXPECT_FALSE(rt.hasTimer(id));
    EXPECT_EQ(runs, 1);
}

TEST_F(RuntimeTest, WaitEndsWhenWorkIsDone)
{
    std::atomic<bool> go{false};
    auto worker = WorkerThread::start([&] {
        while (!go)
            std::this_thread::yield();
    });
    QTimer::singleShot(20, [&] { go = true; });
    EXPECT_TRUE(rt.waitWithEvents([&] { return worker->finished(); }, 5000));
}

TEST_F(RuntimeTest, WaitGivesUpAfterIdleTime)
{
    EXPECT_FALSE(rt.waitWithEvents([] { return false; }, 50));
}

}  // namespace
