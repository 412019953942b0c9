/*
 * Reads and writes the rights of one employee. Each look-up binds the employee's code to one query
 * and returns a Lookup that is found, none, or failed with the reason. WriteUserRights turns
 * whichever parts of a UserRightsChange are set into one transaction, in a fixed order: lock the
 * employee's row, hold the granted warehouses, update the permission text, replace the asset view
 * rows, replace the warehouse view rows, then update the goods rights. The failure wording is
 * shared by reference with WriteInTransaction, and each step rewrites it before giving up, so the
 * message always names the step that stopped.
 */
#include "system/RightsData.h"

#include "core/DataAccess.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"

namespace {
// Inserts one row per value, binding the value first and the employee code second, and stops at
// the first failed insert. The rows already inserted are left for the surrounding transaction to
// undo. An empty list inserts nothing and returns true, so an empty grant list leaves the employee
// with no rows of that kind.
bool insertViews(ConnectionObject& connection, const QString& sql, const QStringList& values,
                 const QString& employeeCode)
{
    for (const QString& value : values)
        if (!connection.execute(sql, {value, employeeCode}))
            return false;
    return true;
}
}  // namespace

QString WarehouseTreeSql()
{
    // Every row gets the constant '0' as 上级, so no warehouse comes out as the parent of another.
    // ORDER BY ID keeps the order in which the warehouses were stored.
    return QStringLiteral("select 编号,'0' AS 上级,名称 from 仓库信息 order by ID");
}

QString TopGoodsCategoryTreeSql()
{
    // Only rows with 上级='0' and 级别=0 are read, so this tree holds the top categories and no
    // sub-category.
    return QStringLiteral("select 编号,上级,名称 from 商品信息 where 上级='0' and 级别=0 order by ID");
}

namespace {
// The texts of the one column a query reads.
Lookup<QStringList> textsOf(ConnectionObject& connection, const QString& sql, const QString& employeeCode)
{
    // The employee code is the only bound value, so every query passed here must have exactly one
    // placeholder.
    return QueryTexts(connection, sql, {employeeCode});
}
}  // namespace

Lookup<QString> LoadPermissionText(ConnectionObject& connection, const QString& employeeCode)
{
    const Lookup<QStringList> rows =
        textsOf(connection, QStringLiteral("select 权限 from 员工信息 where 编号=?"), employeeCode);
    // A failed query is passed on with its reason. A query that ran but found no rows becomes
    // none, which means there is no such employee.
    if (!rows.isFound())
        return Lookup<QString>::carried(rows);
    // When several rows match, only the first row's 权限 is taken.
    return rows.value().isEmpty() ? Lookup<QString>::none() : Lookup<QString>::found(rows.value().front());
}

Lookup<QStringList> LoadAssetViewDepartments(ConnectionObject& connection, const QString& employeeCode)
{
    return textsOf(connection, QStringLiteral("SELECT 部门编号 from 资产查看权限 where 员工编号=? order by ID"),
                   employeeCode);
}

Lookup<QStringList> LoadWarehouseViews(ConnectionObject& connection, const QString& employeeCode)
{
    return textsOf(connection, QStringLiteral("SELECT 仓库编号 from 仓库查看权限 where 员工编号=? order by ID"),
                   employeeCode);
}

Lookup<GoodsViewRights> LoadGoodsViewRights(ConnectionObject& connection, const QString& employeeCode)
{
    // Both goods columns come from the one employee row. 可搜隐藏商品 counts as set only when its text
    // is exactly "1"; "0", an empty text and any other text all give false.
    return LookUpRow(connection, QStringLiteral("SELECT 商品权限,可搜隐藏商品 FROM 员工信息 WHERE 编号=?"), {employeeCode},
                     [](RecordsetObject& rs) {
        GoodsViewRights rights;
        rights.categories = rs.text(QStringLiteral("商品权限"));
        rights.searchHidden = rs.text(QStringLiteral("可搜隐藏商品")) == QLatin1String("1");
        return rights;
    });
}

WriteResult WriteUserRights(ConnectionObject& connection, const QString& employeeCode, const QString& employeeName,
                            const UserRightsChange& change)
{
    const QString rightsFailed = QStringLiteral("权限设置失败！");
    const QString assetViewsFailed = QStringLiteral("保存资产权限查看权限失败！");
    const QString toCheck = RecordToCheck(employeeName);
    // Not even begun: the work never ran and the server's text is shown.
    FailureWording failure{.failed = QString(), .toCheck = toCheck, .tone = WriteResult::Tone::Warning};
    // The lambda runs inside the transaction and returns false to stop it. Because `failure` is
    // captured by reference, each step sets it just before returning false, and the wording in
    // effect at that moment is what the failure says.
    WriteResult rights = WriteInTransaction(connection, failure, [&](WriteResult& result) {
        // A step that failed is told in its own words alone.
        auto fail = [&](const QString& message) {
            failure = {.failed = message, .toCheck = toCheck, .withReason = false};
            return false;
        };
        auto refuse = [&](const QString& message) { return result.refuse(message); };
        // An update of the employee's row that changes no row means he is gone.
        auto updateEmployee = [&](const QString& sql, const QVariantList& values, const QString& failed) {
            // `changed` receives the number of rows the update touched. Only 1 is accepted; 0
            // means the 编号 no longer matches any row.
            qint64 changed = 0;
            if (!connection.execute(sql, values, &changed))
                return fail(failed);
            return changed == 1 || refuse(kRightsEmployeeGoneMessage);
        };
        RecordsetObject employee;
        employee.setActiveConnection(connection);
        // The dialect's locking suffix holds the employee's row until commit, so another desk
        // cannot delete him between this check and the writes below.
        if (!employee.open(QStringLiteral("SELECT 编号 FROM 员工信息 WHERE 编号=?") + connection.dialect().forUpdate(),
                           {employeeCode}))
            return fail(rightsFailed);
        // No row means the employee was deleted after the window read him, and the save is refused
        // before anything is written.
        if (!employee.hasRow())
            return refuse(kRightsEmployeeGoneMessage);
        // The warehouses granted are held: a grant never outlives its
        // warehouse deleted on another desk.
        if (change.warehouses) {
            // The warehouses are held before any write, so a warehouse that is gone refuses the
            // whole save. A check that failed outright is reported as a rights failure; a refusal
            // passes on the check's own words.
            const Check gone = HoldMasterRows(connection, MasterRow::Warehouse, *change.warehouses);
            if (gone.isFailed())
                return fail(rightsFailed);
            if (gone.isRefused())
                return refuse(gone.words());
        }
        if (change.permissionText &&
            !updateEmployee(QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号=?"),
                            {*change.permissionText, employeeCode}, rightsFailed))
            return false;
        // Delete then insert, so the new list replaces every old asset row of the employee. For
        // example, the list {"3","8"} leaves exactly two rows, whatever rows were stored before.
        if (change.assetDepartments &&
            (!connection.execute(QStringLiteral("DELETE FROM 资产查看权限 where 员工编号=?"), {employeeCode}) ||
             !insertViews(connection, QStringLiteral("INSERT INTO 资产查看权限 (部门编号,员工编号) VALUES(?,?)"),
                          *change.assetDepartments, employeeCode)))
            return fail(assetViewsFailed);
        // The warehouse rows follow the same delete-then-insert pattern. Only the warehouses held
        // above are inserted.
        if (change.warehouses) {
            if (!connection.execute(QStringLiteral("DELETE FROM 仓库查看权限 where 员工编号=?"), {employeeCode}))
                return fail(assetViewsFailed);
            if (!insertViews(connection, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号,员工编号) VALUES(?,?)"),
                             *change.warehouses, employeeCode))
                return fail(rightsFailed);
        }
        // searchHidden is written as 1 or 0, which LoadGoodsViewRights reads back as "1" for true
        // and anything else for false.
        if (change.goods &&
            !updateEmployee(QStringLiteral("UPDATE 员工信息 SET 商品权限 = ?,可搜隐藏商品=? WHERE 编号=?"),
                            {change.goods->categories, change.goods->searchHidden ? 1 : 0, employeeCode},
                            QStringLiteral("商品分类查看权限设置失败！")))
            return false;
        // Reaching the end: a failure from here on is the commit's.
        failure = {.failed = QStringLiteral("保存事务失败."), .toCheck = toCheck, .tone = WriteResult::Tone::Warning,
                   .withReason = false};
        return true;
    });
    // The confirmation is set only when the write was stored. Any other outcome keeps the message
    // built inside the transaction.
    if (rights.stored)
        rights.message = QStringLiteral("用户权限设置成功.");
    return rights;
}
