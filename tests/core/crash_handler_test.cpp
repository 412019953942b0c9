// The crash handler, seen from outside: this test program starts itself as
// a child that faults, and reads what the child wrote and how it ended.
#include "core/CrashHandler.h"
#include "support/ChildEntry.h"
#include "support/TestDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const char kCaseVariable[] = "WB_CRASH_CASE";
const char kDirVariable[] = "WB_CRASH_DIR";

void writeThroughNull()
{
    // A real fault: an address in the first page, which is never mapped. It
    // comes from outside, so the compiler cannot see it, and it is not null,
    // so the undefined-behaviour sanitizer leaves the fault to the handler.
    volatile int* p =
        reinterpret_cast<int*>(std::uintptr_t(16 + qEnvironmentVariableIntValue("WB_CRASH_ADDRESS")));
    *p = 1;
}

// The child of the tests below: faults as the case variable says.
WB_CHILD_ENTRY(CrashFault)
{
    const QString which = qEnvironmentVariable(kCaseVariable);
    const QString dir = qEnvironmentVariable(kDirVariable);
    const int fd = ::open(QFile::encodeName(dir + QStringLiteral("/report.txt")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    SetCrashReportFd(fd);
    SetCrashMessageProgram(dir + QStringLiteral("/show.sh"));
    InstallCrashHandler();
    if (which == QLatin1String("segv-main")) {
        writeThroughNull();
    } else if (which == QLatin1String("segv-worker")) {
        std::thread(writeThroughNull).join();
    } else if (which == QLatin1String("abort-main")) {
        std::abort();
    } else if (which == QLatin1String("throw-worker")) {
        std::thread([] { throw std::runtime_error("坏了"); }).join();
    } else if (which == QLatin1String("bad-alloc-worker")) {
        std::thread([] { throw std::bad_alloc(); }).join();
    }
    FAIL() << "the child did not fault";
}

// Under AddressSanitizer the sanitizer would catch the faults itself; the
// child leaves them to the program's handler, as a normal build does.
QString asanLeavesFatalSignalsToTheProgram()
{
    QStringList options;
    const QString given = qEnvironmentVariable("ASAN_OPTIONS");
    if (!given.isEmpty())
        options << given;
    options << QStringLiteral("handle_segv=0") << QStringLiteral("handle_sigbus=0")
            << QStringLiteral("handle_sigfpe=0") << QStringLiteral("handle_sigill=0");
    return options.join(QLatin1Char(':'));
}

TEST(CrashHandler, FaultWritesTheMessageLetsAFreshProcessShowItAndEndsWithMinusOne)
{
    const struct {
        const char* which;
        const char* message;
        const char* number;
    } cases[] = {
        {"segv-main", "Segmentation fault", "11"},
        {"segv-worker", "Segmentation fault", "11"},
        {"abort-main", "Aborted", "6"},
        {"throw-worker", "坏了", "0"},
        // Out of memory: the message and its number apart, not "std::bad_alloc0".
        {"bad-alloc-worker", "std::bad_alloc", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Stands in for the program's own copy that shows the message box.
        const QString show = dir.filePath(QStringLiteral("show.sh"));
        {
            QFile f(show);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/shown.txt\"\n");
        }
        ASSERT_TRUE(QFile::setPermissions(show, QFile::permissions(show) | QFile::ExeOwner));

        QProcess child;
        ASSERT_NO_FATAL_FAILURE(RunThisProgramAsChild(
            child, QStringLiteral("CrashFault"),
            {{QString::fromLatin1(kCaseVariable), QString::fromLatin1(c.which)},
             {QString::fromLatin1(kDirVariable), dir.path()},
             {QStringLiteral("ASAN_OPTIONS"), asanLeavesFatalSignalsToTheProgram()}}));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 255);  // -1

        QFile report(dir.filePath(QStringLiteral("report.txt")));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        const QString expected =
            QString::fromUtf8(c.message) + QStringLiteral(" (") + QString::fromLatin1(c.number) + QStringLiteral(")");
        const QRegularExpression line(QStringLiteral("^抱歉,程序崩溃了。出错代码:(-?\\d+)\r\n\r\n") +
                                      QRegularExpression::escape(expected) + QStringLiteral("\n$"));
        const QRegularExpressionMatch m = line.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();

        QFile shown(dir.filePath(QStringLiteral("shown.txt")));
        ASSERT_TRUE(shown.open(QIODevice::ReadOnly)) << "the message process did not run";
        EXPECT_EQ(QString::fromUtf8(shown.readAll()).split(QLatin1Char('\n')),
                  (QStringList{QStringLiteral("--crash-message"), m.captured(1), QString::fromUtf8(c.message),
                               QString::fromLatin1(c.number), QString()}));
    }
}

TEST(CrashHandler, FreshProcessShowsTheMessageFromItsArguments)
{
    TestDriver driver;
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_FALSE(ShowCrashMessageFromArguments({program}));
    EXPECT_FALSE(ShowCrashMessageFromArguments({program, QStringLiteral("--other"), QStringLiteral("5"),
                                                 QStringLiteral("Segmentation fault"), QStringLiteral("11")}));
    EXPECT_TRUE(driver.messages.empty());
    driver.answerMessages({IDOK});
    EXPECT_TRUE(ShowCrashMessageFromArguments({program, QStringLiteral("--crash-message"), QStringLiteral("5"),
                                                QStringLiteral("Segmentation fault"), QStringLiteral("11")}));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("抱歉,程序崩溃了。出错代码:5\r\n\r\nSegmentation fault (11)"));
    EXPECT_EQ(driver.messages[0].title, QStringLiteral("出错提示"));
    EXPECT_EQ(driver.terminateCodes, std::vector<int>{-1});
}

}  // namespace
