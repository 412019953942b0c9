// Stock rows taken in one order: every path that posts several batches in
// one transaction (the save, the final approval, reversal, deletion, the
// stocktake) posts them in the order of their keys, which changes no stored
// result, so that two desks with crossing documents never fail each other.
#include "approval/ApprovalFixture.h"

#include "approval/Approval.h"
#include "core/Stock.h"
#include "documents/StocktakeData.h"
#include "platform/data/Procedures.h"
#include "platform/data/Transaction.h"

#include <memory>
#include <mutex>

using namespace approvaltest;
using K = DocumentKind;

namespace {

const QString kManagerToken = QStringLiteral("{经理#}");

// Records the batch of every call of 更新库存 ("company|warehouse|goods|
// batch") while the object lives; the real procedure does the posting.
class PostingRecorder {
public:
    PostingRecorder() : m_real(*FindProcedure(QStringLiteral("更新库存")))
    {
        RegisterProcedure(QStringLiteral("更新库存"), [real = m_real, seen = m_seen](ProcedureCall& call) {
            QStringList key;
            for (int i = 2; i <= 5; ++i)
                key << VariantToText(call.params.value(i));
            *seen << key.join(QLatin1Char('|'));
            return real(call);
        });
    }
    ~PostingRecorder() { RegisterProcedure(QStringLiteral("更新库存"), m_real); }
    QStringList take() { return std::exchange(*m_seen, {}); }

private:
    ProcedureFn m_real;
    std::shared_ptr<QStringList> m_seen = std::make_shared<QStringList>();
};

QString keyOf(const QString& warehouse, const char* goods, const char* batch)
{
    return kCompany + QLatin1Char('|') + warehouse + QLatin1Char('|') + QString::fromUtf8(goods) +
           QLatin1Char('|') + QString::fromUtf8(batch);
}

class PostingOrder : public ApprovalTest {
protected:
    void SetUp() override
    {
        ApprovalTest::SetUp();
        if (HasFatalFailure())
            return;
        seed(kSource, "G2", "B2", kSeed);
    }

    // Every batch of the warehouse: "goods|batch|quantity|price".
    QStringList batchesOf(const QString& warehouse)
    {
        QStringList out;
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 商品编号, 发票号, 数量, 单价 FROM 库存信息 WHERE 仓库编号 = ? "
                                           "ORDER BY 商品编号, 发票号"),
                            {warehouse}))
            << db.firstErrorText().toStdString();
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            out << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3)}.join(QLatin1Char('|'));
        return out;
    }
    bool inTransaction(const std::function<bool()>& work) { return RunInTransaction(db, work); }
};

}  // namespace

TEST_F(PostingOrder, EveryPathPostsTheBatchesOfATransactionInTheOrderOfTheirKeys)
{
    // Lines in the reverse of their keys' order.
    const std::vector<DocumentLine> lines{line("G2", "乙", "2", "B2"), line("G2", "乙", "1", "B1"),
                                          line("G1", "甲", "3", "B1")};
    const QStringList sorted{keyOf(kSource, "G1", "B1"), keyOf(kSource, "G2", "B1"), keyOf(kSource, "G2", "B2")};
    store(draftOf(K::OtherIssue, QStringLiteral("CKD1"), lines), false);
    const QString waiting = pending(K::SalesIssue, {kManagerToken}, lines);

    PostingRecorder recorder;
    struct Case {
        const char* path;
        std::function<bool()> run;
        QStringList expected;
    };
    const Case cases[] = {
        {"save",
         [&] {
             return StoreDocument(db, draftOf(K::OtherIssue, QStringLiteral("CKD2"), lines), authorOf(kClerk)).stored;
         },
         sorted},
        // The source's rows before the target's, whatever the lines' order.
        {"save of a transfer",
         [&] {
             const DocumentDraft transfer = draftOf(K::Transfer, QStringLiteral("DBD1"), {lines[1], lines[2]});
             return StoreDocument(db, transfer, authorOf(kClerk)).stored;
         },
         {keyOf(kSource, "G1", "B1"), keyOf(kSource, "G2", "B1"), keyOf(kTarget, "G1", "B1"),
          keyOf(kTarget, "G2", "B1")}},
        {"final approval",
         [&] { return ApproveDocument(db, K::SalesIssue, waiting, authorOf(kManager)).stored; }, sorted},
        {"reversal",
         [&] { return inTransaction([&] { return CallReverseDocumentProcedure(db, QStringLiteral("CKD1")) == 1; }); },
         sorted},
        {"deletion", [&] { return inTransaction([&] { return CallDeleteDocumentProcedure(db, waiting) == 1; }); },
         sorted},
        {"stocktake",
         [&] {
             // Listed as they stand, counted otherwise.
             const auto counted = [&](const char* goods, const char* batch, const char* count) {
                 const QString price =
                     value(QStringLiteral("SELECT 单价 FROM 库存信息 WHERE 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                           {kSource, QString::fromUtf8(goods), QString::fromUtf8(batch)})
                         .toString();
                 return StocktakeRow{QString::fromUtf8(goods), QStringLiteral("物品"), {}, {},
                                     QString::number(stock(kSource, goods, batch)), price, {},
                                     QString::fromUtf8(batch), QString::fromUtf8(count), {}};
             };
             StocktakeDocument d;
             d.number = QStringLiteral("PDD1");
             d.user = QString::fromUtf8(kClerk.code);
             d.company = kCompany;
             d.warehouse = kSource;
             d.date = QDate(2026, 12, 1);
             d.time = QDateTime(d.date, QTime(9, 0));
             d.count = {counted("G2", "B2", "90"), counted("G2", "B1", "99"), counted("G1", "B1", "1")};
             d.rows = ComputeStocktakeResult(d.count);
             const StocktakeSaveResult result = SaveStocktakeDocument(db, d);
             EXPECT_TRUE(result.stored) << result.message.toStdString();
             return result.stored;
         },
         sorted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.take();
        ASSERT_TRUE(c.run()) << db.firstErrorText().toStdString();
        EXPECT_EQ(recorder.take(), c.expected);
    }
}

// The same documents saved as the program saves them (their batches in key
// order) and posted line by line in the order of their grids leave the
// same stock: each batch's quantity and price come from that batch alone,
// and the movements of one batch keep their order.
TEST_F(PostingOrder, TheOrderOfThePostingsChangesNoStoredResult)
{
    const QString w1 = kSource;
    const QString w2 = kTarget;
    // Both warehouses hold the same.
    seed(w2, "G1", "B1", kSeed);
    seed(w2, "G2", "B1", kSeed);
    seed(w2, "G2", "B2", kSeed);
    seed(w1, "G9", "", 5);
    seed(w2, "G9", "", 5);
    ASSERT_EQ(batchesOf(w1), batchesOf(w2));

    struct Doc {
        K kind;
        std::vector<DocumentLine> lines;
        std::vector<DocumentLine> products;
    };
    const std::vector<Doc> docs{
        // Two lines into one batch at different prices.
        {K::PurchaseReceipt,
         {line("G2", "乙", "4", "", "3"), line("G1", "甲", "5", "", "2"), line("G2", "乙", "6", "", "5")},
         {}},
        {K::OtherIssue, {line("G2", "乙", "3", "INV1"), line("G1", "甲", "1", "INV1"), line("G2", "乙", "2", "B1")}, {}},
        {K::PurchaseReceipt, {line("G2", "乙", "1", "", "6.5"), line("G1", "甲", "2", "", "4")}, {}},
        // Out of a batch and back into it: which comes first decides the price.
        {K::Assembly, {line("G9", "成品", "5", "")}, {line("G9", "成品", "3", "", "7")}},
    };
    int n = 0;
    for (const Doc& doc : docs) {
        DocumentDraft draft = draftOf(doc.kind, QStringLiteral("DOC%1").arg(++n), doc.lines);
        draft.products = doc.products;
        const DocumentSaveResult saved = StoreDocument(db, draft, authorOf(kClerk));
        ASSERT_TRUE(saved.stored && !saved.pending) << saved.message.toStdString();

        // The lines are stored in the order of the grid.
        QStringList stored;
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT 商品编号 FROM 库房明细 WHERE 单据编号 = ? ORDER BY ID"), {draft.number}));
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            stored << rs.text(0);
        QStringList typed;
        for (const auto* part : {&doc.lines, &doc.products})
            for (const DocumentLine& l : *part)
                typed << l.goods;
        EXPECT_EQ(stored, typed);

        // The same movements, one by one in the grid's order, in the other warehouse.
        const bool receipt = doc.kind == K::PurchaseReceipt;
        for (const DocumentLine& l : doc.lines)
            ASSERT_EQ(UpdateStock(db, receipt ? QStringLiteral("IN") : QStringLiteral("OUT"), kCompany, w2, l.goods,
                                  receipt ? draft.invoice : l.batch, l.quantity, l.price),
                      StockPosted);
        for (const DocumentLine& l : doc.products)
            ASSERT_EQ(UpdateStock(db, QStringLiteral("IN"), kCompany, w2, l.goods, QString(), l.quantity, l.price),
                      StockPosted);
    }
    EXPECT_EQ(batchesOf(w1), batchesOf(w2));
    EXPECT_TRUE(batchesOf(w1).contains(QStringLiteral("G9||3|7"))) << batchesOf(w1).join(u' ').toStdString();
}

// Two desks, each on its own connection, save and then approve two-line
// documents whose lines cross (G1 then G2 at one desk, G2 then G1 at the
// other), all at the same moment: none fails.
TEST_F(PostingOrder, TwoDesksSavingAndApprovingCrossingDocumentsNeverFail)
{
    constexpr int kEach = 15;
    const auto crossing = [](int desk) {
        std::vector<DocumentLine> lines{line("G1", "甲", "1"), line("G2", "乙", "1")};
        if (desk == 1)
            std::swap(lines[0], lines[1]);
        return lines;
    };
    std::mutex m;
    QStringList failures;
    // Both desks start together, each with a connection of its own.
    const auto atOnce = [&](const std::function<QString(ConnectionObject&, int desk, int i)>& work) {
        failures << desksAtOnce(2, [&](int desk, ConnectionObject& mine) {
            for (int i = 0; i < kEach; ++i) {
                const QString failure = work(mine, desk, i);
                if (!failure.isEmpty()) {
                    std::lock_guard g(m);
                    failures << failure;
                }
            }
        });
    };

    // Saved and posted at once.
    atOnce([&](ConnectionObject& c, int desk, int i) {
        const DocumentSaveResult r =
            StoreDocument(c, draftOf(K::OtherIssue, QStringLiteral("CK%1-%2").arg(desk).arg(i), crossing(desk)),
                          authorOf(kClerk));
        return r.stored ? QString() : r.message;
    });
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed - 2 * kEach);
    EXPECT_DOUBLE_EQ(stock(kSource, "G2", "B1"), kSeed - 2 * kEach);

    // Saved to wait for the manager, then approved by two desks at once.
    bindFlow(K::SalesIssue, QStringLiteral("F1"), {kManagerToken});
    for (int desk = 0; desk < 2; ++desk)
        for (int i = 0; i < kEach; ++i)
            store(draftOf(K::SalesIssue, QStringLiteral("XS%1-%2").arg(desk).arg(i), crossing(desk)));
    atOnce([&](ConnectionObject& c, int desk, int i) {
        const ApprovalResult r =
            ApproveDocument(c, K::SalesIssue, QStringLiteral("XS%1-%2").arg(desk).arg(i), authorOf(kManager));
        return r.stored && r.code == ApprovalLastStep ? QString() : r.message;
    });
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed - 4 * kEach);
    EXPECT_DOUBLE_EQ(stock(kSource, "G2", "B1"), kSeed - 4 * kEach);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 状态 = 1")), 4 * kEach);
}

// A save that posts at once queues for its batches before it stores
// anything, behind another desk's save of the same batch; a save of another
// batch for the same partner does not wait for either (a wait would end in
// the server's lock bound, a failure).
TEST_F(PostingOrder, ASaveQueuesForItsBatchesBeforeItStoresAnythingAndOnlyForThose)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's locks are tested here";
    // Another desk's save for the same partner, posting to G1's batch B1.
    const QString partner = QStringLiteral("150001");
    const StockKey batch{kCompany, kSource, QStringLiteral("G1"), QStringLiteral("B1")};
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.beginTrans());
    const Check held = HoldDocumentPartner(other, partner);
    ASSERT_TRUE(held.hasPassed()) << held.words().toStdString();
    ASSERT_TRUE(HoldStockKeys(other, {batch})) << other.firstErrorText().toStdString();
    ASSERT_TRUE(LockStockRow(other, batch)) << other.firstErrorText().toStdString();

    const DocumentSaveResult beside =
        StoreDocument(db, draftOf(K::SalesIssue, QStringLiteral("XS1"), {line("G2", "乙", "1")}), authorOf(kClerk));
    EXPECT_TRUE(beside.stored && !beside.pending) << beside.message.toStdString();

    DocumentSaveResult queued;
    int storedWhileWaiting = -1;
    whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            queued = StoreDocument(mine, draftOf(K::SalesIssue, QStringLiteral("XS2"), {line("G1", "甲", "1")}),
                                   authorOf(kClerk));
        },
        [&] {
            // An INSERT holds its table in this mode to the end of the transaction.
            storedWhileWaiting = count(QStringLiteral(
                "SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                "WHERE a.datname = current_database() AND a.wait_event_type = 'Lock' AND l.granted "
                "AND l.mode = 'RowExclusiveLock'"));
            return other.rollbackTrans();
        });
    EXPECT_EQ(storedWhileWaiting, 0) << "the waiting save had stored its header or lines";
    EXPECT_TRUE(queued.stored && !queued.pending) << queued.message.toStdString();
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed - 1);
    EXPECT_DOUBLE_EQ(stock(kSource, "G2", "B1"), kSeed - 1);
}

// The batches are held in the order of their keys, whatever order they are
// given in: held up at the later one by another desk, a desk holds the
// earlier one already.
TEST_F(PostingOrder, BatchesAreHeldInTheOrderOfTheirKeys)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's locks are tested here";
    const StockKey earlier{kCompany, kSource, QStringLiteral("G1"), QStringLiteral("B1")};
    const StockKey later{kCompany, kSource, QStringLiteral("G1"), QStringLiteral("B2")};
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.beginTrans());
    ASSERT_TRUE(HoldStockKeys(holder, {later}));
    bool held = false;
    bool earlierHeld = false;
    whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            EXPECT_TRUE(mine.beginTrans());
            held = HoldStockKeys(mine, {later, earlier, later});
            mine.rollbackTrans();
        },
        [&] {
            // A lock that would have to wait gives up after a moment
            // (lock_timeout): the probe never waits for the desk.
            ConnectionObject probe = openSecondConnection();
            EXPECT_TRUE(probe.beginTrans());
            EXPECT_TRUE(probe.execute(QStringLiteral("SET LOCAL lock_timeout = '200ms'")));
            earlierHeld = !HoldStockKeys(probe, {earlier}) && probe.firstErrorText().contains(QStringLiteral("55P03"));
            probe.rollbackTrans();
            return holder.rollbackTrans();
        });
    EXPECT_TRUE(earlierHeld) << "the batches were taken in the order given";
    EXPECT_TRUE(held);
}
