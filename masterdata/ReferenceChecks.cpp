/*
 * Provides reference and lock helpers for master data. AnyReference asks whether a value appears
 * in any of the listed columns, and skips tables that HasTable does not find. HoldMasterRows looks
 * up a kind in kMasterTables and takes key-share locks on those rows. HoldStockReferences holds
 * the units, then the warehouses, then the goods, and stops at the first check that does not pass.
 */
#include "masterdata/ReferenceChecks.h"

#include "core/Numbering.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/RowGone.h"

#include <QSqlDatabase>
#include <QStringList>

bool HasTable(ConnectionObject& connection, const QString& table)
{
    const QStringList tables = connection.database().tables(QSql::Tables);
    for (const QString& name : tables)
        if (name == table || name.endsWith(QLatin1Char('.') + table))
            return true;
    return false;
}

Lookup<bool> AnyReference(ConnectionObject& connection, const QList<ColumnReference>& references,
                          const QVariant& value)
{
    for (const ColumnReference& ref : references) {
        // Table and column names are put into the SQL as text, so each must pass IsPlainSqlName.
        // One bad reference fails the whole look-up.
        if (!IsPlainSqlName(ref.table) || !IsPlainSqlName(ref.column))
            return Lookup<bool>::failed(QStringLiteral("无效的表名或列名: %1.%2").arg(ref.table, ref.column));
        // A missing table counts as no reference and is not a failure.
        if (!HasTable(connection, ref.table))
            continue;
        QString sql = QStringLiteral("SELECT 1 AS 有 FROM ") + ref.table + QStringLiteral(" WHERE ") + ref.column +
                      QStringLiteral(" = ?");
        if (!ref.condition.isEmpty())
            sql += QStringLiteral(" AND (") + ref.condition + QLatin1Char(')');
        RecordsetObject rs;
        rs.setActiveConnection(connection);
        // LIMIT 1 stops at the first match. The first hit in any reference returns true; false
        // comes only after all references are checked.
        if (!rs.open(sql + QStringLiteral(" LIMIT 1"), {value}))
            return Lookup<bool>::failedOn(connection);
        if (rs.hasRow())
            return Lookup<bool>::found(true);
    }
    return Lookup<bool>::found(false);
}

namespace {

struct MasterTable {
    MasterRow kind;
    const char* table;
    const char* condition;
    const char* what;
};

// Goods and categories share 商品信息 and are split by 级别. A kind not listed here passes at the end of
// HoldMasterRows.
const MasterTable kMasterTables[] = {
    {MasterRow::Goods, "商品信息", "级别 <> 0", "物品"},
    {MasterRow::Category, "商品信息", "级别 = 0", "物品分类"},
    {MasterRow::Warehouse, "仓库信息", "", "仓库"},
    {MasterRow::StockMode, "操作方式", "", "操作方式"},
    {MasterRow::UsageState, "使用情况", "", "使用情况"},
    {MasterRow::AssetSource, "资产来源", "", "资产来源"},
};

}  // namespace

Check HoldMasterRows(ConnectionObject& connection, MasterRow kind, const QStringList& codes, const QStringList& names)
{
    for (const MasterTable& t : kMasterTables) {
        if (t.kind != kind)
            continue;
        const auto firstGone = [&](const QStringList& gone) {
            // The name is taken from the same index as the first missing code. QList::value gives
            // an empty string when that index is out of range, and an empty name falls back to the
            // code itself.
            const QString name = names.value(codes.indexOf(gone.first())).trimmed();
            return ChosenRowGoneMessage(QString::fromUtf8(t.what), name.isEmpty() ? gone.first() : name);
        };
        return LockRows(connection, QString::fromUtf8(t.table), codes, RowLock::KeyShare,
                        RowsGone::refusedAs(firstGone), QString::fromUtf8(t.condition));
    }
    return Check::passed();
}

Check HoldStockReferences(ConnectionObject& connection, const QString& company, const QStringList& warehouses,
                          const QStringList& goods, const QStringList& names, const QStringList& alsoHeld)
{
    QStringList noUnit;
    // Missing units are collected in noUnit rather than refused. Below, only a missing company is
    // refused; a missing unit among alsoHeld is not.
    const Check units =
        LockUnits(connection, QStringList{company} + alsoHeld, RowLock::KeyShare, RowsGone::listedIn(&noUnit));
    if (!units.hasPassed())
        return units;
    // An empty company is never refused here.
    if (!company.isEmpty() && noUnit.contains(company))
        return Check::refused(kUnitGoneMessage);
    // Warehouses are held without names, so a missing warehouse is named by its code.
    const Check warehouseGone = HoldMasterRows(connection, MasterRow::Warehouse, warehouses);
    if (!warehouseGone.hasPassed())
        return warehouseGone;
    return HoldMasterRows(connection, MasterRow::Goods, goods, names);
}
