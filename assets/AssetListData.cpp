#include "assets/AssetListData.h"

namespace {

QString assetSelect(bool withState)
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
               "LEFT JOIN 商品信息 ON 商品信息.编号 = 固定资产.物品编号 "
               "LEFT JOIN 商品信息 AS 类别信息 ON 类别信息.编号 = 商品信息.上级 "
               "LEFT JOIN 员工信息 AS 使用人 ON 使用人.编号 = 固定资产.使用人编号 "
               "LEFT JOIN 使用情况 ON 使用情况.编号 = 固定资产.使用情况编号 "
               "LEFT JOIN 员工信息 AS 登记人员 ON 登记人员.编号 = 固定资产.登记人员编号 "
               "LEFT JOIN 资产来源 ON 资产来源.编号 = 固定资产.资产来源 "
               "LEFT JOIN 仓库信息 ON 仓库信息.编号 = 固定资产.存放地点编号 "
               "LEFT JOIN 公司信息 ON 公司信息.编号 = 固定资产.使用部门编号 ")
        .arg(withState ? QStringLiteral(", 固定资产.状态") : QString());
}

}  // namespace

QString AssetSelectSql()
{
    return assetSelect(true);
}

QString AssetCardSelectSql()
{
    return assetSelect(false);
}
