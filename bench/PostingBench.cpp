// Numbering and stock posting: 生成尾号 drawing 10,000 numbers and a 50-line
// document numbered and posted through 更新库存 in one transaction, each
// beside the same reads and writes done bare; and 8 connections posting
// documents at once on PostgreSQL.

#include "BenchSupport.h"

#include "core/Numbering.h"
#include "core/Stock.h"

#include <QElapsedTimer>

#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr int kDraws = 10000;
constexpr int kLines = 50;
const QString kSeriesKey = QStringLiteral("出库单");
const QString kSeriesPrefix = QStringLiteral("CK");

struct Line {
    QByteArray company, warehouse, goods, invoice;
};

// count batches from the one with the given ID offset on, in key order so
// that concurrent postings lock rows in one order.
std::vector<Line> batches(ConnectionObject& db, int offset, int count)
{
    std::vector<Line> lines;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 公司编号, 仓库编号, 商品编号, 发票号 FROM 库存信息 ORDER BY ID LIMIT ? OFFSET ?"),
                 {count, offset}))
        return lines;
    for (; !rs.eof(); rs.moveNext())
        lines.push_back({rs.text(0).toUtf8(), rs.text(1).toUtf8(), rs.text(2).toUtf8(), rs.text(3).toUtf8()});
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.company, a.warehouse, a.goods, a.invoice) < std::tie(b.company, b.warehouse, b.goods, b.invoice);
    });
    return lines;
}

// The series exists before either side draws from it, so both do the same
// reads and writes.
bool ensureSeries(BenchDatabase& b)
{
    return b.db.execute(QStringLiteral("INSERT INTO 编号尾号 (编号类型, 编号序列, 尾号) VALUES (?, ?, 0) "
                                       "ON CONFLICT (编号类型, 编号序列) DO NOTHING"),
                        {kSeriesKey, kSeriesPrefix});
}

// ---- through the program

bool postDocument(ConnectionObject& db, const std::vector<Line>& lines)
{
    if (!db.beginTrans())
        return false;
    bool ok = DrawNumberTail(db, kSeriesKey, kSeriesPrefix).has_value();
    for (const Line& l : lines)
        ok = ok
             && UpdateStock(db, QStringLiteral("IN"), QString::fromUtf8(l.company), QString::fromUtf8(l.warehouse),
                            QString::fromUtf8(l.goods), QString::fromUtf8(l.invoice), 2.0, 12.5)
                    == StockPosted;
    if (!ok) {
        db.rollbackTrans();
        return false;
    }
    return db.commitTrans();
}

void numbering(benchmark::State& state, BenchDatabase& b)
{
    if (!ensureSeries(b)) {
        state.SkipWithError(qPrintable(b.db.firstErrorText()));
        return;
    }
    for (auto _ : state) {
        bool ok = b.db.beginTrans();
        for (int i = 0; ok && i < kDraws; ++i)
            ok = DrawNumberTail(b.db, kSeriesKey, kSeriesPrefix).has_value();
        ok = ok && b.db.commitTrans();
        if (!ok) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            b.db.rollbackTrans();
            return;
        }
    }
}

void posting(benchmark::State& state, BenchDatabase& b)
{
    const std::vector<Line> lines = batches(b.db, 1000, kLines);
    if (!ensureSeries(b) || int(lines.size()) != kLines) {
        state.SkipWithError("no batches to post to");
        return;
    }
    for (auto _ : state)
        if (!postDocument(b.db, lines)) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            return;
        }
}

// ---- bare SQLite

struct BareSqlite {
    sqlite3* h = nullptr;
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *readTail = nullptr, *writeTail = nullptr, *readStock = nullptr,
                 *writeStock = nullptr;
    explicit BareSqlite(BenchDatabase& b) : h(OpenBareSqlite(b))
    {
        auto prep = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
            return st;
        };
        begin = prep("BEGIN IMMEDIATE");
        commit = prep("COMMIT");
        readTail = prep("SELECT 尾号 FROM 编号尾号 WHERE 编号类型 = ? AND 编号序列 = ?");
        writeTail = prep("UPDATE 编号尾号 SET 尾号 = ? WHERE 编号类型 = ? AND 编号序列 = ?");
        readStock = prep("SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
        writeStock = prep("UPDATE 库存信息 SET 数量 = ?, 单价 = ? "
                          "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
    }
    ~BareSqlite()
    {
        for (sqlite3_stmt* st : {begin, commit, readTail, writeTail, readStock, writeStock})
            sqlite3_finalize(st);
        sqlite3_close(h);
    }
    bool ok() const { return h != nullptr; }
    bool beginTransaction() { return done(begin); }
    bool commitTransaction() { return done(commit); }
    static bool done(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    void text(sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_STATIC); }
    bool draw(const QByteArray& key, const QByteArray& prefix)
    {
        text(readTail, 1, key);
        text(readTail, 2, prefix);
        if (sqlite3_step(readTail) != SQLITE_ROW)
            return false;
        const sqlite3_int64 next = sqlite3_column_int64(readTail, 0) + 1;
        sqlite3_reset(readTail);
        sqlite3_bind_int64(writeTail, 1, next);
        text(writeTail, 2, key);
        text(writeTail, 3, prefix);
        return done(writeTail);
    }
    bool post(const Line& l, double qty, double price)
    {
        text(readStock, 1, l.company);
        text(readStock, 2, l.warehouse);
        text(readStock, 3, l.goods);
        text(readStock, 4, l.invoice);
        if (sqlite3_step(readStock) != SQLITE_ROW)
            return false;
        const double held = sqlite3_column_double(readStock, 0), heldPrice = sqlite3_column_double(readStock, 1);
        sqlite3_reset(readStock);
        sqlite3_bind_double(writeStock, 1, held + qty);
        sqlite3_bind_double(writeStock, 2, (held * heldPrice + qty * price) / (held + qty));
        text(writeStock, 3, l.company);
        text(writeStock, 4, l.warehouse);
        text(writeStock, 5, l.goods);
        text(writeStock, 6, l.invoice);
        return done(writeStock);
    }
};

// ---- bare PostgreSQL

struct BarePostgres {
    PGconn* c = nullptr;
    explicit BarePostgres(BenchDatabase& b) : c(OpenBarePostgres(b))
    {
        if (!c)
            return;
        auto prep = [&](const char* name, const char* sql) { PQclear(PQprepare(c, name, sql, 0, nullptr)); };
        prep("read_tail", "SELECT 尾号 FROM 编号尾号 WHERE 编号类型 = $1 AND 编号序列 = $2 FOR UPDATE");
        prep("write_tail", "UPDATE 编号尾号 SET 尾号 = $1 WHERE 编号类型 = $2 AND 编号序列 = $3");
        prep("read_stock", "SELECT 数量, 单价 FROM 库存信息 "
                           "WHERE 公司编号 = $1 AND 仓库编号 = $2 AND 商品编号 = $3 AND 发票号 = $4 FOR UPDATE");
        prep("write_stock", "UPDATE 库存信息 SET 数量 = $1, 单价 = $2 "
                            "WHERE 公司编号 = $3 AND 仓库编号 = $4 AND 商品编号 = $5 AND 发票号 = $6");
    }
    ~BarePostgres() { PQfinish(c); }
    bool ok() const { return c != nullptr; }
    bool beginTransaction() { return command("BEGIN"); }
    bool commitTransaction() { return command("COMMIT"); }
    bool command(const char* sql)
    {
        PGresult* r = PQexec(c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    PGresult* run(const char* name, std::initializer_list<const char*> values)
    {
        std::vector<const char*> v(values);
        return PQexecPrepared(c, name, int(v.size()), v.data(), nullptr, nullptr, 0);
    }
    bool draw(const QByteArray& key, const QByteArray& prefix)
    {
        PGresult* r = run("read_tail", {key.constData(), prefix.constData()});
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        const QByteArray next = read ? QByteArray::number(QByteArray(PQgetvalue(r, 0, 0)).toLongLong() + 1) : QByteArray();
        PQclear(r);
        if (!read)
            return false;
        r = run("write_tail", {next.constData(), key.constData(), prefix.constData()});
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    bool post(const Line& l, double qty, double price)
    {
        PGresult* r = run("read_stock", {l.company.constData(), l.warehouse.constData(), l.goods.constData(),
                                         l.invoice.constData()});
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        const double held = read ? atof(PQgetvalue(r, 0, 0)) : 0, heldPrice = read ? atof(PQgetvalue(r, 0, 1)) : 0;
        PQclear(r);
        if (!read)
            return false;
        const QByteArray q = QByteArray::number(held + qty, 'f', 4);
        const QByteArray p = QByteArray::number((held * heldPrice + qty * price) / (held + qty), 'f', 4);
        r = run("write_stock", {q.constData(), p.constData(), l.company.constData(), l.warehouse.constData(),
                                l.goods.constData(), l.invoice.constData()});
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
};

// ---- the bare sides of both engines

template <typename Bare>
void bareNumbering(benchmark::State& state, BenchDatabase& b)
{
    ensureSeries(b);
    Bare s(b);
    const QByteArray key = kSeriesKey.toUtf8(), prefix = kSeriesPrefix.toUtf8();
    for (auto _ : state) {
        bool ok = s.ok() && s.beginTransaction();
        for (int i = 0; ok && i < kDraws; ++i)
            ok = s.draw(key, prefix);
        if (!(ok && s.commitTransaction())) {
            state.SkipWithError("bare numbering failed");
            return;
        }
    }
}

template <typename Bare>
void barePosting(benchmark::State& state, BenchDatabase& b)
{
    ensureSeries(b);
    const std::vector<Line> lines = batches(b.db, 1000, kLines);
    Bare s(b);
    const QByteArray key = kSeriesKey.toUtf8(), prefix = kSeriesPrefix.toUtf8();
    for (auto _ : state) {
        bool ok = s.ok() && s.beginTransaction() && s.draw(key, prefix);
        for (const Line& l : lines)
            ok = ok && s.post(l, 2.0, 12.5);
        if (!(ok && s.commitTransaction())) {
            state.SkipWithError("bare posting failed");
            return;
        }
    }
}

// ---- several connections at once

constexpr int kDocumentsPerConnection = 20;

void concurrentPosting(benchmark::State& state, BenchDatabase& b, int connections)
{
    if (!ensureSeries(b)) {
        state.SkipWithError(qPrintable(b.db.firstErrorText()));
        return;
    }
    // Each document posts to 50 batches of a pool the connections share,
    // so they meet on rows as well as on the number series.
    const std::vector<Line> pool = batches(b.db, 5000, 400);
    for (auto _ : state) {
        std::atomic<int> posted{0}, failed{0};
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> threads;
        for (int k = 0; k < connections; ++k)
            threads.emplace_back([&, k] {
                ConnectionObject db = b.db.openForThisThread();
                if (!db.isOpen()) {
                    failed += kDocumentsPerConnection;
                    return;
                }
                for (int d = 0; d < kDocumentsPerConnection; ++d) {
                    std::vector<Line> lines;
                    const size_t start = size_t((k * 37 + d * 11) % 8) * kLines;
                    lines.assign(pool.begin() + qsizetype(start), pool.begin() + qsizetype(start + kLines));
                    if (postDocument(db, lines))
                        ++posted;
                    else {
                        ++failed;
                        fprintf(stderr, "bench: posting failed: %s\n", qPrintable(db.firstErrorText()));
                    }
                }
            });
        for (std::thread& th : threads)
            th.join();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.counters["docs_per_s"] = posted.load() / seconds;
        state.counters["errors"] = failed.load();
    }
}

}  // namespace

void RegisterPostingBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("Numbering10k/%1/bare").arg(engine), pg,
                                pg ? bareNumbering<BarePostgres> : bareNumbering<BareSqlite>);
        RegisterEngineBenchmark(QStringLiteral("Numbering10k/%1/warebook").arg(engine), pg, numbering);
        RegisterEngineBenchmark(QStringLiteral("Post50Lines/%1/bare").arg(engine), pg,
                                pg ? barePosting<BarePostgres> : barePosting<BareSqlite>);
        RegisterEngineBenchmark(QStringLiteral("Post50Lines/%1/warebook").arg(engine), pg, posting);
        const QString name = pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        AddRatio(name + QStringLiteral(": 生成尾号, 10,000 numbers"), QStringLiteral("Numbering10k/%1/warebook").arg(engine),
                 QStringLiteral("Numbering10k/%1/bare").arg(engine), 0);
        AddRatio(name + QStringLiteral(": 50-line document numbered and posted"),
                 QStringLiteral("Post50Lines/%1/warebook").arg(engine), QStringLiteral("Post50Lines/%1/bare").arg(engine),
                 pg ? 0 : 2.0);
    }
    for (const int n : {1, 8})
        RegisterEngineBenchmark(QStringLiteral("ConcurrentPosting/postgres/%1").arg(n), true,
                                [n](benchmark::State& s, BenchDatabase& b) { concurrentPosting(s, b, n); });
    AddFigure(QStringLiteral("PostgreSQL: 1 connection, documents per second"),
              QStringLiteral("ConcurrentPosting/postgres/1"), QStringLiteral("docs_per_s"), 0);
    AddFigure(QStringLiteral("PostgreSQL: 8 connections at once, documents per second"),
              QStringLiteral("ConcurrentPosting/postgres/8"), QStringLiteral("docs_per_s"), 0);
    AddFigure(QStringLiteral("PostgreSQL: 8 connections at once, failed documents"),
              QStringLiteral("ConcurrentPosting/postgres/8"), QStringLiteral("errors"), 0);
}
