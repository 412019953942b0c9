// The goods flow of one item over the generated three years: what the
// goods-flow dialog and window run (the check for a movement, the totals,
// then the report over the template reading its rows on our connection)
// beside the same three statements run bare on the engine, every value read.

#include "BenchSupport.h"

#include "database/GeneratedData.h"
#include "platform/data/SqlDialect.h"
#include "platform/report/Report.h"
#include "platform/text/Paths.h"
#include "queries/QueryData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Three whole years; the report's 参数 text spells out the same dates, so a change here means
// changing it too.
const QDate kFrom(2024, 1, 1);
const QDate kTo(2026, 12, 31);

// One fixed goods item; `programFlow` skips when this item has no movement in the range.
QString goods() { return GeneratedGoodsCode(4242); }
QString admin() { return GeneratedStaffCode(0); }

Statement bare(const SqlDialect& dialect, const BoundQuery& q)
{
    return BareStatement(dialect, q.sql, q.values);
}

void bareFlow(benchmark::State& state, BenchDatabase& b)
{
    const SqlDialect& dialect = b.db.dialect();
    // The SQL is built before RunBareStatements is called, so building it is not part of what it
    // runs. The first flow query passes the extra argument 1; the second leaves it out.
    const std::vector<Statement> statements = {
        bare(dialect, GoodsFlowQuery(dialect, goods(), kFrom, kTo, admin(), 1)),
        bare(dialect, GoodsFlowQuery(dialect, goods(), kFrom, kTo, admin())),
        bare(dialect, GoodsFlowTotalsQuery(goods(), kFrom, kTo, admin())),
    };
    RunBareStatements(state, b, statements);
}

void programFlow(benchmark::State& state, BenchDatabase& b)
{
    // The template path is resolved once, but the report is loaded from the file anew on every
    // call.
    const QString file = ProgramTemplate(QStringLiteral("mx.grf"));
    TimeAfterWarmUp(state, [&] {
        if (!ProbeGoodsFlow(b.db, goods(), kFrom, kTo, admin()).isFound()) {
            state.SkipWithError("the goods item has no movement");
            return false;
        }
        ReportObject report;
        if (!report.loadFromFile(file)) {
            state.SkipWithError("the goods flow template cannot be read");
            return false;
        }
        // The report reads its rows through the benchmark's own connection.
        report.setConnection(b.db);
        const BoundQuery q = GoodsFlowQuery(b.db.dialect(), goods(), kFrom, kTo, admin());
        report.setQuery(q.sql, q.values);
        report.setParameter(QStringLiteral("参数"), QStringLiteral("2024-01-01 ～ 2026-12-31"));
        // Only whether the totals were found is checked; their values are not passed to the
        // report.
        if (const Lookup<GoodsFlowTotals> totals = SumGoodsFlow(b.db, goods(), kFrom, kTo, admin()); !totals.isFound()) {
            state.SkipWithError(qPrintable(totals.words()));
            return false;
        }
        if (!report.process()) {
            state.SkipWithError(qPrintable(report.lastError()));
            return false;
        }
        // The number of records the report processed is reported as the `rows` counter.
        state.counters["rows"] = report.recordCount();
        return true;
    });
}

}  // namespace

// For each engine, bare and program runs plus the limit benchmark, which uses the bare run, and
// the first-open benchmark.
void RegisterGoodsFlowBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("GoodsFlow/%1/bare").arg(engine), pg, bareFlow);
        RegisterEngineBenchmark(QStringLiteral("GoodsFlow/%1/warebook").arg(engine), pg, programFlow);
        RegisterLimitBenchmark(QStringLiteral("GoodsFlow"), pg, bareFlow);
        RegisterFirstOpenBenchmark(QStringLiteral("GoodsFlow"), pg);
    }
}
