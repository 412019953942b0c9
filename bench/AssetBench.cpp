// The asset list of the asset main window on the generated assets, for a
// user granted one company and some departments of the others: the asset
// query with the visibility clause read into a recordset, bound to a grid
// and shown, beside the same statement run bare on the engine, every value
// read. Two listings: the root (every asset the user may see) and a
// top-level category with all its sub-categories, its own assets first.

#include "BenchSupport.h"

#include "assets/AssetListData.h"
#include "core/DataAccess.h"
#include "database/GeneratedData.h"


#include <functional>

namespace {

Statement statementOf(const BoundQuery& listing)
{
    return {listing.sql, listing.values};
}

Statement rootListing()
{
    return statementOf(AssetRootListing(GeneratedAssetViewer(GenerateOptions{})));
}

// A category and every category below it, in tree order, the category first.
QStringList categorySubtree(const GenerateOptions& o, const QString& top)
{
    QStringList codes;
    const int categories = GeneratedCategoryCount(o);
    std::function<void(const QString&)> walk = [&](const QString& code) {
        codes << code;
        for (int c = 0; c < categories; ++c)
            if (GeneratedCategoryParent(o, c) == code)
                walk(GeneratedCategoryCode(c));
    };
    walk(top);
    return codes;
}

Statement categoryListing()
{
    const GenerateOptions o;
    const QString top = GeneratedCategoryCode(0);
    return statementOf(
        AssetNodeListing(QStringLiteral("资产类别"), top, categorySubtree(o, top).mid(1), GeneratedAssetViewer(o)));
}

}  // namespace

void RegisterAssetBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        struct Listing {
            const char* bench;
            Statement (*make)();
        };
        const Listing listings[] = {
            {"AssetList", rootListing},
            {"AssetListCategory", categoryListing},
        };
        for (const Listing& l : listings) {
            const QString bench = QString::fromLatin1(l.bench);
            const Statement statement = l.make();
            const auto bare = [statement](benchmark::State& s, BenchDatabase& b) {
                RunBareStatements(s, b, {statement});
            };
            // The list as the window shows it: bound to a grid and painted.
            const auto shown = [statement](benchmark::State& s, BenchDatabase& b) {
                ListIntoShownGrid(s, b, [&statement] { return std::vector<Statement>{statement}; });
            };
            RegisterEngineBenchmark(QStringLiteral("%1/%2/bare").arg(bench, engine), pg, bare);
            RegisterEngineBenchmark(QStringLiteral("%1/%2/warebook").arg(bench, engine), pg, shown);
            RegisterLimitBenchmark(bench, pg, bare);
            RegisterFixedWorkBenchmark(bench, pg, {QStringLiteral("固定资产")}, shown);
            RegisterFirstOpenBenchmark(bench, pg);
        }
    }
}
