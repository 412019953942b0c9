#pragma once
// Filling combo boxes and trees from master-data tables, and picking a
// combo item by its text or by the number it carries.
//
// Items carry the row's 编号 as a whole number in Qt::UserRole (a 编号 that
// is not numeric gives 0); tree items also carry their picture's index in
// kTreeImageRole. Values of a query are bound through params.

#include "platform/data/DataLayer.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// The picture index of a tree item (column 0).
inline constexpr int kTreeImageRole = Qt::UserRole + 1;

// A 编号 as item data: its whole number (int when it fits, else qlonglong;
// "12.6" gives 13), 0 when the text is not a number.
QVariant CodeToItemData(const QString& code);

// Appends one item per row: text 名称, data 编号. The rows are those of
// "SELECT 编号,名称 FROM <table> ORDER BY ID", or of the query when
// queryGiven. When the combo then holds exactly one item it is selected;
// otherwise the selection stays as it was (no item when there was none).
// The combo is not emptied first. A query that fails shows
// "程序出错了，出错信息：" with the error, adds nothing and returns false.
// Adding the items sends no selection signal; selecting the one item does.
bool FillComboFromTable(ConnectionObject& connection, QComboBox* combo, const QString& tableOrQuery,
                        bool queryGiven, const QVariantList& params = {});
// FillComboFromTable on gConnection.
bool FillComboFromTable(QComboBox* combo, const QString& tableOrQuery, bool queryGiven,
                        const QVariantList& params = {});
// The item data (the row's 编号) of the chosen entry as text; "-1" when no
// entry is chosen, as the saves test for it.
QString ChosenComboCode(const QComboBox* combo);

// Adds a top-level root item (rootTitle, rootImage, data 0), then one item
// per row of the query, which returns 编号, 上级 and 名称: rows whose 上级 is
// "0" under the root (topImage), every other row under the first item of
// this call whose data equals its 上级 as a number (lowerImage), in whatever
// order the rows come. Rows whose parent is not among them end under one
// more top-level item "未知" + rootTitle (picture 12, data groupData), with
// picture 16, in row order. Expands the tree's first item and returns the
// root item's index. A query that fails shows the error, leaves the root
// without children and sets *ok false.
int FillTreeFromRecordset(ConnectionObject& connection, const QString& rootTitle, QTreeWidget* tree,
                          const QString& query, int groupData, int rootImage = 3, int topImage = 7,
                          int lowerImage = 7, const QVariantList& params = {}, bool* ok = nullptr);
// FillTreeFromRecordset on gConnection.
int FillTreeFromRecordset(const QString& rootTitle, QTreeWidget* tree, const QString& query, int groupData,
                          int rootImage = 3, int topImage = 7, int lowerImage = 7, const QVariantList& params = {},
                          bool* ok = nullptr);

// The data of the group that holds rows whose parent is missing.
inline constexpr int kUnknownGroupData = 10000;

// Empties the tree and builds the master-data tree shape: one root
// (rootTitle, data 0), rows of the query (编号, 上级, 名称) with 上级 "0"
// under it, every other row under its parent wherever it comes in the
// result, and rows whose parent is missing (or that form a cycle) under a
// last child of the root, "未知分类" (data kUnknownGroupData). The root is
// expanded and returned. A query that fails shows the error, leaves the root
// alone and sets *ok false.
QTreeWidgetItem* FillTreeUnderRoot(ConnectionObject& connection, QTreeWidget* tree, const QString& rootTitle,
                                   const QString& query, const QVariantList& params = {}, bool* ok = nullptr);

// Selects the first item whose text equals text exactly; the selection
// stays as it was when none does. True when one matched.
bool SelectComboItemByText(QComboBox* combo, const QString& text);

// Selects the first item whose data equals the number; the selection stays
// as it was when none does. True when one matched.
bool SelectComboItemByData(QComboBox* combo, qint64 number);
