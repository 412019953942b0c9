#include "core/Flows.h"

#include "core/Globals.h"
#include "core/TextHelpers.h"

bool FlowStepNamesUser(const QString& tokens, const FlowUser& user)
{
    const QString department = user.department.isEmpty() ? kUnassignedDepartment : user.department;
    const QString position = user.position.isEmpty() ? kNoPosition : user.position;
    const auto names = [&](const QString& code, const char* end) {
        return tokens.contains(QLatin1Char('{') + code + QLatin1String(end), Qt::CaseSensitive);
    };
    return names(user.employee, "$}") || names(department, "$}") || names(position, "#}") || names(position, "$}");
}

QString ChooseApprover(const QStringList& tokensLastStepFirst, const FlowUser& user)
{
    if (tokensLastStepFirst.isEmpty())
        return kNoApprovalNeeded;
    QString remembered;
    for (qsizetype i = 0; i < tokensLastStepFirst.size(); ++i) {
        const QString& tokens = tokensLastStepFirst.at(i);
        if (!FlowStepNamesUser(tokens, user))
            continue;
        if (i == 0)
            return kNoApprovalNeeded;  // the user approves the last step himself
        if (!remembered.isEmpty())
            return remembered;
        remembered = tokens;
    }
    return tokensLastStepFirst.last();
}

std::optional<QString> FindFlowType(ConnectionObject& connection, const QString& department, int kind)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 流程类型 FROM 流程绑定 WHERE (部门编号 = ?) AND (单据类型 = ?)"),
                 {department, kind}))
        return std::nullopt;
    const QString flow = rs.hasRow() ? rs.text(0) : QString();
    return flow.isEmpty() ? kNoFlowBound : flow;
}

std::optional<QString> FindApprover(ConnectionObject& connection, const FlowUser& user, const QString& flow)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID DESC"), {flow}))
        return std::nullopt;
    QStringList steps;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
        steps << rs.text(0);
    return ChooseApprover(steps, user);
}

FlowUser CurrentFlowUser()
{
    return FlowUser{gCurrentUser.Employee.code, gCurrentUser.Department.code, gCurrentUser.Position};
}

std::optional<QString> FindFlowType(int kind) { return FindFlowType(gConnection, gCurrentUser.Department.code, kind); }

std::optional<QString> FindApprover(const QString& flow) { return FindApprover(gConnection, CurrentFlowUser(), flow); }

FlowCondition PendingFlowCondition(const FlowUser& user, const QString& flowColumn, const QString& departmentColumn)
{
    const QString department = user.department.isEmpty() ? kUnassignedDepartment : user.department;
    const QString position = user.position.isEmpty() ? kNoPosition : user.position;
    const QString like = flowColumn + QStringLiteral(" LIKE ?") + kLikeEscape;
    const auto token = [](const QString& code, const char* end) {
        return LikeContainsPattern(QLatin1Char('{') + code + QLatin1String(end));
    };
    FlowCondition condition;
    condition.sql = QStringLiteral("(%1 OR %1 OR (%1 AND %2 = ?) OR %1)")
                        .arg(like, departmentColumn);
    condition.values = {token(user.employee, "$}"), token(department, "$}"), token(position, "#}"),
                        user.department, token(position, "$}")};
    return condition;
}
