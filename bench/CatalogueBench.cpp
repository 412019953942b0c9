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
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include <QApplication>
#include <QWidget>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

struct Statement {
    QString sql;
    QVariantList values;
};

// What the catalogue runs when it opens for the administrator: the category
// tree, the user's granted categories, whether the user may search every
// category, the rights behind the columns, and the list itself.
std::vector<Statement> catalogueStatements(const SqlDialect& dialect, const QString& warehouse)
{
    const QString admin = GeneratedStaffCode(0);
    const GoodsListQuery list = BuildGoodsListQuery(dialect, GoodsListKind::Opened, QString(), warehouse, std::nullopt);
    return {
        {QStringLiteral("SELECT 编号, 上级, 名称 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID"), {}},
        {QStringLiteral("SELECT 商品权限 FROM 员工信息 WHERE 编号 = ?"), {admin}},
        {QStringLiteral("SELECT 可搜隐藏商品 FROM 员工信息 WHERE 编号 = ?"), {admin}},
        {QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号=?"), {admin}},
        {list.sql, list.values},
    };
}

// Rows of the last statement (the list).
qint64 runBareSqlite(sqlite3* h, const std::vector<Statement>& statements)
{
    qint64 rows = 0;
    for (const Statement& s : statements) {
        rows = 0;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = s.sql.toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return -1;
        std::vector<QByteArray> texts;
        texts.reserve(s.values.size());
        for (int i = 0; i < s.values.size(); ++i) {
            texts.push_back(s.values.at(i).toString().toUtf8());
            sqlite3_bind_text(st, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
        }
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(st, i));
                    break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(st);
    }
    return rows;
}

// libpq numbers its parameters ($1, $2 ...); the statements here carry no
// "?" inside a literal.
QByteArray numberedParameters(const QString& sql)
{
    QString out;
    int n = 0;
    for (const QChar c : sql)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out.toUtf8();
}

qint64 runBarePostgres(PGconn* c, const std::vector<Statement>& statements)
{
    qint64 rows = 0;
    for (const Statement& s : statements) {
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        for (const QVariant& v : s.values)
            texts.push_back(v.toString().toUtf8());
        for (const QByteArray& t : texts)
            values.push_back(t.constData());
        PGresult* r = PQexecParams(c, numberedParameters(s.sql).constData(), int(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            fprintf(stderr, "bench: libpq: %s\n", PQresultErrorMessage(r));
            PQclear(r);
            return -1;
        }
        rows = PQntuples(r);
        const int n = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < n; ++i)
                if (!PQgetisnull(r, row, i))
                    benchmark::DoNotOptimize(PQgetvalue(r, row, i));
        PQclear(r);
    }
    return rows;
}

void bareCatalogue(benchmark::State& state, BenchDatabase& b, const QString& warehouse)
{
    const std::vector<Statement> statements = catalogueStatements(b.db.dialect(), warehouse);
    if (b.postgres) {
        PGconn* c = OpenBarePostgres(b);
        if (!c) {
            state.SkipWithError("libpq cannot connect");
            return;
        }
        for (auto _ : state)
            state.counters["rows"] = double(runBarePostgres(c, statements));
        PQfinish(c);
        return;
    }
    sqlite3* h = OpenBareSqlite(b);
    for (auto _ : state)
        state.counters["rows"] = double(runBareSqlite(h, statements));
    sqlite3_close(h);
}

// The program's connection and the administrator signed in, on the
// benchmark's database.
bool signIn(BenchDatabase& b, benchmark::State& state)
{
    static QString openOn;
    if (openOn != b.connectionString || !gConnection.isOpen()) {
        gConnection.close();
        if (!gConnection.open(b.connectionString)) {
            state.SkipWithError(qPrintable(gConnection.firstErrorText()));
            openOn.clear();
            return false;
        }
        openOn = b.connectionString;
    }
    gCurrentUser.clear();
    gCurrentUser.Employee.code = GeneratedStaffCode(0);
    gCurrentUser.Employee.name = QString::fromUtf8(kGeneratedAdmin);
    return true;
}

void windowCatalogue(benchmark::State& state, BenchDatabase& b, const QString& warehouse)
{
    if (!signIn(b, state))
        return;
    Runtime& rt = Runtime::instance();
    for (auto _ : state) {
        WindowBase* opened = nullptr;
        if (warehouse.isEmpty()) {
            opened = rt.openWindow(QStringLiteral("GoodsCatalogWindow"));
        } else {
            PickerRequest request{[](const QStringList&) {}, nullptr};
            request.warehouseId = warehouse;
            opened = OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"), request);
        }
        auto* w = qobject_cast<GoodsCatalogWindow*>(opened);
        if (!w) {
            state.SkipWithError("the catalogue did not open");
            return;
        }
        QApplication::processEvents();
        state.PauseTiming();
        state.counters["rows"] = w->grid().rows() - 1;
        rt.closeAll();
        QApplication::processEvents();
        // Closed windows go when the program's event loop next runs; the
        // benchmark runs none, so it deletes them here (else every window
        // opened stays, with its list).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The list alone, without the window: the catalogue's data function, a
// recordset and a plain grid bound to it and shown. Beside the window it
// tells what the window adds.
void listOnly(benchmark::State& state, BenchDatabase& b, const QString& warehouse)
{
    QWidget top;
    top.resize(1000, 700);
    GridObject grid = GridObject::create(&top, QRect(0, 0, 1000, 700));
    top.show();
    QApplication::processEvents();
    for (auto _ : state) {
        const std::vector<Statement> statements = catalogueStatements(b.db.dialect(), warehouse);
        RecordsetObject rs;
        rs.setActiveConnection(b.db);
        for (const Statement& s : statements)
            if (!rs.open(s.sql, s.values)) {
                state.SkipWithError(qPrintable(b.db.firstErrorText()));
                return;
            }
        grid.setDataSource(rs);
        top.repaint();
        state.counters["rows"] = grid.rows() - 1;
    }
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
        const QString name = pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        AddRatio(name + QStringLiteral(": goods catalogue opened and shown, 100k goods"),
                 QStringLiteral("GoodsCatalogueOpen/%1/warebook").arg(engine),
                 QStringLiteral("GoodsCatalogueOpen/%1/bare").arg(engine), 1.3);
        AddRatio(name + QStringLiteral(": … the same statements, list bound to a plain grid and shown"),
                 QStringLiteral("GoodsCatalogueList/%1/warebook").arg(engine),
                 QStringLiteral("GoodsCatalogueOpen/%1/bare").arg(engine), 0);
        AddRatio(name + QStringLiteral(": goods picker of a warehouse opened and shown"),
                 QStringLiteral("GoodsPickerWarehouse/%1/warebook").arg(engine),
                 QStringLiteral("GoodsPickerWarehouse/%1/bare").arg(engine), 1.3);
    }
}
