// Saving stock documents: the header and lines of every kind stored in one
// transaction, posted at once when no approval applies and left pending
// when a flow is bound, refused or rolled back whole on every failure, and
// two desks saving at once.
#include "support/DocumentDrafts.h"
#include "support/ProgramFixture.h"
#include "support/TestDriver.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Numbering.h"
#include "core/Stock.h"
#include "documents/DocumentSave.h"
#include "platform/text/Paths.h"

#include <QFile>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using K = DocumentKind;

// The company code every seed, stock look-up and current user shares; the first test also requires
// it as each stored line's 店面编号.
const QString kSaveCompany = QStringLiteral("20001");
// Source and target warehouses come from the shared draft helpers, so expectedRows places outgoing
// rows in the source and a transfer's incoming rows in the target.
const QString kSaveSource = drafttest::kDraftSource;
const QString kSaveTarget = drafttest::kDraftTarget;
// The current user's department; bindFlow binds each flow to it, so a bound flow applies to every
// save this fixture makes.
const QString kDepartment = QStringLiteral("30001");
// Stock of G1 and G2 in batch B1 of the source warehouse before each test.
constexpr double kSaveSeed = 100;

// The kinds the save stores.
const DocumentKind kSavedKinds[] = {K::OtherReceipt,    K::OtherIssue,    K::Assembly,        K::Transfer,
                                    K::PurchaseReceipt, K::SalesReturn,   K::SalesIssue,      K::PurchaseReturn,
                                    K::ProductionReceipt, K::MaterialIssue, K::GoodsCollection, K::LossReport};

// The kind's name, used only to label SCOPED_TRACE output so a failing iteration of a kind loop
// names its kind.
std::string kindName(DocumentKind kind) { return DocumentKindInfoOf(kind).name; }

using drafttest::line;

// The shared draft under the number DOC<kind code>, with a remark and cash.
DocumentDraft draftOf(DocumentKind kind, std::vector<DocumentLine> lines = {})
{
    // The number is DOC followed by the kind code, so a kind whose code is 2 is saved as DOC2, the
    // number the repeated-save test expects in its message.
    DocumentDraft d = drafttest::draftOf(kind, QStringLiteral("DOC%1").arg(KindCode(kind)), std::move(lines));
    // A non-empty remark and cash amount are set so the empty-value test can clear them and see
    // what the kind then stores.
    d.remark = QStringLiteral("备注");
    d.cash = QStringLiteral("12.5");
    return d;
}

// A stored 库房明细 row: warehouse, goods, signed quantity, 发票号 ("" for NULL).
struct Row {
    QString warehouse;
    QString goods;
    // Signed as stored: negative for a line leaving a warehouse, positive for one entering it.
    double quantity;
    QString batch;
    // Quantities are read back from the database as doubles, so they are compared with
    // qFuzzyCompare rather than ==.
    bool operator==(const Row& o) const
    {
        return warehouse == o.warehouse && goods == o.goods && qFuzzyCompare(quantity, o.quantity)
               && batch == o.batch;
    }
};
// Lets googletest print a Row, so a failed comparison of row vectors shows each row's four fields.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "(" << r.warehouse.toStdString() << ", " << r.goods.toStdString() << ", " << r.quantity << ", "
        << r.batch.toStdString() << ")";
}

// The rows draftOf(kind) stores.
std::vector<Row> expectedRows(DocumentKind kind)
{
    // The rows follow from the kind's stock effect and the shared draft's two lines, G1 quantity 2
    // and G2 quantity 3.
    switch (DocumentKindInfoOf(kind).effect) {
    case StockEffect::In: {
        // An incoming row carries a batch chosen by kind: a sales return keeps its source document
        // XSD001, a production receipt its production date, and every other receipt the invoice
        // INV1, matching the header columns checked in the empty-value test.
        const QString batch = kind == K::SalesReturn         ? QStringLiteral("XSD001")
                              : kind == K::ProductionReceipt ? QStringLiteral("2026-11-30")
                                                             : QStringLiteral("INV1");
        return {{kSaveSource, "G1", 2, batch}, {kSaveSource, "G2", 3, batch}};
    }
    case StockEffect::OutAndIn:
        // A two-warehouse kind stores, for each line in order, the row leaving the source followed
        // by the row entering the target, both in batch B1.
        return {{kSaveSource, "G1", -2, "B1"}, {kSaveTarget, "G1", 2, "B1"}, {kSaveSource, "G2", -3, "B1"}, {kSaveTarget, "G2", 3, "B1"}};
    // An assembly stores its materials leaving B1 and then its product G9 entering with an empty
    // batch, which rows() reads back as "" through COALESCE.
    case StockEffect::Assembly: return {{kSaveSource, "G1", -2, "B1"}, {kSaveSource, "G2", -3, "B1"}, {kSaveSource, "G9", 1, ""}};
    // Every remaining kind takes its lines out of batch B1 of the source warehouse.
    default: return {{kSaveSource, "G1", -2, "B1"}, {kSaveSource, "G2", -3, "B1"}};
    }
}

// The batch a stored row moves: produced goods enter the empty batch.
Row posted(DocumentKind kind, Row row)
{
    // A production receipt stores its date as the row's batch but posts the stock to the empty
    // batch, so stock checks for its incoming rows must look at "".
    if (kind == K::ProductionReceipt && row.quantity > 0)
        row.batch.clear();
    return row;
}

// Fixture on the program's test connection db: SetUp seeds the master rows, the two partners and
// 100 of G1 and G2, and the helpers read headers, lines and stock back for the assertions.
class DocumentSave : public ProgramConnectionTest {
protected:
    void SetUp() override
    {
        ProgramConnectionTest::SetUp();
        // A fatal failure in the base SetUp leaves no usable connection, so nothing more is added.
        if (HasFatalFailure())
            return;
        // The current user is the document author: its employee code is expected in 经手人, and its
        // department is the one flows are bound to.
        gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("张三")};
        gCurrentUser.Company = {kSaveCompany, QStringLiteral("演示公司")};
        gCurrentUser.Department = {kDepartment, QStringLiteral("仓储部")};
        // A partner group 150000 at level 0 and partner 150001 under it; the partner tests rely on
        // the group being refused and the child accepted.
        addPartners(db);
        QString error;
        ASSERT_TRUE(drafttest::addDraftMasterRows(db, &error)) << error.toStdString();
        // Seeding both goods in B1 gives every outgoing kind enough stock for its 2 and 3, so only
        // the short-stock test fails on quantity.
        seed(kSaveSource, "G1", "B1", kSaveSeed);
        seed(kSaveSource, "G2", "B1", kSaveSeed);
    }

    // The drafts' party: a partner under a group.
    static void addPartners(ConnectionObject& connection)
    {
        ASSERT_TRUE(connection.execute(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES "
                                                      "('150000', '供应商', '0', 0), ('150001', '华东五金', '150000', 1)")))
            << connection.firstErrorText().toStdString();
    }
    void seed(const QString& warehouse, const QString& goods, const QString& batch, double quantity)
    {
        // UpdateStock with IN adds the quantity to the batch and must answer StockPosted, or the
        // test stops with the server's error.
        ASSERT_EQ(UpdateStock(db, QStringLiteral("IN"), kSaveCompany, warehouse, goods, batch, quantity, 1), StockPosted)
            << db.firstErrorText().toStdString();
    }
    double stock(const QString& warehouse, const QString& goods, const QString& batch)
    {
        // A null batch is matched as the empty string, so the empty batch that produced and
        // assembled goods enter can be queried like any other.
        return value(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? "
                                    "AND 发票号 = ?"),
                     {kSaveCompany, warehouse, goods, batch.isNull() ? QStringLiteral("") : batch})
            .toDouble();
    }
    // A flow whose only step names someone else, bound to the key.
    void bindFlow(int key, const QString& flow = QStringLiteral("9"))
    {
        // The flow LC<flow>'s approver list names 1999999 rather than the current user 1000001, so
        // a document under it is left pending for someone else.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?)"),
                               {QStringLiteral("LC") + flow, QStringLiteral("流程"), QStringLiteral("{1999999$}"),
                                flow}))
            << db.firstErrorText().toStdString();
        // Binds the flow to the department and a document key; the caller passes 101 for kinds
        // keyed by their operation and the kind code for the rest.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, ?)"),
                               {flow, kDepartment, key}))
            << db.firstErrorText().toStdString();
    }
    QVariant header(const QString& number, const char* column)
    {
        // The column name is spliced into the SQL through arg, so callers pass only literal column
        // names.
        return value(QStringLiteral("SELECT %1 FROM 库单信息 WHERE 编号 = ?").arg(QString::fromUtf8(column)), {number});
    }
    // Counts cover every document in the test database, not only the one just saved.
    int documents() { return value(QStringLiteral("SELECT COUNT(*) FROM 库单信息")).toInt(); }
    int lineRows() { return value(QStringLiteral("SELECT COUNT(*) FROM 库房明细")).toInt(); }
    std::vector<Row> rows(const QString& number)
    {
        std::vector<Row> out;
        RecordsetObject rs;
        rs.setActiveConnection(db);
        // Ordering by ID returns the lines in insert order, and COALESCE turns a NULL batch into
        // "" so the rows compare with expectedRows.
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 仓库编号, 商品编号, 数量, COALESCE(发票号, '') FROM 库房明细 "
                                           "WHERE 单据编号 = ? ORDER BY ID"),
                            {number}))
            << db.firstErrorText().toStdString();
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            out.push_back({rs.text(0), rs.text(1), rs.value(2).toDouble(), rs.text(3)});
        return out;
    }
    // Stock of every batch the kind's rows touch, keyed like the rows.
    std::vector<double> stockOf(const std::vector<Row>& touched)
    {
        // Values are read in the order of touched, so a before and an after vector line up index
        // by index.
        std::vector<double> held;
        for (const Row& r : touched)
            held.push_back(stock(r.warehouse, r.goods, r.batch));
        return held;
    }
    // Every batch the moves touch holds what it held before plus the moves
    // into it (a batch listed twice, as in a transfer, counts both).
    void expectMoved(const std::vector<Row>& moves, const std::vector<double>& before)
    {
        const std::vector<double> after = stockOf(moves);
        // For each listed batch the expected stock is its earlier stock plus every move into that
        // same warehouse, goods and batch; in a transfer, source G1 B1 starting at 100 with a move
        // of -2 must end at 98 and target G1 B1 starting at 0 with +2 at 2.
        for (size_t i = 0; i < moves.size(); ++i) {
            double expected = before[i];
            for (const Row& m : moves)
                if (m.warehouse == moves[i].warehouse && m.goods == moves[i].goods && m.batch == moves[i].batch)
                    expected += m.quantity;
            EXPECT_DOUBLE_EQ(after[i], expected)
                << moves[i].goods.toStdString() << " " << moves[i].warehouse.toStdString();
        }
    }
    // Saves through StoreDocument on the fixture connection, with the current user as author.
    DocumentSaveResult store(const DocumentDraft& draft) { return StoreDocument(db, draft, CurrentDocumentAuthor()); }
};

}  // namespace

TEST_F(DocumentSave, EveryKindIsStoredAndPostedAtOnceWithoutApproval)
{
    // All kinds save into one database, so stock carries over from kind to kind; that is why each
    // iteration reads its own before.
    for (DocumentKind kind : kSavedKinds) {
        SCOPED_TRACE(kindName(kind));
        const DocumentDraft draft = draftOf(kind);
        std::vector<Row> moves;
        // Moves go through posted so a production receipt's incoming rows are checked in the empty
        // batch the posting uses.
        for (const Row& r : expectedRows(kind))
            moves.push_back(posted(kind, r));
        const std::vector<double> before = stockOf(moves);

        const DocumentSaveResult result = store(draft);
        // ASSERT stops the loop, since later kinds' expectations assume the earlier saves landed.
        ASSERT_TRUE(result.stored) << result.message.toStdString();
        EXPECT_FALSE(result.pending);
        // The save opens and ends its own transaction, leaving none open behind it.
        EXPECT_FALSE(db.inTransaction());

        // State 1 and no flow columns mark a header posted at once.
        EXPECT_EQ(header(draft.number, "状态").toInt(), 1);
        EXPECT_TRUE(header(draft.number, "流程").isNull());
        EXPECT_TRUE(header(draft.number, "流程类型").isNull());
        EXPECT_EQ(header(draft.number, "单据类型").toInt(), KindCode(kind));
        EXPECT_EQ(header(draft.number, "经手人").toString(), QStringLiteral("1000001"));
        EXPECT_EQ(rows(draft.number), expectedRows(kind));
        // Counts the lines that break a rule: every line must have state 0, the kind's code and
        // the company as 店面编号, so the count must be 0.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = ? AND (状态 <> 0 OR 单据类型 <> ? "
                                       "OR 店面编号 <> ?)"),
                        {draft.number, KindCode(kind), kSaveCompany})
                      .toInt(),
                  0);
        expectMoved(moves, before);
    }
}

TEST_F(DocumentSave, AKindWithAFlowIsStoredPendingAndTheLossReportIsPostedAnyway)
{
    for (DocumentKind kind : kSavedKinds) {
        SCOPED_TRACE(kindName(kind));
        const DocumentKindInfo& info = DocumentKindInfoOf(kind);
        // Flows differ per kind as F<code>; operation-keyed kinds all share key 101, so the
        // binding left by an earlier operation-keyed kind must be removed to see this kind's own
        // flow name in 流程类型.
        bindFlow(info.flowKey == FlowKey::Operation ? 101 : KindCode(kind), QStringLiteral("F%1").arg(KindCode(kind)));
        if (info.flowKey == FlowKey::Operation) {
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 流程绑定 WHERE 单据类型 = 101 AND 流程类型 <> ?"),
                                   {QStringLiteral("F%1").arg(KindCode(kind))}));
        }
        const DocumentDraft draft = draftOf(kind);
        // Pending documents still store their lines, so the unposted expectedRows are what the
        // table must hold.
        const std::vector<Row> stored = expectedRows(kind);
        const std::vector<double> before = stockOf(stored);

        const DocumentSaveResult result = store(draft);
        ASSERT_TRUE(result.stored) << result.message.toStdString();
        EXPECT_EQ(rows(draft.number), stored);
        // The loss report is posted even with a bound flow: state 1, no flow, and source G1 B1,
        // its first row, down by its 2.
        if (kind == K::LossReport) {
            EXPECT_FALSE(result.pending);
            EXPECT_EQ(header(draft.number, "状态").toInt(), 1);
            EXPECT_TRUE(header(draft.number, "流程").isNull());
            EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), before[0] - 2);
            continue;
        }
        // Every other kind is pending: state 0, the approver list in 流程, its flow in 流程类型, and no
        // stock moved.
        EXPECT_TRUE(result.pending);
        EXPECT_EQ(header(draft.number, "状态").toInt(), 0);
        EXPECT_EQ(header(draft.number, "流程").toString(), QStringLiteral("{1999999$}"));
        EXPECT_EQ(header(draft.number, "流程类型").toString(), QStringLiteral("F%1").arg(KindCode(kind)));
        EXPECT_EQ(stockOf(stored), before);
    }
}

TEST_F(DocumentSave, APendingDocumentPostsLaterAsItWouldHaveAtOnce)
{
    // The later posting needs the goods items (the fixture's); a line
    // without one fails.
    for (DocumentKind kind : kSavedKinds) {
        // The loss report is never left pending, so there is nothing to post later.
        if (kind == K::LossReport)
            continue;
        SCOPED_TRACE(kindName(kind));
        const DocumentKindInfo& info = DocumentKindInfoOf(kind);
        // Clearing every binding leaves only this kind's flow in force.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 流程绑定")));
        bindFlow(info.flowKey == FlowKey::Operation ? 101 : KindCode(kind), QStringLiteral("F%1").arg(KindCode(kind)));
        const DocumentDraft draft = draftOf(kind);
        std::vector<Row> moves;
        for (const Row& r : expectedRows(kind))
            moves.push_back(posted(kind, r));
        const std::vector<double> before = stockOf(moves);
        // The document must first be stored pending for the later posting to have something to
        // post.
        ASSERT_TRUE(store(draft).pending);

        // PostStoredDocument runs inside the caller's transaction, so the test opens and commits
        // one around it.
        ASSERT_TRUE(db.beginTrans());
        const DocumentSaveResult result = PostStoredDocument(db, draft.number);
        ASSERT_EQ(result.outcome(), WriteResult::Outcome::Written) << result.message.toStdString();
        ASSERT_TRUE(db.commitTrans());
        // The later posting must move exactly what an immediate one would, including a production
        // receipt's empty batch.
        expectMoved(moves, before);
    }
}

TEST_F(DocumentSave, AShortStockRollsTheWholeDocumentBack)
{
    struct Case {
        DocumentKind kind;
        const char* message;
    } cases[] = {
        {K::OtherIssue, "丙:B1库存不足!"},     {K::SalesIssue, "丙:B1库存不足!"},
        {K::PurchaseReturn, "丙:B1库存不足!"}, {K::MaterialIssue, "丙:B1库存不足!"},
        {K::LossReport, "丙:B1库存不足!"},     {K::Transfer, "丙:B1库存不足!"},
        {K::GoodsCollection, "丙:B1库存不足!"}, {K::Assembly, "丙:库存不足!"},
    };
    // Only 1 of G3 is in B1 while the third line asks 1.5, so that line fails after the lines for
    // G1 and G2 have already gone through.
    seed(kSaveSource, "G3", "B1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        const DocumentDraft draft =
            draftOf(c.kind, {line("G1", "甲", "2"), line("G2", "乙", "3"), line("G3", " 丙 ", "1.5")});
        const DocumentSaveResult result = store(draft);
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        // Everything the earlier lines did must be undone: no header, no lines, the seeded stocks
        // intact, and nothing in the target warehouse or in G9's empty batch.
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(lineRows(), 0);
        EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed);
        EXPECT_DOUBLE_EQ(stock(kSaveSource, "G2", "B1"), kSaveSeed);
        EXPECT_DOUBLE_EQ(stock(kSaveSource, "G3", "B1"), 1);
        EXPECT_DOUBLE_EQ(stock(kSaveTarget, "G1", "B1"), 0);
        EXPECT_DOUBLE_EQ(stock(kSaveSource, "G9", ""), 0);
    }
}

TEST_F(DocumentSave, ASaveTriedAgainUnderAStoredNumberSaysSoAndPostsNothingTwice)
{
    const DocumentDraft draft = draftOf(K::OtherIssue);
    ASSERT_TRUE(store(draft).stored);
    // Saving the same draft again meets the stored DOC2 and is refused with a message naming it.
    const DocumentSaveResult again = store(draft);
    EXPECT_FALSE(again.stored);
    EXPECT_EQ(again.message, QStringLiteral("单据DOC2已经存在,本次没有保存。该单据可能已经保存过了,请先查看单据DOC2!"));
    EXPECT_FALSE(db.inTransaction());
    // Only the first save's header, its two lines and a single deduction of 2 and 3 remain.
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(lineRows(), 2);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed - 2);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G2", "B1"), kSaveSeed - 3);
}

TEST_F(DocumentSave, QuantitiesThatAreNotPositiveNumbersAreRefusedBeforeAnythingIsStored)
{
    struct Case {
        const char* quantity;
        const char* price;
    } cases[] = {{"0", "1"}, {"-2", "1"}, {"", "1"}, {"abc", "1"}, {"2abc", "1"}, {"1e300", "1"}, {"2", "x"}};
    for (DocumentKind kind : kSavedKinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(kindName(kind) + " " + c.quantity + " " + c.price);
            DocumentDraft draft = draftOf(kind);
            draft.lines[1].quantity = QString::fromUtf8(c.quantity);
            draft.lines[1].price = QString::fromUtf8(c.price);
            const DocumentSaveResult result = store(draft);
            EXPECT_FALSE(result.stored);
            EXPECT_TRUE(result.message.startsWith(QStringLiteral("第2行“乙”的"))) << result.message.toStdString();
            // Each refusal comes before anything is stored, so the count stays 0 across every kind
            // and case.
            EXPECT_EQ(documents(), 0);
        }
}

TEST_F(DocumentSave, AnIncompleteDraftIsRefusedWithTheKindsMessage)
{
    struct Case {
        DocumentKind kind;
        const char* what;
        std::function<void(DocumentDraft&)> spoil;
        const char* message;
    } cases[] = {
        {K::OtherIssue, "no number", [](DocumentDraft& d) { d.number.clear(); }, "请完整填写出库单据信息！"},
        {K::OtherIssue, "no warehouse", [](DocumentDraft& d) { d.warehouse = "-1"; }, "请完整填写出库单据信息！"},
        {K::OtherIssue, "no receiver", [](DocumentDraft& d) { d.party.clear(); }, "请完整填写出库单据信息！"},
        {K::OtherIssue, "no operation", [](DocumentDraft& d) { d.operationKey = "-1"; }, "请完整填写出库单据信息！"},
        {K::OtherIssue, "no lines", [](DocumentDraft& d) { d.lines.clear(); }, "请完整填写出库单据信息！"},
        {K::OtherReceipt, "no supplier", [](DocumentDraft& d) { d.party = "-1"; }, "请完整填写入库单据信息！"},
        {K::PurchaseReceipt, "no supplier", [](DocumentDraft& d) { d.party.clear(); }, "请完整填写采购单据信息！"},
        {K::SalesReturn, "no party", [](DocumentDraft& d) { d.party.clear(); }, "请完整填写退货单据信息！"},
        {K::SalesIssue, "no receiver", [](DocumentDraft& d) { d.party.clear(); }, "请完整填写出库单据信息！"},
        {K::PurchaseReturn, "no receiver", [](DocumentDraft& d) { d.party.clear(); }, "请完整填写出库单据信息！"},
        {K::MaterialIssue, "no receiver", [](DocumentDraft& d) { d.party.clear(); }, "请完整填写出库单据信息！"},
        {K::LossReport, "no warehouse", [](DocumentDraft& d) { d.warehouse = "-1"; }, "请完整填写报损单据信息！"},
        {K::Transfer, "no target", [](DocumentDraft& d) { d.targetWarehouse = "-1"; }, "请完整填写调拨单据信息！"},
        {K::GoodsCollection, "no target", [](DocumentDraft& d) { d.targetWarehouse = "-1"; },
         "请完整填写调拨单据信息！"},
        {K::Assembly, "no products", [](DocumentDraft& d) { d.products.clear(); }, "请完整填写单据信息！"},
        {K::Assembly, "no materials", [](DocumentDraft& d) { d.lines.clear(); }, "请完整填写单据信息！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind) + " " + c.what);
        DocumentDraft draft = draftOf(c.kind);
        // Each case spoils one field of an otherwise complete draft, so the refusal is due to that
        // field alone.
        c.spoil(draft);
        const DocumentSaveResult result = store(draft);
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(documents(), 0);
    // Kinds without a party need none; the two warehouses may be the same.
    DocumentDraft loss = draftOf(K::LossReport);
    loss.party.clear();
    EXPECT_TRUE(store(loss).stored);
    DocumentDraft same = draftOf(K::Transfer);
    // A transfer into its own source warehouse is accepted; its out and in rows cancel, which
    // leaves the loss report's 2 as the only change to G1 B1.
    same.targetWarehouse = kSaveSource;
    EXPECT_TRUE(store(same).stored);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed - 2);  // the loss report's 2
}

TEST_F(DocumentSave, EmptyValuesAreStoredAsTheKindStoresThem)
{
    // The G1 line has two empty trailing texts, whose 摘要 and 单价 are then checked to be NULL.
    DocumentDraft issue = draftOf(K::OtherIssue, {line("G1", "甲", "2.5", "B1", "", ""), line("G2", "乙", "1", "B1")});
    issue.remark.clear();
    // An employee receiver goes into 申请人, leaving 供应商编号 NULL.
    issue.partyKind = ReceiverKind::Employee;
    issue.party = QStringLiteral("1000002");
    issue.cash.clear();
    ASSERT_TRUE(store(issue).stored);
    EXPECT_TRUE(header(issue.number, "审核人").isNull());
    EXPECT_TRUE(header(issue.number, "备注").isNull());
    EXPECT_TRUE(header(issue.number, "供应商编号").isNull());
    EXPECT_EQ(header(issue.number, "申请人").toString(), QStringLiteral("1000002"));
    // A cleared cash amount is stored as 0, not NULL.
    EXPECT_DOUBLE_EQ(header(issue.number, "现付金额").toDouble(), 0);
    // 方式 is fixed by the kind: the other issue, purchase receipt and assembly each store their own
    // text.
    EXPECT_EQ(header(issue.number, "方式").toString(), QStringLiteral("其它出入"));
    EXPECT_TRUE(header(issue.number, "收货仓编号").isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT 摘要 FROM 库房明细 WHERE 单据编号 = ? AND 商品编号 = 'G1'"), {issue.number})
                    .isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT 单价 FROM 库房明细 WHERE 单据编号 = ? AND 商品编号 = 'G1'"), {issue.number})
                    .isNull());
    // OUT 2.5 is stored as -2.5 and posted as 2.5.
    EXPECT_DOUBLE_EQ(rows(issue.number).at(0).quantity, -2.5);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed - 2.5);

    // A remark holding quotes and commas is stored as typed.
    DocumentDraft receipt = draftOf(K::PurchaseReceipt);
    receipt.remark = QStringLiteral("a'',,b'");
    ASSERT_TRUE(store(receipt).stored);
    EXPECT_EQ(header(receipt.number, "备注").toString(), receipt.remark);
    // The purchase receipt's header keeps the draft's partner and invoice.
    EXPECT_EQ(header(receipt.number, "供应商编号").toString(), QStringLiteral("150001"));
    EXPECT_EQ(header(receipt.number, "发票号").toString(), QStringLiteral("INV1"));
    EXPECT_EQ(header(receipt.number, "方式").toString(), QStringLiteral("采购入库"));

    // The assembly keeps empty texts in 审核人, 备注 and a product's 摘要.
    DocumentDraft assembly = draftOf(K::Assembly);
    assembly.remark.clear();
    // The assembly stores empty strings rather than NULL in 审核人 and 备注 and in its product row's
    // 摘要, while its material rows' 摘要 is NULL.
    ASSERT_TRUE(store(assembly).stored);
    EXPECT_EQ(header(assembly.number, "审核人").toString(), QStringLiteral(""));
    EXPECT_FALSE(header(assembly.number, "审核人").isNull());
    EXPECT_FALSE(header(assembly.number, "备注").isNull());
    EXPECT_EQ(header(assembly.number, "方式").toString(), QStringLiteral("拆装单"));
    EXPECT_FALSE(value(QStringLiteral("SELECT 摘要 FROM 库房明细 WHERE 单据编号 = ? AND 数量 > 0"), {assembly.number})
                     .isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT 摘要 FROM 库房明细 WHERE 单据编号 = ? AND 数量 < 0"), {assembly.number})
                    .isNull());

    // Two-warehouse documents keep no party or money.
    DocumentDraft transfer = draftOf(K::Transfer);
    ASSERT_TRUE(store(transfer).stored);
    // A transfer's header has no party, cash, account or invoice, only the receiving warehouse.
    for (const char* column : {"申请人", "供应商编号", "现付金额", "记账", "发票号"})
        EXPECT_TRUE(header(transfer.number, column).isNull()) << column;
    EXPECT_EQ(header(transfer.number, "收货仓编号").toString(), kSaveTarget);

    // Returns keep their source document; the production receipt its date.
    DocumentDraft sales = draftOf(K::SalesReturn);
    ASSERT_TRUE(store(sales).stored);
    // The sales return keeps its source document in 原单号 and has no invoice.
    EXPECT_EQ(header(sales.number, "原单号").toString(), QStringLiteral("XSD001"));
    EXPECT_TRUE(header(sales.number, "发票号").isNull());
    DocumentDraft production = draftOf(K::ProductionReceipt);
    ASSERT_TRUE(store(production).stored);
    // Only the first ten characters are compared, since the stored date may come back with a time
    // part.
    EXPECT_EQ(VariantToText(header(production.number, "生产日期")).left(10), QStringLiteral("2026-11-30"));
    EXPECT_TRUE(header(production.number, "供应商编号").isNull());
}

TEST_F(DocumentSave, ALineWithoutANameIsRefusedSoEveryLineShownIsStored)
{
    // Goods named by spaces only: first, middle or last line; an assembly's product.
    struct Case {
        DocumentKind kind;
        std::vector<DocumentLine> lines;
        // Counted from 1, as the refusal message counts lines.
        int row;  // the line named in the refusal
        bool product = false;
    } cases[] = {
        {K::Transfer, {line("G1", "", "1")}, 1},
        {K::OtherIssue, {line("G1", "   ", "1"), line("G2", "乙", "1")}, 1},
        {K::OtherIssue, {line("G1", "甲", "1"), line("G2", " \t ", "1"), line("G2", "乙", "1")}, 2},
        {K::PurchaseReceipt, {line("G1", "甲", "1", ""), line("G2", "  ", "1", "")}, 2},
        {K::Assembly, {}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind) + " line " + std::to_string(c.row));
        DocumentDraft draft = draftOf(c.kind, c.lines);
        // The product line's name is spaces only, so the product, not a material, is what gets
        // refused.
        if (c.product)
            draft.products = {line("G9", "  ", "1", "", "4")};
        const DocumentSaveResult result = store(draft);
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.message, QStringLiteral("第%1行的物品没有名称，请先在物品信息中填写名称！").arg(c.row));
    }
    // Whichever line is refused, nothing of the document is stored and no stock moves.
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(lineRows(), 0);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed);

    // A name with spaces around it is a name.
    DocumentDraft padded = draftOf(K::OtherIssue, {line("G1", " 甲 ", "1"), line("G2", "乙", "1")});
    // A name padded with spaces is accepted, and each quantity of 1 is stored as -1.
    ASSERT_TRUE(store(padded).stored);
    EXPECT_EQ(rows(padded.number), (std::vector<Row>{{kSaveSource, "G1", -1, "B1"}, {kSaveSource, "G2", -1, "B1"}}));
}

TEST_F(DocumentSave, OnlyAPartnerIsTakenAsSupplierOrPartnerReceiver)
{
    struct Case {
        DocumentKind kind;
        const char* party;
        ReceiverKind partyKind;
        bool stored;
    } cases[] = {
        {K::OtherReceipt, "150000", ReceiverKind::Partner, false},     // a partner group
        {K::PurchaseReceipt, "150000", ReceiverKind::Partner, false},
        {K::PurchaseReceipt, "159999", ReceiverKind::Partner, false},  // gone
        {K::SalesIssue, "150000", ReceiverKind::Partner, false},
        {K::SalesReturn, "150000", ReceiverKind::Partner, false},
        {K::OtherIssue, "1000002", ReceiverKind::Employee, true},      // an employee is no partner
        {K::PurchaseReturn, "150001", ReceiverKind::Partner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind) + " " + c.party);
        DocumentDraft draft = draftOf(c.kind);
        draft.party = QString::fromUtf8(c.party);
        draft.partyKind = c.partyKind;
        const DocumentSaveResult result = store(draft);
        EXPECT_EQ(result.stored, c.stored) << result.message.toStdString();
        // A header exists exactly when the save reports success.
        EXPECT_EQ(header(draft.number, "编号").isNull(), !c.stored);
        if (!c.stored) {
            EXPECT_EQ(result.message, QStringLiteral("所选合作伙伴无效，请重新选择！"));
        }
        // The partner check run on its own must agree with the save: no error, and passing only
        // where the save stored.
        const Check check = CheckDocumentPartner(db, draft);
        ASSERT_FALSE(check.isFailed()) << check.words().toStdString();
        EXPECT_EQ(check.hasPassed(), c.stored);
    }
    EXPECT_FALSE(db.inTransaction());
}

// The partner is held against its delete, not against other saves: two
// open saves for one partner both get past its check, the second without
// waiting (a wait would run into its lock timeout and fail the check), and
// a delete of the partner is held off until they end.
TEST_F(DocumentSave, SavesForOnePartnerDoNotWaitForEachOther)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row locks are tested here";
    const DocumentDraft draft = draftOf(K::PurchaseReceipt);
    // Two connections of their own, separate from the fixture's, so their transactions can hold
    // locks against each other.
    ConnectionObject first = openSecondConnection();
    ConnectionObject second = openSecondConnection();
    // Whatever the first check takes on the partner row stays held until the first transaction
    // ends.
    ASSERT_TRUE(first.beginTrans());
    const Check firstCheck = CheckDocumentPartner(first, draft);
    EXPECT_TRUE(firstCheck.hasPassed()) << firstCheck.words().toStdString();
    ASSERT_TRUE(second.beginTrans());
    // SET LOCAL confines the 200 ms bound to this transaction, so any wait behind the first save
    // would end the check with an error.
    ASSERT_TRUE(second.execute(QStringLiteral("SET LOCAL lock_timeout = '200ms'")));
    const Check secondCheck = CheckDocumentPartner(second, draft);
    EXPECT_TRUE(secondCheck.hasPassed()) << secondCheck.words().toStdString();
    EXPECT_TRUE(second.rollbackTrans());

    ASSERT_TRUE(second.beginTrans());
    ASSERT_TRUE(second.execute(QStringLiteral("SET LOCAL lock_timeout = '200ms'")));
    // Locking the partner row for update, as a delete would, must fail on the 200 ms bound; 55P03
    // is PostgreSQL's lock-not-available code.
    const Check held =
        LockRows(second, QStringLiteral("供应商信息"), {draft.party}, RowLock::Update, RowsGone::listedIn());
    EXPECT_TRUE(held.isFailed());
    EXPECT_TRUE(held.words().contains(QStringLiteral("55P03"))) << held.words().toStdString();
    second.rollbackTrans();
    // Ending the first transaction releases the partner row.
    EXPECT_TRUE(first.rollbackTrans());
}

TEST_F(DocumentSave, KindsOneAndTwoFollowTheFlowOfTheirOperation)
{
    // Flow 9 is bound under key 101, the drafts' own operation key, so a draft that keeps it is
    // left pending.
    bindFlow(101);
    for (DocumentKind kind : {K::OtherReceipt, K::OtherIssue}) {
        SCOPED_TRACE(kindName(kind));
        DocumentDraft bound = draftOf(kind);
        // The suffixes keep the bound and free drafts of one kind under different numbers.
        bound.number += QStringLiteral("A");
        DocumentDraft free = draftOf(kind);
        free.number += QStringLiteral("B");
        // Operation 102 has no binding, so this draft is posted at once with state 1.
        free.operationKey = QStringLiteral("102");
        EXPECT_TRUE(store(bound).pending);
        const DocumentSaveResult result = store(free);
        EXPECT_TRUE(result.stored);
        EXPECT_FALSE(result.pending);
        EXPECT_EQ(header(free.number, "状态").toInt(), 1);
    }
    // The kind's own code is no key for them.
    bindFlow(KindCode(K::OtherIssue), QStringLiteral("8"));
    DocumentDraft issue = draftOf(K::OtherIssue);
    issue.operationKey = QStringLiteral("103");
    EXPECT_FALSE(store(issue).pending);
}

TEST_F(DocumentSave, AFailedLookUpOrStatementRollsEverythingBack)
{
    struct Case {
        const char* what;
        const char* breakIt;
        const char* message;
        const char* headers = "库单信息";  // where the headers are then
    } cases[] = {
        {"header", "ALTER TABLE 库单信息 RENAME TO 旧库单信息", "保存库单信息出错！", "旧库单信息"},
        {"partner look-up", "ALTER TABLE 供应商信息 RENAME TO 旧供应商信息", "读取合作伙伴信息出错！"},
        {"flow look-up", "ALTER TABLE 流程绑定 RENAME TO 旧流程绑定", "读取审批流程出错！"},
        {"line insert", "ALTER TABLE 库房明细 RENAME TO 旧库房明细", "保存出库商品信息'甲'出错！"},
        {"posting", "ALTER TABLE 库存信息 RENAME TO 旧库存信息", "更新物品库存信息出错:'甲'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scratch database per case, so a renamed table never reaches the fixture's
        // database or the next case.
        ScratchDatabase broken;
        QString error;
        ASSERT_TRUE(broken.setUp(&error)) << error.toStdString();
        addPartners(broken.db);
        ASSERT_TRUE(drafttest::addDraftMasterRows(broken.db, &error)) << error.toStdString();
        // Renaming one table makes a single step of the save fail.
        ASSERT_TRUE(broken.db.execute(QString::fromUtf8(c.breakIt))) << broken.db.firstErrorText().toStdString();
        const DocumentSaveResult result = StoreDocument(broken.db, draftOf(K::OtherIssue), CurrentDocumentAuthor());
        EXPECT_FALSE(result.stored);
        EXPECT_FALSE(broken.db.inTransaction());
        // The step's message, then the server's text.
        const QStringList parts = result.message.split(QStringLiteral("\r\n"));
        EXPECT_EQ(parts.value(0), QString::fromUtf8(c.message));
        EXPECT_FALSE(parts.value(1).isEmpty()) << result.message.toStdString();
        RecordsetObject rs;
        rs.setActiveConnection(broken.db);
        // Counts headers in whatever table holds them after the rename; even when the line insert
        // or the posting failed, the header written before must be rolled back.
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(c.headers)));
        EXPECT_EQ(rs.value(0).toInt(), 0);
    }
}

// The session ends while the stock is posted: the posting's message names
// the goods inside its quotes, then the lost session in the program's words,
// without an empty "()" of a SQLSTATE the lost session never had.
TEST_F(DocumentSave, ASaveCutOffWhilePostingSaysWhichGoodsAndThatNothingWasSaved)
{
    if (!isPostgres())
        GTEST_SKIP() << "the embedded database has no session to lose";
    // The sequence lets the trigger act only on its first firing, when nextval returns 1; later
    // updates pass, so the retry at the end can be stored.
    run(QStringLiteral("CREATE SEQUENCE 断线一次"));
    // The trigger function ends its own session through pg_terminate_backend.
    run(QStringLiteral("CREATE FUNCTION 断线一次() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "IF nextval('断线一次') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                       "RETURN NEW; END $$"));
    // Firing before any update of a stock row cuts the session off in the middle of the save's
    // posting.
    run(QStringLiteral("CREATE TRIGGER 断线一次 BEFORE UPDATE ON 库存信息 FOR EACH ROW EXECUTE FUNCTION 断线一次()"));
    const DocumentSaveResult result = store(draftOf(K::OtherIssue));
    EXPECT_FALSE(result.stored);
    const QStringList parts = result.message.split(QStringLiteral("\r\n"));
    // The first part names the goods by their name 甲, the second is the program's lost-connection
    // text.
    EXPECT_EQ(parts.value(0), QStringLiteral("更新物品库存信息出错:'甲'"));
    EXPECT_EQ(parts.value(1), kConnectionLostWorkMessage);
    for (const QString& line : result.message.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.trimmed().endsWith(QStringLiteral("()"))) << result.message.toStdString();
    // The transaction died with the session, so no header remains and the seeded stock is intact.
    EXPECT_EQ(documents(), 0);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed);
    // The next try is stored.
    EXPECT_TRUE(store(draftOf(K::OtherIssue)).stored);
}

TEST_F(DocumentSave, TheSaveAsksSpeaksAfterTheTransactionAndRemembersTheDate)
{
    // The driver answers the program's message boxes from the queued answers, in order, and
    // records each box's text and style.
    TestDriver driver;
    // The file in which the program keeps the remembered date.
    const QString showtime = ProgramPath(QStringLiteral("\\showtime.ini"));

    // No at the question: nothing happens.
    driver.answerMessages({IDNO});
    EXPECT_FALSE(RunDocumentSave(draftOf(K::LossReport)));
    EXPECT_EQ(documents(), 0);

    // The loss report is saved and leaves the remembered date alone.
    driver.answerMessages({IDYES, IDOK});
    EXPECT_TRUE(RunDocumentSave(draftOf(K::LossReport)));
    // The loss report saves but does not write the remembered-date file.
    EXPECT_FALSE(QFile::exists(showtime));

    // A short stock is reported once the transaction is over.
    driver.answerMessages({IDYES, IDOK});
    // 200 of G1 is more than the 100 on hand; the short-stock box appears only after the
    // transaction has ended.
    EXPECT_FALSE(RunDocumentSave(draftOf(K::SalesIssue, {line("G1", "甲", "200")})));
    EXPECT_FALSE(gConnection.inTransaction());

    driver.answerMessages({IDYES, IDOK});
    // A successful sales issue writes the remembered-date file.
    EXPECT_TRUE(RunDocumentSave(draftOf(K::SalesIssue)));
    EXPECT_TRUE(QFile::exists(showtime));

    // The assembly asks before it checks.
    DocumentDraft assembly = draftOf(K::Assembly);
    // Without products the assembly is incomplete, yet it still asks its question first and only
    // then refuses.
    assembly.products.clear();
    driver.answerMessages({IDYES, IDOK});
    EXPECT_FALSE(RunDocumentSave(assembly));
    // An incomplete draft is refused without the question.
    DocumentDraft incomplete = draftOf(K::Transfer);
    incomplete.lines.clear();
    // A transfer without lines is refused without any question, so a single OK answer is enough.
    driver.answerMessages({IDOK});
    EXPECT_FALSE(RunDocumentSave(incomplete));

    // All ten boxes in the order shown, the unanswered first question included.
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{"请确认本次报损明细是否正确,继续请点击是。", "请确认本次报损明细是否正确,继续请点击是。",
                           "出库单据保存成功！", "请确认本次销售明细是否正确,继续请点击是。", "甲:B1库存不足!",
                           "请确认本次销售明细是否正确,继续请点击是。", "销售单据保存成功！",
                           "请确认本次装拆信息是否正确,继续请点击是。", "请完整填写单据信息！",
                           "请完整填写调拨单据信息！"}));
    // The question box is a yes/no question; the loss report's success box shows the information
    // icon.
    EXPECT_EQ(driver.messages.at(0).style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(driver.messages.at(2).style, MB_ICONINFORMATION);
}

TEST_F(DocumentSave, TwoDesksSavingAtOnceKeepNumbersUniqueAndStockAboveZero)
{
    // 15 on hand; two desks each save ten issues of 1 from it, drawing
    // their numbers as the entry windows do.
    seed(kSaveSource, "G5", "B1", 15);
    // Each try is one sales issue of 1 of G5 and 0.5 of G1.
    constexpr int kEach = 10;
    std::mutex lock;
    int stored = 0;
    int shortStock = 0;
    QStringList errors;
    QStringList numbers;
    errors << desksAtOnce(2, [&](int, ConnectionObject& mine) {
        for (int i = 0; i < kEach; ++i) {
            // Each desk draws its number on its own connection, so both desks draw against the
            // same 库单信息 at once.
            const Lookup<QString> number =
                MakeNewNumber(mine, QStringLiteral("销售单"), QStringLiteral("XSD261201"), 3, true,
                              QStringLiteral("库单信息"), true, QStringLiteral("编号"));
            DocumentDraft draft = draftOf(K::SalesIssue, {line("G5", "戊", "1"), line("G1", "甲", "0.5")});
            // A number that could not be drawn leaves the draft empty and is reported as an error
            // below.
            draft.number = number.valueOr(QString());
            const DocumentSaveResult result = StoreDocument(mine, draft, CurrentDocumentAuthor());
            // Counters and lists are shared by both desks, so every update is done under the
            // mutex.
            std::lock_guard<std::mutex> g(lock);
            if (!number.isFound())
                errors << number.words();
            else if (result.stored) {
                ++stored;
                numbers << draft.number;
            }
            else if (result.message == QStringLiteral("戊:B1库存不足!"))
                ++shortStock;
            else
                errors << result.message;
        }
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored, 15);
    // 20 tries less the 15 that landed leave 5 refusals.
    EXPECT_EQ(shortStock, 2 * kEach - 15);
    numbers.removeDuplicates();
    // Removing duplicates must leave all 15, so no two saves got one number.
    EXPECT_EQ(numbers.size(), 15);
    EXPECT_EQ(documents(), 15);
    // Two lines per stored issue give 30 rows.
    EXPECT_EQ(lineRows(), 30);
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G5", "B1"), 0);
    // Only the 15 landed saves took their 0.5 of G1, so 7.5 left it.
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed - 7.5);
}

// Eight desks receive the same goods at once, each save waiting its turn
// for the one stock row, under a tight bound on a wait for another's
// locks: every save lands.
TEST_F(DocumentSave, EightDesksReceivingTheSameGoodsAtOnceAllSave)
{
    const ServerWaits before = CurrentServerWaits();
    ServerWaits tight = before;
    // Every desk's save waits in turn for the one stock row; with waits bounded at 2000 ms none
    // may give up.
    tight.lockWaitMs = 2000;
    SetServerWaits(tight);
    constexpr int kDesks = 8;
    constexpr int kEach = 5;
    std::mutex lock;
    int stored = 0;
    QStringList errors;
    errors << desksAtOnce(kDesks, [&](int desk, ConnectionObject& mine) {
        for (int i = 0; i < kEach; ++i) {
            // A receipt of 1 of G1; with the draft's invoice its stock enters batch INV1.
            DocumentDraft draft = draftOf(K::OtherReceipt, {line("G1", "甲", "1", "")});
            // Numbers RK<desk>_<try> are unique, so the stock row is the only thing the desks
            // contend for.
            draft.number = QStringLiteral("RK%1_%2").arg(desk).arg(i);
            const DocumentSaveResult result = StoreDocument(mine, draft, CurrentDocumentAuthor());
            std::lock_guard<std::mutex> g(lock);
            if (result.stored)
                ++stored;
            else
                errors << result.message;
        }
    });
    // Restored before the assertions, so a failing assertion does not leave the tight bound in
    // force.
    SetServerWaits(before);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored, kDesks * kEach);
    EXPECT_EQ(documents(), kDesks * kEach);
    // Every one of the 40 receipts added its 1 to the same row.
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "INV1"), kDesks * kEach);
}

// Another desk that takes the batches crosswise (not through the program)
// meets the save. On PostgreSQL the two cross: the save, which asked nothing
// inside its transaction, is the deadlock's victim and is run again, from
// the start. On SQLite it meets the other desk's write lock and waits for
// it in the program's busy handler. Either way it lands once the other desk
// is done.
TEST_F(DocumentSave, ASaveThatMeetsAnotherDeskWaitsOrRunsAgainAndLands)
{
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.isOpen());
    // Takes 1 of a goods from B1 of the source warehouse on the other connection, outside the
    // program's save.
    const auto takeOne = [&](const char* goods) {
        return UpdateStock(other, QStringLiteral("OUT"), kSaveCompany, kSaveSource, QString::fromUtf8(goods),
                           QStringLiteral("B1"), 1, 1);
    };
    // The server fails the first waiter whose deadlock check runs; the other
    // desk checks late, so that is the save.
    if (isPostgres()) {
        // A late deadlock check on the other session makes the save's session the one whose check
        // runs first, so the save becomes the victim.
        ASSERT_TRUE(other.execute(QStringLiteral("SET deadlock_timeout = '20s'")))
            << other.firstErrorText().toStdString();
    }
    // The other desk holds G2 from here until it commits.
    ASSERT_TRUE(other.beginTrans());
    ASSERT_EQ(takeOne("G2"), StockPosted);

    DocumentSaveResult result;
    int otherResult = StockPosted;
    // The first function runs the save; the second runs while the save waits.
    const bool committed = whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            result = StoreDocument(mine, draftOf(K::OtherIssue), CurrentDocumentAuthor());
        },
        [&] {
            // The save holds G1 and waits for G2; the other desk now wants G1.
            if (isPostgres())
                otherResult = takeOne("G1");
            return other.commitTrans();
        });
    // The other desk's take of G1 and its commit must both succeed, which shows the save was the
    // one that yielded.
    ASSERT_EQ(otherResult, StockPosted) << other.firstErrorText().toStdString();
    ASSERT_TRUE(committed) << other.firstErrorText().toStdString();

    EXPECT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(lineRows(), 2);
    // The save took 2 of G1 and, on PostgreSQL only, the other desk 1 more.
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G1", "B1"), kSaveSeed - 2 - (isPostgres() ? 1 : 0));
    // The save took 3 of G2 and the other desk 1.
    EXPECT_DOUBLE_EQ(stock(kSaveSource, "G2", "B1"), kSaveSeed - 3 - 1);
}
