#pragma once
// The approval flow of a new document and the step it goes to.
//
// 流程绑定 binds a flow (新流程类型 of 流程控制) to a company or department
// and a document kind; 流程控制 holds one row per step, ID growing with the
// step order, the step's approvers as token text in 审批员编号 ("{code$}"
// for an employee, department, company or position, "{position#}" for a
// holder of the position).
//
// A failed query is a failure (Lookup failed, the reason its words), never
// "0" or "admin": that would post a document without its approval.

#include "database/ApprovalProcedures.h"
#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// FindApprover's answer for a document that needs no approval.
inline const QString kNoApprovalNeeded = QStringLiteral("admin");
// FindFlowType's answer when no flow is bound.
inline const QString kNoFlowBound = QStringLiteral("0");
// kUnassignedDepartment and kNoPosition, what stands for an empty
// department or position in the tokens, come with the matcher.

// Who saves the document, as the tokens name people.
struct FlowUser {
    QString employee;    // employee 编号
    QString department;  // department 编号
    QString position;    // position name
};

// The flow bound to the department for the key (the document kind, or the
// 操作方式 number for kinds 1 and 2): the first binding's 流程类型, "0" when
// there is none or it is empty.
Lookup<QString> FindFlowType(ConnectionObject& connection, const QString& department, int kind);

// The token text of the step a new document of this user goes to, or
// "admin" when it needs no approval. The document's department is the
// user's own.
Lookup<QString> FindApprover(ConnectionObject& connection, const FlowUser& user, const QString& flow);

// The logged-in user (gCurrentUser).
FlowUser CurrentFlowUser();

// The choice FindApprover makes from the flow's step tokens, given last step
// first: "admin" when there is no step or the user is named in the last
// step; otherwise the first step that does not name him. An initiator never
// waits for himself: 单据审批 skips his steps the same way.
QString ChooseApprover(const QStringList& tokensLastStepFirst, const FlowUser& user);

// Whether the step's token text names the user: "{" + employee + "$}",
// "{" + department + "$}", "{" + position + "$}", or "{" + position + "#}"
// when the document's department (its handler's) is the user's own and
// not empty (case-sensitive), with an empty department or position standing as
// "{$未分配}" or "{$无职位}". Without a document department, the document
// is taken to be the user's own, as a new one is.
bool FlowStepNamesUser(const QString& tokens, const FlowUser& user);
bool FlowStepNamesUser(const QString& tokens, const FlowUser& user, const QString& documentDepartment);

// The condition "this document's step names the user" over a table or view
// with the step tokens in flowColumn and the document's department in
// departmentColumn: the user's own token, his department's, his position's
// ("$" anywhere, "#" only in the document's own department). The user's
// codes are bound (as literal, case-sensitive substrings) in the order of
// the "?" in sql. It matches what FlowStepNamesUser matches for that
// document.
BoundQuery PendingFlowCondition(const FlowUser& user, const QString& flowColumn = QStringLiteral("流程"),
                                const QString& departmentColumn = QStringLiteral("部门编号"));
