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
#include "platform/grid/GridObject.h"

#include <QApplication>
#include <QWidget>

#include <functional>

namespace {

// An asset is visible when its using department, or its company, is
// granted to the user.
QString visibleTo()
{
    return QStringLiteral(
        "(EXISTS (SELECT 部门编号 FROM 资产查看权限 WHERE 部门编号 = 固定资产.使用部门编号 AND 员工编号 = ?) "
        "OR EXISTS (SELECT 部门编号 FROM 资产查看权限 WHERE 部门编号 = 固定资产.公司编号 AND 员工编号 = ?))");
}

Statement rootListing()
{
    const QString viewer = GeneratedAssetViewer(GenerateOptions{});
    return {AssetSelectSql() + QStringLiteral("WHERE (固定资产.状态 <= 1) AND ") + visibleTo(), {viewer, viewer}};
}

// A category and every category below it, in tree order.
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
    const QString viewer = GeneratedAssetViewer(o);
    const QString top = GeneratedCategoryCode(0);
    const QStringList codes = categorySubtree(o, top);
    QVariantList values;
    for (const QString& code : codes)
        values << code;
    values << viewer << viewer << top;
    return {AssetSelectSql() + QStringLiteral("WHERE (固定资产.状态 <= 1) AND 类别信息.编号 IN (%1) AND %2 "
                                              "ORDER BY CASE 类别信息.编号 WHEN ? THEN 1 ELSE 2 END")
                                   .arg(SqlPlaceholders(codes.size()), visibleTo()),
            values};
}

// The list as the window shows it: a recordset on the statement, bound to
// a grid and painted.
void listAndShow(benchmark::State& state, BenchDatabase& b, const Statement& listing)
{
    QWidget top;
    top.resize(1000, 700);
    GridObject grid = GridObject::create(&top, QRect(0, 0, 1000, 700));
    top.show();
    QApplication::processEvents();
    for (auto _ : state) {
        RecordsetObject rs;
        rs.setActiveConnection(b.db);
        if (!rs.open(listing.sql, listing.values)) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            return;
        }
        grid.setDataSource(rs);
        top.repaint();
        state.counters["rows"] = grid.rows() - 1;
    }
}

}  // namespace

void RegisterAssetBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        const QString name = pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        struct Listing {
            const char* bench;
            Statement (*make)();
            const char* label;
        };
        const Listing listings[] = {
            {"AssetList", rootListing, ": asset list of a user granted a company and departments, bound to a grid and shown"},
            {"AssetListCategory", categoryListing, ": asset list of a category with its sub-categories, the same user"},
        };
        for (const Listing& l : listings) {
            const QString bench = QString::fromLatin1(l.bench);
            const Statement statement = l.make();
            RegisterEngineBenchmark(QStringLiteral("%1/%2/bare").arg(bench, engine), pg,
                                    [statement](benchmark::State& s, BenchDatabase& b) {
                                        RunBareStatements(s, b, {statement});
                                    });
            RegisterEngineBenchmark(QStringLiteral("%1/%2/warebook").arg(bench, engine), pg,
                                    [statement](benchmark::State& s, BenchDatabase& b) {
                                        listAndShow(s, b, statement);
                                    });
            AddRatio(name + QString::fromUtf8(l.label), QStringLiteral("%1/%2/warebook").arg(bench, engine),
                     QStringLiteral("%1/%2/bare").arg(bench, engine), 1.3);
        }
    }
}
