#include "masterdata/MasterTrees.h"

#include "core/Fillers.h"

#include <QTreeWidget>

QTreeWidgetItem* FillCategoryTree(ConnectionObject& connection, QTreeWidget* tree, bool* ok)
{
    return FillTreeUnderRoot(connection, tree, QStringLiteral("所有分类"),
                             QStringLiteral("SELECT 编号, 上级, 名称 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID"), {}, ok);
}

QTreeWidgetItem* FillOrganisationTree(ConnectionObject& connection, QTreeWidget* tree, bool* ok)
{
    return FillTreeUnderRoot(connection, tree, QStringLiteral("所有公司"),
                             QStringLiteral("SELECT ID, 编号, 名称, '0' AS 上级 FROM 公司信息 "
                                            "UNION ALL SELECT ID, 编号, 名称, 上级 FROM 部门信息 ORDER BY 上级"),
                             {}, ok);
}

QString CompanyOfNode(const QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return QString();
    while (item->parent()->parent())
        item = item->parent();
    return item->data(0, Qt::UserRole).toString();
}
