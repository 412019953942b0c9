#pragma once
// The two trees of the master data that several windows show: goods
// categories and the organisation (companies with their departments).
// Items carry the row's 编号 as a whole number in Qt::UserRole.

#include "platform/data/DataLayer.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Root "所有分类" with every goods category (级别 0) under its parent.
QTreeWidgetItem* FillCategoryTree(ConnectionObject& connection, QTreeWidget* tree, bool* ok = nullptr);

// Root "所有公司", the companies under it, each department under its
// company or parent department.
QTreeWidgetItem* FillOrganisationTree(ConnectionObject& connection, QTreeWidget* tree, bool* ok = nullptr);

// The company a node belongs to, as the text of its number: the node itself
// when it hangs under the root, else its nearest such ancestor ("未知分类"
// for the rows under it). Empty for the root and for no node.
QString CompanyOfNode(const QTreeWidgetItem* item);

// Gives every item of the tree a check box, unticked; no itemChanged is sent.
void MakeTreeCheckable(QTreeWidget* tree);

// Gives the item's tick to every item below it.
void CheckSubtree(QTreeWidgetItem* item);
