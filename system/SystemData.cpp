/*
 * Runs the login check, loads the logged-in user's record and stores a new password. Each function
 * binds its values to one statement and leaves the row mapping to LookUpRow, or the transaction to
 * WriteRowChange.
 */
#include "system/SystemData.h"

#include "masterdata/RowGone.h"

Lookup<CodeNamePair> FindLoginEmployee(ConnectionObject& connection, const QString& name,
                                       const QString& passwordDigest)
{
    // The name and the digest must both match, and 允许登录 must be 1. An employee barred from logging
    // in therefore comes back as none, exactly like a wrong password.
    return LookUpRow(connection, QStringLiteral("select 名称,编号 from 员工信息 where 名称=? and 密码=? and 允许登录=1"),
                     {name, passwordDigest}, [&](RecordsetObject& rs) {
        CodeNamePair found;
        found.name = rs.text(QStringLiteral("名称"));
        found.code = rs.text(QStringLiteral("编号"));
        return found;
    });
}

Lookup<CurrentUserRecord> LoadUserDetails(ConnectionObject& connection, const QString& employeeCode)
{
    // The RIGHT OUTER JOIN keeps the employee's row even when 店面编号 matches no company. The
    // COALESCEs take the department when 上级 names a 部门信息 row, and fall back to the 公司信息 row
    // otherwise.
    return LookUpRow(connection, QStringLiteral(
                         "SELECT 员工信息.编号, 员工信息.名称, 公司.名称 AS 公司名称, 员工信息.店面编号 AS 公司编号, "
                         "COALESCE(部门信息.编号, 公司信息.编号) AS 部门编号, COALESCE(部门信息.名称,公司信息.名称) AS 部门名称, "
                         "员工信息.职位, 员工信息.权限 FROM 公司信息 AS 公司 RIGHT OUTER JOIN  员工信息 ON 公司.编号 = 员工信息.店面编号 "
                         "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 "
                         "where 员工信息.编号=?"),
                     {employeeCode}, [&](RecordsetObject& rs) {
        CurrentUserRecord user;
        user.Employee.code = rs.text(QStringLiteral("编号"));
        user.Employee.name = rs.text(QStringLiteral("名称"));
        user.Company.code = rs.text(QStringLiteral("公司编号"));
        user.Company.name = rs.text(QStringLiteral("公司名称"));
        user.Department.code = rs.text(QStringLiteral("部门编号"));
        user.Department.name = rs.text(QStringLiteral("部门名称"));
        user.Position = rs.text(QStringLiteral("职位"));
        user.Rights = rs.text(QStringLiteral("权限"));
        return user;
    });
}

WriteResult SetEmployeePassword(ConnectionObject& connection, const QString& employeeCode,
                                const QString& passwordDigest)
{
    // The gone-employee words are passed for the refusal. The empty failed and toCheck texts give
    // no wording of their own, so a failure shows with the warning tone only.
    return WriteRowChange(connection, QStringLiteral("UPDATE 员工信息 SET 密码 = ? where 编号 =?"),
                          {passwordDigest, employeeCode}, RowGoneMessage(kEmployeeRow),
                          {.failed = QString(), .toCheck = QString(), .tone = WriteResult::Tone::Warning});
}
