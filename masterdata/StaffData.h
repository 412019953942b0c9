#pragma once
// The SQL of the staff window: the staff lists, one employee's record, and
// adding, changing and deleting employees (the rows are also the user
// accounts).

#include "core/Globals.h"  // CodeNamePair
#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class SqlDialect;

// The lists of the staff grid; all have the same columns: 编号, 工号, 名称,
// 性别, 年龄, 身份证, 电话, 职位, 部门编号, 部门名称 (the unit the employee
// belongs to, a department or a company).
enum class StaffList {
    All,       // staff that have not left, the account "admin" left out
    OfUnit,    // the same, attached to one unit itself (argument: its 编号)
    Departed,  // staff that have left, "admin" left out
    Search,    // not departed, 级别 1, initials of the name containing the
               // initials of the argument (admin included)
};
// Opens rs with the list on the connection; false when it could not be
// opened, for the window to say (ShowQueryError).
bool OpenStaffList(ConnectionObject& connection, RecordsetObject& rs, StaffList list,
                   const QString& argument = QString());

// One employee as the edit panel shows and saves it.
struct EmployeeRecord {
    QString code;       // 编号; empty for a new employee
    QString jobNumber;  // 工号
    QString name;       // 名称, also the login name
    QString unitCode;   // 上级 (and 部门): a department's or a company's 编号
    QString unitName;
    QString position;  // 职位
    QVariant sex;      // 1 男, 0 女, null not given
    QDate birthday;    // null: not given
    QString idCard, phone, address, nativePlace, experience, profile, englishName, cardNumber;
    QVariant wage, welfare, allowance;  // numbers, or null when left empty
    bool departed = false;
    bool canLogIn = false;
    QByteArray photo;
};

// The employee of that number; none when there is none.
Lookup<EmployeeRecord> LoadEmployee(ConnectionObject& connection, const QString& code);

// What adding an employee came to: his number once stored.
using EmployeeSaveResult = AddResult;

// Adds the employee in one transaction, run again after a clash with
// another desk: the duplicate test (a new employee's name or staff number
// taken, departed staff counted, is refused; made under a lock of both
// that a second desk adding them waits for, and told the same when a
// UNIQUE index (name, staff number) refuses the row), a new 编号 (series
// "员工编号", "1" and six digits), the row with 级别 1, 店面编号
// companyCode, the password digest given, 允许登录 as ticked. Empty texts
// are stored as NULL. His unit and company are held against their delete
// first; one of them gone is refused (kUnitGoneMessage). Stored, there is
// no message: the window goes on to the employee's rights. Built on
// AddNumberedRow.
EmployeeSaveResult InsertEmployee(ConnectionObject& connection, const EmployeeRecord& employee,
                                  const QString& companyCode, const QString& passwordDigest);

// Changes the employee employee.code (店面编号 and 密码 stay), in one
// transaction run again after a clash with another desk; refuses a name
// another employee has, then a staff number another has (checked as
// InsertEmployee checks them, under the same lock); his unit is held as
// InsertEmployee holds it;
// exactly one row must change (an employee gone is refused:
// RowGoneMessage). Empty texts become NULL. Stored, the message is the
// confirmation.
WriteResult UpdateEmployee(ConnectionObject& connection, const EmployeeRecord& employee);

// Deletes the employees and their warehouse and asset grants in one
// transaction, run again after a clash with another desk, with the log
// line "删除了账号:" and the name of each inside it: a log line that
// cannot be written fails the whole. Employees not there any more (another
// desk deleted them) are left out: the others are deleted, and the message
// names those gone (RowsGoneMessage); stored, there is no message else.
WriteResult DeleteEmployees(ConnectionObject& connection, const QList<CodeNamePair>& employees);

// The password of a new account: the setting WAREBOOK_NEW_ACCOUNT_PASSWORD,
// else the built-in "527".
QString NewAccountPassword();

// Why a typed wage, welfare or allowance (field names it) cannot be
// stored: "<field>必须填写数字！" for a text that is no number,
// "<field>“<text>”太大，…！" for one past the engine's largest figure;
// empty when it can (an empty text stores NULL). The staff window refuses a
// save with it, and says it when the box is left.
QString MoneyFieldRefusal(const QString& text, const QString& field, const SqlDialect& dialect);

// A money field as typed: null when empty (spaces only), the number at the
// four places the column keeps when the engine keeps it; ok false
// otherwise (MoneyFieldRefusal says why).
QVariant MoneyFieldValue(const QString& text, const SqlDialect& dialect, bool* ok);

// Years of age as a freshly added grid row shows them: whole years of the
// months from the birth month to today's month; "" without a birthday.
QString AgeText(const QDate& birthday, const QDate& today);
