#pragma once
// The SQL of the companies (公司信息) and departments (部门信息): adding,
// renaming and deleting them. Departments nest below a company or another
// department through 上级.

#include "core/DataAccess.h"
#include "core/WriteResult.h"
#include "masterdata/RowGone.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QList>
#include <QString>
#include <QStringList>

// What adding a company or a department came to: its number once stored.
using UnitAddResult = AddResult;

// Adds a company (number "2" and four digits, series "公司信息") in one
// transaction run again after a clash with another desk, as the company
// settings add it.
UnitAddResult AddCompany(ConnectionObject& connection, const QString& name);
// Adds, as the staff window's tree adds it, a department under parentCode
// (number "3" and four digits, series "部门信息"), or a company when
// parentCode is empty, in one transaction run again after a clash with
// another desk; the parent is held against its delete, and a parent gone
// is refused (kUnitGoneMessage).
UnitAddResult AddCompanyOrDepartment(ConnectionObject& connection, const QString& name, const QString& parentCode);

// Gives the company or department a new name; exactly one row must change
// (one gone is refused: RowGoneMessage).
WriteResult RenameCompany(ConnectionObject& connection, const QString& code, const QString& name);
WriteResult RenameDepartment(ConnectionObject& connection, const QString& code, const QString& name);

// The name of the company or department; none when there is no such row.
Lookup<QString> CompanyName(ConnectionObject& connection, const QString& code);
Lookup<QString> DepartmentName(ConnectionObject& connection, const QString& code);

// Whether the number is a department's.
Lookup<bool> IsDepartment(ConnectionObject& connection, const QString& code);

// The company and department tree, read by the trees' fillers: ID, 编号,
// 名称 and 上级 of every company (上级 '0') and department, by 上级.
QString OrganisationTreeSql();

// What keeps a department from being deleted: refused, in words that name
// it, when staff or departments are attached to it; passed when nothing is.
Check DepartmentInUse(ConnectionObject& connection, const QString& code);
// Deletes the department code (named name) in one transaction, run again
// after a clash with another desk, unless staff or departments are
// attached to it: its row is locked first and the check made under that
// lock, so that a staff save or a department added below it by another
// desk is either seen or refused. A department gone is refused
// (RowGoneMessage). Stored, the message is the confirmation.
WriteResult DeleteDepartment(ConnectionObject& connection, const QString& code, const QString& name);

struct CompanyRow {
    QString code;
    QString name;
};
// Every company in creation order.
Lookup<QList<CompanyRow>> ListCompanies(ConnectionObject& connection);

// Deletes the companies in one transaction, their rows locked first as a
// department's delete locks its row. None is deleted when any of them is
// still named by departments, staff (as their unit or their company),
// stock or the lines of a document (waiting ones too): the refusal then
// names those, in the order given; nor when any of them is gone (the
// refusal names those gone: RowsGoneMessage).
WriteResult DeleteCompanies(ConnectionObject& connection, const QList<CompanyRow>& companies);

// Said when the company or department a write is to name is gone.
inline const QString kUnitGoneMessage = ChosenRowGoneMessage(kUnitRow);

// Inside a write's transaction: holds the companies and departments of
// those numbers (companies first) as LockRows does; gone says what the
// numbers that are neither come to.
Check LockUnits(ConnectionObject& connection, const QStringList& codes, RowLock lock, const RowsGone& gone);

// Inside the transaction of a write that is about to name the companies or
// departments (empty numbers name none): holds their rows against a delete
// (RowLock::KeyShare). Passed when all are held; refused (kUnitGoneMessage)
// when one is gone; failed, with the reason, when the look-up failed.
Check HoldUnits(ConnectionObject& connection, const QStringList& codes);
