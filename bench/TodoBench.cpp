// The home page's to-do count and to-do list of the generated busy
// approver, through the routines the window runs, each beside the same
// statement with the same bound values run bare on the engine.

#include "BenchSupport.h"

#include "approval/WorkData.h"
#include "database/GeneratedData.h"

namespace {

// A count or list takes a few milliseconds: each timed iteration runs it
// this often, so that one slow round trip on a busy machine weighs less.
constexpr int kRounds = 10;

// Times kRounds runs of step a pass, after one untimed pass (the bare side
// takes the same rounds through RunBareStatements): both sides run before
// they are timed, as the program's connection has read the schema long
// before the home page counts. False from step ends the run.
void timeRounds(benchmark::State& state, const std::function<bool()>& step)
{
    TimeAfterWarmUp(state, [&] {
        for (int round = 0; round < kRounds; ++round)
            if (!step())
                return false;
        return true;
    });
}

void ourCount(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<FlowUser> user = BusyApprover(b, state);
    if (!user)
        return;
    timeRounds(state, [&] {
        const Lookup<qint64> n = CountPendingDocuments(b.db, *user);
        if (!n.isFound()) {
            state.SkipWithError(qPrintable(n.words()));
            return false;
        }
        state.counters["documents"] = double(n.value());
        return true;
    });
}

void ourList(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<FlowUser> user = BusyApprover(b, state);
    if (!user)
        return;
    timeRounds(state, [&] {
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
    });
}

using StatementOf = BoundQuery (*)(const FlowUser&);

void bare(benchmark::State& state, BenchDatabase& b, StatementOf statementOf)
{
    const std::optional<FlowUser> user = BusyApprover(b, state);
    if (!user)
        return;
    const BoundQuery s = statementOf(*user);
    RunBareStatements(state, b, {{s.sql, s.values}}, kRounds);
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
        RegisterLimitBenchmark(QStringLiteral("TodoList"), pg,
                               [](benchmark::State& s, BenchDatabase& b) { bare(s, b, PendingListStatement); });
    }
}
