/*
 * Answers the flow questions for a new document. FindFlowType reads the binding. FindApprover
 * reads the flow's step tokens, newest ID first, and lets ChooseApprover pick the step. Both
 * matching and the pending-list condition go through the token matcher with the user's three
 * codes. A failed query comes back as a failed Lookup, never as an answer.
 */
#include "core/Flows.h"

#include "core/DataAccess.h"
#include "core/Globals.h"

namespace {

FlowTokenUser tokenUser(const FlowUser& user) { return {user.employee, user.department, user.position}; }

}  // namespace

bool FlowStepNamesUser(const QString& tokens, const FlowUser& user, const QString& documentDepartment)
{
    return FlowTokensNameUser(tokens, tokenUser(user), documentDepartment);
}

bool FlowStepNamesUser(const QString& tokens, const FlowUser& user)
{
    // The unassigned-department marker is passed on as an empty, non-null department, so the "#"
    // rule gets no department to match.
    const QString own = user.department == kUnassignedDepartment ? QString() : user.department;
    return FlowStepNamesUser(tokens, user, own.isNull() ? QStringLiteral("") : own);
}

QString ChooseApprover(const QStringList& tokensLastStepFirst, const FlowUser& user)
{
    if (tokensLastStepFirst.isEmpty() || FlowStepNamesUser(tokensLastStepFirst.first(), user))
        return kNoApprovalNeeded;
    // Walks from the end, which is the first step, towards the last step. For example, with tokens
    // {A$},{B$},{C$} and user C, the first item {A$} does not name him, so the walk skips {C$} and
    // returns {B$}.
    for (qsizetype i = tokensLastStepFirst.size() - 1; i >= 0; --i)
        if (!FlowStepNamesUser(tokensLastStepFirst.at(i), user))
            return tokensLastStepFirst.at(i);
    return kNoApprovalNeeded;  // not reached: the last step does not name him
}

Lookup<QString> FindFlowType(ConnectionObject& connection, const QString& department, int kind)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 流程类型 FROM 流程绑定 WHERE (部门编号 = ?) AND (单据类型 = ?)"),
                 {department, kind}))
        return Lookup<QString>::failedOn(connection);
    // Only the first binding row is read; having no row and having an empty 流程类型 both give "0".
    const QString flow = rs.hasRow() ? rs.text(0) : QString();
    return Lookup<QString>::found(flow.isEmpty() ? kNoFlowBound : flow);
}

Lookup<QString> FindApprover(ConnectionObject& connection, const FlowUser& user, const QString& flow)
{
    // ORDER BY ID DESC puts the last step first, which is the order ChooseApprover expects.
    const Lookup<QStringList> steps = QueryTexts(
        connection, QStringLiteral("SELECT 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID DESC"), {flow});
    if (!steps.isFound())
        return Lookup<QString>::carried(steps);
    return Lookup<QString>::found(ChooseApprover(steps.value(), user));
}

FlowUser CurrentFlowUser()
{
    return FlowUser{gCurrentUser.Employee.code, gCurrentUser.Department.code, gCurrentUser.Position};
}

BoundQuery PendingFlowCondition(const FlowUser& user, const QString& flowColumn, const QString& departmentColumn)
{
    const BoundQuery condition = FlowTokensConditionSql(tokenUser(user), flowColumn, departmentColumn);
    return BoundQuery{condition.sql, condition.values};
}
