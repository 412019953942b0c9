/*
 * Reads and writes the goods table 商品信息, where categories (级别 0), goods items (级别 1) and packages
 * (级别 2) stand side by side, 上级 tying a row to its category, while a package's contents sit in
 * 包裹信息. Query builders return SQL with positional values for the caller to bind, and look-ups
 * return Lookup values that either hold an answer or carry the connection's failure. Each write
 * runs inside WriteInTransaction or AddNumberedRow in a fixed order: rows are locked or held
 * first, then checked (name taken, category not empty, goods in use), then changed. A result whose
 * stored flag is set gets its success message here.
 */
#include "masterdata/GoodsData.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
#include "core/Pinyin.h"
#include "core/TextHelpers.h"
#include "core/TypedFigures.h"
#include "masterdata/CategoryData.h"
#include "masterdata/MasterDataSql.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"

#include <QSqlDatabase>

namespace {

// The batch list in OpenStockBatches keeps these eight columns in the same order, with the batch's
// price in place of the catalogue's, so both lists line up column for column.
const QString kGoodsColumns = QStringLiteral(
    "商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 商品信息.单价, 商品信息.产地, 商品信息.备注, "
    "商品信息.级别");

}  // namespace

// Only the stored text "1" allows searching every category; a missing employee row or any other
// value gives false, while a failed statement comes back as a failure rather than false.
Lookup<bool> MaySearchEveryCategory(ConnectionObject& connection, const QString& employee)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 可搜隐藏商品 FROM 员工信息 WHERE 编号 = ?"), {employee}))
        return Lookup<bool>::failedOn(connection);
    return Lookup<bool>::found(rs.hasRow() && rs.text(0) == QLatin1String("1"));
}

// The grant is one comma-separated field: empty pieces are dropped and each code trimmed, so "3,
// 5,,7" gives 3, 5 and 7; an employee without a row gets an empty list.
Lookup<QStringList> GrantedCategories(ConnectionObject& connection, const QString& employee)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 商品权限 FROM 员工信息 WHERE 编号 = ?"), {employee}))
        return Lookup<QStringList>::failedOn(connection);
    QStringList codes;
    if (rs.hasRow())
        for (const QString& code : rs.text(0).split(QLatin1Char(','), Qt::SkipEmptyParts))
            codes << code.trimmed();
    return Lookup<QStringList>::found(codes);
}

BoundQuery BuildGoodsListQuery(const SqlDialect& dialect, GoodsListKind kind, const QString& key,
                               const QString& warehouse, const std::optional<QStringList>& visible)
{
    BoundQuery q;
    // The hidden list ignores the warehouse, so only the other kinds can be narrowed to stocked
    // goods.
    const bool stocked = !warehouse.isEmpty() && kind != GoodsListKind::Hidden;
    q.sql = QStringLiteral("SELECT ") + kGoodsColumns + QStringLiteral(" FROM 商品信息");
    if (kind == GoodsListKind::Hidden) {
        // The hidden list returns here, so no key, warehouse or category filter applies to it;
        // categories (级别 0) are kept out of every list.
        q.sql += QStringLiteral(" WHERE COALESCE(商品信息.隐藏, 0) = 1 AND 商品信息.级别 <> 0 ORDER BY 商品信息.ID");
        return q;
    }
    q.sql += QStringLiteral(" WHERE COALESCE(商品信息.隐藏, 0) <> 1 AND 商品信息.级别 <> 0");
    if (kind == GoodsListKind::Category) {
        q.sql += QStringLiteral(" AND 商品信息.上级 = ?");
        q.values << key;
    } else if (kind == GoodsListKind::Search) {
        // A search compares the pinyin initials of the key, not the key itself, with 简称 through
        // the dialect's case-insensitive LIKE.
        q.sql += QStringLiteral(" AND ") +
                 dialect.likeNoCase(QStringLiteral("商品信息.简称"), QStringLiteral("?")) + kLikeEscape;
        q.values << LikeContainsPattern(PinyinInitials(key));
    }
    if (stocked) {
        // Each item once however many batches it has there: the engine
        // gathers the warehouse's items once and keeps the goods among them,
        // where a join made a row a batch and grouped them again.
        q.sql += QStringLiteral(" AND 商品信息.编号 IN (SELECT 商品编号 FROM 库存信息 WHERE 仓库编号 = ?)");
        // Values follow the placeholders in the order they are appended: the category or search
        // key, then the warehouse, then the visible category codes.
        q.values << warehouse;
    }
    if (visible) {
        // No visible category at all matches no category.
        const QStringList codes = visible->isEmpty() ? QStringList{QStringLiteral("禁止查看")} : *visible;
        // SqlPlaceholders gives one placeholder per code, and codes is never empty, so the IN list
        // always has at least one entry.
        const QString in = QStringLiteral("商品信息.上级 IN (") + SqlPlaceholders(codes.size()) + QLatin1Char(')');
        // Goods without a category are listed when the window opens and in a
        // search, not once a node has been chosen.
        if (kind == GoodsListKind::Opened || kind == GoodsListKind::Search)
            q.sql += QStringLiteral(" AND (") + in + QStringLiteral(" OR 商品信息.上级 IS NULL)");
        else
            q.sql += QStringLiteral(" AND ") + in;
        for (const QString& code : codes)
            q.values << code;
    }
    q.sql += QStringLiteral(" ORDER BY 商品信息.ID");
    return q;
}

// One row per 库存信息 row of this goods item in this warehouse, priced from the batch and followed by
// its invoice number and quantity.
bool OpenStockBatches(RecordsetObject& rs, const QString& goods, const QString& warehouse)
{
    return rs.open(QStringLiteral("SELECT 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 库存信息.单价, "
                                  "商品信息.产地, 商品信息.备注, 商品信息.级别, 库存信息.发票号, 库存信息.数量 "
                                  "FROM 库存信息 INNER JOIN 商品信息 ON 库存信息.商品编号 = 商品信息.编号 "
                                  "WHERE 库存信息.商品编号 = ? AND 库存信息.仓库编号 = ? ORDER BY 库存信息.ID"),
                   {goods, warehouse});
}

// A package's contents with the catalogue price and each line's quantity, in the order the lines
// were stored.
bool OpenPackageContents(RecordsetObject& rs, const QString& package)
{
    return rs.open(QStringLiteral("SELECT 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 商品信息.单价, "
                                  "商品信息.产地, 包裹信息.数量, 商品信息.备注 "
                                  "FROM 包裹信息 INNER JOIN 商品信息 ON 包裹信息.物品编号 = 商品信息.编号 "
                                  "WHERE 包裹信息.包裹编号 = ? ORDER BY 包裹信息.ID"),
                   {package});
}

// The package's lines as its editor stores them: goods, quantity and line remark, in stored order.
bool OpenPackageLines(RecordsetObject& rs, const QString& package)
{
    return rs.open(QStringLiteral("SELECT 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 包裹信息.数量, "
                                  "包裹信息.摘要 "
                                  "FROM 包裹信息 INNER JOIN 商品信息 ON 包裹信息.物品编号 = 商品信息.编号 "
                                  "WHERE 包裹信息.包裹编号 = ? ORDER BY 包裹信息.ID"),
                   {package});
}

// Hidden goods do not keep a category from being deleted: only rows whose 隐藏 is NULL or 0 are
// counted.
Lookup<qint64> CountVisibleUnderCategory(ConnectionObject& connection, const QString& category)
{
    return QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE COALESCE(隐藏, 0) = 0 AND 上级 = ?"),
                      {category});
}

WriteResult DeleteCategory(ConnectionObject& connection, const QString& category, const QString& name)
{
    const FailureWording failure{.failed = QStringLiteral("分类删除失败，请重试。\r\n"), .toCheck = RecordToCheck(name)};
    WriteResult deletion = WriteInTransaction(connection, failure, [&](WriteResult& result) {
        // Held first: a goods item, package or category stored under it by
        // another desk is then either seen below or refused.
        const QString gone = RowGoneMessage(kCategoryRow);
        // The lock reaches only a category row (级别 = 0); if that row is gone, the whole deletion
        // is refused with the row-gone message.
        if (!result.heed(LockRows(connection, QStringLiteral("商品信息"), {category}, RowLock::Update,
                                  RowsGone::refused(gone), QStringLiteral("级别 = 0"))))
            return false;
        const Lookup<qint64> under = CountVisibleUnderCategory(connection, category);
        if (!result.heed(under))
            return false;
        // The refusal text puts the failure heading before the not-empty notice.
        if (under.value() != 0)
            return result.refuse(failure.failed + kCategoryNotEmptyMessage);
        // The DELETE again requires 级别 = 0, so a goods row with the same number is never removed;
        // if no row changes, the deletion is refused as gone.
        return ChangeOneRow(connection, QStringLiteral("DELETE FROM 商品信息 WHERE 编号 = ? AND 级别 = 0"), {category},
                            result, gone);
    });
    // A stored deletion's message is replaced by the plain success text.
    if (deletion.stored)
        deletion.message = QStringLiteral("分类删除成功。");
    return deletion;
}

Lookup<bool> GoodsInUse(ConnectionObject& connection, const QString& goods)
{
    // Stock, document lines, package contents, assets and their accessories.
    static const char* const kUsers[][2] = {{"库存信息", "商品编号"},
                                            {"库房明细", "商品编号"},
                                            {"包裹信息", "物品编号"},
                                            {"固定资产", "物品编号"},
                                            {"附属设备", "物品编号"}};
    // A table this database does not have yet names nothing.
    const QStringList tables = connection.database().tables(QSql::Tables);
    // Tables are tried in turn, and the first one that names the goods settles it.
    for (const auto& user : kUsers) {
        const QString table = QString::fromUtf8(user[0]);
        if (!tables.contains(table))
            continue;
        const Lookup<bool> named = ValueExists(connection, table, QString::fromUtf8(user[1]), goods);
        // A failed look-up is returned as it stands, ending the scan, so a failure is never taken
        // as "not in use".
        if (!named.isFound() || named.value())
            return named;
    }
    return Lookup<bool>::found(false);
}

GoodsRemovalResult RemoveGoods(ConnectionObject& connection, const std::vector<GoodsToRemove>& rows)
{
    // Only goods (级别 1) and packages (级别 2) are locked and changed; any other row is passed over.
    QStringList removed;
    for (const GoodsToRemove& row : rows)
        if (row.level == QLatin1String("1") || row.level == QLatin1String("2"))
            removed << row.code;
    constexpr WriteResult::Tone kTone = WriteResult::Tone::Warning;
    // The rows of those numbers gone, by their names.
    const auto gone = [&](const QStringList& codes) {
        QStringList names;
        for (const GoodsToRemove& row : rows)
            if (codes.contains(row.code))
                names << row.name;
        return RowsGoneMessage(kGoodsRow, names);
    };
    QStringList names;
    for (const GoodsToRemove& row : rows)
        names << row.name;
    // Every selected name, joined with 、, goes into the failure text, including the names of rows
    // that were skipped.
    const FailureWording failure{.failed = QStringLiteral("删除商品失败:\r\n"),
                                 .toCheck = RecordToCheck(names.join(QStringLiteral("、"))), .tone = kTone};
    auto removal = WriteInTransaction<GoodsRemovalResult>(connection, failure, [&](GoodsRemovalResult& result) {
        std::vector<GoodsRemoval>& done = result.removals;
        // The one row the statement changes; refused when it is gone.
        const auto change = [&](const QString& sql, const GoodsToRemove& row) {
            return ChangeOneRow(connection, sql, {row.code}, result, gone({row.code}), kTone);
        };
        // Every row is locked before the uses of any are looked up, so that
        // the answers still hold when the rows are hidden or deleted; a
        // write naming one holds it and waits, or is seen.
        if (!result.heed(LockRows(connection, QStringLiteral("商品信息"), removed, RowLock::Update,
                                  RowsGone::refusedAs(gone), QStringLiteral("级别 <> 0")),
                         kTone))
            return false;
        // removals gets one entry per input row in input order; for levels 1 (used), 0 and 2 it
        // becomes Hidden, Skipped, Deleted.
        for (const GoodsToRemove& row : rows) {
            if (row.level == QLatin1String("1")) {
                const Lookup<bool> used = GoodsInUse(connection, row.code);
                if (!result.heed(used))
                    return false;
                // Goods in use are hidden rather than deleted, so stock, document lines and
                // packages still find their row.
                if (used.value()) {
                    if (!change(QStringLiteral("UPDATE 商品信息 SET 隐藏 = 1 WHERE 编号 = ? AND 级别 = 1"), row))
                        return false;
                    done.push_back(GoodsRemoval::Hidden);
                } else {
                    if (!change(QStringLiteral("DELETE FROM 商品信息 WHERE 编号 = ? AND 级别 = 1"), row))
                        return false;
                    done.push_back(GoodsRemoval::Deleted);
                }
            } else if (row.level == QLatin1String("2")) {
                // The package row goes first, then all its content lines; if either statement
                // fails, the transaction stops.
                if (!change(QStringLiteral("DELETE FROM 商品信息 WHERE 编号 = ? AND 级别 = 2"), row) ||
                    !connection.execute(QStringLiteral("DELETE FROM 包裹信息 WHERE 包裹编号 = ?"), {row.code}))
                    return false;
                done.push_back(GoodsRemoval::Deleted);
            } else {
                done.push_back(GoodsRemoval::Skipped);
            }
        }
        return true;
    });
    // After a failed transaction nothing was kept, so the list of steps is emptied so that callers
    // do not act on changes that were rolled back.
    if (!removal.stored)
        removal.removals.clear();
    return removal;
}

Lookup<GoodsRecord> LoadGoods(ConnectionObject& connection, const QString& code)
{
    // The self-join supplies the category's name; the LEFT JOIN keeps goods without a category,
    // whose 上级名称 is then NULL.
    const QString sql = QStringLiteral("SELECT 商品信息.编号, 商品信息.名称, 商品信息.简称, 商品信息.上级 AS 上级编号, "
                                       "分类.名称 AS 上级名称, 商品信息.规格, 商品信息.单位, 商品信息.单价, 商品信息.产地, "
                                       "商品信息.隐藏, 商品信息.备注, 商品信息.上限, 商品信息.下限, 商品信息.级别 "
                                       "FROM 商品信息 LEFT JOIN 商品信息 AS 分类 ON 商品信息.上级 = 分类.编号 "
                                       "WHERE 商品信息.编号 = ?");
    return LookUpRow(connection, sql, {code}, [](RecordsetObject& rs) {
        GoodsRecord r;
        r.编号 = rs.text(QStringLiteral("编号"));
        r.名称 = rs.text(QStringLiteral("名称"));
        r.简称 = rs.text(QStringLiteral("简称"));
        r.Category.code = rs.text(QStringLiteral("上级编号"));
        r.Category.name = rs.text(QStringLiteral("上级名称"));
        r.规格 = rs.text(QStringLiteral("规格"));
        r.单位 = rs.text(QStringLiteral("单位"));
        // Price and both limits are read through StoredFigureText rather than as plain text.
        r.单价 = StoredFigureText(rs, rs.fieldIndex(QStringLiteral("单价")));
        r.产地 = rs.text(QStringLiteral("产地"));
        r.隐藏 = rs.text(QStringLiteral("隐藏"));
        r.备注 = rs.text(QStringLiteral("备注"));
        r.级别 = rs.text(QStringLiteral("级别"));
        r.Limits.上限 = StoredFigureText(rs, rs.fieldIndex(QStringLiteral("上限")));
        r.Limits.下限 = StoredFigureText(rs, rs.fieldIndex(QStringLiteral("下限")));
        return r;
    });
}

Lookup<qint64> CountVisibleGoods(ConnectionObject& connection, const QString& name, const QString& spec,
                                 const QString& except)
{
    // A NULL 规格 and an empty 规格 count as the same; only rows whose 隐藏 is exactly 0 are counted.
    QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 名称 = ? AND COALESCE(规格, '') = ? "
                                 "AND 隐藏 = 0");
    QVariantList values{name, spec};
    // An empty except counts every row, as an addition needs; a change passes its own number so
    // that the row does not count against itself.
    if (!except.isEmpty()) {
        sql += QStringLiteral(" AND 编号 <> ?");
        values << except;
    }
    return QueryCount(connection, sql, values);
}

Lookup<QString> CategoryPrefix(ConnectionObject& connection, const QString& category)
{
    // With no category there is no prefix, and no statement is run.
    if (category.isEmpty())
        return Lookup<QString>::none();
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    // A category's prefix is kept in its 规格 column; 级别 = 0 makes sure that only a category row
    // supplies it, and the text is trimmed.
    if (!rs.open(QStringLiteral("SELECT 规格 AS 前序 FROM 商品信息 WHERE 级别 = 0 AND 编号 = ?"), {category}))
        return Lookup<QString>::failedOn(connection);
    return rs.hasRow() ? Lookup<QString>::found(rs.text(0).trimmed()) : Lookup<QString>::none();
}

namespace {

// Inside the transaction of an addition or a change (of the row except):
// its name held against a second desk storing the same (LockValues), then
// the other visible rows of that name and 规格 counted, the other desk's
// committed row among them. Passed when none has it, refused
// (kGoodsExistsMessage) when one does.
Check takenNameRefusal(ConnectionObject& connection, const QString& name, const QString& spec,
                       const QString& except = QString())
{
    // The name is locked before counting, so that a second desk adding the same name waits and
    // then sees the first desk's committed row.
    if (!LockValues(connection, QStringLiteral("商品信息"), {{QStringLiteral("名称"), name}}))
        return Check::failedOn(connection);
    const Lookup<qint64> same = CountVisibleGoods(connection, name, spec, except);
    if (!same.isFound())
        return Check::carried(same);
    return same.value() > 0 ? Check::refused(kGoodsExistsMessage) : Check::passed();
}

// Inside the transaction of a change of the row v.code: whether it may go
// on under its name and 规格. A row left in sight is tested as an addition
// is; a hidden one is among no visible rows (hiding is how a repeat goes).
// False when refused (the refusal in result) or a statement failed.
bool changedNameFree(ConnectionObject& connection, const GoodsValues& v, WriteResult& result)
{
    // A hidden row skips the check altogether, so a repeat may be saved as long as it stays
    // hidden.
    return v.hidden || result.heed(takenNameRefusal(connection, v.name, v.spec, v.code));
}

}  // namespace

GoodsSaveResult InsertGoodsRow(ConnectionObject& connection, const GoodsValues& v)
{
    const QString failed = QStringLiteral("添加商品失败:\r\n");
    // Its prefix is the category's, read once the category is held (first).
    NumberSeries series{QStringLiteral("商品信息"), QStringLiteral("13"), 6, QStringLiteral("商品信息")};
    GoodsSaveResult result = AddNumberedRow(
        connection, series,
        [&](const QString& code) {
            return connection.execute(
                QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级, 规格, 单位, 单价, 产地, 隐藏, 备注, "
                               "上限, 下限) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {code, TextOrNull(v.name), TextOrNull(v.shortName), TextOrNull(v.category), TextOrNull(v.spec),
                 TextOrNull(v.unit), v.price.isNull() ? QVariant(0.0) : v.price, TextOrNull(v.origin),
                 v.hidden ? 1 : 0, TextOrNull(v.remark), v.upper, v.lower});
        },
        {.failed = failed, .toCheck = RecordToCheck(v.name)},
        [&](WriteResult& result) {
            // A refusal is the whole message.
            if (!result.heed(HoldCategory(connection, v.category)))
                return false;
            if (!result.heed(takenNameRefusal(connection, v.name, v.spec)))
                return false;
            const Lookup<QString> prefix = CategoryPrefix(connection, v.category);
            if (!result.heed(prefix))
                return false;
            series.prefix = prefix.valueOr(QString()) + QStringLiteral("13");
            return true;
        });
    if (result.stored)
        result.message = QStringLiteral("商品添加成功。");
    return result;
}

WriteResult UpdateGoodsRow(ConnectionObject& connection, const GoodsValues& v)
{
    // A typed NULL double lets an empty price clear the column.
    const QVariant price = v.price.isNull() ? QVariant(QMetaType::fromType<double>()) : v.price;
    const QString failed = QStringLiteral("修改商品失败:\r\n");
    return WriteRowChange(
        connection,
        QStringLiteral("UPDATE 商品信息 SET 名称 = ?, 简称 = ?, 上级 = ?, 规格 = ?, 单位 = ?, 单价 = ?, "
                       "产地 = ?, 隐藏 = ?, 备注 = ?, 上限 = ?, 下限 = ? WHERE 编号 = ? AND 级别 = 1"),
        {TextOrNull(v.name), TextOrNull(v.shortName), TextOrNull(v.category), TextOrNull(v.spec), TextOrNull(v.unit),
         price, TextOrNull(v.origin), v.hidden ? 1 : 0, TextOrNull(v.remark), v.upper, v.lower, v.code},
        RowGoneMessage(kGoodsRow), {.failed = failed, .toCheck = RecordToCheck(v.name)}, [&](WriteResult& result) {
            // The category hold comes before the name check, and the change runs only if both
            // pass; the WHERE 级别 = 1 keeps a package or category with the same number untouched.
            return result.heed(HoldCategory(connection, v.category)) && changedNameFree(connection, v, result);
        });
}

bool OpenGoodsMovements(RecordsetObject& rs, const QString& goods, const QString& employee)
{
    // The first placeholder sits inside WarehouseVisibleCondition, so the employee is bound before
    // the goods; only the earliest 50 movements of documents with 状态 = 1 are returned.
    return rs.open(QStringLiteral("SELECT 库房明细.单据编号, 商品信息.名称, 库房明细.数量, 库房明细.单价, "
                                  "库单信息.用户时间 AS 日期, 库房明细.摘要 "
                                  "FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                                  "INNER JOIN 库单信息 ON 库房明细.单据编号 = 库单信息.编号 "
                                  "WHERE 库单信息.状态 = 1 AND %1 AND 库房明细.商品编号 = ? "
                                  "ORDER BY 库单信息.用户时间, 库房明细.ID LIMIT 50")
                       .arg(WarehouseVisibleCondition(QStringLiteral("库房明细.仓库编号"))),
                   {employee, goods});
}

namespace {

bool insertLines(ConnectionObject& connection, const QString& package, const std::vector<PackageLine>& lines)
{
    // Stops at the first failed insert; the caller runs this inside its transaction, so earlier
    // lines go with the rollback.
    for (const PackageLine& line : lines)
        if (!connection.execute(
                QStringLiteral("INSERT INTO 包裹信息 (包裹编号, 物品编号, 数量, 摘要) VALUES (?, ?, ?, ?)"),
                {package, TextOrNull(line.goods), line.quantity, TextOrNull(line.remark)}))
            return false;
    return true;
}

}  // namespace

GoodsSaveResult StorePackage(ConnectionObject& connection, const GoodsValues& header,
                             const std::vector<PackageLine>& lines)
{
    // An empty number means a new package.
    const bool adding = header.code.isEmpty();
    const QString headerFailed = adding ? QStringLiteral("添加包裹失败:\r\n") : QStringLiteral("包裹修改失败:\r\n");
    // A failure is told under the heading of the step it met: the header's
    // unless a step below says otherwise (read once the write has failed;
    // a failed BEGIN or COMMIT is the header's).
    FailureWording failure{.failed = headerFailed, .toCheck = RecordToCheck(header.name)};
    // Its category and the goods it holds are held against their delete.
    const auto hold = [&](WriteResult& result) {
        // The hold runs under the header's heading, whatever step ran before it.
        failure.failed = headerFailed;
        QStringList contents;
        for (const PackageLine& line : lines)
            contents << line.goods;
        return result.heed(HoldCategory(connection, header.category)) &&
               result.heed(HoldMasterRows(connection, MasterRow::Goods, contents));
    };
    // Its lines, stored anew under the package's number.
    const auto storeLines = [&](const QString& code) {
        // While lines are inserted, a failure is told as the lines'; after success the heading
        // goes back to the header's.
        failure.failed = QStringLiteral("添加材料失败:\r\n");
        if (!insertLines(connection, code, lines))
            return false;
        failure.failed = headerFailed;
        return true;
    };
    GoodsSaveResult result;
    if (adding) {
        // A package row is stored with a fixed price of 0, a NULL 产地 and no limits.
        result = AddNumberedRow(
            connection, {QStringLiteral("商品信息"), QStringLiteral("13"), 6, QStringLiteral("商品信息")},
            [&](const QString& code) {
                failure.failed = headerFailed;
                return connection.execute(
                           QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级, 规格, 单位, 单价, 产地, 隐藏, "
                                          "备注) VALUES (?, ?, ?, 2, ?, ?, ?, 0, NULL, ?, ?)"),
                           {code, TextOrNull(header.name), TextOrNull(header.shortName), TextOrNull(header.category),
                            TextOrNull(header.spec), TextOrNull(header.unit), header.hidden ? 1 : 0,
                            TextOrNull(header.remark)}) &&
                       storeLines(code);
            },
            failure,
            [&](WriteResult& added) {
                // Category and contents are held first, then the name is checked.
                if (!hold(added))
                    return false;
                // A look-up that fails, the name's here or the number's
                // drawn next, is told as a look-up, not as a failed header.
                failure.failed = QueryErrorMessage(QString());
                return added.heed(takenNameRefusal(connection, header.name, header.spec));
            });
    } else {
        // A change rewrites the header and then replaces every line: all old lines are deleted and
        // the given ones inserted in vector order.
        static_cast<WriteResult&>(result) = WriteInTransaction(connection, failure, [&](WriteResult& changed) {
            if (!hold(changed) || !changedNameFree(connection, header, changed) ||
                !ChangeOneRow(connection,
                              QStringLiteral("UPDATE 商品信息 SET 名称 = ?, 简称 = ?, 上级 = ?, 规格 = ?, 单位 = ?, "
                                             "隐藏 = ?, 备注 = ? WHERE 编号 = ? AND 级别 = 2"),
                              {TextOrNull(header.name), TextOrNull(header.shortName), TextOrNull(header.category),
                               TextOrNull(header.spec), TextOrNull(header.unit), header.hidden ? 1 : 0,
                               TextOrNull(header.remark), header.code},
                              changed, RowGoneMessage(kPackageRow)))
                return false;
            failure.failed = QStringLiteral("更新材料失败:\r\n");
            return connection.execute(QStringLiteral("DELETE FROM 包裹信息 WHERE 包裹编号 = ?"), {header.code}) &&
                   storeLines(header.code);
        });
        // A stored change carries the package's own number back to the caller.
        if (result.stored)
            result.code = header.code;
    }
    if (result.stored)
        result.message = adding ? QStringLiteral("包裹添加成功。") : QStringLiteral("包裹修改成功。");
    return result;
}

QString UnitListQuery()
{
    return QStringLiteral("SELECT 编号, 名称 FROM 单位信息 ORDER BY ID");
}

QString CategoryListQuery()
{
    // Categories are the 级别 0 rows of the goods table, listed in ID order.
    return QStringLiteral("SELECT 编号, 名称 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID");
}
