// The final approval of a 50-line purchase receipt: the document waits at
// the last step of the generated two-step flow, which names the busy
// approver; he approves it as the review window's 审核 does (单据审批, then
// the document's 50 lines posted through 更新库存, one transaction). Beside
// it the same reads and writes done bare on the engine. Each timed
// iteration approves a document of its own, stored beforehand untimed.

#include "BarePosting.h"
#include "BenchSupport.h"

#include "approval/Approval.h"
#include "database/GeneratedData.h"

#include <functional>
#include <map>

namespace {

constexpr int kLines = 50;
const QString kFlow = QStringLiteral("20260101001");  // the generated two-step flow

// 50 batches of the first company's first warehouse, which every document
// adds to.
std::vector<Line> batches(BenchDatabase& b)
{
    std::vector<Line> lines;
    RecordsetObject rs;
    rs.setActiveConnection(b.db);
    const QString company = GeneratedCompanyCode(0), warehouse = GeneratedWarehouseCode(0);
    if (!rs.open(QStringLiteral("SELECT 商品编号, 发票号 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? "
                                "ORDER BY ID LIMIT ?"),
                 {company, warehouse, kLines}))
        return lines;
    for (; !rs.eof(); rs.moveNext())
        lines.push_back({company.toUtf8(), warehouse.toUtf8(), rs.text(0).toUtf8(), rs.text(1).toUtf8()});
    return lines;
}

// A purchase receipt of the lines waiting at the flow's last step, its
// first step approved; its number.
// Stored through a connection of its own, as the clerk's program stores it:
// neither side finds the rows in its own cache.
std::optional<QString> storeWaitingDocument(ConnectionObject& db, const std::vector<Line>& lines,
                                            const FlowUser& approver)
{
    static int counter = 0;
    const QString number = QStringLiteral("CGDB%1").arg(++counter, 6, 10, QLatin1Char('0'));
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 0));
    bool ok = db.beginTrans()
              && db.execute(QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 供应商编号, 操作时间, 用户时间, "
                                           "单据类型, 状态, 流程, 流程类型, 方式, 审核人) "
                                           "VALUES (?, ?, ?, ?, ?, ?, 7, 0, ?, ?, ?, ?)"),
                            {number, GeneratedStaffCode(0), GeneratedWarehouseCode(0), GeneratedPartnerCode(10), when,
                             when, QLatin1Char('{') + approver.employee + QStringLiteral("$}"), kFlow,
                             QStringLiteral("采购入库"), GeneratedStaffCode(1)});
    for (const Line& l : lines)
        ok = ok
             && db.execute(QStringLiteral("INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, "
                                          "状态, 单据类型, 操作日期, 发票号) VALUES (?, ?, ?, ?, 2, 12.5, 0, 7, ?, ?)"),
                           {QString::fromUtf8(l.company), QString::fromUtf8(l.warehouse), number,
                            QString::fromUtf8(l.goods), when, QString::fromUtf8(l.invoice)});
    if (ok && db.commitTrans())
        return number;
    if (db.inTransaction())
        db.rollbackTrans();
    return std::nullopt;
}

// The statements 单据审批 and the posting of a stored document run, as the
// program writes them ("?" placeholders).
const char* const kLockSql = "SELECT 单据类型, 状态, 流程, 流程类型, 经手人, 审核人 FROM 库单信息 WHERE 编号 = ?";
const char* const kInitiatorSql =
    "SELECT COALESCE(上级, '') AS 上级, COALESCE(职位, '') AS 职位 FROM 员工信息 WHERE 编号 = ?";
const char* const kStepsSql = "SELECT 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID";
const char* const kFinishSql = "UPDATE 库单信息 SET 审核人 = ?, 状态 = 1 WHERE 编号 = ?";
const char* const kKindSql = "SELECT 单据类型 FROM 库单信息 WHERE 编号 = ?";
const char* const kLinesSql =
    "SELECT d.店面编号 AS 店面编号, d.仓库编号 AS 仓库编号, d.商品编号 AS 商品编号, d.数量 AS 数量, d.单价 AS 单价, "
    "d.发票号 AS 发票号, COALESCE(g.名称, d.商品编号) AS 名称, g.编号 AS 商品 "
    "FROM 库房明细 d LEFT JOIN 商品信息 g ON g.编号 = d.商品编号 WHERE d.单据编号 = ? ORDER BY d.ID";

using Rows = std::vector<std::vector<QByteArray>>;

// What the bare approvals share: the document locked and read, the
// initiator and the flow's steps read, the document finished, its kind and
// lines read and every line posted, one transaction.
template <typename Bare>
bool approveBare(Bare& bare, const QByteArray& number, const QByteArray& approver)
{
    Rows doc, initiator, steps, kind, lines;
    bool ok = bare.beginTransaction() && bare.rows("lock", {number}, &doc) && doc.size() == 1
              && doc[0][1].toInt() == 0 && bare.rows("initiator", {doc[0][4]}, &initiator)
              && bare.rows("steps", {doc[0][3]}, &steps) && !steps.empty()
              && bare.command("finish", {doc[0][5] + ',' + approver, number}) && bare.rows("kind", {number}, &kind)
              && bare.rows("lines", {number}, &lines) && lines.size() == size_t(kLines);
    for (const std::vector<QByteArray>& l : lines)
        ok = ok && !l[7].isEmpty() && bare.post(Line{l[0], l[1], l[2], l[5]}, l[3].toDouble(), l[4].toDouble());
    if (ok && bare.commitTransaction())
        return true;
    bare.rollbackTransaction();
    return false;
}

struct BareApprovalSqlite : BarePostingSqlite {
    std::map<QByteArray, sqlite3_stmt*> statements;
    sqlite3_stmt* rollback = nullptr;
    explicit BareApprovalSqlite(BenchDatabase& b) : BarePostingSqlite(b)
    {
        const std::pair<const char*, const char*> all[] = {{"lock", kLockSql},   {"initiator", kInitiatorSql},
                                                            {"steps", kStepsSql}, {"finish", kFinishSql},
                                                            {"kind", kKindSql},   {"lines", kLinesSql}};
        for (const auto& [name, sql] : all)
            sqlite3_prepare_v2(h, sql, -1, &statements[name], nullptr);
        sqlite3_prepare_v2(h, "ROLLBACK", -1, &rollback, nullptr);
    }
    ~BareApprovalSqlite()
    {
        for (const auto& [name, st] : statements)
            sqlite3_finalize(st);
        sqlite3_finalize(rollback);
    }
    void rollbackTransaction() { done(rollback); }
    sqlite3_stmt* bound(const char* name, std::initializer_list<QByteArray> values)
    {
        sqlite3_stmt* st = statements[name];
        int i = 0;
        for (const QByteArray& v : values)
            text(st, ++i, v);
        return st;
    }
    bool command(const char* name, std::initializer_list<QByteArray> values) { return done(bound(name, values)); }
    bool rows(const char* name, std::initializer_list<QByteArray> values, Rows* out)
    {
        const std::vector<QByteArray> kept(values);  // bound as static texts: they must outlive the step
        sqlite3_stmt* st = statements[name];
        for (size_t i = 0; i < kept.size(); ++i)
            text(st, int(i) + 1, kept[i]);
        const int n = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<QByteArray> row;
            for (int i = 0; i < n; ++i)
                row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
            out->push_back(std::move(row));
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
};

struct BareApprovalPostgres : BarePostingPostgres {
    explicit BareApprovalPostgres(BenchDatabase& b) : BarePostingPostgres(b)
    {
        if (!c)
            return;
        const std::pair<const char*, QString> all[] = {
            {"lock", QString::fromUtf8(kLockSql) + QStringLiteral(" FOR UPDATE")},
            {"initiator", QString::fromUtf8(kInitiatorSql)},
            {"steps", QString::fromUtf8(kStepsSql)},
            {"finish", QString::fromUtf8(kFinishSql)},
            {"kind", QString::fromUtf8(kKindSql)},
            {"lines", QString::fromUtf8(kLinesSql)}};
        for (const auto& [name, sql] : all)
            PQclear(PQprepare(c, name, PostgresParameters(sql).constData(), 0, nullptr));
    }
    void rollbackTransaction() { BarePostingPostgres::command("ROLLBACK"); }
    PGresult* exec(const char* name, std::initializer_list<QByteArray> values)
    {
        std::vector<const char*> v;
        for (const QByteArray& value : values)
            v.push_back(value.constData());
        return PQexecPrepared(c, name, int(v.size()), v.data(), nullptr, nullptr, 0);
    }
    bool command(const char* name, std::initializer_list<QByteArray> values)
    {
        PGresult* r = exec(name, values);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    bool rows(const char* name, std::initializer_list<QByteArray> values, Rows* out)
    {
        PGresult* r = exec(name, values);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        for (int row = 0; ok && row < PQntuples(r); ++row) {
            std::vector<QByteArray> cells;
            for (int i = 0; i < PQnfields(r); ++i)
                cells.emplace_back(PQgetvalue(r, row, i), PQgetlength(r, row, i));
            out->push_back(std::move(cells));
        }
        PQclear(r);
        return ok;
    }
};

// Runs approve(number) on a document of its own each timed iteration,
// after one untimed approval: both sides approve on a connection that has
// worked before.
void approvals(benchmark::State& state, BenchDatabase& b, const std::function<bool(const QString&)>& approve)
{
    const std::optional<FlowUser> approver = BusyApprover(b, state);
    const std::vector<Line> lines = batches(b);
    ConnectionObject clerk;
    if (!approver || int(lines.size()) != kLines || !clerk.open(b.connectionString)) {
        state.SkipWithError("no approver, no batches or no second connection");
        return;
    }
    const auto failed = [&] {
        state.SkipWithError(qPrintable(QStringLiteral("the approval failed: ") + b.db.firstErrorText()));
    };
    std::optional<QString> number = storeWaitingDocument(clerk, lines, *approver);
    if (!number || !approve(*number))
        return failed();
    for (auto _ : state) {
        state.PauseTiming();
        number = storeWaitingDocument(clerk, lines, *approver);
        state.ResumeTiming();
        if (!number || !approve(*number))
            return failed();
    }
}

void programApproval(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<FlowUser> approver = BusyApprover(b, state);
    if (!approver)
        return;
    const DocumentAuthor author{*approver, GeneratedCompanyCode(0)};
    approvals(state, b, [&](const QString& number) {
        const ApprovalResult result = ApproveDocument(b.db, DocumentKind::PurchaseReceipt, number, author);
        return result.stored && result.code == ApprovalLastStep;
    });
}

template <typename Bare>
void bareApproval(benchmark::State& state, BenchDatabase& b)
{
    const std::optional<FlowUser> approver = BusyApprover(b, state);
    if (!approver)
        return;
    Bare bare(b);
    if (!bare.ok()) {
        state.SkipWithError("the engine's own library cannot connect");
        return;
    }
    const QByteArray who = approver->employee.toUtf8();
    approvals(state, b, [&](const QString& number) { return approveBare(bare, number.toUtf8(), who); });
}

}  // namespace

void RegisterApprovalBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("Approve50Lines/%1/bare").arg(engine), pg,
                                pg ? bareApproval<BareApprovalPostgres> : bareApproval<BareApprovalSqlite>);
        RegisterEngineBenchmark(QStringLiteral("Approve50Lines/%1/warebook").arg(engine), pg, programApproval);
    }
}
