#pragma once
// The SQL of the asset list: the asset SELECT, the visibility of an asset
// to the user (资产查看权限 by using department or company), the listing of
// a tree node and the queries of the asset tree.

#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

// The list's columns and joins, ending with 状态 (column 21 of the query):
// 资产编号, 资产名称, 规格型号, 使用部门, 使用人, 资产类别, 生产厂家, 出厂日期,
// 计量单位, 资产数量, 资产单价, 资产总价, 使用情况, 存放地点, 资产来源, 入帐日期,
// 预计使用年限, 净残值, 登记日期, 登记人员, 备注, 状态. The tables keep their
// names (固定资产, 部门信息, 公司信息, 商品信息) and the category is 类别信息, so
// conditions can name their columns.
QString AssetSelectSql();
// The same columns without 状态: the card printing's query.
QString AssetCardSelectSql();

// The headings of the asset tree, in the order the tree shows them.
inline const QStringList kAssetTreeHeadings = {
    QStringLiteral("资产类别"), QStringLiteral("资产来源"), QStringLiteral("公司部门"),
    QStringLiteral("使用情况"), QStringLiteral("存放地点"), QStringLiteral("使用人员"),
};

// Every asset in use (状态 0 or 1) the employee may see: its using
// department or its company is granted to the employee in 资产查看权限.
BoundQuery AssetRootListing(const QString& employee);

// The assets of one tree node under its heading (a text of
// kAssetTreeHeadings): code is the node's 编号, subtree the 编号 of every
// node below it in tree order (categories and companies take their whole
// subtree, their own assets first). Empty for a heading it does not know.
BoundQuery AssetNodeListing(const QString& heading, const QString& code, const QStringList& subtree,
                            const QString& employee);

// The rows (编号, 上级, 名称) of one heading of the asset tree; staff are
// listed only when their department or company is granted to the employee.
BoundQuery AssetTreeQuery(const QString& heading, const QString& employee);

// Opens the recordset on the listing: passed; failed, with the reason,
// when it cannot be opened.
Check OpenAssetListing(RecordsetObject& recordset, const BoundQuery& listing);
