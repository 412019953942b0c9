// A year's document list: the list window opened as the query dialog opens
// it (the right of document query looked up, the list query, the recordset,
// the grid bound, formatted and shown), beside the same statements run bare
// on the engine.

#include "BenchSupport.h"

#include "core/Globals.h"
#include "database/GeneratedData.h"
#include "platform/data/SqlDialect.h"
#include "platform/runtime/WindowRuntime.h"
#include "queries/DocumentListWindow.h"
#include "queries/DocumentQueryData.h"

#include <QApplication>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Every stock-in document of 2025 in the warehouses the administrator sees.
DocListCriteria yearCriteria()
{
    return DocListCriteria{QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("-1"), 1};
}

std::vector<Statement> listStatements(const SqlDialect& dialect)
{
    const QString admin = GeneratedStaffCode(0);
    const BoundQuery list = DocumentListQuery(1, DocStateFilter::Processed, yearCriteria(), admin, false);
    QVariantList values;
    for (const QVariant& v : list.values)
        values << dialect.bindValue(v);
    return {{QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号=?"), {admin}}, {list.sql, values}};
}

void bareList(benchmark::State& state, BenchDatabase& b)
{
    const std::vector<Statement> statements = listStatements(b.db.dialect());
    RunBareStatements(state, b, statements);
}

void windowList(benchmark::State& state, BenchDatabase& b)
{
    if (!SignInGeneratedAdmin(b, state))
        return;
    DocListCriteriaOf(DocListMode::All) = yearCriteria();
    Runtime& rt = Runtime::instance();
    OpenWindowEachIteration(
        state,
        [&rt]() -> WindowBase* {
            return qobject_cast<DocumentListWindow*>(rt.openWindow(QStringLiteral("DocumentListWindow")));
        },
        [](WindowBase* w) { return static_cast<DocumentListWindow*>(w)->grid().rows() - 1; });
}

}  // namespace

void RegisterDocumentListBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("DocumentList/%1/bare").arg(engine), pg, bareList);
        RegisterEngineBenchmark(QStringLiteral("DocumentList/%1/warebook").arg(engine), pg, windowList);
        RegisterLimitBenchmark(QStringLiteral("DocumentList"), pg, bareList);
        RegisterFixedWorkBenchmark(QStringLiteral("DocumentList"), pg, {QStringLiteral("库单信息")}, windowList);
        RegisterFirstOpenBenchmark(QStringLiteral("DocumentList"), pg);
    }
}
