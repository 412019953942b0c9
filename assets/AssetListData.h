#pragma once
// The SQL of the asset list: the asset SELECT, the visibility of an asset
// to the user (资产查看权限 by using department or company) and the
// listing of a tree node.

#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The list's columns and joins, ending with 状态 (column 21 of the query):
// 资产编号, 资产名称, 规格型号, 使用部门, 使用人, 资产类别, 生产厂家, 出厂日期,
// 计量单位, 资产数量, 资产单价, 资产总价, 使用情况, 存放地点, 资产来源, 入帐日期,
// 预计使用年限, 净残值, 登记日期, 登记人员, 备注, 状态. The tables keep their
// names (固定资产, 部门信息, 公司信息, 商品信息) and the category is 类别信息, so
// conditions can name their columns.
QString AssetSelectSql();
// The same columns without 状态: the card printing's query.
QString AssetCardSelectSql();

// A listing: the statement and its bound values.
struct AssetListing {
    QString sql;
    QVariantList values;
};
