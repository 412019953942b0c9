// The procedures of review and approval, and the flow-token matcher they
// share with the to-do list.
//
// 单据审批 (RETURN, @单据类型, @单据编号, @员工编号, @部门编号, @职位名称):
//   2 when the document is missing, of another kind, not waiting (状态 ≠ 0)
//   or its current step does not name the user; otherwise the approver is
//   added to 审核人 and 流程 moves to the next step of the document's flow
//   (流程控制 rows of its 流程类型 in ID order) that does not name the
//   initiator (0), or, when none is left, 状态 becomes 1 (3: the caller
//   posts the stock in the same transaction).
// 单据拒批 (RETURN, @单据编号, @员工编号, @部门编号, @职位名称):
//   2 unless the document waits (状态 0) at a step naming the user; then
//   状态 becomes 2 (3).
// 删除单据 (RETURN, @单据编号): 1 when the document and its lines are gone.
//   状态 0 and 2 moved no stock and 3 has been given back already: they are
//   just removed; 状态 1 gives its stock back first. A missing document: 0.
// 单据反冲 (RETURN, @单据编号): only a processed document (状态 1) is
//   reversed: its stock is given back and 状态 becomes 3 (1); any other
//   state or a missing document: 0.
//
// The document row is locked first (FOR UPDATE on PostgreSQL; on SQLite the
// caller's transaction holds the write lock), so that two approvers of one
// step are served one after the other and the second is told 2. Anything
// that goes wrong on the way, a short batch when stock is given back
// included, fails the call: the caller rolls back and nothing half-done is
// ever reported as a result.
#include "database/ApprovalProcedures.h"

#include "database/StockPosting.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

#include <QStringList>

#include <vector>

namespace {

// The kinds whose rows are treated apart when stock is given back.
constexpr int kProductionReceipt = 11;

constexpr int kStateWaiting = 0;
constexpr int kStateProcessed = 1;
constexpr int kStateRejected = 2;
constexpr int kStateReversed = 3;

// The recorded approvers in 审核人 are separated by this.
const QChar kApproverSeparator = QLatin1Char(',');

QString departmentCode(const QString& department)
{
    return department == kUnassignedDepartment ? QStringLiteral("") : department;
}

// Never a null text: a null QString binds NULL, and '' = NULL is false.
QString nonNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// The user's codes as the tokens are matched: his department ('' when he
// has none; the "#" test compares it with the document's), the token text
// standing for it, and his position or its stand-in.
struct Codes {
    QString department;
    QString departmentToken;
    QString position;
};

Codes codesOf(const FlowTokenUser& user)
{
    const QString department = nonNull(departmentCode(user.department));
    return {department, department.isEmpty() ? kUnassignedDepartment : department,
            user.position.isEmpty() ? kNoPosition : user.position};
}

QString token(const QString& code, const char* end) { return QLatin1Char('{') + code + QLatin1String(end); }

// The document row, locked.
struct Document {
    bool found = false;
    int kind = 0;
    int state = 0;
    QString flowTokens;  // 流程
    QString flow;        // 流程类型
    QString handler;     // 经手人
    QString approvers;   // 审核人
};

bool lockDocument(ProcedureCall& call, const QString& number, Document* doc)
{
    ConnectionObject& db = call.connection;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 单据类型, 状态, 流程, 流程类型, 经手人, 审核人 FROM 库单信息 WHERE 编号 = ?")
                     + db.dialect().forUpdate(),
                 {number}))
        return call.fail(QString());
    doc->found = rs.hasRow();
    if (!doc->found)
        return true;
    doc->kind = rs.value(0).toInt();
    doc->state = rs.value(1).isNull() ? -1 : rs.value(1).toInt();
    doc->flowTokens = rs.text(2);
    doc->flow = rs.text(3);
    doc->handler = rs.text(4);
    doc->approvers = rs.text(5);
    return true;
}

// The initiator (the handler) as the tokens name him; his department is
// the document's department, as the view 待办工作 computes it.
bool readInitiator(ProcedureCall& call, const QString& handler, FlowTokenUser* initiator)
{
    RecordsetObject rs;
    rs.setActiveConnection(call.connection);
    if (!rs.open(QStringLiteral("SELECT COALESCE(上级, '') AS 上级, COALESCE(职位, '') AS 职位 FROM 员工信息 "
                                "WHERE 编号 = ?"),
                 {handler}))
        return call.fail(QString());
    initiator->employee = handler;
    initiator->department = rs.hasRow() ? nonNull(rs.text(0)) : QStringLiteral("");
    initiator->position = rs.hasRow() ? rs.text(1) : QString();
    return true;
}

FlowTokenUser userOf(const QVariantList& params, int first)
{
    return {VariantToText(params.value(first)), VariantToText(params.value(first + 1)),
            VariantToText(params.value(first + 2))};
}

bool approve(ProcedureCall& call)
{
    if (call.params.size() != 6)
        return call.fail(QStringLiteral("单据审批: 需要 6 个参数"));
    bool kindOk = false;
    const int kind = VariantToText(call.params.at(1)).trimmed().toInt(&kindOk);
    const QString number = VariantToText(call.params.at(2));
    const FlowTokenUser user = userOf(call.params, 3);
    if (!kindOk)
        return call.fail(QStringLiteral("单据审批: 单据类型无效"));

    Document doc;
    if (!lockDocument(call, number, &doc))
        return false;
    if (!doc.found || doc.kind != kind || doc.state != kStateWaiting)
        return call.answer(2);
    FlowTokenUser initiator;
    if (!readInitiator(call, doc.handler, &initiator))
        return false;
    const QString documentDepartment = initiator.department;
    if (!FlowTokensNameUser(doc.flowTokens, user, documentDepartment))
        return call.answer(2);

    ConnectionObject& db = call.connection;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID"), {doc.flow}))
        return call.fail(QString());
    QStringList steps;
    std::vector<bool> skipped;  // the steps naming the initiator, which he never waits at
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        steps << rs.text(0);
        skipped.push_back(FlowTokensNameUser(steps.last(), initiator, documentDepartment));
    }

    // The step the document waits at: the one the recorded approvals have
    // led to when its tokens are 流程 (two steps may carry the same
    // tokens); otherwise the first step with these tokens.
    const QStringList recorded = doc.approvers.split(kApproverSeparator, Qt::SkipEmptyParts);
    qsizetype current = -1;
    qsizetype walked = 0;
    for (qsizetype i = 0; i < steps.size() && current < 0; ++i) {
        if (skipped[size_t(i)])
            continue;
        if (walked == recorded.size() && steps.at(i) == doc.flowTokens)
            current = i;
        ++walked;
    }
    if (current < 0)
        current = steps.indexOf(doc.flowTokens);
    if (current < 0)
        return call.fail(QStringLiteral("单据审批: 单据 %1 所在的审批步骤已不在流程 %2 中").arg(number, doc.flow));
    qsizetype next = current + 1;
    while (next < steps.size() && skipped[size_t(next)])
        ++next;

    QString approvers = doc.approvers;
    if (!approvers.isEmpty())
        approvers += kApproverSeparator;
    approvers += user.employee;
    const bool last = next >= steps.size();
    const bool ok = last ? db.execute(QStringLiteral("UPDATE 库单信息 SET 审核人 = ?, 状态 = ? WHERE 编号 = ?"),
                                      {approvers, kStateProcessed, number})
                         : db.execute(QStringLiteral("UPDATE 库单信息 SET 审核人 = ?, 流程 = ? WHERE 编号 = ?"),
                                      {approvers, steps.at(next), number});
    if (!ok)
        return call.fail(QString());
    return call.answer(last ? 3 : 0);
}

bool reject(ProcedureCall& call)
{
    if (call.params.size() != 5)
        return call.fail(QStringLiteral("单据拒批: 需要 5 个参数"));
    const QString number = VariantToText(call.params.at(1));
    const FlowTokenUser user = userOf(call.params, 2);
    Document doc;
    if (!lockDocument(call, number, &doc))
        return false;
    if (!doc.found || doc.state != kStateWaiting)
        return call.answer(2);
    FlowTokenUser initiator;
    if (!readInitiator(call, doc.handler, &initiator))
        return false;
    if (!FlowTokensNameUser(doc.flowTokens, user, initiator.department))
        return call.answer(2);
    if (!call.connection.execute(QStringLiteral("UPDATE 库单信息 SET 状态 = ? WHERE 编号 = ?"),
                                 {kStateRejected, number}))
        return call.fail(QString());
    return call.answer(3);
}

// Gives back what the document's lines moved: a row that left its
// warehouse comes back (IN at its price), a row that entered leaves again
// (OUT), under the company and batch it was posted with: the stored 店面编号
// and 发票号, except produced goods, which entered the empty batch (their
// 发票号 holds the production date). The batches are taken in the order of
// their keys; the rows of one batch last line first.
bool giveStockBack(ProcedureCall& call, const QString& number, int kind)
{
    ConnectionObject& db = call.connection;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 店面编号, 仓库编号, 商品编号, 数量, 单价, 发票号 FROM 库房明细 "
                                "WHERE 单据编号 = ? ORDER BY ID DESC"),
                 {number}))
        return call.fail(QString());
    struct Move {
        QString company, warehouse, goods, batch;
        Decimal quantity;
        Decimal price;
    };
    std::vector<Move> moves;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        const Decimal quantity = rs.decimal(3).value_or(Decimal());
        if (quantity.isZero())
            continue;  // a stocktake line without difference moved nothing
        const bool entered = !quantity.isNegative();
        moves.push_back({nonNull(rs.text(0)), rs.text(1), rs.text(2),
                         entered && kind == kProductionReceipt ? QStringLiteral("") : nonNull(rs.text(5)), quantity,
                         rs.decimal(4).value_or(Decimal())});
    }
    SortByStockKey(moves, [](const Move& m) { return StockKey{m.company, m.warehouse, m.goods, m.batch}; });
    for (const Move& m : moves) {
        const bool entered = !m.quantity.isNegative();
        QVariantList params{QVariant(), entered ? QStringLiteral("OUT") : QStringLiteral("IN"),
                            m.company,  m.warehouse,
                            m.goods,    m.batch,
                            m.quantity.abs().toParameter(), m.price.toParameter()};
        if (!RunProcedure(db, QStringLiteral("更新库存"), params))
            return call.fail(QString());
        if (params.at(0).toInt() == 3)
            return call.fail(QStringLiteral("商品 %1 在仓库 %2 批次“%3”恢复后的库存数量或金额")
                                 .arg(m.goods, m.warehouse, m.batch) +
                             MoneyTooLargeText(db.dialect()) + QStringLiteral("，无法恢复库存"));
        if (params.at(0).toInt() != 0)
            return call.fail(QStringLiteral("商品 %1 在仓库 %2 批次“%3”的库存已不足 %4，无法恢复库存")
                                  .arg(m.goods, m.warehouse, m.batch)
                                  .arg(m.quantity.abs().toNumberText()));
    }
    return true;
}

bool removeDocument(ProcedureCall& call, const QString& number)
{
    ConnectionObject& db = call.connection;
    if (!db.execute(QStringLiteral("DELETE FROM 库房明细 WHERE 单据编号 = ?"), {number})
        || !db.execute(QStringLiteral("DELETE FROM 库单信息 WHERE 编号 = ?"), {number}))
        return call.fail(QString());
    return true;
}

bool deleteDocument(ProcedureCall& call)
{
    if (call.params.size() != 2)
        return call.fail(QStringLiteral("删除单据: 需要 2 个参数"));
    const QString number = VariantToText(call.params.at(1));
    Document doc;
    if (!lockDocument(call, number, &doc))
        return false;
    if (!doc.found)
        return call.answer(0);
    switch (doc.state) {
    case kStateProcessed:
        if (!giveStockBack(call, number, doc.kind))
            return false;
        break;
    case kStateWaiting:
    case kStateRejected:
    case kStateReversed: break;
    default: return call.answer(0);  // a state no program writes: left alone
    }
    if (!removeDocument(call, number))
        return false;
    return call.answer(1);
}

bool reverseDocument(ProcedureCall& call)
{
    if (call.params.size() != 2)
        return call.fail(QStringLiteral("单据反冲: 需要 2 个参数"));
    const QString number = VariantToText(call.params.at(1));
    Document doc;
    if (!lockDocument(call, number, &doc))
        return false;
    if (!doc.found || doc.state != kStateProcessed)
        return call.answer(0);
    if (!giveStockBack(call, number, doc.kind))
        return false;
    if (!call.connection.execute(QStringLiteral("UPDATE 库单信息 SET 状态 = ? WHERE 编号 = ?"),
                                 {kStateReversed, number}))
        return call.fail(QString());
    return call.answer(1);
}

}  // namespace

bool FlowTokensNameUser(const QString& tokens, const FlowTokenUser& user, const QString& documentDepartment)
{
    const Codes c = codesOf(user);
    const auto names = [&](const QString& code, const char* end) {
        return tokens.contains(token(code, end), Qt::CaseSensitive);
    };
    // "#" asks for the document's own department: an empty one is none.
    return names(user.employee, "$}") || names(c.departmentToken, "$}")
           || (names(c.position, "#}") && !c.department.isEmpty() && documentDepartment == c.department)
           || names(c.position, "$}");
}

BoundQuery FlowTokensConditionSql(const FlowTokenUser& user, const QString& flowColumn,
                                  const QString& departmentColumn)
{
    const Codes c = codesOf(user);
    // "Contains" as REPLACE removing the token: literal and case-sensitive
    // on both engines (SQLite's LIKE ignores the case of ASCII letters).
    const QString contains = QStringLiteral("REPLACE(%1, ?, '') <> %1").arg(flowColumn);
    BoundQuery condition;
    // "#" asks for the document's own department: an empty one is none.
    condition.sql =
        QStringLiteral("(%1 OR %1 OR (%1 AND COALESCE(%2, '') = ? AND COALESCE(%2, '') <> '') OR %1)")
            .arg(contains, departmentColumn);
    condition.values = {token(user.employee, "$}"), token(c.departmentToken, "$}"), token(c.position, "#}"),
                        c.department, token(c.position, "$}")};
    return condition;
}

WB_PROCEDURE("单据审批", approve);
WB_PROCEDURE("单据拒批", reject);
WB_PROCEDURE("删除单据", deleteDocument);
WB_PROCEDURE("单据反冲", reverseDocument);
