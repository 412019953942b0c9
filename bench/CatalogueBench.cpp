// The goods catalogue opening on the generated goods, as a plain catalogue
// and as the goods picker of a warehouse: the window itself opened and
// shown (offscreen), beside the same statements the window runs done bare
// on the engine, every value read.

#include "BenchSupport.h"

#include "core/Globals.h"
#include "database/GeneratedData.h"
#include "masterdata/GoodsCatalogWindow.h"
#include "masterdata/PickerRequest.h"
#include "masterdata/GoodsData.h"
#include "platform/data/SqlDialect.h"
#include "platform/runtime/WindowRuntime.h"

#include <QApplication>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// What the catalogue runs when it opens for the administrator: the category
// tree, the user's granted categories, whether the user may search every
// category, the rights behind the columns, and the list itself.
std::vector<Statement> catalogueStatements(const SqlDialect& dialect, const QString& warehouse)
{
    const QString admin = GeneratedStaffCode(0);
    const BoundQuery list = BuildGoodsListQuery(dialect, GoodsListKind::Opened, QString(), warehouse, std::nullopt);
    return {
        {QStringLiteral("SELECT 编号, 上级, 名称 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID"), {}},
        {QStringLiteral("SELECT 商品权限 FROM 员工信息 WHERE 编号 = ?"), {admin}},
        {QStringLiteral("SELECT 可搜隐藏商品 FROM 员工信息 WHERE 编号 = ?"), {admin}},
        {QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号=?"), {admin}},
        {list.sql, list.values},
    };
}

void bareCatalogue(benchmark::State& state, BenchDatabase& b, const QString& warehouse)
{
    const std::vector<Statement> statements = catalogueStatements(b.db.dialect(), warehouse);
    RunBareStatements(state, b, statements);
}

void windowCatalogue(benchmark::State& state, BenchDatabase& b, const QString& warehouse)
{
    if (!SignInGeneratedAdmin(b, state))
        return;
    Runtime& rt = Runtime::instance();
    OpenWindowEachIteration(
        state,
        [&]() -> WindowBase* {
            if (warehouse.isEmpty())
                return qobject_cast<GoodsCatalogWindow*>(rt.openWindow(QStringLiteral("GoodsCatalogWindow")));
            PickerRequest request{[](const QStringList&) {}, nullptr};
            request.warehouseId = warehouse;
            return qobject_cast<GoodsCatalogWindow*>(OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"), request));
        },
        [](WindowBase* w) { return static_cast<GoodsCatalogWindow*>(w)->grid().rows() - 1; });
}

// The list alone, without the window: the catalogue's data function, a
// recordset and a plain grid bound to it and shown. Beside the window it
// tells what the window adds.
void listOnly(benchmark::State& state, BenchDatabase& b, const QString& warehouse)
{
    ListIntoShownGrid(state, b, [&b, &warehouse] { return catalogueStatements(b.db.dialect(), warehouse); });
}

}  // namespace

void RegisterCatalogueBenchmarks()
{
    const QString stocked = GeneratedWarehouseCode(0);
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("GoodsCatalogueOpen/%1/bare").arg(engine), pg,
                                [](benchmark::State& s, BenchDatabase& b) { bareCatalogue(s, b, QString()); });
        RegisterEngineBenchmark(QStringLiteral("GoodsCatalogueOpen/%1/warebook").arg(engine), pg,
                                [](benchmark::State& s, BenchDatabase& b) { windowCatalogue(s, b, QString()); });
        RegisterEngineBenchmark(QStringLiteral("GoodsCatalogueList/%1/warebook").arg(engine), pg,
                                [](benchmark::State& s, BenchDatabase& b) { listOnly(s, b, QString()); });
        RegisterEngineBenchmark(QStringLiteral("GoodsPickerWarehouse/%1/bare").arg(engine), pg,
                                [stocked](benchmark::State& s, BenchDatabase& b) { bareCatalogue(s, b, stocked); });
        RegisterEngineBenchmark(QStringLiteral("GoodsPickerWarehouse/%1/warebook").arg(engine), pg,
                                [stocked](benchmark::State& s, BenchDatabase& b) { windowCatalogue(s, b, stocked); });
        RegisterLimitBenchmark(QStringLiteral("GoodsCatalogueOpen"), pg,
                               [](benchmark::State& s, BenchDatabase& b) { bareCatalogue(s, b, QString()); });
        RegisterLimitBenchmark(QStringLiteral("GoodsPickerWarehouse"), pg,
                               [stocked](benchmark::State& s, BenchDatabase& b) { bareCatalogue(s, b, stocked); });
        RegisterFixedWorkBenchmark(QStringLiteral("GoodsCatalogueOpen"), pg, {QStringLiteral("商品信息")},
                                   [](benchmark::State& s, BenchDatabase& b) { windowCatalogue(s, b, QString()); });
        RegisterFixedWorkBenchmark(QStringLiteral("GoodsPickerWarehouse"), pg, {QStringLiteral("商品信息")},
                                   [stocked](benchmark::State& s, BenchDatabase& b) { windowCatalogue(s, b, stocked); });
        RegisterFirstOpenBenchmark(QStringLiteral("GoodsCatalogueOpen"), pg);
        RegisterFirstOpenBenchmark(QStringLiteral("GoodsPickerWarehouse"), pg);
    }
}
