#pragma once
// The SQL of the rights window: what limits one employee (operation rights,
// the companies and departments whose assets and the warehouses the
// employee sees, the goods categories the employee may search). A read
// returns what it read, none for an employee that is not there, or its
// failure with the reason.

#include "core/WriteResult.h"
#include "masterdata/RowGone.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>

#include <optional>

// The tree queries (编号, 上级, 名称) of warehouses and of the top goods
// categories (the company and department tree is OrganisationTreeSql).
QString WarehouseTreeSql();
QString TopGoodsCategoryTreeSql();

// The employee's permission text.
Lookup<QString> LoadPermissionText(ConnectionObject& connection, const QString& employeeCode);

// The 部门编号 of the employee's 资产查看权限 rows, and the 仓库编号 of the
// 仓库查看权限 rows, in the order they were stored.
Lookup<QStringList> LoadAssetViewDepartments(ConnectionObject& connection, const QString& employeeCode);
Lookup<QStringList> LoadWarehouseViews(ConnectionObject& connection, const QString& employeeCode);

struct GoodsViewRights {
    QString categories;  // category values joined by ","
    bool searchHidden = false;
};
// The employee's goods-category rights.
Lookup<GoodsViewRights> LoadGoodsViewRights(ConnectionObject& connection, const QString& employeeCode);

// What a save writes. A part left empty (nullopt) is not touched.
struct UserRightsChange {
    std::optional<QString> permissionText;
    std::optional<QStringList> assetDepartments;
    std::optional<QStringList> warehouses;
    std::optional<GoodsViewRights> goods;
};

// Said when the employee was deleted before his rights were saved.
inline const QString kRightsEmployeeGoneMessage = RowGoneMessage(kEmployeeRow);

// Writes the change in one transaction, the view rows of a part replacing
// all the employee's rows of that kind, run again after a clash with another
// desk. The employee's row is read again under lock first, and each update
// of it must change that one row: grants are never written for an employee
// deleted since the window read him (kRightsEmployeeGoneMessage); the
// warehouses granted are held against their delete, and one gone is
// refused with its name. On failure
// everything is rolled back and the message names the part that failed (a
// commit whose outcome is unknown names the employee, employeeName, to
// check); stored, the message is the confirmation.
WriteResult WriteUserRights(ConnectionObject& connection, const QString& employeeCode, const QString& employeeName,
                            const UserRightsChange& change);
