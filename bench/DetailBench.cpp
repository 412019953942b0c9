// The two detail report plug-ins over a month, called as the warehouse main
// window calls them: the library (Velquin, Dastrow) through the plug-in
// host, its window opening on this week, the month chosen and queried, the
// lines bound to the grid, formatted and shown; beside the same statements
// (the warehouses the user sees, the week's lines, the month's lines) run
// bare on the engine.

#include "BenchSupport.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PluginHost.h"
#include "database/GeneratedData.h"
#include "platform/data/SqlDialect.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/WindowRuntime.h"
#include "plugins/detail/DetailData.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTableView>

#include <functional>

namespace {

// The day the window opens on: a Sunday, so its own first query covers that
// day alone; then the month is queried.
const QDate kToday(2025, 6, 29);
const QDate kMonthStart(2025, 6, 1);
const QDate kMonthEnd(2025, 6, 30);

struct Library {
    DetailVariant variant;
    const char* call;  // as the main window names it
    const char* file;  // the built library beside the program
};
const Library kReceipt{DetailVariant::Receipt, "\\Velquin.dll", "libVelquin.so"};
const Library kIssue{DetailVariant::Issue, "\\Dastrow.dll", "libDastrow.so"};

// The window is modal: these services drive it where a person would, and
// close it.
class DrivingServices : public RuntimeServices {
public:
    std::function<void(WindowBase*)> drive;
    void runModal(WindowBase* window, QEventLoop&) override
    {
        if (drive)
            drive(window);
        window->close();
    }
};

// The library in the program directory, as an installation has it beside
// the program.
bool installLibrary(const Library& l)
{
    const QString target = PluginLibraryPath(QString::fromUtf8(l.call));
    return QFile::exists(target)
           || QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(l.file), target);
}

std::vector<Statement> detailStatements(const SqlDialect& dialect, DetailVariant variant)
{
    const QString admin = GeneratedStaffCode(0);
    const BoundQuery warehouses = VisibleWarehousesQuery(admin);
    const BoundQuery day = DetailQuery(variant, kToday, kToday, admin, QString());
    const BoundQuery month = DetailQuery(variant, kMonthStart, kMonthEnd, admin, QString());
    return {BareStatement(dialect, warehouses.sql, warehouses.values), BareStatement(dialect, day.sql, day.values),
            BareStatement(dialect, month.sql, month.values)};
}

void bareDetail(benchmark::State& state, BenchDatabase& b, const Library& l)
{
    RunBareStatements(state, b, detailStatements(b.db.dialect(), l.variant));
}

void pluginDetail(benchmark::State& state, BenchDatabase& b, const Library& l)
{
    if (!installLibrary(l)) {
        state.SkipWithError("the detail library is not built beside the benchmarks");
        return;
    }
    if (!SignInGeneratedAdmin(b, state))
        return;
    SetNowOverride([] { return QDateTime(kToday, QTime(10, 0)); });
    DrivingServices services;
    int rows = -1;
    services.drive = [&rows](WindowBase* w) {
        w->control<QDateEdit>(QStringLiteral("Time_开始"))->setDate(kMonthStart);
        w->control<QDateEdit>(QStringLiteral("Time_结束"))->setDate(kMonthEnd);
        w->control<QPushButton>(QStringLiteral("Button_查询"))->click();
        QApplication::processEvents();
        rows = w->control<QTableView>(QStringLiteral("标签1_grid"))->model()->rowCount();
    };
    Runtime& rt = Runtime::instance();
    rt.setServices(&services);
    TimeAfterWarmUp(state, [&] {
        rows = -1;
        if (!CallPlugin(QString::fromUtf8(l.call)) || rows < 0) {
            state.SkipWithError("the detail report did not open");
            return false;
        }
        state.counters["rows"] = rows;
        return true;
    });
    rt.setServices(nullptr);
    SetNowOverride({});
}

}  // namespace

void RegisterDetailBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        for (const Library* l : {&kReceipt, &kIssue}) {
            const QString name = l->variant == DetailVariant::Receipt ? QStringLiteral("ReceiptDetail")
                                                                      : QStringLiteral("IssueDetail");
            RegisterEngineBenchmark(QStringLiteral("%1/%2/bare").arg(name, engine), pg,
                                    [l](benchmark::State& s, BenchDatabase& b) { bareDetail(s, b, *l); });
            RegisterEngineBenchmark(QStringLiteral("%1/%2/warebook").arg(name, engine), pg,
                                    [l](benchmark::State& s, BenchDatabase& b) { pluginDetail(s, b, *l); });
            RegisterLimitBenchmark(name, pg, [l](benchmark::State& s, BenchDatabase& b) { bareDetail(s, b, *l); });
            RegisterFixedWorkBenchmark(name, pg, {QStringLiteral("库单信息")},
                                       [l](benchmark::State& s, BenchDatabase& b) { pluginDetail(s, b, *l); });
            RegisterFirstOpenBenchmark(name, pg);
        }
    }
}
