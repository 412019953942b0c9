/*
 * Fills combo boxes and tree widgets from query results, keeping each row's 编号 as the item's
 * Qt::UserRole data as a number. A tree fill hangs rows whose 上级 is "0" under a root item at once
 * and keeps the rest waiting, then walks the items breadth-first and hangs each waiting row under
 * the first item with its parent's number, so the rows' order does not matter. Rows whose parent
 * never appears end up under a "未知" group item. The overloads without a connection use
 * gConnection, and a failed query is shown with ShowQueryError and reported through the return
 * value or *ok.
 */
#include "core/Fillers.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Numbering.h"

#include <QComboBox>
#include <QHash>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cmath>
#include <deque>
#include <limits>

namespace {

// Tries a whole number first, then a decimal rounded to the nearest: " 12 " gives 12, "3.6" gives
// 4, and "abc" gives 0. The 9.2e18 bound keeps llround inside qint64, so "1e19" also gives 0.
qint64 codeToNumber(const QString& code)
{
    const QString text = code.trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return 0;
    return std::llround(d);
}

// Holds an int when the number fits and a qlonglong otherwise: 5 becomes int 5, while 3000000000
// stays qlonglong.
QVariant numberToItemData(qint64 n)
{
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return QVariant(int(n));
    return QVariant(qlonglong(n));
}

// The item has no parent yet; the caller adds it to a tree or another item.
QTreeWidgetItem* newItem(const QString& text, qint64 data, int image)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Qt::UserRole, numberToItemData(data));
    item->setData(0, kTreeImageRole, image);
    return item;
}

}  // namespace

QVariant CodeToItemData(const QString& code) { return numberToItemData(codeToNumber(code)); }

bool FillComboFromTable(ConnectionObject& connection, QComboBox* combo, const QString& tableOrQuery,
                        bool queryGiven, const QVariantList& params)
{
    // A null combo fails without showing anything.
    if (!combo)
        return false;
    QString sql = tableOrQuery;
    if (!queryGiven) {
        // A table name is checked before it is pasted into the SQL; a given query is run as it
        // stands, with params.
        if (!IsPlainSqlName(tableOrQuery)) {
            ShowQueryError(QStringLiteral("无效的表名: %1").arg(tableOrQuery));
            return false;
        }
        sql = QStringLiteral("SELECT 编号,名称 FROM %1 ORDER BY ID").arg(tableOrQuery);
    }
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(sql, params)) {
        ShowQueryError(connection);
        return false;
    }
    {
        // A combo selects the first item put into an empty list by itself;
        // the filled list keeps the selection it had.
        const QSignalBlocker quiet(combo);
        const int before = combo->currentIndex();
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            combo->addItem(rs.text(QStringLiteral("名称")), CodeToItemData(rs.text(QStringLiteral("编号"))));
        // For an empty combo before is -1, so the added items leave nothing selected.
        combo->setCurrentIndex(before);
    }
    // This counts every item, including any from before the fill, and runs with signals on, so
    // listeners hear of the choice.
    if (combo->count() == 1)
        combo->setCurrentIndex(0);
    return true;
}

namespace {

// A row not yet in the tree; parent is its 上级 as a number, and placed is set once it has been
// hung.
struct WaitingRow {
    QString name;
    qint64 number = 0;
    qint64 parent = 0;
    bool placed = false;
};

// The items of one fill: the first item carrying each number (a row goes
// under it) and the items whose children have not been looked for yet, in
// the order added.
struct TreeItems {
    QHash<qint64, QTreeWidgetItem*> firstWithNumber;
    std::deque<QTreeWidgetItem*> toVisit;

    // Only the first item with a number is recorded as a parent, but every item is queued for a
    // visit.
    void added(QTreeWidgetItem* item, qint64 number)
    {
        if (!firstWithNumber.contains(number))
            firstWithNumber.insert(number, item);
        toVisit.push_back(item);
    }
};

// Every waiting row goes under its parent once the parent is in the tree,
// whatever the order of the rows: walk the items as they are added and hang
// the rows that name each one under it, in row order.
void hangWaitingRows(std::vector<WaitingRow>& waiting, TreeItems& items, int lowerImage)
{
    // Row indexes grouped by parent number, in row order within each group.
    QHash<qint64, std::vector<size_t>> byParent;
    for (size_t i = 0; i < waiting.size(); ++i)
        byParent[waiting[i].parent].push_back(i);
    while (!items.toVisit.empty()) {
        QTreeWidgetItem* item = items.toVisit.front();
        items.toVisit.pop_front();
        const qint64 number = item->data(0, Qt::UserRole).toLongLong();
        if (items.firstWithNumber.value(number) != item)
            continue;  // rows go under the first item with that number only
        const auto it = byParent.find(number);
        if (it == byParent.end())
            continue;
        // The entry is erased so that a parent's rows hang only once. New children are queued, so
        // their own children hang on later turns, and rows in a cycle are never placed.
        const std::vector<size_t> children = std::move(it.value());
        byParent.erase(it);
        for (size_t i : children) {
            auto* child = newItem(waiting[i].name, waiting[i].number, lowerImage);
            item->addChild(child);
            waiting[i].placed = true;
            items.added(child, waiting[i].number);
        }
    }
}

// Rows whose parent is not in the result go under one more top-level item.
void addRowsWithoutParent(QTreeWidget* tree, const std::vector<WaitingRow>& waiting, const QString& rootTitle,
                          int groupData)
{
    QTreeWidgetItem* unknown = nullptr;
    for (const WaitingRow& row : waiting) {
        if (row.placed)
            continue;
        if (!unknown) {
            unknown = newItem(QStringLiteral("未知") + rootTitle, 0, 12);
            // The group's data is replaced by groupData after newItem has set 0.
            unknown->setData(0, Qt::UserRole, groupData);
            tree->addTopLevelItem(unknown);
        }
        unknown->addChild(newItem(row.name, row.number, 16));
    }
}

}  // namespace

namespace {

// Reads 编号, 上级 and 名称 rows and hangs them under root: 上级 "0" at once,
// the others under their parent once it is in the tree. Returns the rows
// that found no parent, or nothing when the query failed (*ok false).
std::vector<WaitingRow> hangRows(ConnectionObject& connection, QTreeWidgetItem* root, const QString& query,
                                 const QVariantList& params, int topImage, int lowerImage, bool* ok)
{
    *ok = true;
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(query, params)) {
        ShowQueryError(connection);
        *ok = false;
        return {};
    }
    std::vector<WaitingRow> waiting;
    TreeItems items;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        const QString parent = rs.text(QStringLiteral("上级"));
        const QString name = rs.text(QStringLiteral("名称"));
        const qint64 number = codeToNumber(rs.text(QStringLiteral("编号")));
        // Only the exact text "0" counts as top level. A 上级 of "00" waits for an item numbered 0,
        // such as a row whose 编号 did not parse.
        if (parent == QLatin1String("0")) {
            auto* item = newItem(name, number, topImage);
            root->addChild(item);
            items.added(item, number);
        } else {
            waiting.push_back(WaitingRow{name, number, codeToNumber(parent), false});
        }
    }
    rs.close();
    hangWaitingRows(waiting, items, lowerImage);
    return waiting;
}

}  // namespace

int FillTreeFromRecordset(ConnectionObject& connection, const QString& rootTitle, QTreeWidget* tree,
                          const QString& query, int groupData, int rootImage, int topImage, int lowerImage,
                          const QVariantList& params, bool* ok)
{
    if (ok)
        *ok = true;
    if (!tree) {
        if (ok)
            *ok = false;
        return -1;
    }
    // base is the index the new root takes among the top-level items, and it is returned; without
    // a tree the result is -1.
    const int base = tree->topLevelItemCount();
    auto* root = newItem(rootTitle, 0, rootImage);
    tree->addTopLevelItem(root);

    bool read = false;
    // When the query fails, the root stays childless and nothing waits.
    const std::vector<WaitingRow> waiting = hangRows(connection, root, query, params, topImage, lowerImage, &read);
    if (ok)
        *ok = read;
    addRowsWithoutParent(tree, waiting, rootTitle, groupData);
    // This expands the tree's first top-level item, which is the new root only when the tree was
    // empty before.
    if (QTreeWidgetItem* first = tree->topLevelItem(0))
        first->setExpanded(true);
    return base;
}

QTreeWidgetItem* FillTreeUnderRoot(ConnectionObject& connection, QTreeWidget* tree, const QString& rootTitle,
                                   const QString& query, const QVariantList& params, bool* ok)
{
    if (ok)
        *ok = true;
    if (!tree)
        return nullptr;
    // Unlike FillTreeFromRecordset, which appends, this fill replaces the whole tree.
    tree->clear();
    auto* root = newItem(rootTitle, 0, 3);
    tree->addTopLevelItem(root);
    bool read = false;
    const std::vector<WaitingRow> waiting = hangRows(connection, root, query, params, 7, 7, &read);
    if (ok)
        *ok = read;
    QTreeWidgetItem* unknown = nullptr;
    for (const WaitingRow& row : waiting) {
        if (row.placed)
            continue;
        if (!unknown) {
            // Here the group goes under the root, with kUnknownGroupData, rather than at the top
            // level.
            unknown = newItem(QStringLiteral("未知分类"), kUnknownGroupData, 12);
            root->addChild(unknown);
        }
        unknown->addChild(newItem(row.name, row.number, 16));
    }
    root->setExpanded(true);
    return root;
}

bool FillComboFromTable(QComboBox* combo, const QString& tableOrQuery, bool queryGiven, const QVariantList& params)
{
    return FillComboFromTable(gConnection, combo, tableOrQuery, queryGiven, params);
}

QString ChosenComboCode(const QComboBox* combo)
{
    // Gives "-1" when there is no combo or no selection; otherwise the item data as text, so int
    // 12 gives "12".
    return !combo || combo->currentIndex() < 0 ? QStringLiteral("-1") : combo->currentData().toString();
}

int FillTreeFromRecordset(const QString& rootTitle, QTreeWidget* tree, const QString& query, int groupData,
                          int rootImage, int topImage, int lowerImage, const QVariantList& params, bool* ok)
{
    return FillTreeFromRecordset(gConnection, rootTitle, tree, query, groupData, rootImage, topImage, lowerImage,
                                 params, ok);
}

bool SelectComboItemByText(QComboBox* combo, const QString& text)
{
    if (!combo)
        return false;
    // The first item with exactly that text is selected; without a match the selection is left as
    // it was.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return true;
        }
    return false;
}

bool SelectComboItemByData(QComboBox* combo, qint64 number)
{
    if (!combo)
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        // Items whose data does not convert to a number are skipped.
        const qint64 data = combo->itemData(i).toLongLong(&ok);
        if (ok && data == number) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
