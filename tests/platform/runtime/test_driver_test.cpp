// The test driver is strict, and the fixture's queries fail loudly: a test
// cannot pass while a message box it did not expect was shown, a queued
// answer went unused, or a fixture query failed.

#include "support/ProgramFixture.h"
#include "support/TestDriver.h"
#include "support/WarningTrap.h"
#include "support/windows/RuntimeTestWindow.h"

#include <gtest/gtest-spi.h>

namespace {

TEST(StrictDriver, AnUnexpectedMessageBoxFails)
{
    TestDriver driver;
    // The failure is raised inside message, so EXPECT_NONFATAL_FAILURE catches it, and its text
    // must name the box's message.
    EXPECT_NONFATAL_FAILURE(Runtime::instance().message(QStringLiteral("意外")), "unexpected message box: 意外");
}

TEST(StrictDriver, AnUnexpectedModalWindowFails)
{
    TestDriver driver;
    EXPECT_NONFATAL_FAILURE(Runtime::instance().openModal(QStringLiteral("RuntimeTestWindow")),
                            "unexpected modal window: RuntimeTestWindow");
    // The refused modal window is still torn down, so every window built is also destroyed.
    EXPECT_EQ(RuntimeTestWindow::created, RuntimeTestWindow::destroyed);
}

TEST(StrictDriver, AnswerAllLetsEverythingThrough)
{
    TestDriver driver;
    driver.answerAll();
    // answerAll gives a yes/no question IDYES and any other box IDOK, and lets modal windows open
    // without a handler.
    EXPECT_EQ(Runtime::instance().message(QStringLiteral("好?"), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(Runtime::instance().message(QStringLiteral("好")), IDOK);
    Runtime::instance().openModal(QStringLiteral("RuntimeTestWindow"));
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("RuntimeTestWindow")});
}

TEST(StrictDriver, UnusedAnswersFailWhenTheDriverGoes)
{
    const struct {
        const char* what;
        std::function<void(TestDriver&)> queue;
    } cases[] = {
        {"message answer", [](TestDriver& d) { d.answerMessages({IDOK}); }},
        {"modal window handler", [](TestDriver& d) { d.onModal(QStringLiteral("RuntimeTestWindow")); }},
        {"file dialog answer", [](TestDriver& d) { d.fileAnswers.push_back(QStringLiteral("a.grf")); }},
        {"text answer", [](TestDriver& d) { d.textAnswers.push_back(QStringLiteral("x")); }},
        {"colour answer", [](TestDriver& d) { d.colorAnswers.push_back(255); }},
    };
    for (const auto& c : cases) {
        // The driver is destroyed at the end of the block, which is when unused answers are
        // reported; the failure text must contain c.what.
        EXPECT_NONFATAL_FAILURE(
            {
                TestDriver driver;
                c.queue(driver);
            },
            c.what);
    }
}

class FixtureQueryTest : public ProgramTest {};

TEST_F(FixtureQueryTest, AFailingFixtureQueryFailsTheTest)
{
    // scalar and count report a failed query as a test failure rather than returning an empty
    // result quietly.
    EXPECT_NONFATAL_FAILURE(scalar(QStringLiteral("SELECT 名称 FROM 没有这个表")), "fixture query failed");
    EXPECT_NONFATAL_FAILURE(count(QStringLiteral("SELECT COUNT(*) FROM 没有这个表")), "fixture query failed");
    // A query without rows is no failure.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = ?"), {QStringLiteral("无")}), QString());
}

}  // namespace

namespace {

TEST(WarningTrap, CatchesWarningsAndLetsDebugLinesPass)
{
    WarningTrap trap;
    qDebug("a debug line");
    qWarning("window %s has no control %s", "X", "Y");
    // The trap lets this warning pass, so take returns only the first warning, and it empties the
    // trap as it does.
    qWarning("This plugin does not support raise()");
    EXPECT_EQ(trap.take(), QStringList{QStringLiteral("window X has no control Y")});
    EXPECT_TRUE(trap.warnings().isEmpty());
}

}  // namespace
