#include "masterdata/ReferenceChecks.h"

#include "core/Numbering.h"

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
