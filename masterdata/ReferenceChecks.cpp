#include "masterdata/ReferenceChecks.h"

#include "core/Numbering.h"
#include "masterdata/OrganisationData.h"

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

std::optional<bool> AnyReference(ConnectionObject& connection, const QList<ColumnReference>& references,
                                 const QVariant& value)
{
    for (const ColumnReference& ref : references) {
        if (!IsPlainSqlName(ref.table) || !IsPlainSqlName(ref.column))
            return std::nullopt;
        if (!HasTable(connection, ref.table))
            continue;
        QString sql = QStringLiteral("SELECT 1 AS 有 FROM ") + ref.table + QStringLiteral(" WHERE ") + ref.column +
                      QStringLiteral(" = ?");
        if (!ref.condition.isEmpty())
            sql += QStringLiteral(" AND (") + ref.condition + QLatin1Char(')');
        RecordsetObject rs;
        rs.setActiveConnection(connection);
        if (!rs.open(sql + QStringLiteral(" LIMIT 1"), {value}))
            return std::nullopt;
        if (rs.hasRow())
            return true;
    }
    return false;
}

namespace {

struct MasterTable {
    MasterRow kind;
    const char* table;
    const char* condition;
    const char* what;
};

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
        const std::optional<QStringList> gone = LockRows(connection, QString::fromUtf8(t.table), codes,
                                                         RowLock::KeyShare, QString::fromUtf8(t.condition));
        if (!gone)
            return Check::failedOn(connection);
        if (gone->isEmpty())
            return Check::passed();
        const QString name = names.value(codes.indexOf(gone->first())).trimmed();
        return Check::refused(QStringLiteral("%1“%2”已不存在，请刷新后重新选择！")
                                  .arg(QString::fromUtf8(t.what), name.isEmpty() ? gone->first() : name));
    }
    return Check::passed();
}

Check HoldStockReferences(ConnectionObject& connection, const QString& company, const QStringList& warehouses,
                          const QStringList& goods, const QStringList& names, const QStringList& alsoHeld)
{
    const std::optional<QStringList> noUnit = LockUnits(connection, QStringList{company} + alsoHeld, RowLock::KeyShare);
    if (!noUnit)
        return Check::failedOn(connection);
    if (!company.isEmpty() && noUnit->contains(company))
        return Check::refused(kUnitGoneMessage);
    const Check warehouseGone = HoldMasterRows(connection, MasterRow::Warehouse, warehouses);
    if (!warehouseGone.hasPassed())
        return warehouseGone;
    return HoldMasterRows(connection, MasterRow::Goods, goods, names);
}
