// Many desks on one hot stock row: 16 or 32 desks, each on a connection of
// its own, save 50-line purchase receipts for a while, every line of every
// receipt the same goods item and batch, all from the same supplier. Every
// save posts 50 times to the one row of 库存信息, so the desks queue there;
// what a desk feels is how long its save takes, what the store feels is how
// many saves go through a second. Beside it ("own-goods"), the same 16 desks
// and supplier with a goods item for each desk: the saves meet on the
// supplier alone, which must not make them queue. And ("partner-delete") the
// 16 desks on the hot row while, a third into the run, another desk deletes
// their supplier (DeletePartner, the write behind the partner window's
// delete): how long until it is refused as in use.
//
// Counts saves a second, the median, 95th-percentile and longest save, the
// saves that failed, and whether the row holds what the saves put in
// (stock_off: the difference in ten-thousandths, 0 when it does); with the
// delete, its time (delete_s) and whether it was refused as in use
// (delete_refused 1). Each run lasts WAREBOOK_BENCH_HOT_ROW_SECONDS (30 s
// unless set).

#include "BenchSupport.h"

#include "database/GeneratedData.h"
#include "documents/DocumentSave.h"
#include "masterdata/PartnerData.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kLines = 50;
constexpr double kPrice = 12.5;
const QString kBatch = QStringLiteral("HOT-ROW");

int runSeconds()
{
    const int s = qEnvironmentVariableIntValue("WAREBOOK_BENCH_HOT_ROW_SECONDS");
    return s > 0 ? s : 30;
}

// The first goods items by number: one for the hot row, one a desk beside it.
QStringList goodsOf(ConnectionObject& db, int count)
{
    QStringList goods;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (rs.open(QStringLiteral("SELECT 编号 FROM 商品信息 WHERE 级别 = 1 ORDER BY 编号 LIMIT ?"), {count}))
        for (; !rs.eof(); rs.moveNext())
            goods << rs.text(0);
    return goods;
}

// What the batches of the goods hold now, in ten-thousandths (-1 when the
// query fails).
qint64 heldUnits(ConnectionObject& db, const QStringList& goods)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 商品编号, 数量 FROM 库存信息 "
                                "WHERE 公司编号 = ? AND 仓库编号 = ? AND 发票号 = ?"),
                 {GeneratedCompanyCode(0), GeneratedWarehouseCode(0), kBatch}))
        return -1;
    qint64 units = 0;
    for (; !rs.eof(); rs.moveNext())
        if (goods.contains(rs.text(0)))
            units += std::llround(rs.value(1).toDouble() * 10000.0);
    return units;
}

enum class Scenario { HotRow, OwnGoods, PartnerDelete };

// Every desk's supplier: the first partner after the groups.
QString supplier() { return GeneratedPartnerCode(GenerateOptions{}.partnerGroups); }

void desks(benchmark::State& state, BenchDatabase& b, int deskCount, Scenario scenario)
{
    const bool ownGoods = scenario == Scenario::OwnGoods;
    const int participants = deskCount + (scenario == Scenario::PartnerDelete ? 1 : 0);
    const QStringList goods = goodsOf(b.db, ownGoods ? deskCount : 1);
    if (goods.size() != (ownGoods ? deskCount : 1)) {
        state.SkipWithError("no goods to save");
        return;
    }
    static std::atomic<int> runs{0};
    for (auto _ : state) {
        state.PauseTiming();
        const int run = ++runs;
        const qint64 before = heldUnits(b.db, goods);
        std::mutex lock;
        std::condition_variable ready;
        int opened = 0;
        bool go = false;
        std::vector<double> times;  // seconds of each save
        int failed = 0;
        QStringList reasons;
        QElapsedTimer wall;
        const qint64 runNs = qint64(runSeconds()) * 1000000000;
        std::vector<std::thread> threads;
        for (int desk = 0; desk < deskCount; ++desk)
            threads.emplace_back([&, desk] {
                ConnectionObject db = b.db.openForThisThread();
                {
                    // Every desk starts saving at once, its connection open.
                    std::unique_lock<std::mutex> g(lock);
                    ++opened;
                    ready.notify_all();
                    ready.wait(g, [&] { return go; });
                }
                // Saved by someone of no department: no flow is bound to
                // none, so every receipt is posted at once.
                const DocumentAuthor author{FlowUser{GeneratedStaffCode(0), QString(), QString()},
                                            GeneratedCompanyCode(0)};
                DocumentDraft draft;
                draft.kind = DocumentKind::PurchaseReceipt;
                draft.warehouse = GeneratedWarehouseCode(0);
                draft.party = supplier();
                draft.partyKind = ReceiverKind::Partner;
                draft.invoice = kBatch;
                draft.date = QDate(2026, 12, 1);
                const QString item = goods[ownGoods ? desk : 0];
                for (int i = 0; i < kLines; ++i)
                    draft.lines.push_back({item, QStringLiteral("物品"), QStringLiteral("1"),
                                           QString::number(kPrice), QString(), QString()});
                std::vector<double> mine;
                int myFailed = 0;
                QString reason;
                for (int d = 0; db.isOpen() && wall.nsecsElapsed() < runNs; ++d) {
                    draft.number = QStringLiteral("HOT%1-%2-%3").arg(run).arg(desk).arg(d);
                    QElapsedTimer t;
                    t.start();
                    const DocumentSaveResult result = StoreDocument(db, draft, author);
                    mine.push_back(double(t.nsecsElapsed()) / 1e9);
                    if (!result.stored || result.pending) {
                        ++myFailed;
                        reason = result.message;
                    }
                }
                std::lock_guard<std::mutex> g(lock);
                if (!db.isOpen()) {
                    ++failed;
                    reasons << db.firstErrorText();
                }
                times.insert(times.end(), mine.begin(), mine.end());
                failed += myFailed;
                if (!reason.isEmpty())
                    reasons << reason;
            });
        double deleteSeconds = 0;
        bool deleteRefused = false;
        QString deleteMessage;
        if (scenario == Scenario::PartnerDelete)
            threads.emplace_back([&] {
                ConnectionObject db = b.db.openForThisThread();
                {
                    std::unique_lock<std::mutex> g(lock);
                    ++opened;
                    ready.notify_all();
                    ready.wait(g, [&] { return go; });
                }
                // A third into the run, every desk saving for the supplier.
                std::this_thread::sleep_for(std::chrono::nanoseconds(runNs / 3));
                QElapsedTimer t;
                t.start();
                const WriteResult result = DeletePartner(db, supplier(), QStringLiteral("供应商"));
                deleteSeconds = double(t.nsecsElapsed()) / 1e9;
                deleteRefused = result.outcome() == WriteResult::Outcome::Refused
                                && result.message.contains(kPartnerInUseMessage);
                if (!deleteRefused)
                    deleteMessage = result.message;
            });
        {
            std::unique_lock<std::mutex> g(lock);
            ready.wait(g, [&] { return opened == participants; });
            go = true;
            wall.start();
            state.ResumeTiming();
        }
        ready.notify_all();
        for (std::thread& t : threads)
            t.join();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        const qint64 after = heldUnits(b.db, goods);
        const qint64 stored = qint64(times.size()) - failed;
        for (const QString& r : reasons)
            fprintf(stderr, "bench: a desk's save failed: %s\n", qPrintable(r));
        if (!deleteMessage.isEmpty())
            fprintf(stderr, "bench: the partner's delete was not refused as in use: %s\n", qPrintable(deleteMessage));
        state.counters["desks"] = deskCount;
        state.counters["failed"] = failed;
        state.counters["saves_per_s"] = double(stored) / seconds;
        state.counters["median_s"] = Percentile(times, 0.5);
        state.counters["p95_s"] = Percentile(times, 0.95);
        state.counters["longest_s"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
        state.counters["stock_off"] = double(before < 0 || after < 0 ? -1 : after - before - stored * kLines * 10000);
        if (scenario == Scenario::PartnerDelete) {
            state.counters["delete_s"] = deleteSeconds;
            state.counters["delete_refused"] = deleteRefused ? 1 : 0;
        }
        state.ResumeTiming();
    }
}

}  // namespace

void RegisterHotRowBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        for (const int deskCount : {16, 32})
            RegisterEngineBenchmark(
                QStringLiteral("HotRow/%1/%2").arg(engine).arg(deskCount), pg,
                [deskCount](benchmark::State& s, BenchDatabase& b) { desks(s, b, deskCount, Scenario::HotRow); }, 1);
        RegisterEngineBenchmark(
            QStringLiteral("HotRow/%1/16/own-goods").arg(engine), pg,
            [](benchmark::State& s, BenchDatabase& b) { desks(s, b, 16, Scenario::OwnGoods); }, 1);
        RegisterEngineBenchmark(
            QStringLiteral("HotRow/%1/16/partner-delete").arg(engine), pg,
            [](benchmark::State& s, BenchDatabase& b) { desks(s, b, 16, Scenario::PartnerDelete); }, 1);
    }
}
