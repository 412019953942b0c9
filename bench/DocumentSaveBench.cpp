// Saving a 50-line stock-out document through the save engine (header,
// lines, flow look-up, posting every line through 更新库存, one
// transaction) beside the same reads and writes done bare.

#include "BenchSupport.h"

#include "documents/DocumentSave.h"
#include "database/GeneratedData.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Both kinds of save need exactly this many batches: `batches` asks for this many with LIMIT, and
// `engineSave` and `bareSave` refuse to time anything when fewer come back.
constexpr int kLines = 50;
// Each save takes this much from every batch, so the batches last.
constexpr double kTaken = 0.01;

// Goods number and invoice (the batch) are kept as UTF-8 bytes so they can go straight to
// sqlite3_bind_text and into libpq's parameter arrays; `engineSave` turns them back into QString.
struct Batch {
    QByteArray goods, invoice;
};

// 50 batches of the first company's first warehouse.
std::vector<Batch> batches(ConnectionObject& db)
{
    std::vector<Batch> out;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // Ordered by goods and invoice, so every run picks the same batches. If the query does not
    // open, `out` stays empty, and callers catch that by comparing its size with kLines.
    if (rs.open(QStringLiteral("SELECT 商品编号, 发票号 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? "
                               "ORDER BY 商品编号, 发票号 LIMIT ?"),
                {GeneratedCompanyCode(0), GeneratedWarehouseCode(0), kLines}))
        for (; !rs.eof(); rs.moveNext())
            out.push_back({rs.text(0).toUtf8(), rs.text(1).toUtf8()});
    return out;
}

// The customer: the first partner (the groups come first; a group is no party).
QString benchPartner() { return GeneratedPartnerCode(GenerateOptions().partnerGroups); }

// The counter is a function-local static shared by every call in the process, so document numbers
// do not repeat within one run, whichever side asks: nextNumber("W") then nextNumber("B") gives
// "BENCHW1" then "BENCHB2".
QByteArray nextNumber(const char* side)
{
    static int n = 0;
    return QByteArray("BENCH") + side + QByteArray::number(++n);
}

// ---- through the program

void engineSave(benchmark::State& state, BenchDatabase& b)
{
    // The batches are read once, before timing, so their query is not part of the measured saves.
    const std::vector<Batch> lines = batches(b.db);
    if (int(lines.size()) != kLines) {
        state.SkipWithError("no batches to save from");
        return;
    }
    // The draft is built once; only its number changes between saves. Each line takes 0.01 of its
    // batch at price 12.5, with the batch's invoice as the line's invoice.
    DocumentDraft draft;
    draft.kind = DocumentKind::SalesIssue;
    draft.warehouse = GeneratedWarehouseCode(0);
    draft.party = benchPartner();
    draft.partyKind = ReceiverKind::Partner;
    draft.remark = QStringLiteral("bench");
    draft.date = QDate(2026, 12, 1);
    for (const Batch& l : lines)
        draft.lines.push_back({QString::fromUtf8(l.goods), QStringLiteral("物品"), QString::number(kTaken),
                               QStringLiteral("12.5"), QString::fromUtf8(l.invoice), QString()});
    // Saved by someone of no department: no approval flow is bound to none,
    // so the document is posted at once (the departments' flows would make
    // it wait).
    const DocumentAuthor author{FlowUser{GeneratedStaffCode(0), QString(), QString()}, GeneratedCompanyCode(0)};
    // A save that is stored but left pending counts as a failure, since nothing would then have
    // been posted to 库存信息. The lambda returns whether the document was both stored and posted, and
    // the engine's message goes to SkipWithError.
    const auto save = [&] {
        draft.number = QString::fromLatin1(nextNumber("W"));
        const DocumentSaveResult result = StoreDocument(b.db, draft, author);
        if (!result.stored || result.pending)
            state.SkipWithError(qPrintable(result.message));
        return result.stored && !result.pending;
    };
    TimeAfterWarmUp(state, save);
}

// ---- bare: the same statements, values bound, one transaction

const char* const kHeaderSql =
    "INSERT INTO 库单信息 (编号, 经手人, 审核人, 仓库编号, 收货仓编号, 申请人, 供应商编号, 备注, 操作时间, 用户时间, "
    "现付金额, 记账, 发票号, 单据类型, 状态, 流程, 方式, 流程类型, 原单号, 生产日期) "
    "VALUES (?, ?, NULL, ?, NULL, NULL, ?, ?, ?, ?, 0, 0, NULL, 9, 1, NULL, '销售出库', NULL, NULL, NULL)";
// Each line binds eight values: company, warehouse, document number, goods, quantity (negative,
// since stock leaves), price, operation time and invoice. 状态 0 and 单据类型 9 are literals, as in the
// header statement.
const char* const kLineSql =
    "INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, 发票号) "
    "VALUES (?, ?, ?, ?, ?, ?, NULL, 0, 9, ?, ?)";
// The bare save fails unless this returns a row for the partner from `benchPartner`.
const char* const kPartnerSql = "SELECT 编号 FROM 供应商信息 WHERE 编号 = ? AND 级别 = 1";
// The flow look-up uses 单据类型 9 and is run only for its cost; neither it nor the steps look-up has
// its rows read.
const char* const kFlowSql = "SELECT 流程类型 FROM 流程绑定 WHERE 部门编号 = ? AND 单据类型 = ?";
const char* const kStepsSql = "SELECT 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID DESC";
// Read and write make a read-modify-write of one batch's quantity; on Postgres the read gets FOR
// UPDATE, which locks the row until commit.
const char* const kReadStockSql =
    "SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?";
const char* const kWriteStockSql =
    "UPDATE 库存信息 SET 数量 = ? WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?";

// "?" to "$1", "$2", ... for libpq.
QByteArray numbered(const char* sql, const char* tail = "")
{
    // Every '?' becomes the next numbered placeholder, and the tail is appended: "a = ? AND b = ?"
    // with " FOR UPDATE" gives "a = $1 AND b = $2 FOR UPDATE". None of the statements here has a
    // '?' inside a string literal.
    QByteArray out;
    int n = 0;
    for (const char* p = sql; *p; ++p)
        out += *p == '?' ? "$" + QByteArray::number(++n) : QByteArray(1, *p);
    return out + tail;
}

// Opens its own SQLite handle and prepares every statement once, in the constructor; each save
// then only binds, steps and resets them.
struct BareSqlite {
    sqlite3* h = nullptr;
    std::vector<sqlite3_stmt*> all;
    sqlite3_stmt *begin, *commit, *partner, *now, *flow, *steps, *header, *line, *read, *write;
    explicit BareSqlite(BenchDatabase& b) : h(OpenBareSqlite(b))
    {
        // Every statement is recorded in `all`, so the destructor finalizes each one before
        // closing the handle.
        const auto prep = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
            all.push_back(st);
            return st;
        };
        // BEGIN IMMEDIATE takes SQLite's write lock at the start, so all the reads and writes that
        // follow happen inside one transaction that already holds it.
        begin = prep("BEGIN IMMEDIATE");
        commit = prep("COMMIT");
        partner = prep(kPartnerSql);
        now = prep("SELECT datetime('now', 'localtime')");
        flow = prep(kFlowSql);
        steps = prep(kStepsSql);
        header = prep(kHeaderSql);
        line = prep(kLineSql);
        read = prep(kReadStockSql);
        write = prep(kWriteStockSql);
    }
    ~BareSqlite()
    {
        for (sqlite3_stmt* st : all)
            sqlite3_finalize(st);
        sqlite3_close(h);
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass temporaries such as
    // benchPartner().toUtf8().
    static void text(sqlite3_stmt* st, int i, const QByteArray& v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    // Steps a statement through its rows; false on an error.
    static bool run(sqlite3_stmt* st)
    {
        // Rows are stepped through and discarded. The reset lets the statement run again and keeps
        // its bindings; only SQLITE_DONE counts as success.
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    bool save(const QByteArray& number, const std::vector<Batch>& lines)
    {
        const QByteArray company = GeneratedCompanyCode(0).toUtf8(), warehouse = GeneratedWarehouseCode(0).toUtf8();
        if (!run(begin))
            return false;
        text(partner, 1, benchPartner().toUtf8());
        // The partner statement is stepped by hand rather than through `run`, because what matters
        // is whether a row came back.
        const bool partnerFound = sqlite3_step(partner) == SQLITE_ROW;
        sqlite3_reset(partner);
        // The time is read once and used for the header's 操作时间 and for every line's 操作日期.
        if (sqlite3_step(now) != SQLITE_ROW)
            return false;
        const QByteArray when(reinterpret_cast<const char*>(sqlite3_column_text(now, 0)));
        sqlite3_reset(now);
        text(flow, 1, GeneratedDepartmentCode(0).toUtf8());
        sqlite3_bind_int(flow, 2, 9);
        text(steps, 1, "0");
        // `ok` builds up through &&, so once one step fails the steps after it are skipped by
        // short-circuit, although their values are still bound.
        bool ok = partnerFound && run(flow) && run(steps);
        text(header, 1, number);
        text(header, 2, GeneratedStaffCode(0).toUtf8());
        text(header, 3, warehouse);
        text(header, 4, benchPartner().toUtf8());
        text(header, 5, "bench");
        text(header, 6, when);
        text(header, 7, "2026-12-01 00:00:00");
        ok = ok && run(header);
        for (const Batch& l : lines) {
            text(line, 1, company);
            text(line, 2, warehouse);
            text(line, 3, number);
            text(line, 4, l.goods);
            // The quantity is bound as -0.01, leaving stock, as the engine's 销售出库 line does.
            sqlite3_bind_double(line, 5, -kTaken);
            sqlite3_bind_double(line, 6, 12.5);
            text(line, 7, when);
            text(line, 8, l.invoice);
            ok = ok && run(line);
            text(read, 1, company);
            text(read, 2, warehouse);
            text(read, 3, l.goods);
            text(read, 4, l.invoice);
            // The batch must exist and must hold at least 0.01. For example, a batch holding 3.0
            // has 2.99 written back, and one holding 0.005 fails the save.
            ok = ok && sqlite3_step(read) == SQLITE_ROW;
            const double held = ok ? sqlite3_column_double(read, 0) : 0;
            sqlite3_reset(read);
            ok = ok && held >= kTaken;
            sqlite3_bind_double(write, 1, held - kTaken);
            text(write, 2, company);
            text(write, 3, warehouse);
            text(write, 4, l.goods);
            text(write, 5, l.invoice);
            ok = ok && run(write);
        }
        // COMMIT runs only when every earlier step succeeded.
        return ok && run(commit);
    }
};

// Prepares named statements on its own libpq connection, once. The partner read takes FOR KEY
// SHARE, which keeps the partner row from being deleted until commit, and the stock read takes FOR
// UPDATE.
struct BarePostgres {
    PGconn* c = nullptr;
    explicit BarePostgres(BenchDatabase& b) : c(OpenBarePostgres(b))
    {
        if (!c)
            return;
        // The result of PQprepare is cleared at once; later calls reach the statements through
        // `exec` by name.
        const auto prep = [&](const char* name, const QByteArray& sql) {
            PQclear(PQprepare(c, name, sql.constData(), 0, nullptr));
        };
        prep("partner", numbered(kPartnerSql, " FOR KEY SHARE"));
        prep("flow", numbered(kFlowSql));
        prep("steps", numbered(kStepsSql));
        prep("header", numbered(kHeaderSql));
        prep("line", numbered(kLineSql));
        prep("read", numbered(kReadStockSql, " FOR UPDATE"));
        prep("write", numbered(kWriteStockSql));
    }
    ~BarePostgres() { PQfinish(c); }
    // A name starting with '!' is run as plain SQL through PQexec, with `values` ignored; any
    // other name runs the prepared statement with text parameters. The call succeeds only on the
    // wanted status. `first` gets the first column of the first row, or stays empty when there are
    // no rows.
    bool exec(const char* name, std::initializer_list<const char*> values, ExecStatusType want,
              QByteArray* first = nullptr)
    {
        std::vector<const char*> v(values);
        PGresult* r = name[0] == '!' ? PQexec(c, name + 1)
                                     : PQexecPrepared(c, name, int(v.size()), v.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == want;
        if (ok && first)
            *first = PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
        PQclear(r);
        return ok;
    }
    bool save(const QByteArray& number, const std::vector<Batch>& lines)
    {
        const QByteArray company = GeneratedCompanyCode(0).toUtf8(), warehouse = GeneratedWarehouseCode(0).toUtf8();
        const QByteArray department = GeneratedDepartmentCode(0).toUtf8(), staff = GeneratedStaffCode(0).toUtf8();
        const QByteArray partner = benchPartner().toUtf8();
        // The quantity is formatted as text with four decimals, giving "-0.0100".
        const QByteArray out = QByteArray::number(-kTaken, 'f', 4);
        QByteArray when;
        QByteArray found;
        // An empty `found` means the partner did not match, which fails the chain. The header gets
        // the server's GETDATE() value as its operation time and "2026-12-01" as its user time.
        bool ok = exec("!BEGIN", {}, PGRES_COMMAND_OK)
                  && exec("partner", {partner.constData()}, PGRES_TUPLES_OK, &found) && !found.isEmpty()
                  && exec("!SELECT GETDATE()", {}, PGRES_TUPLES_OK, &when)
                  && exec("flow", {department.constData(), "9"}, PGRES_TUPLES_OK)
                  && exec("steps", {"0"}, PGRES_TUPLES_OK)
                  && exec("header",
                          {number.constData(), staff.constData(), warehouse.constData(), partner.constData(), "bench",
                           when.constData(), "2026-12-01"},
                          PGRES_COMMAND_OK);
        // For each line: insert the line, read the batch with its row locked, check that it holds
        // at least 0.01, and write back what is left.
        for (const Batch& l : lines) {
            QByteArray held;
            ok = ok
                 && exec("line",
                         {company.constData(), warehouse.constData(), number.constData(), l.goods.constData(),
                          out.constData(), "12.5", when.constData(), l.invoice.constData()},
                         PGRES_COMMAND_OK)
                 && exec("read", {company.constData(), warehouse.constData(), l.goods.constData(), l.invoice.constData()},
                         PGRES_TUPLES_OK, &held)
                 && held.toDouble() >= kTaken;
            // For example, held "3.0000" gives "2.9900". When `ok` is already false, this value is
            // computed but never written.
            const QByteArray left = QByteArray::number(held.toDouble() - kTaken, 'f', 4);
            ok = ok
                 && exec("write",
                         {left.constData(), company.constData(), warehouse.constData(), l.goods.constData(),
                          l.invoice.constData()},
                         PGRES_COMMAND_OK);
        }
        // On any failure the transaction is rolled back, so no half-posted stock remains and the
        // connection leaves the aborted transaction before the next save.
        if (!ok) {
            exec("!ROLLBACK", {}, PGRES_COMMAND_OK);
            return false;
        }
        return exec("!COMMIT", {}, PGRES_COMMAND_OK);
    }
};

// The batches come through the program's connection, and Bare then opens a connection of its own.
// The batch count is checked inside each save, so a short list is reported at the first timed
// call.
template <typename Bare>
void bareSave(benchmark::State& state, BenchDatabase& b)
{
    const std::vector<Batch> lines = batches(b.db);
    Bare bare(b);
    const auto save = [&] {
        if (int(lines.size()) == kLines && bare.save(nextNumber("B"), lines))
            return true;
        state.SkipWithError("bare save failed");
        return false;
    };
    TimeAfterWarmUp(state, save);
}

}  // namespace

// For each engine, a bare and a program benchmark named Save50Lines/<engine>/bare and /warebook;
// the bare one picks its Postgres or SQLite type by `pg`.
void RegisterDocumentSaveBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        RegisterEngineBenchmark(QStringLiteral("Save50Lines/%1/bare").arg(engine), pg,
                                pg ? bareSave<BarePostgres> : bareSave<BareSqlite>);
        RegisterEngineBenchmark(QStringLiteral("Save50Lines/%1/warebook").arg(engine), pg, engineSave);
    }
}
