/*
 * Fills the goods-category and organisation trees by handing FillTreeUnderRoot each tree's root
 * label and SQL, and walks a filled tree to find the company a node belongs to and to give items
 * check boxes and ticks.
 */
#include "masterdata/MasterTrees.h"

#include "core/Fillers.h"
#include "masterdata/CategoryData.h"
#include "masterdata/OrganisationData.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

QTreeWidgetItem* FillCategoryTree(ConnectionObject& connection, QTreeWidget* tree, bool* ok)
{
    return FillTreeUnderRoot(connection, tree, QStringLiteral("所有分类"), GoodsCategoryTreeSql(), {}, ok);
}

QTreeWidgetItem* FillOrganisationTree(ConnectionObject& connection, QTreeWidget* tree, bool* ok)
{
    return FillTreeUnderRoot(connection, tree, QStringLiteral("所有公司"), OrganisationTreeSql(), {}, ok);
}

QString CompanyOfNode(const QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return QString();
    // Climbs until the item's parent is the root: for a department under a department under
    // company X, it stops at X's item.
    while (item->parent()->parent())
        item = item->parent();
    return item->data(0, Qt::UserRole).toString();
}

void MakeTreeCheckable(QTreeWidget* tree)
{
    QSignalBlocker block(tree);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
        (*it)->setCheckState(0, Qt::Unchecked);
    }
}

void CheckSubtree(QTreeWidgetItem* item)
{
    const Qt::CheckState state = item->checkState(0);
    // A breadth-first queue, so every descendant at any depth takes the item's state; the item's
    // own tick is left as it is.
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < item->childCount(); ++i)
        pending << item->child(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* child = pending.takeFirst();
        child->setCheckState(0, state);
        for (int i = 0; i < child->childCount(); ++i)
            pending << child->child(i);
    }
}
