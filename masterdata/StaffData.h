#pragma once
// The SQL of the staff window: the staff lists, one employee's record, and
// adding, changing and deleting employees (the rows are also the user
// accounts).

#include "core/Globals.h"  // CodeNamePair
#include "platform/data/DataLayer.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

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
// Opens rs with the list on the connection; false with the reason in the
// connection's firstErrorText().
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

// The employee of that number; found is false when there is none. False
// when the query fails (reason in firstErrorText()).
bool LoadEmployee(ConnectionObject& connection, const QString& code, EmployeeRecord* employee, bool* found);

enum class StaffSave {
    Saved,
    Duplicate,  // a new employee's name or staff number is taken (departed staff count)
    NameTaken,  // another employee has the name
    NotFound,   // the employee to change is not there any more
    Failed,     // a statement failed; nothing was stored (reason in firstErrorText())
};

// Adds the employee in one transaction, run again after a clash with
// another desk: the duplicate test, a new 编号 (series "员工编号", "1" and
// six digits), the row with 级别 1, 店面编号 companyCode, the password
// digest given, 允许登录 as ticked. Empty texts are stored as NULL. His unit
// and company are held against their delete first; one of them gone is a
// failure (kUnitGoneMessage). On Saved, employee->code holds the new number.
StaffSave InsertEmployee(ConnectionObject& connection, EmployeeRecord* employee, const QString& companyCode,
                         const QString& passwordDigest);

// Changes the employee employee.code (店面编号 and 密码 stay), in one
// transaction run again after a clash with another desk; refuses a name
// another employee has; his unit is held as InsertEmployee holds it;
// exactly one row must change. Empty texts become NULL.
StaffSave UpdateEmployee(ConnectionObject& connection, const EmployeeRecord& employee);

// Deletes the employees and their warehouse and asset grants in one
// transaction, run again after a clash with another desk; logDeleted is
// called for each within it (again on each run) and may fail the whole. False with the reason (nothing deleted) when a statement fails or
// an employee is not there any more.
bool DeleteEmployees(ConnectionObject& connection, const QList<CodeNamePair>& employees,
                     const std::function<bool(const CodeNamePair&, QString* error)>& logDeleted, QString* error);

// The number of employees attached to the unit itself; -1 when the query
// fails.
int StaffCountOfUnit(ConnectionObject& connection, const QString& unitCode);

// The password of a new account: the setting WAREBOOK_NEW_ACCOUNT_PASSWORD,
// else the built-in "527".
QString NewAccountPassword();

// A money field as typed: null when empty (spaces only), the number when the
// text is one; ok false otherwise.
QVariant MoneyFieldValue(const QString& text, bool* ok);

// Years of age as a freshly added grid row shows them: whole years of the
// months from the birth month to today's month; "" without a birthday.
QString AgeText(const QDate& birthday, const QDate& today);
