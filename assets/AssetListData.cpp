#include "assets/AssetListData.h"

#include "core/DataAccess.h"
#include "masterdata/CategoryData.h"
#include "masterdata/OrganisationData.h"

namespace {

// goodsRequired: only assets whose goods item is there, an inner join the
// engine can start from (a listing by category asks for it anyway).
QString assetSelect(bool withState, bool goodsRequired = false)
{
    return QStringLiteral(
               "SELECT 固定资产.资产编号, 商品信息.名称 AS 资产名称, 固定资产.资产规格 AS 规格型号, "
               "COALESCE(部门信息.名称, 公司信息.名称) AS 使用部门, 使用人.名称 AS 使用人, 类别信息.名称 AS 资产类别, "
               "固定资产.生产厂家, 固定资产.出厂日期, 商品信息.单位 AS 计量单位, 固定资产.资产数量, 固定资产.资产单价, "
               "固定资产.资产总价, 使用情况.名称 AS 使用情况, 仓库信息.名称 AS 存放地点, 资产来源.名称 AS 资产来源, "
               "固定资产.入帐日期, 固定资产.预计使用年限, 固定资产.净残值, 固定资产.登记日期, 登记人员.名称 AS 登记人员, "
               "固定资产.备注%1 "
               "FROM 固定资产 "
               "LEFT JOIN 部门信息 ON 部门信息.编号 = 固定资产.使用部门编号 "
               "%2JOIN 商品信息 ON 商品信息.编号 = 固定资产.物品编号 "
               "LEFT JOIN 商品信息 AS 类别信息 ON 类别信息.编号 = 商品信息.上级 "
               "LEFT JOIN 员工信息 AS 使用人 ON 使用人.编号 = 固定资产.使用人编号 "
               "LEFT JOIN 使用情况 ON 使用情况.编号 = 固定资产.使用情况编号 "
               "LEFT JOIN 员工信息 AS 登记人员 ON 登记人员.编号 = 固定资产.登记人员编号 "
               "LEFT JOIN 资产来源 ON 资产来源.编号 = 固定资产.资产来源 "
               "LEFT JOIN 仓库信息 ON 仓库信息.编号 = 固定资产.存放地点编号 "
               "LEFT JOIN 公司信息 ON 公司信息.编号 = 固定资产.使用部门编号 ")
        .arg(withState ? QStringLiteral(", 固定资产.状态") : QString(),
             goodsRequired ? QString() : QStringLiteral("LEFT "));
}

// The grant of a column's department or company to the employee (one
// bound value: the employee): the employee's grants are looked up once, not
// once an asset.
QString granted(const QString& column)
{
    return QStringLiteral("%1 IN (SELECT 部门编号 FROM 资产查看权限 WHERE 员工编号 = ?)").arg(column);
}

// An asset is visible through its using department or through its company.
const QString kByDepartment = granted(QStringLiteral("固定资产.使用部门编号"));
const QString kByCompany = granted(QStringLiteral("固定资产.公司编号"));
const QString kInUse = QStringLiteral("WHERE 固定资产.状态 <= 1 ");
// Rows the listing does not order otherwise come in the order they were
// registered, on every engine.
const QString kRegisterOrder = QStringLiteral("固定资产.ID");

}  // namespace

QString AssetSelectSql()
{
    return assetSelect(true);
}

QString AssetCardSelectSql()
{
    return assetSelect(false);
}

BoundQuery AssetRootListing(const QString& employee)
{
    return {AssetSelectSql() + kInUse + QStringLiteral("AND (%1 OR %2) ORDER BY %3").arg(kByDepartment, kByCompany, kRegisterOrder),
            {employee, employee}};
}

BoundQuery AssetNodeListing(const QString& heading, const QString& code, const QStringList& subtree,
                            const QString& employee)
{
    const QString visible = QStringLiteral("(%1 OR %2)").arg(kByDepartment, kByCompany);
    const QVariantList grantValues{employee, employee};

    // One column equal to the code, or (with a subtree) in the code and the
    // subtree's codes with the node's own rows first.
    auto matching = [&](const QString& select, const QString& column, const QString& thenOrder) {
        BoundQuery listing;
        if (subtree.isEmpty()) {
            listing.sql = select + kInUse +
                          QStringLiteral("AND %1 = ? AND %2 ORDER BY %3").arg(column, visible, kRegisterOrder);
            listing.values = QVariantList{code} + grantValues;
            return listing;
        }
        listing.sql = select + kInUse +
                      QStringLiteral("AND %1 IN (%2) AND %3 ORDER BY CASE %1 WHEN ? THEN 1 ELSE 2 END, %4%5")
                          .arg(column, SqlPlaceholders(subtree.size() + 1), visible, thenOrder, kRegisterOrder);
        listing.values << code;
        for (const QString& c : subtree)
            listing.values << c;
        listing.values << grantValues << code;
        return listing;
    };
    auto equal = [&](const QString& column, const QString& condition, const QVariantList& values) {
        return BoundQuery{AssetSelectSql() + kInUse +
                                QStringLiteral("AND %1 = ? %2 ORDER BY %3").arg(column, condition, kRegisterOrder),
                            QVariantList{code} + values};
    };

    // The category codes come from the tree of categories, so the goods
    // item's 上级 names the category row: the engine finds the goods of the
    // categories by their index and the assets by their goods item.
    if (heading == QStringLiteral("资产类别"))
        return matching(assetSelect(true, true), QStringLiteral("商品信息.上级"), QString());
    if (heading == QStringLiteral("公司部门"))
        return matching(AssetSelectSql(), QStringLiteral("固定资产.使用部门编号"),
                        QStringLiteral("固定资产.使用部门编号 DESC, "));
    if (heading == QStringLiteral("资产来源")) {
        // A company's grant counts here only for assets without a using
        // department.
        return equal(QStringLiteral("固定资产.资产来源"),
                     QStringLiteral("AND (%1 OR (%2 AND 固定资产.使用部门编号 IS NULL))").arg(kByDepartment, kByCompany),
                     grantValues);
    }
    if (heading == QStringLiteral("使用情况"))
        return equal(QStringLiteral("固定资产.使用情况编号"), QStringLiteral("AND ") + visible, grantValues);
    if (heading == QStringLiteral("存放地点"))
        return equal(QStringLiteral("固定资产.存放地点编号"), QStringLiteral("AND ") + visible, grantValues);
    if (heading == QStringLiteral("使用人员")) {
        // The tree lists only staff of granted departments and companies;
        // a person's assets are listed whatever their own grants.
        return equal(QStringLiteral("固定资产.使用人编号"), QString(), {});
    }
    return {};
}

BoundQuery AssetTreeQuery(const QString& heading, const QString& employee)
{
    if (heading == QStringLiteral("资产类别"))
        return {GoodsCategoryTreeSql(), {}};
    if (heading == QStringLiteral("资产来源"))
        return {QStringLiteral("SELECT 编号, '0' AS 上级, 名称 FROM 资产来源 ORDER BY ID"), {}};
    if (heading == QStringLiteral("公司部门"))
        return {OrganisationTreeSql(), {}};
    if (heading == QStringLiteral("使用情况"))
        return {QStringLiteral("SELECT 编号, '0' AS 上级, 名称 FROM 使用情况 ORDER BY ID"), {}};
    if (heading == QStringLiteral("存放地点"))
        return {QStringLiteral("SELECT 编号, '0' AS 上级, 名称 FROM 仓库信息 ORDER BY ID"), {}};
    if (heading == QStringLiteral("使用人员"))
        return {QStringLiteral("SELECT 编号, '0' AS 上级, 名称 FROM 员工信息 WHERE %1 OR %2 ORDER BY ID")
                    .arg(granted(QStringLiteral("员工信息.上级")), granted(QStringLiteral("员工信息.店面编号"))),
                {employee, employee}};
    return {};
}

Check OpenAssetListing(RecordsetObject& recordset, const BoundQuery& listing)
{
    if (!recordset.open(listing.sql, listing.values))
        return Check::failedOn(recordset.activeConnection());
    return Check::passed();
}
