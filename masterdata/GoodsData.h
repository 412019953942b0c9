#pragma once
// The SQL of the goods catalogue, the goods picker and the goods and
// package editors. Every function takes the connection and bound values: a
// look-up returns a Lookup, a write a WriteResult, each with its words; a
// function that opens a recordset the window lists returns false when it
// could not be opened, for the window to say (ShowQueryError).

#include "core/Globals.h"
#include "core/WriteResult.h"
#include "platform/data/BoundQuery.h"
#include "platform/data/Lookup.h"

#include <optional>
#include <vector>

// 商品信息.级别
enum GoodsLevel { GoodsCategory = 0, GoodsItem = 1, GoodsPackage = 2 };

// One catalogue row as texts, as the editors work on it.
struct GoodsRecord {
    QString 编号;
    QString 名称;
    QString 简称;
    QString 规格;
    QString 单位;
    QString 单价;
    QString 产地;
    QString 隐藏;  // "1" or "0"
    QString 备注;
    QString 级别;
    CodeNamePair Category;
    struct {
        QString 上限;
        QString 下限;
    } Limits;
};

// ---- the catalogue's lists

// True when the employee may search every category (可搜隐藏商品 = 1).
Lookup<bool> MaySearchEveryCategory(ConnectionObject& connection, const QString& employee);
// The employee's granted category numbers (商品权限, joined by ",").
Lookup<QStringList> GrantedCategories(ConnectionObject& connection, const QString& employee);

// What the list shows.
enum class GoodsListKind {
    Opened,    // the window opened: everything the filters allow, goods without a category too
    Category,  // the goods of one category (key = its 编号)
    Root,      // every category the user may see
    Search,    // short names containing the key's pinyin initials
    Hidden,    // the hidden goods
};
// The list query. With a warehouse only goods that have stock rows in it;
// visible nullopt means every category, otherwise the numbers the user may
// see (an empty list matches none).
BoundQuery BuildGoodsListQuery(const SqlDialect& dialect, GoodsListKind kind, const QString& key,
                               const QString& warehouse, const std::optional<QStringList>& visible);

// The stock batches of a goods item in a warehouse: 编号, 名称, 规格, 单位,
// 单价 (the batch's), 产地, 备注, 级别, 发票号, 数量.
bool OpenStockBatches(RecordsetObject& rs, const QString& goods, const QString& warehouse);
// The content lines of a package: 编号, 名称, 规格, 单位, 单价, 产地, 数量 (in
// one package), 备注, in the order they were stored.
bool OpenPackageContents(RecordsetObject& rs, const QString& package);

// ---- categories

// Visible goods, packages and sub-categories under the category.
Lookup<qint64> CountVisibleUnderCategory(ConnectionObject& connection, const QString& category);
inline const QString kCategoryNotEmptyMessage = QStringLiteral("该分类下仍有物品信息不允许删除！请重新选择。");
// Deletes the category (named name) in one transaction, run again after a
// clash with another desk: the row is locked first, and while visible rows
// are under it nothing is deleted (kCategoryNotEmptyMessage). Refused when
// it is gone (RowGoneMessage) or not empty; stored, the message is the
// confirmation.
WriteResult DeleteCategory(ConnectionObject& connection, const QString& category, const QString& name);

// ---- removing goods and packages

struct GoodsToRemove {
    QString code;
    QString name;
    QString level;  // as the list shows it: "1" goods item, "2" package
};
enum class GoodsRemoval { Skipped, Hidden, Deleted };
// Whether stock, document lines, package contents or assets name the
// goods item.
Lookup<bool> GoodsInUse(ConnectionObject& connection, const QString& goods);
// What removing goods came to: once stored, what became of each row, in
// the order given.
struct GoodsRemovalResult : WriteResult {
    std::vector<GoodsRemoval> removals;
};
// Removes the rows in one transaction: a goods item that something names is
// hidden, any other deleted; a package is deleted with its content lines;
// rows of another level are skipped. Every statement must change its row:
// a row another desk changed or removed refuses all, naming those gone
// (RowsGoneMessage). A transaction that met
// another desk runs again. When anything failed or was refused all is
// rolled back and nothing is stored.
GoodsRemovalResult RemoveGoods(ConnectionObject& connection, const std::vector<GoodsToRemove>& rows);

// ---- the editors

// The row as the editors show it (category number and name included);
// none when there is no such row.
Lookup<GoodsRecord> LoadGoods(ConnectionObject& connection, const QString& code);
// Visible rows (隐藏 = 0) of that name and 规格, any level; but the row
// numbered except, when given.
Lookup<qint64> CountVisibleGoods(ConnectionObject& connection, const QString& name, const QString& spec,
                                 const QString& except = QString());
// The refusal of a new goods item or package, or of a change that leaves
// one visible, while another visible row of any level has its name and
// 规格.
inline const QString kGoodsExistsMessage =
    QStringLiteral("商品已经存在，请不要重复添加，如商品名称一样，请设置商品规格。");
// The prefix (规格, trimmed; "" when it has none) of a category; none when
// the code is empty or names no category.
Lookup<QString> CategoryPrefix(ConnectionObject& connection, const QString& category);

// A goods item as the editor stores it: texts as typed ("" is stored as
// NULL), numbers already read from their fields (a null price stores NULL).
struct GoodsValues {
    QString code;
    QString name;
    QString shortName;
    QString category;
    QString spec;
    QString unit;
    QVariant price;
    QString origin;
    bool hidden = false;
    QString remark;
    QVariant upper = 0;  // the alarm limits: numbers by their digits, 0 when left empty
    QVariant lower = 0;
};
// What adding a goods item or a package came to: its number once stored.
using GoodsSaveResult = AddResult;
// Each in a transaction of its own, run again after a clash with another
// desk, with the category held against its delete first (HoldCategory): a
// category gone is refused in HoldCategory's words. Stored,
// InsertGoodsRow's message is the confirmation; UpdateGoodsRow has none.
// InsertGoodsRow refuses the item (kGoodsExistsMessage) while a visible
// row has its name and 规格, checked under a lock of the name that a
// second desk adding it waits for (LockValues); it then adds the item
// (AddNumberedRow) under a number drawn from the series 商品信息 (the
// category's prefix, "13" and six digits); v.code is not read.
GoodsSaveResult InsertGoodsRow(ConnectionObject& connection, const GoodsValues& v);
// Exactly one goods item must change: none of that number is refused
// (RowGoneMessage). An
// item left visible is refused as InsertGoodsRow refuses one while another
// visible row has its name and 规格, under the same lock.
WriteResult UpdateGoodsRow(ConnectionObject& connection, const GoodsValues& v);

// The first 50 processed document lines of the goods item, oldest first, in
// warehouses the employee may see.
bool OpenGoodsMovements(RecordsetObject& rs, const QString& goods, const QString& employee);

// ---- packages

struct PackageLine {
    QString goods;
    QVariant quantity = 0;  // a number by its digits
    QString remark;
};
// Stores a package with its lines in one transaction, run again after a
// clash with another desk; a failure rolls all back. With an empty
// header.code a new package (price 0, no origin) is added with its lines
// under a number drawn from the series 商品信息 ("13" and six digits, no
// category prefix) (AddNumberedRow),
// refused as InsertGoodsRow refuses a goods item; otherwise the package
// is changed (refused as UpdateGoodsRow refuses an item, a package gone in
// RowGoneMessage) and its lines replaced. Its category and the goods its
// lines name are held against their delete first; one of them gone refuses
// it, in the words of the hold. Nothing is shown: the caller shows the
// result after the transaction has ended.
GoodsSaveResult StorePackage(ConnectionObject& connection, const GoodsValues& header,
                               const std::vector<PackageLine>& lines);
// The content lines of a package for its editor: 编号, 名称, 规格, 单位, 数量, 摘要.
bool OpenPackageLines(RecordsetObject& rs, const QString& package);

// The queries of the editors' combo boxes.
QString UnitListQuery();
QString CategoryListQuery();
