// The long day: every registered window opened and closed round after round
// on the demo database, and the print previews of 库存状况 and 折旧 shown
// and closed round after round, with the resident memory after each round.
// Memory the windows or previews leave behind for good shows as a rise that
// does not level off. The program directory holds the program's report
// templates, so the windows open with their layouts. It takes minutes, so
// it is not part of the suite; run it by name:
//
//   QT_QPA_PLATFORM=offscreen build/bin/system_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WindowSoak*'
//
// (*WindowSoak*Every* for the windows alone, *WindowSoak*Previews* for the
// previews). WAREBOOK_SOAK_ROUNDS sets the rounds (default 1500) and
// WAREBOOK_SOAK_WINDOWS a comma-separated list of window names (default every
// registered window). Under a real display (QT_QPA_PLATFORM=xcb) each window
// and preview waits until it is shown and painted. docs/testing.md holds the
// figures.

#include "assets/AssetHandOver.h"
#include "core/Globals.h"
#include "platform/runtime/PictureCache.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>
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

// The resident memory, what SQLite holds and the pictures made after each
// round, and the growth a round over the first and the second half.
class Rounds {
public:
    explicit Rounds(int rounds)
    {
        m_rss.reserve(rounds + 1);
        m_sqlite.reserve(rounds + 1);
        m_pictures.reserve(rounds + 1);
        measure();
    }

    void measure()
    {
        const PictureCache& pictures = PictureCache::program();
        m_rss.push_back(residentKb());
        m_sqlite.push_back(sqliteKb());
        m_pictures.push_back(pictures.madeCount());
        std::printf("round %d rss %ld KB sqlite %ld KB pictures %d (%lld KB, %lld made)\n", int(m_rss.size()) - 1,
                    m_rss.back(), m_sqlite.back(), pictures.keptCount(), qint64(pictures.keptBytes() / 1024),
                    m_pictures.back());
        std::fflush(stdout);
    }

    // The last line: `each` things (windows, previews) a round.
    void summary(int each, const char* what) const
    {
        const int rounds = int(m_rss.size()) - 1;
        const int half = rounds / 2;
        auto perRound = [&](const std::vector<long>& kb, int from, int to) {
            return double(kb[to] - kb[from]) / (to - from);
        };
        const double secondHalf = perRound(m_rss, half, rounds);
        std::printf("%d %s a round on %s: %ld -> %ld KB over %d rounds; first half %.2f KB a round, "
                    "second half %.2f KB a round (%.3f KB a %s), of which SQLite %.2f KB a round\n",
                    each, what, qPrintable(QGuiApplication::platformName()), m_rss[0], m_rss[rounds], rounds,
                    perRound(m_rss, 0, half), secondHalf, secondHalf / each,
                    QByteArray(what).chopped(1).constData(), perRound(m_sqlite, half, rounds));
        // A picture made again is a new key in Qt's pixmap cache for good.
        const PictureCache& pictures = PictureCache::program();
        std::printf("pictures: %lld made in the first round, %lld in the second half; %d kept, %lld of %lld KB\n",
                    m_pictures[1] - m_pictures[0], m_pictures[rounds] - m_pictures[half], pictures.keptCount(),
                    qint64(pictures.keptBytes() / 1024), qint64(pictures.boundBytes() / 1024));
    }

private:
    std::vector<long> m_rss;
    std::vector<long> m_sqlite;
    std::vector<qint64> m_pictures;
};

class WindowSoakTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program's templates, as a desk has them.
        const QDir reports(QStringLiteral(WB_SOURCE_DIR "/Reports"));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
        for (const QString& file : reports.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(reports.filePath(file), home + QStringLiteral("/Reports/") + file))
                << file.toStdString();
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    }

    // Under a real display, waits until the window is shown and painted.
    static void waitShown(QWidget* form)
    {
        if (form && form->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            (void)QTest::qWaitForWindowExposed(form->window());
            ProcessEvents();
        }
    }

    // What the driver records grows with every open; the soak measures the
    // program, not the record.
    void forgetRecords()
    {
        driver.messages.clear();
        driver.modalsOpened.clear();
        driver.windowsOpened.clear();
        driver.exitCodes.clear();
        rt.resetEnded();  // a main window ends the program when it closes
    }

    void openAndClose(const QString& name)
    {
        // The windows that act on one asset close at once when none is handed over.
        rt.handOver<AssetHandOver>().assetNumber = QStringLiteral("GDZC2026000001");
        WindowBase* w = rt.openWindow(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        ProcessEvents();
        waitShown(w->isClosed() ? nullptr : w->form());
        if (!w->isClosed())
            w->close();
        ProcessEvents();
        forgetRecords();
    }

    // The preview the button opens, shown and closed; it shows the report
    // of that title (the template's).
    void previewAndClose(const std::function<void()>& button, const QString& title)
    {
        button();
        WindowBase* preview = rt.findWindow(QStringLiteral("ReportPreviewWindow"));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->form()->windowTitle(), title);
        ProcessEvents();
        waitShown(preview->form());
        preview->close();
        ProcessEvents();
        forgetRecords();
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
    Rounds measured(rounds);
    for (int round = 1; round <= rounds; ++round) {
        for (const QString& name : names) {
            openAndClose(name);
            if (HasFatalFailure())
                return;
        }
        measured.measure();
    }
    measured.summary(int(names.size()), "windows");
}

// The previews a desk opens all day: 库存状况's 打印列表 and 折旧's 打印, each
// round, their windows open throughout.
TEST_F(WindowSoakTest, DISABLED_PreviewsRoundAfterRoundLevelOff)
{
    driver.answerAll();
    WindowBase* stock = rt.openWindow(QStringLiteral("StockStatusWindow"));
    WindowBase* depreciation = rt.openWindow(QStringLiteral("DepreciationWindow"));
    ASSERT_TRUE(stock && depreciation);
    ProcessEvents();
    QAction* printList = nullptr;
    for (QAction* a : stock->control<QToolBar>(QStringLiteral("工具条1"))->actions())
        if (a->text() == QStringLiteral("打印列表"))
            printList = a;
    auto* print = depreciation->control<QPushButton>(QStringLiteral("Cbutton_打印"));
    ASSERT_TRUE(printList && print);
    const std::pair<std::function<void()>, QString> buttons[] = {
        {[&] { printList->trigger(); }, QStringLiteral("库存状况")},
        {[&] { print->click(); }, QStringLiteral("固定资产折旧表")}};

    const int rounds = soakRounds();
    Rounds measured(rounds);
    for (int round = 1; round <= rounds; ++round) {
        for (const auto& [button, title] : buttons) {
            previewAndClose(button, title);
            if (HasFatalFailure())
                return;
        }
        measured.measure();
    }
    measured.summary(int(std::size(buttons)), "previews");
}

}  // namespace
