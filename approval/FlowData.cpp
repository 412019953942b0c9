#include "approval/FlowData.h"

#include "core/DataAccess.h"
#include "core/WriteResult.h"
#include "documents/DocumentGone.h"
#include "documents/DocumentKinds.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"

#include <QRegularExpression>

namespace {

// Statements take at most this many flows at a time.
constexpr int kFlowsPerStatement = 100;


// The caption of a save whose transaction itself failed.
const QString kSaveFailed = QStringLiteral("保存事务失败.");

// How a write without a step of its own failed (the transaction did not
// begin, a look-up under its locks or its commit failed): under its caption,
// shown with its icon.
struct FlowFallback {
    QString caption;
    WriteResult::Tone tone;
};
const FlowFallback kSaveFallback{kSaveFailed, WriteResult::Tone::Warning};

// Runs a write in a transaction of its own (CommitWrittenWork: again after
// a clash with another desk), written when work returns true. Before it
// gives up, work refuses its result (the refusal's words, none when the
// caller asks instead), or puts the caption of the step that failed in its
// message; a failure without a step is reported as fallback.
// Either failure has the reason below it: the failureReason of a look-up
// that failed (heed), otherwise the server's words; a reply lost with the
// commit names toCheck. Stored, the message is done.
FlowWriteResult runWrite(ConnectionObject& connection, const FlowFallback& fallback, const QString& done,
                         const QString& toCheck, const std::function<bool(WriteResult& result)>& work)
{
    FlowWriteResult result;
    const bool ownWords = CommitWrittenWork(connection, result, [&] {
        FlowWriteResult attempt;
        attempt.written = work(attempt);
        return attempt;
    });
    if (!ownWords)
        result = FlowWriteResult();  // BEGIN or COMMIT failed: no step of its own
    if (result.stored) {
        result.message = done;
    } else if (result.outcome() == WriteResult::Outcome::Failed) {
        const bool ownStep = !result.message.isEmpty();
        result.message = WriteFailureMessage(
            connection, WithReason(ownStep ? result.message : fallback.caption, FailureReason(connection, result)),
            toCheck);
        if (!ownStep)
            result.tone = fallback.tone;
    }
    return result;
}

// The series a step's number is drawn from: "LCKZ" + the day + 3 digits.
NumberSeries stepSeries(const QDate& today)
{
    return {QStringLiteral("流程控制"), QStringLiteral("LCKZ") + today.toString(QStringLiteral("yyyyMMdd")), 3,
            QStringLiteral("流程控制")};
}

// The series a named flow's identity is drawn from: the day + 3 digits.
NumberSeries flowTypeSeries(const QDate& today)
{
    return {QStringLiteral("新流程类型"), today.toString(QStringLiteral("yyyyMMdd")), 3, QStringLiteral("流程控制"),
            QStringLiteral("新流程类型")};
}

// Writes the filled boxes as chained step rows, each under a number drawn
// in the write's transaction (DrawNumber); the previous step of box 1 is
// NULL, of a later box the last row written ('' when none was yet). newRow
// is handed each step's number and previous number and inserts it. A step
// number that could not be drawn gives up through result (heed).
bool writeSteps(ConnectionObject& connection, const QList<FlowStep>& boxes, const QDate& today, WriteResult& result,
                const std::function<bool(const FlowStep&, const QString&, const QVariant&)>& newRow)
{
    QString last;
    for (int i = 0; i < boxes.size() && i < kFlowStepCount; ++i) {
        if (boxes[i].display.trimmed().isEmpty())
            continue;
        const Lookup<QString> number = DrawNumber(connection, stepSeries(today));
        if (!result.heed(number))
            return false;
        const QVariant previous = i == 0 ? QVariant() : QVariant(last);
        if (!newRow(boxes[i], number.value(), previous))
            return false;
        last = number.value();
    }
    return true;
}

// Locks the named flows against a save or delete of them on another desk
// and against documents that would wait on them: their step rows, in the
// one order of rows locked by key (LockRowsByKey), then the companies and
// departments they are bound to together with units (LockUnits). A
// document save holds its department before it looks its flow up, so that
// the documents counted afterwards are all there will be. A flow or unit
// gone is as gone says (a delete goes on, a save is refused); failed when
// a look-up failed.
Check lockFlows(ConnectionObject& connection, const QStringList& flowTypes, QStringList units,
                const RowsGone& flowGone, const RowsGone& unitGone)
{
    const Check flows = LockRowsByKey(connection, QStringLiteral("流程控制"), QStringLiteral("新流程类型"), flowTypes,
                                      RowLock::Update, flowGone);
    if (!flows.hasPassed())
        return flows;
    for (qsizetype from = 0; from < flowTypes.size(); from += kFlowsPerStatement) {
        const QStringList group = flowTypes.mid(from, kFlowsPerStatement);
        const Lookup<QStringList> bound = QueryTexts(
            connection,
            QStringLiteral("SELECT 部门编号 FROM 流程绑定 WHERE 流程类型 IN (") + SqlPlaceholders(group.size()) +
                QStringLiteral(")"),
            QVariantList(group.begin(), group.end()));
        if (!bound.isFound())
            return Check::carried(bound);
        units << bound.value();
    }
    return LockUnits(connection, units, RowLock::Update, unitGone);
}

// Inside a flow's change: documents waiting on the flows refuse it
// (kFlowPendingMessage); false then or when the count failed (the step
// failed is named, none for the transaction's own).
bool noneWaiting(const Lookup<qint64>& waiting, WriteResult& result, const QString& failed)
{
    if (!result.heed(waiting)) {
        result.message = failed;
        return false;
    }
    return waiting.value() == 0 || result.refuse(kFlowPendingMessage);
}

// How many pairs of a company or department and a kind are bound to
// several flows.
Lookup<qint64> bindingsDuplicated(ConnectionObject& connection)
{
    return QueryCount(connection, QStringLiteral("SELECT COUNT(*) FROM (SELECT 部门编号, 单据类型 FROM 流程绑定 "
                                                 "GROUP BY 部门编号, 单据类型 HAVING COUNT(*) > 1) duplicated"));
}

}  // namespace

bool StepNamesApprover(const QString& tokens)
{
    static const QRegularExpression approver(QStringLiteral("\\{[^{}]+[$#]\\}"));
    QString rest = tokens;
    rest.remove(QStringLiteral("{1*}"));
    rest.remove(QStringLiteral("{9*}"));
    return approver.match(rest).hasMatch();
}

int FirstStepWithoutApprover(const QList<FlowStep>& boxes)
{
    for (int i = 0; i < boxes.size(); ++i)
        if (!boxes[i].display.trimmed().isEmpty() && !StepNamesApprover(boxes[i].tokens))
            return i + 1;
    return 0;
}

Lookup<QList<FlowStep>> LoadKindFlow(ConnectionObject& connection, int kind)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 审批员名称, 审批员编号 FROM 流程控制 WHERE 流程类型 = ? ORDER BY ID"), {kind}))
        return Lookup<QList<FlowStep>>::failedOn(connection);
    QList<FlowStep> steps;
    for (const QVariantList& row : rs.rows())
        steps << FlowStep{VariantToText(row.value(0)), VariantToText(row.value(1))};
    return Lookup<QList<FlowStep>>::found(steps);
}

Lookup<qint64> CountPendingOfKind(ConnectionObject& connection, int kind)
{
    return QueryCount(connection, QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 单据类型 = ? AND 状态 = 0"), {kind});
}

Lookup<qint64> CountPendingOfFlows(ConnectionObject& connection, const QStringList& flowTypes)
{
    qint64 total = 0;
    for (int from = 0; from < flowTypes.size(); from += kFlowsPerStatement) {
        const QStringList group = flowTypes.mid(from, kFlowsPerStatement);
        QVariantList values;
        for (const QString& type : group)
            values << type;
        const Lookup<qint64> n = QueryCount(connection,
                                            QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 状态 = 0 AND 流程类型 IN (") +
                                                SqlPlaceholders(group.size()) + QStringLiteral(")"),
                                            values);
        if (!n.isFound())
            return n;
        total += n.value();
    }
    return Lookup<qint64>::found(total);
}

FlowWriteResult StoreKindFlow(ConnectionObject& connection, int kind, const QList<FlowStep>& boxes,
                              const QDate& today)
{
    return runWrite(connection, kSaveFallback, QStringLiteral("保存流程设置成功."), QString(), [&](WriteResult& result) {
        // Its steps locked, the documents of the kind waiting are counted
        // under that lock, so that two desks changing it take turns.
        RecordsetObject steps;
        steps.setActiveConnection(connection);
        if (!steps.open(QStringLiteral("SELECT ID FROM 流程控制 WHERE 流程类型 = ? ORDER BY ID") +
                            connection.dialect().forUpdate(),
                        {kind})) {
            result.message = QStringLiteral("更新流程信息失败！");
            return false;
        }
        if (!noneWaiting(CountPendingOfKind(connection, kind), result, QStringLiteral("更新流程信息失败！")))
            return false;
        if (!connection.execute(QStringLiteral("DELETE FROM 流程控制 WHERE 流程类型 = ?"), {kind})) {
            result.message = QStringLiteral("更新流程信息失败！");
            return false;
        }
        const bool written = writeSteps(connection, boxes, today, result,
                                        [&](const FlowStep& step, const QString& number, const QVariant& previous) {
                                            return connection.execute(
                                                QStringLiteral("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, "
                                                               "前审批员编号, 流程类型) VALUES (?, ?, ?, ?, ?)"),
                                                {number, step.display, step.tokens, previous, kind});
                                        });
        if (!written)
            result.message = QStringLiteral("保存流程设置失败！");
        return written;
    });
}

Lookup<NamedFlow> LoadNamedFlow(ConnectionObject& connection, const QString& flowType)
{
    NamedFlow flow;
    flow.flowType = flowType;
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 名称, 审批员名称, 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID"),
                 {flowType}))
        return Lookup<NamedFlow>::failedOn(connection);
    for (const QVariantList& row : rs.rows()) {
        if (flow.boxes.isEmpty())
            flow.name = VariantToText(row.value(0));
        flow.boxes << FlowStep{VariantToText(row.value(1)), VariantToText(row.value(2))};
    }
    if (!rs.open(QStringLiteral("SELECT 部门编号, 单据类型 FROM 流程绑定 WHERE 流程类型 = ? ORDER BY ID"), {flowType}))
        return Lookup<NamedFlow>::failedOn(connection);
    for (const QVariantList& row : rs.rows()) {
        if (flow.departments.isEmpty())
            flow.kind = row.value(1).isNull() ? -1 : row.value(1).toInt();
        flow.departments << VariantToText(row.value(0));
    }
    return Lookup<NamedFlow>::found(flow);
}

FlowWriteResult StoreNamedFlow(ConnectionObject& connection, const NamedFlow& flow, DuplicateChoice choice,
                               const QDate& today, const FlowLogWriter& log)
{
    QString flowType;
    bool duplicate = false;
    FlowWriteResult done = runWrite(connection, kSaveFallback, QStringLiteral("保存流程设置成功."),
                                    RecordToCheck(flow.name), [&](WriteResult& result) {
        flowType = flow.flowType;
        duplicate = false;
        auto fail = [&result](const char* text) {
            result.message = QString::fromUtf8(text);
            return false;
        };
        // Taken first: what the bindings are checked against below is then
        // what the other desks have stored, and a changed flow has no
        // document waiting on it that a desk is saving meanwhile.
        // A flow or a unit another desk deleted is not brought back.
        const QStringList changed = flow.flowType.isEmpty() ? QStringList() : QStringList{flow.flowType};
        const Check held = lockFlows(connection, changed, flow.departments,
                                     RowsGone::refused(FlowGoneMessage(flow.name)), RowsGone::refused(kUnitGoneMessage));
        if (!result.heed(held))
            return held.isRefused() ? false : fail("保存绑定设置失败！");
        if (!changed.isEmpty() && !noneWaiting(CountPendingOfFlows(connection, changed), result, QString()))
            return false;
        // A stock method the flow starts from is held against its delete.
        if (!FindDocumentKind(flow.kind)) {
            const Check gone = HoldMasterRows(connection, MasterRow::StockMode, {QString::number(flow.kind)});
            if (!gone.hasPassed()) {
                // Gone, it fails the save too: its words under the caption.
                result.failureReason = gone.words();
                return fail("保存绑定设置失败！");
            }
        }
        if (log)
            log((flow.flowType.isEmpty() ? QStringLiteral("添加新流程:") : QStringLiteral("修改流程:")) + flow.name);

        if (!flow.flowType.isEmpty()) {
            if (!connection.execute(QStringLiteral("DELETE FROM 流程控制 WHERE 新流程类型 = ?"), {flow.flowType}))
                return fail("更新流程信息失败！");
            if (!connection.execute(QStringLiteral("DELETE FROM 流程绑定 WHERE 流程类型 = ?"), {flow.flowType}))
                return fail("更新绑定信息失败！");
        }

        const bool written = writeSteps(
            connection, flow.boxes, today, result,
            [&](const FlowStep& step, const QString& number, const QVariant& previous) {
                if (flowType.isEmpty()) {
                    const Lookup<QString> drawn = DrawNumber(connection, flowTypeSeries(today));
                    if (!result.heed(drawn))
                        return false;
                    flowType = drawn.value();
                }
                return connection.execute(QStringLiteral("INSERT INTO 流程控制 (名称, 编号, 审批员名称, 审批员编号, "
                                                         "前审批员编号, 新流程类型) VALUES (?, ?, ?, ?, ?, ?)"),
                                          {flow.name, number, step.display, step.tokens, previous, flowType});
            });
        // A new flow without a filled box has no identity to store (its
        // window lets none through): a failure without a reason of its own.
        if (!written || flowType.isEmpty())
            return fail("保存流程设置失败！");

        for (const QString& department : flow.departments)
            if (!connection.execute(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, ?)"),
                                    {flowType, department, flow.kind}))
                return fail("保存绑定设置失败！");

        if (choice == DuplicateChoice::NotAsked) {
            const Lookup<qint64> twice = bindingsDuplicated(connection);
            if (!result.heed(twice))
                return fail("保存绑定设置失败！");
            // Bound twice: refused without a word; the caller asks.
            duplicate = twice.value() > 0;
            return !duplicate || result.refuse(QString());
        }
        // Of each pair bound more than once, the chosen binding stays.
        const QString keep = choice == DuplicateChoice::KeepNewest ? QStringLiteral("MAX(ID)") : QStringLiteral("MIN(ID)");
        const QString sql =
            QStringLiteral("DELETE FROM 流程绑定 WHERE ID IN (SELECT b.ID FROM 流程绑定 b JOIN (SELECT 部门编号, 单据类型, ") +
            keep +
            QStringLiteral(" AS 保留 FROM 流程绑定 GROUP BY 部门编号, 单据类型 HAVING COUNT(*) > 1) d "
                           "ON b.部门编号 = d.部门编号 AND b.单据类型 = d.单据类型 WHERE b.ID <> d.保留)");
        if (!connection.execute(sql))
            return fail("处理冲突配置失败！");
        return true;
    });
    done.duplicate = duplicate;
    done.flowType = done.stored ? flowType : flow.flowType;
    return done;
}

bool OpenNamedFlowList(ConnectionObject& connection, RecordsetObject& rs)
{
    rs.setActiveConnection(connection);
    return rs.open(QStringLiteral("SELECT 0 AS 选择, 新流程类型 AS 编号, 名称 FROM 流程控制 "
                                  "WHERE 新流程类型 IS NOT NULL AND 新流程类型 <> '' "
                                  "GROUP BY 新流程类型, 名称 ORDER BY 新流程类型"));
}

bool OpenApproverStaffList(ConnectionObject& connection, RecordsetObject& rs)
{
    const SqlDialect& dialect = connection.dialect();
    const QString age = QStringLiteral("CAST(%1 AS INTEGER) - CAST(%2 AS INTEGER)")
                            .arg(dialect.formatDate(QStringLiteral("GETDATE()"), QStringLiteral("yyyy")),
                                 dialect.formatDate(QStringLiteral("员工信息.生日"), QStringLiteral("yyyy")));
    rs.setActiveConnection(connection);
    return rs.open(QStringLiteral("SELECT 0 AS 选择, 员工信息.编号, 员工信息.工号, COALESCE(部门信息.名称, 公司信息.名称) AS 部门, "
                                  "员工信息.名称, 员工信息.性别, %1 AS 年龄, 员工信息.职位, "
                                  "COALESCE(部门信息.编号, 公司信息.编号) AS 部门编号 "
                                  "FROM 员工信息 LEFT JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 "
                                  "LEFT JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 "
                                  "WHERE 员工信息.离职 = 0 AND 员工信息.名称 <> 'admin' ORDER BY 员工信息.ID")
                       .arg(age));
}

bool OpenApproverPositionList(ConnectionObject& connection, RecordsetObject& rs)
{
    rs.setActiveConnection(connection);
    return rs.open(QStringLiteral("SELECT 0 AS 选择, 编号, 名称, 0 AS 部门 FROM 职务信息 ORDER BY ID"));
}

FlowWriteResult DeleteNamedFlows(ConnectionObject& connection, const QList<FlowToDelete>& flows,
                                 const FlowLogWriter& log)
{
    const QString failed = QStringLiteral("删除数据出错！");
    QStringList names;
    for (const FlowToDelete& flow : flows)
        names << flow.name;
    return runWrite(connection, {failed, WriteResult::Tone::Information}, QString(),
                    RecordToCheck(names.join(QStringLiteral("、"))), [&](WriteResult& result) {
        QStringList types;
        for (const FlowToDelete& flow : flows)
            types << flow.flowType;
        // What another desk deleted first is gone already.
        if (!result.heed(lockFlows(connection, types, {}, RowsGone::listedIn(), RowsGone::listedIn())))
            return false;
        if (!noneWaiting(CountPendingOfFlows(connection, types), result, failed))
            return false;
        for (int from = 0; from < flows.size(); from += kFlowsPerStatement) {
            const QList<FlowToDelete> group = flows.mid(from, kFlowsPerStatement);
            QVariantList values;
            for (const FlowToDelete& flow : group) {
                values << flow.flowType;
                if (log)
                    log(QStringLiteral("删除流程:") + flow.name);
            }
            const QString in = QStringLiteral(" IN (") + SqlPlaceholders(group.size()) + QStringLiteral(")");
            if (!connection.execute(QStringLiteral("DELETE FROM 流程控制 WHERE 新流程类型") + in, values) ||
                !connection.execute(QStringLiteral("DELETE FROM 流程绑定 WHERE 流程类型") + in, values)) {
                result.message = failed;
                return false;
            }
        }
        return true;
    });
}
