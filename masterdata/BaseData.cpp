/*
 * Holds the table of base-data kinds and the SQL behind their lists: listing, adding, renaming and
 * deleting entries, checking whether other records still use them, warehouse grants, and the
 * preset flag of stock methods. Each public function that puts a table name into SQL text first
 * checks it with knownTable. Writes go through WriteInTransaction, AddNumberedRow or
 * WriteRowChange, each given a FailureWording that shapes the message. A delete locks the rows,
 * asks BaseEntriesInUse, deletes and then logs, in that order inside one transaction.
 */
#include "masterdata/BaseData.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "masterdata/ReferenceChecks.h"
#include "masterdata/RowGone.h"

namespace {
// Compared against the table name to pick the stock-method and warehouse special cases.
const QString kStockModes = QStringLiteral("操作方式");
const QString kWarehouses = QStringLiteral("仓库信息");
// 250 entries, for example, go in three statements of 100, 100 and 50 numbers.
constexpr int kDeleteBatch = 100;
const QString kUnknownList = QStringLiteral("未知的基础资料");

// The lists' tables are fixed names of the program; anything else is refused.
bool knownTable(const QString& table)
{
    // The departments kind has an empty table and is skipped, so an empty name is never known.
    // Even a listed name must also pass IsPlainSqlName, because callers splice it into SQL text.
    for (const BaseDataKindInfo& kind : BaseDataKinds())
        if (!kind.table.isEmpty() && kind.table == table)
            return IsPlainSqlName(table);
    return false;
}

// What an entry of a known list is, as the words for one gone name it: the
// table without its "信息" (仓库信息: 仓库).
QString entryKind(const QString& table)
{
    return table.endsWith(QStringLiteral("信息")) ? table.chopped(2) : table;
}

// The entries of those numbers gone, named as they are in entries.
QString entriesGone(const QString& table, const QList<QPair<QString, QString>>& entries, const QStringList& gone)
{
    QStringList names;
    // Names follow the order of entries, not of gone; a number that is in gone but not in entries
    // adds nothing.
    for (const auto& [code, name] : entries)
        if (gone.contains(code))
            names << name;
    return RowsGoneMessage(entryKind(table), names);
}

// A new entry of a known list; direction (1 inbound, 0 outbound) only for
// the stock methods.
bool insertEntry(ConnectionObject& connection, const QString& table, const QString& code, const QString& name,
                 int direction)
{
    // Only the stock-method table has 类型; any direction other than 1, including the default -1, is
    // stored as 0.
    if (table == kStockModes)
        return connection.execute(QStringLiteral("INSERT INTO 操作方式(编号, 名称, 类型) VALUES (?, ?, ?)"),
                                  {code, name, direction == 1 ? 1 : 0});
    return connection.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral("(编号, 名称) VALUES (?, ?)"),
                              {code, name});
}

// Deletes the entries of a known list (entries: their numbers and names), a
// warehouse's grants with them, in statements of at most 100 numbers,
// inside the caller's transaction. False when a statement fails, or fewer
// rows went than asked: refused then, naming the entries of that statement.
bool deleteEntries(ConnectionObject& connection, const QString& table, const QList<QPair<QString, QString>>& entries,
                   WriteResult& result)
{
    QStringList codes;
    for (const auto& entry : entries)
        codes << entry.first;
    // Each pass takes the next slice of up to kDeleteBatch numbers, with one placeholder per
    // number.
    for (int start = 0; start < codes.size(); start += kDeleteBatch) {
        const QStringList batch = codes.mid(start, kDeleteBatch);
        QVariantList values;
        for (const QString& code : batch)
            values << code;
        const QString marks = SqlPlaceholders(batch.size());
        // The warehouse's grants are deleted before the warehouse rows of the same batch.
        if (table == kWarehouses &&
            !connection.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 仓库编号 IN (") + marks + QLatin1Char(')'),
                                values))
            return false;
        qint64 changed = 0;
        if (!connection.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE 编号 IN (") + marks +
                                    QLatin1Char(')'),
                                values, &changed))
            return false;
        // Each number should remove one row. Fewer rows means some were already gone, and the
        // refusal names every entry of this batch, not only the missing ones.
        if (changed != batch.size())
            return result.refuse(entriesGone(table, entries, batch));
    }
    return true;
}
}  // namespace

const QList<BaseDataKindInfo>& BaseDataKinds()
{
    // Built on the first call and never changed, so the pointers handed out by FindBaseDataKind
    // stay valid. Each row gives kind, caption, table, number prefix, right, heading, then the add
    // and edit dialogs; the departments row leaves table, prefix, right and dialogs empty.
    static const QList<BaseDataKindInfo> kinds = {
        {BaseDataStockModes, QStringLiteral("操作方式"), QStringLiteral("操作方式"), QStringLiteral("16"),
         Right::EditStockModes, QStringLiteral("　进出库操作方式"),
         {"AddStockModeWindow", "添加进出库方式", "方式名:", "提示：添加新的进出库操作方式",
          "新操作方式增加失败！请重试", "添加新操作方式:"},
         {"EditStockModeWindow", "修改进出库操作方式", "方式名:", "提示：将修改指定的进出库操作方式",
          "修改进出库操作方式失败！", "修改操作方式:", true}},
        {BaseDataAssetCategories, QStringLiteral("资产类别"), QStringLiteral("资产类别"), QStringLiteral("6"),
         Right::EditAssetCategories, QStringLiteral("　固定资产类别设置"),
         {"AddAssetCategoryWindow", "添加资产类别", "类别名:", "提示:添加新的资产类别", "新资产类别增加失败！请重试",
          "添加新的资产类别:"},
         {"EditAssetCategoryWindow", "修改资产类别", "类别名:", "提示：将修改指定的固定资产类别", "修改资产类别失败！",
          "修改资产类别:"}},
        {BaseDataAssetSources, QStringLiteral("资产来源"), QStringLiteral("资产来源"), QStringLiteral("7"),
         Right::EditAssetSources, QStringLiteral("　资定资产来源设置"),
         {"AddAssetSourceWindow", "添加资产来源", "来源名:", "提示:添加新的固定资产来源", "新资产来源增加失败！请重试",
          "添加新的资产来源信息:"},
         {"EditAssetSourceWindow", "修改资产来源", "来源名:", "提示：将修改指定的固定资产来源", "修改资产来源失败！",
          "修改资产来源:"}},
        {BaseDataDepartments, QStringLiteral("使用部门"), QString(), QString(), QString(),
         QStringLiteral("　公司部门信息设置"), {}, {}},
        {BaseDataUsageStates, QStringLiteral("使用情况"), QStringLiteral("使用情况"), QStringLiteral("5"),
         Right::EditUsageStates, QStringLiteral("　固定资产使用情况设置"),
         {"AddUsageStateWindow", "添加使用状态", "新名称:", "提示：固定资产使用情况", "新产资使用情况增加失败！请重试",
          "添加新的固定资产使用情况:"},
         {"EditUsageStateWindow", "修改使用状态", "新名称:", "提示：固定资产使用情况", "产资使用情况修改失败！",
          "修改产资使用情况:"}},
        {BaseDataWarehouses, QStringLiteral("存放地点"), QStringLiteral("仓库信息"), QStringLiteral("8"),
         Right::EditWarehouses, QStringLiteral("　固定资产存放地点(仓库)设置"),
         {"AddWarehouseWindow", "添加仓库", "仓库名:", "提示：固定资产与低耗品的存放地点", "新存放地点增加失败！请重试",
          "添加新仓库:"},
         {"EditWarehouseWindow", "修改存放地点", "仓库名:", "提示：将修改指定的存放地点/仓库", "修改存放地点失败！",
          "修改存放地点:", true}},
        {BaseDataUnits, QStringLiteral("物品单位"), QStringLiteral("单位信息"), QStringLiteral("4"), Right::EditUnits,
         QStringLiteral("　物品单位设置"),
         {"AddUnitWindow", "添加单位", "单位名:", "提示：固定资产与低耗品共同使用", "新单位增加失败！请重试",
          "添加新单位:"},
         {"EditUnitWindow", "修改单位", "单位名:", "提示：固定资产与低耗品共同使用", "单位修改失败！",
          "修改物品单位信息:", true}},
        {BaseDataJobTitles, QStringLiteral("职务设置"), QStringLiteral("职务信息"), QStringLiteral("9"),
         Right::EditJobTitles, QStringLiteral("　员工职务设置"),
         {"AddJobTitleWindow", "添加职务", "职务名:", "提示：添加新的员工职务信息", "新职务信息增加失败！请重试",
          "添加新的职务:"},
         {"EditJobTitleWindow", "修改职务", "职务名:", "提示：将修改指定的职务名称", "职务信息修改失败！",
          "修改职务信息:"}},
        {BaseDataNativePlaces, QStringLiteral("籍贯设置"), QStringLiteral("籍贯信息"), QStringLiteral("11"),
         Right::EditNativePlaces, QStringLiteral("　员工籍贯设置"),
         {"AddNativePlaceWindow", "添加籍贯信息", "籍贯名:", "提示:添加新的籍贯信息", "新籍贯信息增加失败！请重试",
          "添加新的籍贯:"},
         {"EditNativePlaceWindow", "修改籍贯信息", "籍贯名:", "提示：将修改指定的籍贯名称", "修改籍贯信息失败！",
          "修改籍贯信息"}},
        {BaseDataEducations, QStringLiteral("学历设置"), QStringLiteral("学历信息"), QStringLiteral("10"),
         Right::EditEducations, QStringLiteral("　员工学历设置"),
         {"AddEducationWindow", "添加学历信息", "学历名:", "提示:添加新的学历信息", "新学历信息增加失败！请重试",
          "添加新的学历信息:"},
         {"EditEducationWindow", "修改学历信息", "学历名:", "提示：将修改指定的学历名称", "修改学历信息失败！",
          "修改学历信息:"}},
    };
    return kinds;
}

// Linear search in bar order; the first caption that matches wins.
const BaseDataKindInfo* FindBaseDataKind(const QString& caption)
{
    for (const BaseDataKindInfo& kind : BaseDataKinds())
        if (kind.caption == caption)
            return &kind;
    return nullptr;
}

QString BaseListSql(const QString& table)
{
    if (!knownTable(table))
        return QString();
    // 类型 1 becomes -1 in 入库 and anything else becomes 0; the window reads -1 back as direction 1.
    if (table == kStockModes)
        return QStringLiteral("SELECT 0 AS 选择, 编号, CASE WHEN 类型 = 1 THEN -1 ELSE 0 END AS 入库, 名称 FROM 操作方式 ORDER BY ID");
    // Every other list has the same three columns, so the name sits in column 2 here and in column
    // 3 for stock methods.
    return QStringLiteral("SELECT 0 AS 选择, 编号, 名称 FROM ") + table + QStringLiteral(" ORDER BY ID");
}

WriteResult RenameBaseEntry(ConnectionObject& connection, const QString& table, const QString& code,
                            const QString& name, int direction, const QString& failure)
{
    // The dialog's failure words head every message, with the reason on the next line.
    const QString heading = failure + QStringLiteral("\r\n");
    if (!knownTable(table))
        return WriteResult::refused(heading + kUnknownList);
    const QString sql = table == kStockModes
                            ? QStringLiteral("UPDATE 操作方式 SET 名称 = ?, 类型 = ? WHERE 编号 = ?")
                            : QStringLiteral("UPDATE ") + table + QStringLiteral(" SET 名称 = ? WHERE 编号 = ?");
    // Values follow the placeholders' order: name, direction, code for stock methods; name, code
    // otherwise.
    const QVariantList values =
        table == kStockModes ? QVariantList{name, direction == 1 ? 1 : 0, code} : QVariantList{name, code};
    // Not there: another desk deleted it.
    return WriteRowChange(connection, sql, values, RowGoneMessage(entryKind(table)),
                          {.failed = heading, .toCheck = RecordToCheck(name)});
}

Lookup<QStringList> BaseEntriesInUse(ConnectionObject& connection, const QString& table,
                                     const QList<QPair<QString, QString>>& entries)
{
    // Who names each list: documents and stock by warehouse, documents by a
    // stock method's name and flow bindings by its number, assets by their
    // source, usage state and storage place.
    QList<ColumnReference> byCode;
    QList<ColumnReference> byName;
    QList<ColumnReference> byNumber;
    if (table == kWarehouses) {
        byCode = {{QStringLiteral("库存信息"), QStringLiteral("仓库编号")},
                  {QStringLiteral("库单信息"), QStringLiteral("仓库编号")},
                  {QStringLiteral("库单信息"), QStringLiteral("收货仓编号")},
                  {QStringLiteral("库房明细"), QStringLiteral("仓库编号")},
                  {QStringLiteral("固定资产"), QStringLiteral("存放地点编号")}};
    } else if (table == kStockModes) {
        // A method's name is looked for only in documents whose 单据类型 is 1 or 2.
        byName = {{QStringLiteral("库单信息"), QStringLiteral("方式"), QStringLiteral("单据类型 IN (1, 2)")}};
        // Flow bindings hold the method's number as a number, so the code is compared as a 64-bit
        // integer; code "1605" is compared as 1605.
        byNumber = {{QStringLiteral("流程绑定"), QStringLiteral("单据类型")}};
    } else if (table == QStringLiteral("资产来源")) {
        byCode = {{QStringLiteral("固定资产"), QStringLiteral("资产来源")}};
    } else if (table == QStringLiteral("使用情况")) {
        byCode = {{QStringLiteral("固定资产"), QStringLiteral("使用情况编号")}};
    }
    // Lists without references here (units, job titles and the others) leave all three lists
    // empty, so none of their entries is reported in use.
    QStringList used;
    for (const auto& [code, name] : entries) {
        bool inUse = false;
        // The three reference lists are tried in turn, skipping empty ones, and no more queries
        // run once a reference is found.
        for (const auto& [refs, value] : {qMakePair(byCode, QVariant(code)), qMakePair(byName, QVariant(name)),
                                          qMakePair(byNumber, QVariant(code.toLongLong()))}) {
            if (refs.isEmpty() || inUse)
                continue;
            const Lookup<bool> found = AnyReference(connection, refs, value);
            // A failed lookup ends the whole check at once, carrying the failure instead of a
            // partial list.
            if (!found.isFound())
                return Lookup<QStringList>::carried(found);
            inUse = found.value();
        }
        if (inUse)
            used << name;
    }
    return Lookup<QStringList>::found(used);
}

WriteResult RemoveBaseEntries(ConnectionObject& connection, const QString& table,
                              const QList<QPair<QString, QString>>& entries)
{
    if (!knownTable(table))
        return WriteResult::refused(QStringLiteral("删除数据出错！\r\n") + kUnknownList);
    QStringList codes, names;
    for (const auto& entry : entries) {
        codes << entry.first;
        names << entry.second;
    }
    const QString failed = QStringLiteral("删除数据出错！\r\n");
    // A look-up that fails is told as a look-up, not as a failed delete.
    FailureWording failure{.failed = failed, .toCheck = RecordToCheck(names.join(QStringLiteral("、")))};
    WriteResult deletion = WriteInTransaction(connection, failure, [&](WriteResult& result) {
        // Reset on each run, because the transaction may run again after a clash and an earlier
        // run may have switched to the query-error wording.
        failure.failed = failed;
        // Locked first, so that what is checked below still holds at the
        // commit: a write that names an entry holds it (HoldMasterRows), and
        // either waits for this delete and finds the entry gone, or is seen.
        const auto gone = [&](const QStringList& codesGone) { return entriesGone(table, entries, codesGone); };
        // LockRows refuses with the names of any entries whose rows are already gone.
        if (!result.heed(LockRows(connection, table, codes, RowLock::Update, RowsGone::refusedAs(gone))))
            return false;
        const Lookup<QStringList> used = BaseEntriesInUse(connection, table, entries);
        if (used.isFailed())
            failure.failed = QueryErrorMessage(QString());
        if (!result.heed(used))
            return false;
        // One used entry refuses the whole delete; if two of five are in use, those two are listed
        // and none of the five goes.
        if (!used.value().isEmpty())
            return result.refuse(QStringLiteral("以下资料仍被其他记录使用，不能删除：\r\n") +
                                 used.value().join(QStringLiteral("、")));
        if (!deleteEntries(connection, table, entries, result))
            return false;
        // After the first failing log line, logging stops but true is still returned, so the
        // delete commits.
        for (const auto& entry : entries)
            if (!WriteSystemLog(connection, QStringLiteral("删除基础资料信息中的") + table + entry.second,
                                &result.logError))
                break;
        return true;
    });
    // The log lines went with the rows.
    if (deletion.outcome() == WriteResult::Outcome::Failed)
        deletion.logError.clear();
    return deletion;
}

BaseEntryAddResult AddBaseEntry(ConnectionObject& connection, const QString& table, const QString& prefix,
                                const QString& name, const QString& failure, int direction)
{
    if (!knownTable(table)) {
        BaseEntryAddResult unknown;
        // Refused before any transaction, in the Plain tone that the stored path also uses.
        unknown.refuse(failure + QStringLiteral("\r\n") + kUnknownList, WriteResult::Tone::Plain);
        return unknown;
    }
    // The new number is drawn with the kind's prefix and handed to insertEntry, which writes the
    // row.
    return AddNumberedRow(
        connection, {table, prefix, 4, table},
        [&](const QString& code) { return insertEntry(connection, table, code, name, direction); },
        {.failed = failure, .toCheck = RecordToCheck(name), .tone = WriteResult::Tone::Plain, .withReason = false});
}

WriteResult GrantWarehouse(ConnectionObject& connection, const QString& warehouse, const QString& name,
                           const QString& employee)
{
    // Failed: the reason alone.
    const FailureWording failure{.failed = QString(), .toCheck = RecordToCheck(name)};
    return WriteInTransaction(connection, failure, [&](WriteResult& result) {
        // Grants of a warehouse go with it: held, so that none outlives it.
        if (!result.heed(HoldMasterRows(connection, MasterRow::Warehouse, {warehouse})))
            return false;
        // An empty employee means everyone: the warehouse's grants are wiped and one grant is
        // inserted for each row of 员工信息.
        if (employee.isEmpty())
            return connection.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 仓库编号 = ?"), {warehouse}) &&
                   connection.execute(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) "
                                                     "SELECT CAST(? AS TEXT), 编号 FROM 员工信息"),
                                      {warehouse});
        // For one employee, deleting before inserting leaves a single grant even when one already
        // existed.
        return connection.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 员工编号 = ? AND 仓库编号 = ?"),
                                  {employee, warehouse}) &&
               connection.execute(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES (?, ?)"),
                                  {warehouse, employee});
    });
}

Lookup<bool> IsPresetStockMode(ConnectionObject& connection, const QString& code)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    // A failed open becomes a failed lookup that carries the connection's error.
    if (!rs.open(QStringLiteral("SELECT 预置 FROM 操作方式 WHERE 编号 = ?"), {code}))
        return Lookup<bool>::failedOn(connection);
    // A missing row counts as not preset, as does any 预置 value other than 1.
    return Lookup<bool>::found(rs.hasRow() && rs.value(0).toInt() == 1);
}
