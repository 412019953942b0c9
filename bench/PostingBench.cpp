// Numbering and stock posting: 生成尾号 drawing 10,000 numbers and a 50-line
// document numbered and posted through 更新库存 in one transaction, each
// beside the same reads and writes done bare; and 8 connections posting
// documents at once on PostgreSQL.

#include "BarePosting.h"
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
    bool ok = DrawNumberTail(db, kSeriesKey, kSeriesPrefix).isFound();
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
    TimeAfterWarmUp(state, [&] {
        bool ok = b.db.beginTrans();
        for (int i = 0; ok && i < kDraws; ++i)
            ok = DrawNumberTail(b.db, kSeriesKey, kSeriesPrefix).isFound();
        ok = ok && b.db.commitTrans();
        if (!ok) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            b.db.rollbackTrans();
        }
        return ok;
    });
}

void posting(benchmark::State& state, BenchDatabase& b)
{
    const std::vector<Line> lines = batches(b.db, 1000, kLines);
    if (!ensureSeries(b) || int(lines.size()) != kLines) {
        state.SkipWithError("no batches to post to");
        return;
    }
    // Once untimed, as the bare side: the benchmarks of other paths run in
    // between, and a document posted before is what a desk at work has done.
    TimeAfterWarmUp(state, [&] {
        if (postDocument(b.db, lines))
            return true;
        state.SkipWithError(qPrintable(b.db.firstErrorText()));
        return false;
    });
}

// ---- the bare sides of both engines

template <typename Bare>
void bareNumbering(benchmark::State& state, BenchDatabase& b)
{
    ensureSeries(b);
    Bare s(b);
    const QByteArray key = kSeriesKey.toUtf8(), prefix = kSeriesPrefix.toUtf8();
    TimeAfterWarmUp(state, [&] {
        bool ok = s.ok() && s.beginTransaction();
        for (int i = 0; ok && i < kDraws; ++i)
            ok = s.draw(key, prefix);
        if (ok && s.commitTransaction())
            return true;
        state.SkipWithError("bare numbering failed");
        return false;
    });
}

template <typename Bare>
void barePosting(benchmark::State& state, BenchDatabase& b)
{
    ensureSeries(b);
    const std::vector<Line> lines = batches(b.db, 1000, kLines);
    Bare s(b);
    const QByteArray key = kSeriesKey.toUtf8(), prefix = kSeriesPrefix.toUtf8();
    const auto post = [&] {
        bool ok = s.ok() && s.beginTransaction() && s.draw(key, prefix);
        for (const Line& l : lines)
            ok = ok && s.post(l, 2.0, 12.5);
        if (ok && s.commitTransaction())
            return true;
        state.SkipWithError("bare posting failed");
        return false;
    };
    TimeAfterWarmUp(state, post);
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
                                pg ? bareNumbering<BarePostingPostgres> : bareNumbering<BarePostingSqlite>);
        RegisterEngineBenchmark(QStringLiteral("Numbering10k/%1/warebook").arg(engine), pg, numbering);
        RegisterEngineBenchmark(QStringLiteral("Post50Lines/%1/bare").arg(engine), pg,
                                pg ? barePosting<BarePostingPostgres> : barePosting<BarePostingSqlite>);
        RegisterEngineBenchmark(QStringLiteral("Post50Lines/%1/warebook").arg(engine), pg, posting);
    }
    for (const int n : {1, 8})
        RegisterEngineBenchmark(QStringLiteral("ConcurrentPosting/postgres/%1").arg(n), true,
                                [n](benchmark::State& s, BenchDatabase& b) { concurrentPosting(s, b, n); });
}
