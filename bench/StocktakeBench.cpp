// The stocktake listing of a warehouse holding 100,000 batches of one
// company: the listing opened and bound to the count grid as the window
// does it, beside the same statement done bare on the engine, every value
// read.

#include "BenchSupport.h"

#include "documents/StocktakeData.h"
#include "platform/grid/GridObject.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

const QString kWarehouse = QStringLiteral("B100K");
const QString kCompany = QStringLiteral("B100K");
constexpr int kBatches = 100000;

const StocktakeListing kListing{false, false, kWarehouse, kCompany, {}};

// The listing read once, so that neither side pays for a cold cache.
bool warm(BenchDatabase& b)
{
    RecordsetObject rs;
    rs.setActiveConnection(b.db);
    return OpenStocktakeListing(rs, kListing);
}

// One batch of every generated goods item (100,000) in a warehouse of its
// own, made once per database.
bool ensureWarehouse(BenchDatabase& b, benchmark::State& state)
{
    RecordsetObject rs;
    rs.setActiveConnection(b.db);
    if (rs.open(QStringLiteral("SELECT COUNT(*) FROM 库存信息 WHERE 仓库编号 = ?"), {kWarehouse}) && rs.hasRow() &&
        rs.value(0).toInt() >= kBatches)
        return warm(b);
    const bool ok =
        b.db.execute(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, '盘点仓')"), {kWarehouse}) &&
        b.db.execute(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                    "SELECT ?, ?, 编号, 'P' || 编号, 5, 2.5 FROM 商品信息 WHERE 级别 = 1 "
                                    "ORDER BY 编号 LIMIT ?"),
                     {kCompany, kWarehouse, kBatches});
    if (!ok) {
        state.SkipWithError(qPrintable(b.db.firstErrorText()));
        return false;
    }
    // Fresh rows: the first reads would set their hint bits and write the
    // pages out again, which then lands on whichever side runs first.
    if (b.postgres)
        b.db.execute(QStringLiteral("VACUUM ANALYZE 库存信息"));
    return warm(b);
}

void listing(benchmark::State& state, BenchDatabase& b)
{
    if (!ensureWarehouse(b, state))
        return;
    TimeAfterWarmUp(state, [&] {
        RecordsetObject rs;
        rs.setActiveConnection(b.db);
        if (!OpenStocktakeListing(rs, kListing)) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            return false;
        }
        GridObject grid;
        grid.setDataSource(rs);
        state.counters["rows"] = grid.rows() - 1;
        return true;
    });
}

void bare(benchmark::State& state, BenchDatabase& b)
{
    if (!ensureWarehouse(b, state))
        return;
    Statement s;
    QVariantList values;
    s.sql = StocktakeListingSql(kListing, &values);
    s.values = values;
    RunBareStatements(state, b, {s});
}

}  // namespace

void RegisterStocktakeBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("StocktakeListing/%1/bare").arg(engine), pg, bare);
        RegisterEngineBenchmark(QStringLiteral("StocktakeListing/%1/warebook").arg(engine), pg, listing);
        RegisterLimitBenchmark(QStringLiteral("StocktakeListing"), pg, bare);
    }
}
