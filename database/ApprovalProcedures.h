#pragma once
// The approver tokens of a flow step and who they name. One matcher, in two
// forms that agree case for case: in C++ for the procedures 单据审批 and
// 单据拒批 and for a new document's first step (core/Flows), and as a SQL
// condition for the to-do list and counts over the view 待办工作.
//
// A step names a user by "{" + his employee number + "$}", "{" + his
// department number + "$}", "{" + his position + "$}" (anywhere), or
// "{" + his position + "#}" when the document belongs to his own department
// (the department of its handler 经手人; when neither has one, "#" names
// nobody: an empty department is no department). An empty department or position
// stands as "{$未分配}" / "{$无职位}", so that it matches no real token.
// Tokens are matched as literal, case-sensitive text on both engines.

#include "platform/data/BoundQuery.h"

#include <QString>
#include <QVariantList>

inline const QString kUnassignedDepartment = QStringLiteral("{$未分配}");
inline const QString kNoPosition = QStringLiteral("{$无职位}");

// Who is matched. department and position as the user has them, or their
// stand-ins (the procedures receive the stand-ins); both mean the same.
struct FlowTokenUser {
    QString employee;
    QString department;
    QString position;
};

// Whether the step's tokens name the user for a document of
// documentDepartment ('' when its handler has none).
bool FlowTokensNameUser(const QString& tokens, const FlowTokenUser& user, const QString& documentDepartment);

// The same test as a SQL condition over the columns holding the tokens and
// the document's department; the values bind the "?" in order.
BoundQuery FlowTokensConditionSql(const FlowTokenUser& user, const QString& flowColumn,
                                  const QString& departmentColumn);
