#pragma once
// The approval flows as stored: 流程控制 holds one row per step (a kind flow
// keyed by the document kind in 流程类型, a named flow by its identity in
// 新流程类型), chained through 前审批员编号 and ordered by ID; 流程绑定 binds
// a named flow to a company or department and a starting kind.
//
// The routines take the connection and bound values and open no message
// box: the windows speak once a transaction has ended. A look-up that failed
// says so in its result, with the reason.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One step box: the text shown and the approver tokens kept in its tag.
struct FlowStep {
    QString display;
    QString tokens;
};

// At most this many steps make a flow.
inline constexpr int kFlowStepCount = 5;

inline const QString kFlowPendingMessage = QStringLiteral("该类发起存在未审核单据,暂时不能修改流程!");
inline const QString kChooseKindMessage = QStringLiteral("请选择发起的单据类型！");

// True when the tokens name somebody who can approve: an employee, company,
// department or position, not only the may-modify marks {1*} and {9*}.
bool StepNamesApprover(const QString& tokens);

// The 1-based number of the first step box with a text but no approver in
// its tokens; 0 when every filled box names one.
int FirstStepWithoutApprover(const QList<FlowStep>& boxes);

// The steps of a kind flow, in step order (ID).
Lookup<QList<FlowStep>> LoadKindFlow(ConnectionObject& connection, int kind);

// Documents of the kind, or of the named flow, waiting for approval.
Lookup<qint64> CountPendingOfKind(ConnectionObject& connection, int kind);
Lookup<qint64> CountPendingOfFlows(ConnectionObject& connection, const QStringList& flowTypes);

// What a save or a delete came to. Documents waiting on the flow refuse it
// (kFlowPendingMessage). Failed, the message is the caption of the step
// that failed with the server's text; a save that failed without a step of
// its own (its transaction, "保存事务失败.") is a warning.
struct FlowWriteResult : WriteResult {
    QString flowType;        // the named flow's identity once drawn
    bool duplicate = false;  // refused: bindings to settle, and no choice given (no message)
};

// Replaces the kind's steps by the filled boxes (a box with an empty text is
// skipped) in one transaction: step numbers "LCKZ" + yyyyMMdd + 3 digits,
// each row chained to the one written before it. Stored, the message is the
// confirmation.
FlowWriteResult StoreKindFlow(ConnectionObject& connection, int kind, const QList<FlowStep>& boxes,
                              const QDate& today);

// One named flow as its window edits it.
struct NamedFlow {
    QString flowType;  // 新流程类型; empty for a new flow
    QString name;
    int kind = -1;     // the starting kind (a document kind or an 操作方式 number)
    QList<FlowStep> boxes;
    QStringList departments;  // bound company and department numbers
};

// The stored flow: its name and steps (by ID) and its bindings (the kind of
// the first binding, every bound number).
Lookup<NamedFlow> LoadNamedFlow(ConnectionObject& connection, const QString& flowType);

// How the save settles a company or department bound to several flows for
// one kind.
enum class DuplicateChoice {
    NotAsked,    // the user was not asked: such a save stores nothing
    KeepNewest,  // the highest ID stays
    KeepOldest,  // the lowest ID stays
};

// Writes a log line inside the save's transaction; false when it failed,
// which does not stop the save.
using FlowLogWriter = std::function<bool(const QString& event)>;

// Stores the named flow in one transaction: the log line, the old steps and
// bindings removed, the steps (its identity drawn at the first step of a new
// flow, as the date + 3 digits), the bindings, and the duplicates settled as
// chosen. The rows of the bound companies and departments are locked first,
// so that two desks binding one of them save one after the other and each
// sees the other's bindings; a flow edited here that another desk deleted
// meanwhile is refused (FlowGoneMessage), as is a bound company or
// department gone (kUnitGoneMessage), nothing stored. When the stored bindings then leave a pair
// bound to several flows and no choice was given, nothing is stored and
// duplicate is set: the caller asks, and saves again with the answer. The
// flow must have at least one filled box. Stored, the message is the
// confirmation.
FlowWriteResult StoreNamedFlow(ConnectionObject& connection, const NamedFlow& flow, DuplicateChoice choice,
                               const QDate& today, const FlowLogWriter& log);

// The named flows, one row per flow: 选择 (0), 编号 (its identity), 名称.
bool OpenNamedFlowList(ConnectionObject& connection, RecordsetObject& rs);

// The approver picker's lists. The staff at work but admin, in the order of
// their identity: 选择 (0), 编号, 工号, 部门 (department, else company), 名称,
// 性别, 年龄 (this year less the year of birth), 职位, 部门编号.
bool OpenApproverStaffList(ConnectionObject& connection, RecordsetObject& rs);
// Every position: 选择 (0), 编号, 名称, 部门 (0).
bool OpenApproverPositionList(ConnectionObject& connection, RecordsetObject& rs);

// Deletes the named flows with their bindings in one transaction, one log
// line "删除流程:" + name each.
struct FlowToDelete {
    QString flowType;
    QString name;
};
FlowWriteResult DeleteNamedFlows(ConnectionObject& connection, const QList<FlowToDelete>& flows,
                                 const FlowLogWriter& log);
