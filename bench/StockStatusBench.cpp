// The stock status of the generated database (200,000 batches, every one
// in a warehouse the administrator sees): the window opened and shown as
// the main window opens it (offscreen), beside the statements it runs done
// bare on the engine, every value read.

#include "BenchSupport.h"

#include "core/Globals.h"
#include "database/GeneratedData.h"
#include "platform/runtime/WindowRuntime.h"
#include "queries/StockStatusData.h"
#include "queries/StockStatusWindow.h"

#include <QApplication>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

const QString kLogLine = QStringLiteral("查看了库存状况");

// The window's statements after its log line: the category tree and the list.
std::vector<Statement> statusStatements(const SqlDialect& dialect)
{
    const BoundQuery list = StockStatusAll(dialect, GeneratedStaffCode(0));
    return {{QStringLiteral("SELECT 编号, 上级, 名称 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID"), {}},
            {list.sql, list.values}};
}

// The log line bare, with the engine's own clock in place of GETDATE().
bool bareLogSqlite(sqlite3* h)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h,
                           "INSERT INTO 系统日志(公司,部门,操作员,操作事件,时间) "
                           "VALUES('', '', 'admin', ?, datetime('now', 'localtime'))",
                           -1, &st, nullptr) != SQLITE_OK)
        return false;
    const QByteArray event = kLogLine.toUtf8();
    sqlite3_bind_text(st, 1, event.constData(), int(event.size()), SQLITE_STATIC);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

bool bareLogPostgres(PGconn* c)
{
    const QByteArray event = kLogLine.toUtf8();
    const char* values[] = {event.constData()};
    PGresult* r = PQexecParams(c,
                               "INSERT INTO 系统日志(公司,部门,操作员,操作事件,时间) "
                               "VALUES('', '', 'admin', $1, LOCALTIMESTAMP)",
                               1, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

void bare(benchmark::State& state, BenchDatabase& b)
{
    const std::vector<Statement> statements = statusStatements(b.db.dialect());
    if (b.postgres) {
        PGconn* c = SharedBarePostgres(b);
        if (!c) {
            state.SkipWithError("libpq cannot connect");
            return;
        }
        TimeAfterWarmUp(state, [&] {
            if (!bareLogPostgres(c)) {
                state.SkipWithError("the log line failed");
                return false;
            }
            state.counters["rows"] = double(runBarePostgres(c, statements));
            return true;
        });
        return;
    }
    sqlite3* h = SharedBareSqlite(b);
    TimeAfterWarmUp(state, [&] {
        if (!bareLogSqlite(h)) {
            state.SkipWithError("the log line failed");
            return false;
        }
        state.counters["rows"] = double(runBareSqlite(h, statements));
        return true;
    });
}

void window(benchmark::State& state, BenchDatabase& b)
{
    if (!SignInGeneratedAdmin(b, state))
        return;
    // The window lays its list out by the program's template.
    ProgramTemplate(QStringLiteral("Stock_I.grf"));
    Runtime& rt = Runtime::instance();
    OpenWindowEachIteration(
        state,
        [&rt]() -> WindowBase* {
            rt.openOnce(QStringLiteral("PleaseWaitWindow"));
            return qobject_cast<StockStatusWindow*>(rt.openWindow(QStringLiteral("StockStatusWindow")));
        },
        [](WindowBase* w) { return static_cast<StockStatusWindow*>(w)->report().recordCount(); });
}

}  // namespace

void RegisterStockStatusBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("StockStatus/%1/bare").arg(engine), pg, bare);
        RegisterEngineBenchmark(QStringLiteral("StockStatus/%1/warebook").arg(engine), pg, window);
        RegisterLimitBenchmark(QStringLiteral("StockStatus"), pg, bare);
        RegisterFixedWorkBenchmark(QStringLiteral("StockStatus"), pg, {QStringLiteral("库存状况")}, window);
        RegisterFirstOpenBenchmark(QStringLiteral("StockStatus"), pg);
    }
}
