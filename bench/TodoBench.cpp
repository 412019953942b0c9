// The home page's to-do count and to-do list of the generated busy
// approver, through the routines the window runs, each beside the same
// statement with the same bound values run bare on the engine.

#include "BenchSupport.h"

#include "approval/WorkData.h"
#include "database/GeneratedData.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// A count or list takes a few milliseconds: each timed iteration runs it
// this often, so that one slow round trip on a busy machine weighs less.
constexpr int kRounds = 10;

void ourCount(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<FlowUser> user = BusyApprover(b, state);
    if (!user)
        return;
    CountPendingDocuments(b.db, *user);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const std::optional<qint64> n = CountPendingDocuments(b.db, *user);
            if (!n) {
                state.SkipWithError(qPrintable(b.db.firstErrorText()));
                return;
            }
            state.counters["documents"] = double(*n);
        }
    }
}

void ourList(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<FlowUser> user = BusyApprover(b, state);
    if (!user)
        return;
    const auto readList = [&] {
        RecordsetObject rs;
        if (!OpenPendingList(rs, b.db, *user)) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            return false;
        }
        const int n = rs.fieldCount();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            for (int i = 0; i < n; ++i) {
                QVariant v = rs.value(i);
                benchmark::DoNotOptimize(v);
            }
        state.counters["rows"] = rs.recordCount();
        return true;
    };
    if (!readList())
        return;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
            if (!readList())
                return;
}

using StatementOf = FlowCondition (*)(const FlowUser&);

void bare(benchmark::State& state, BenchDatabase& b, StatementOf statementOf)
{
    const std::optional<FlowUser> user = BusyApprover(b, state);
    if (!user)
        return;
    const FlowCondition s = statementOf(*user);
    const std::vector<Statement> statements{{s.sql, s.values}};
    sqlite3* h = b.postgres ? nullptr : SharedBareSqlite(b);
    PGconn* c = b.postgres ? SharedBarePostgres(b) : nullptr;
    if (!h && !c) {
        state.SkipWithError("the engine's own library cannot connect");
        return;
    }
    // Both sides run once before they are timed, as the program's
    // connection has read the schema long before the home page counts.
    const auto run = [&] { return h ? runBareSqlite(h, statements) : runBarePostgres(c, statements); };
    run();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const qint64 rows = run();
            if (rows < 0) {
                state.SkipWithError("the bare statement failed");
                break;
            }
            state.counters["rows"] = double(rows);
        }
    }
}

}  // namespace

void RegisterTodoBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("TodoCount/%1/bare").arg(engine), pg,
                                [](benchmark::State& s, BenchDatabase& b) { bare(s, b, PendingCountStatement); });
        RegisterEngineBenchmark(QStringLiteral("TodoCount/%1/warebook").arg(engine), pg, ourCount);
        RegisterEngineBenchmark(QStringLiteral("TodoList/%1/bare").arg(engine), pg,
                                [](benchmark::State& s, BenchDatabase& b) { bare(s, b, PendingListStatement); });
        RegisterEngineBenchmark(QStringLiteral("TodoList/%1/warebook").arg(engine), pg, ourList);
    }
}
