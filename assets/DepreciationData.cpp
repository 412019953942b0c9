#include "assets/DepreciationData.h"

#include "core/DataAccess.h"

#include <QTime>

BoundQuery QueryDepreciation(const DepreciationFilter& filter)
{
    QStringList conditions;
    QVariantList values;
    auto period = [&](const char* column, const std::optional<DepreciationPeriod>& p) {
        if (!p)
            return;
        conditions << QString::fromUtf8(column) + QStringLiteral(" BETWEEN ? AND ?");
        values << QDateTime(p->start, QTime(0, 0)) << QDateTime(p->end, QTime(23, 59, 59));
    };
    auto anyOf = [&](const char* column, const QStringList& codes) {
        if (codes.isEmpty())
            return;
        conditions << QStringLiteral("%1 IN (%2)").arg(QString::fromUtf8(column), SqlPlaceholders(codes.size()));
        for (const QString& code : codes)
            values << code;
    };
    period("登记日期", filter.registered);
    period("入账日期", filter.booked);
    anyOf("部门编号", filter.departments);
    anyOf("类别编号", filter.categories);
    if (conditions.isEmpty())
        return {};
    return {QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")), values};
}

BoundQuery DepreciationListQuery(const DepreciationFilter& filter)
{
    const BoundQuery where = QueryDepreciation(filter);
    return {QStringLiteral("SELECT * FROM 折旧查询") + where.sql + QStringLiteral(" ORDER BY 资产编号"), where.values};
}
