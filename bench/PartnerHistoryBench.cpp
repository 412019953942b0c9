// A partner's history over the generated three years: the history window
// opened for the partner with the most processed purchases, as the partner
// list opens it (its statement read into a recordset, bound to the grid,
// formatted and shown), beside the same statement run bare on the engine.

#include "BenchSupport.h"

#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/data/SqlDialect.h"
#include "platform/runtime/WindowRuntime.h"
#include "queries/PartnerHistoryWindow.h"
#include "queries/QueryData.h"
#include "queries/QueryHandOver.h"

#include <QApplication>

namespace {

const QDate kFrom(2024, 1, 1);
const QDate kTo(2026, 12, 31);

struct Partner {
    QString code, name;
};

// The partner with the most processed purchases and purchase returns.
std::optional<Partner> busiestPartner(BenchDatabase& b, benchmark::State& state)
{
    RecordsetObject rs;
    rs.setActiveConnection(b.db);
    if (!rs.open(QStringLiteral("SELECT 供应商编号 AS 编号, COUNT(*) AS 单数 FROM 库单信息 "
                                "WHERE 单据类型 IN (7, 10) AND 状态 = 1 AND 供应商编号 IS NOT NULL "
                                "GROUP BY 供应商编号 ORDER BY COUNT(*) DESC, 供应商编号 LIMIT 1"))
        || !rs.hasRow()) {
        state.SkipWithError("no partner has purchases");
        return std::nullopt;
    }
    Partner p{rs.text(0), QString()};
    if (!rs.open(QStringLiteral("SELECT 名称 FROM 供应商信息 WHERE 编号 = ?"), {p.code})) {
        state.SkipWithError(qPrintable(b.db.firstErrorText()));
        return std::nullopt;
    }
    p.name = rs.text(0);
    return p;
}

void bareHistory(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<Partner> partner = busiestPartner(b, state);
    if (!partner)
        return;
    const SqlDialect& dialect = b.db.dialect();
    const BoundQuery q = PartnerHistoryQuery(dialect, partner->code, PartnerHistoryMode::Purchases, kFrom, kTo);
    RunBareStatements(state, b, {BareStatement(dialect, q.sql, q.values)});
}

// The window opened on the given period; a period before the generated
// documents gives its fixed work: the same window and statement, no rows.
void openHistory(benchmark::State& state, BenchDatabase& b, QDate from, QDate to)
{
    const std::optional<Partner> partner = busiestPartner(b, state);
    if (!partner || !SignInGeneratedAdmin(b, state))
        return;
    Runtime& rt = Runtime::instance();
    OpenWindowEachIteration(
        state,
        [&]() -> WindowBase* {
            // The window takes the partner and the period with it (and
            // clears them when it closes).
            MasterDataHandOver& given = rt.handOver<MasterDataHandOver>();
            given.partnerCode = partner->code;
            given.partnerName = partner->name;
            given.partnerHistoryMode = PartnerHistoryMode::Purchases;
            QueryHandOver& period = rt.handOver<QueryHandOver>();
            period.periodStart = from;
            period.periodEnd = to;
            return qobject_cast<PartnerHistoryWindow*>(rt.openWindow(QStringLiteral("PartnerHistoryWindow")));
        },
        [](WindowBase* w) { return static_cast<PartnerHistoryWindow*>(w)->grid().rows() - 1; });
}

void windowHistory(benchmark::State& state, BenchDatabase& b)
{
    openHistory(state, b, kFrom, kTo);
}

void windowEmptyHistory(benchmark::State& state, BenchDatabase& b)
{
    openHistory(state, b, QDate(2010, 1, 1), QDate(2010, 12, 31));
}

}  // namespace

void RegisterPartnerHistoryBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("PartnerHistory/%1/bare").arg(engine), pg, bareHistory);
        RegisterEngineBenchmark(QStringLiteral("PartnerHistory/%1/warebook").arg(engine), pg, windowHistory);
        RegisterEngineBenchmark(QStringLiteral("PartnerHistoryEmpty/%1/warebook").arg(engine), pg,
                                windowEmptyHistory);
        RegisterLimitBenchmark(QStringLiteral("PartnerHistory"), pg, bareHistory);
        RegisterFirstOpenBenchmark(QStringLiteral("PartnerHistory"), pg);
    }
}
