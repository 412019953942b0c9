// The long day: every registered window opened and closed round after round
// on the demo database, with the resident memory after each round. Memory
// the windows leave behind for good shows as a rise that does not level off.
// It takes minutes, so it is not part of the suite; run it by name:
//
//   QT_QPA_PLATFORM=offscreen build/bin/system_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WindowSoak*'
//
// WAREBOOK_SOAK_ROUNDS sets the rounds (default 1500) and
// WAREBOOK_SOAK_WINDOWS a comma-separated list of window names (default every
// registered window). Under a real display (QT_QPA_PLATFORM=xcb) each window
// waits until it is shown and painted. docs/testing.md holds the figures.

#include "core/Globals.h"
#include "support/ProgramFixture.h"

#include <QTest>
#include <QWindow>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Resident memory in KB after the heap's free memory is given back, so that
// what is counted is what the program still holds.
long residentKb()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What SQLite holds, its page cache first: the windows write log lines, so
// the database grows, and each connection keeps up to 32 MB of its pages.
long sqliteKb()
{
    return long(sqlite3_memory_used() / 1024);
}

int soakRounds()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("WAREBOOK_SOAK_ROUNDS", &ok);
    return ok && rounds > 1 ? rounds : 1500;
}

class WindowSoakTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    }

    void openAndClose(const QString& name)
    {
        // The windows that act on one asset close at once when none is handed over.
        rt.handOver().assetNumber = QStringLiteral("GDZC2026000001");
        WindowBase* w = rt.openWindow(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        ProcessEvents();
        if (QWidget* form = w->isClosed() ? nullptr : w->form()) {
            if (form->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
                (void)QTest::qWaitForWindowExposed(form->window());
                ProcessEvents();
            }
        }
        if (!w->isClosed())
            w->close();
        ProcessEvents();
        // What the driver records grows with every open; the soak measures
        // the program, not the record.
        driver.messages.clear();
        driver.modalsOpened.clear();
        driver.windowsOpened.clear();
        driver.exitCodes.clear();
        rt.resetEnded();  // a main window ends the program when it closes
    }
};

TEST_F(WindowSoakTest, DISABLED_EveryWindowRoundAfterRoundLevelsOff)
{
    QStringList names = qEnvironmentVariable("WAREBOOK_SOAK_WINDOWS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (names.isEmpty())
        names = rt.windowClasses();
    ASSERT_FALSE(names.isEmpty());
    driver.answerAll();
    const int rounds = soakRounds();

    std::vector<long> rss;
    std::vector<long> sqlite;
    rss.reserve(rounds + 1);
    sqlite.reserve(rounds + 1);
    rss.push_back(residentKb());
    sqlite.push_back(sqliteKb());
    for (int round = 1; round <= rounds; ++round) {
        for (const QString& name : names) {
            openAndClose(name);
            if (HasFatalFailure())
                return;
        }
        rss.push_back(residentKb());
        sqlite.push_back(sqliteKb());
        std::printf("round %d rss %ld KB sqlite %ld KB\n", round, rss.back(), sqlite.back());
        std::fflush(stdout);
    }

    const int half = rounds / 2;
    auto perRound = [&](const std::vector<long>& kb, int from, int to) { return double(kb[to] - kb[from]) / (to - from); };
    const double secondHalf = perRound(rss, half, rounds);
    const double sqliteSecondHalf = perRound(sqlite, half, rounds);
    std::printf("%d windows a round on %s: %ld -> %ld KB over %d rounds; first half %.2f KB a round, "
                "second half %.2f KB a round (%.3f KB a window), of which SQLite %.2f KB a round\n",
                int(names.size()), qPrintable(QGuiApplication::platformName()), rss[0], rss[rounds], rounds,
                perRound(rss, 0, half), secondHalf, secondHalf / names.size(), sqliteSecondHalf);
}

}  // namespace
