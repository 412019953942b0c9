// Eight desks saving at once: each saves 200 two-line stock-outs (sales
// issues posted at once) from the same two batches, on a connection of its
// own. With the lines in random order two desks would take the two batches
// crosswise; the save posts them in the order of their keys, so the random
// documents should fare as the same documents with ordered lines. Counts
// the saves that failed for anything but a true shortage, documents a
// second, and the median and 99th-percentile time of one save.

#include "BenchSupport.h"

#include "database/GeneratedData.h"
#include "documents/DocumentSave.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr int kDesks = 8;
constexpr int kDocumentsPerDesk = 200;
constexpr int kRepetitions = 3;
// What each batch holds at the start of a run: far more than a run takes.
constexpr double kHeld = 1000000;
const QString kBatches[] = {QStringLiteral("DESK-A"), QStringLiteral("DESK-B")};

// The two goods items whose batches every document takes from.
QStringList goodsOf(ConnectionObject& db)
{
    QStringList goods;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (rs.open(QStringLiteral("SELECT 编号 FROM 商品信息 WHERE 级别 = 1 ORDER BY 编号 LIMIT 2")))
        for (; !rs.eof(); rs.moveNext())
            goods << rs.text(0);
    return goods;
}

// Both batches hold kHeld again, made on the first run.
bool refill(ConnectionObject& db, const QStringList& goods)
{
    for (int i = 0; i < 2; ++i) {
        const QVariantList key{GeneratedCompanyCode(0), GeneratedWarehouseCode(0), goods[i], kBatches[i]};
        if (!db.execute(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                       "VALUES (?, ?, ?, ?, 0, 12.5) "
                                       "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO NOTHING"),
                        key)
            || !db.execute(QStringLiteral("UPDATE 库存信息 SET 数量 = ? "
                                          "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                           QVariantList{kHeld} + key))
            return false;
    }
    return true;
}

void desks(benchmark::State& state, BenchDatabase& b, bool randomOrder)
{
    const QStringList goods = goodsOf(b.db);
    if (goods.size() != 2) {
        state.SkipWithError("no goods to save");
        return;
    }
    static std::atomic<int> runs{0};
    for (auto _ : state) {
        state.PauseTiming();
        if (!refill(b.db, goods)) {
            state.SkipWithError(qPrintable(b.db.firstErrorText()));
            return;
        }
        const int run = ++runs;
        state.ResumeTiming();

        std::mutex lock;
        std::vector<double> times;  // ms of each save
        int failed = 0;
        int shortages = 0;
        QStringList reasons;
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> threads;
        for (int desk = 0; desk < kDesks; ++desk)
            threads.emplace_back([&, desk] {
                ConnectionObject db = b.db.openForThisThread();
                std::mt19937 dice(unsigned(run * 100 + desk));
                // Saved by someone of no department: no flow is bound to
                // none, so every document is posted at once.
                const DocumentAuthor author{FlowUser{GeneratedStaffCode(0), QString(), QString()},
                                            GeneratedCompanyCode(0)};
                std::vector<double> mine;
                int myFailed = 0, myShort = 0;
                QString reason;
                for (int d = 0; d < kDocumentsPerDesk && db.isOpen(); ++d) {
                    DocumentDraft draft;
                    draft.kind = DocumentKind::SalesIssue;
                    draft.number = QStringLiteral("DESK%1%2-%3-%4")
                                       .arg(randomOrder ? QLatin1Char('R') : QLatin1Char('O'))
                                       .arg(run)
                                       .arg(desk)
                                       .arg(d);
                    draft.warehouse = GeneratedWarehouseCode(0);
                    // The first partner after the groups: a save takes only a partner.
                    draft.party = GeneratedPartnerCode(GenerateOptions{}.partnerGroups);
                    draft.partyKind = ReceiverKind::Partner;
                    draft.date = QDate(2026, 12, 1);
                    for (int i = 0; i < 2; ++i)
                        draft.lines.push_back({goods[i], QStringLiteral("物品"), QStringLiteral("1"),
                                               QStringLiteral("12.5"), kBatches[i], QString()});
                    if (randomOrder && dice() % 2 == 1)
                        std::swap(draft.lines[0], draft.lines[1]);
                    QElapsedTimer t;
                    t.start();
                    const DocumentSaveResult result = StoreDocument(db, draft, author);
                    mine.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (result.stored)
                        continue;
                    if (result.message.contains(QStringLiteral("库存不足")))
                        ++myShort;
                    else {
                        ++myFailed;
                        reason = result.message;
                    }
                }
                std::lock_guard<std::mutex> g(lock);
                if (!db.isOpen()) {
                    failed += kDocumentsPerDesk;
                    reasons << db.firstErrorText();
                }
                times.insert(times.end(), mine.begin(), mine.end());
                failed += myFailed;
                shortages += myShort;
                if (!reason.isEmpty())
                    reasons << reason;
            });
        for (std::thread& t : threads)
            t.join();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        for (const QString& r : reasons)
            fprintf(stderr, "bench: a desk's save failed: %s\n", qPrintable(r));
        state.counters["failed"] = failed;
        state.counters["shortages"] = shortages;
        state.counters["docs_per_s"] = double(kDesks * kDocumentsPerDesk - failed - shortages) / seconds;
        state.counters["median_ms"] = Percentile(times, 0.5);
        state.counters["p99_ms"] = Percentile(times, 0.99);
    }
}

}  // namespace

void RegisterDeskClashBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        for (const bool randomOrder : {true, false}) {
            const QString order = randomOrder ? QStringLiteral("random") : QStringLiteral("ordered");
            RegisterEngineBenchmark(
                QStringLiteral("DeskClash/%1/%2").arg(engine, order), pg,
                [randomOrder](benchmark::State& s, BenchDatabase& b) { desks(s, b, randomOrder); }, kRepetitions);
        }
    }
}
