/*
 * Builds the parameterised SQL of the query windows and runs the goods-flow look-ups. Each builder
 * appends one value for each ? in the order the placeholders appear in the text, so a condition
 * and its values must always be added together. The goods-flow list and totals share one
 * FROM/WHERE, so both count the same lines. SumGoodsFlow and ProbeGoodsFlow open their query on a
 * local recordset and report failure, none or what they read as a Lookup.
 */
#include "queries/QueryData.h"

#include "core/DataAccess.h"
#include "documents/DocumentKinds.h"

#include "platform/data/SqlDialect.h"

#include <QTime>

namespace {

// The period as the two ends of a BETWEEN: the first day from midnight, the
// last day until 23:59:59.
QVariantList periodValues(const QDate& from, const QDate& to)
{
    // When from equals to, the range covers that one whole day, from 00:00:00 to 23:59:59.
    return {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59))};
}

}  // namespace

QStringList CodesOfTag(const QString& tag)
{
    // For example, "'01', '02'" gives ["01", "02"] and "7" gives ["7"]. A quoted empty part "''"
    // is dropped, a lone "'" is kept as it is, and an empty tag gives an empty list.
    QStringList codes;
    for (QString part : tag.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.size() >= 2 && part.startsWith(QLatin1Char('\'')) && part.endsWith(QLatin1Char('\'')))
            part = part.mid(1, part.size() - 2);
        if (!part.isEmpty())
            codes << part;
    }
    return codes;
}

BoundQuery DocumentSummaryQuery(const DocumentSummaryFilter& f)
{
    // Each optional column goes into both SELECT and GROUP BY, so the rows split by its value as
    // well.
    QString columns;
    QString groups;
    if (f.byHandler) {
        columns += QStringLiteral(", 员工信息.名称 AS 经手人");
        groups += QStringLiteral(", 员工信息.名称");
    }
    if (f.byDepartment) {
        columns += QStringLiteral(", 部门信息.名称 AS 部门");
        groups += QStringLiteral(", 部门信息.名称");
    }
    if (f.byWarehouse) {
        columns += QStringLiteral(
            ", CASE WHEN 收货仓库.名称 IS NULL THEN 仓库信息.名称 ELSE 仓库信息.名称 || '-' || 收货仓库.名称 END AS 所属仓库");
        groups += QStringLiteral(", 仓库信息.名称, 收货仓库.名称");
    }
    if (f.byPartner) {
        columns += QStringLiteral(", 供应商信息.名称 AS 供应商");
        groups += QStringLiteral(", 供应商信息.名称");
    }

    QStringList conditions;
    QVariantList values;
    // Without from there is no period condition, and to is ignored.
    if (f.from) {
        conditions << QStringLiteral("库单信息.用户时间 BETWEEN ? AND ?");
        values << periodValues(*f.from, f.to);
    }
    if (f.byDepartment && !f.departments.isEmpty()) {
        // One value per department follows, in list order.
        conditions << QStringLiteral("部门信息.编号 IN (%1)").arg(SqlPlaceholders(f.departments.size()));
        for (const QString& code : f.departments)
            values << code;
    }
    if (!f.categories.isEmpty()) {
        conditions << QStringLiteral("商品信息.上级 IN (%1)").arg(SqlPlaceholders(f.categories.size()));
        for (const QString& code : f.categories)
            values << code;
    }
    if (f.byHandler && !f.handler.isEmpty()) {
        conditions << QStringLiteral("库单信息.经手人 = ?");
        values << f.handler;
    }
    if (f.byPartner && !f.partner.isEmpty()) {
        conditions << QStringLiteral("库单信息.供应商编号 = ?");
        values << f.partner;
    }
    if (f.kind) {
        conditions << QStringLiteral("库单信息.单据类型 = ?");
        values << *f.kind;
    }
    // A transfer or collection into the chosen warehouse counts too.
    if (f.byWarehouse && !f.warehouse.isEmpty()) {
        conditions << QStringLiteral("(库单信息.仓库编号 = ? OR 库单信息.收货仓编号 = ?)");
        values << f.warehouse << f.warehouse;
    } else {
        // Only when no warehouse is chosen do the employee's warehouse permissions apply; the
        // employee is bound as the one value of that condition.
        conditions << WarehouseVisibleCondition(QStringLiteral("库单信息.仓库编号"));
        values << f.employee;
    }
    // Only documents in state 1 count, and only lines with a nonzero quantity; the second
    // condition also keeps the 平均单价 division from dividing by zero.
    conditions << QStringLiteral("库单信息.状态 = 1") << QStringLiteral("ABS(库房明细.数量) > 0");

    // Quantities are taken as absolute values, so issues add up like receipts. 平均单价 is weighted by
    // quantity: lines of 2 at 10 and 3 at 20 give (20 + 60) / 5 = 16.
    const QString sql =
        QStringLiteral(
            "SELECT 库房明细.商品编号 AS 商品编号, 商品信息.名称 AS 商品名称, SUM(ABS(库房明细.数量)) AS 数量, "
            "SUM(库房明细.单价 * ABS(库房明细.数量)) / SUM(ABS(库房明细.数量)) AS 平均单价, "
            "SUM(ABS(库房明细.数量) * 库房明细.单价) AS 金额%1, 商品类别.名称 AS 商品类别, 单据类型.名称 AS 单据类型 "
            "FROM 库单信息 "
            "LEFT JOIN 库房明细 ON 库单信息.仓库编号 = 库房明细.仓库编号 AND 库单信息.编号 = 库房明细.单据编号 "
            "LEFT JOIN 商品信息 ON 商品信息.编号 = 库房明细.商品编号 "
            "LEFT JOIN 商品信息 AS 商品类别 ON 商品类别.编号 = 商品信息.上级 "
            "LEFT JOIN 供应商信息 ON 供应商信息.编号 = 库单信息.供应商编号 "
            "LEFT JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 "
            "LEFT JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 "
            "LEFT JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT JOIN 单据类型 ON 库单信息.单据类型 = 单据类型.编号 "
            "LEFT JOIN 仓库信息 AS 收货仓库 ON 库单信息.收货仓编号 = 收货仓库.编号 "
            "WHERE %2 "
            "GROUP BY 库房明细.商品编号, 商品信息.名称%3, 商品类别.名称, 单据类型.名称, 库单信息.单据类型")
            .arg(columns, conditions.join(QStringLiteral(" AND ")), groups);
    // Values, in order: the two period ends, departments, categories, handler, partner, kind, and
    // then either the warehouse twice or the employee.
    return {sql, values};
}

QString DocumentSummaryHeadingsSql()
{
    // No document has the state 10: the columns without rows.
    return QStringLiteral(
        "SELECT 库房明细.商品编号 AS 商品编号, 商品信息.名称 AS 商品名称, 库房明细.数量 AS 数量, "
        "库房明细.单价 AS 平均单价, 库房明细.单价 AS 金额, 员工信息.名称 AS 经手人, 部门信息.名称 AS 部门, "
        "仓库信息.名称 AS 所属仓库, 商品类别.名称 AS 商品类别 "
        "FROM 库房明细 JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
        "JOIN 库单信息 ON 库房明细.单据编号 = 库单信息.编号 "
        "LEFT JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 "
        "LEFT JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 "
        "LEFT JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
        "LEFT JOIN 商品信息 AS 商品类别 ON 商品信息.上级 = 商品类别.编号 "
        "WHERE 库单信息.状态 = 10");
}

namespace {

// The lines the goods flow lists and sums: FROM and WHERE, with its values.
BoundQuery goodsFlowLines(const QString& goodsId, const QDate& from, const QDate& to, const QString& employee)
{
    // The values bind, in order, the period start, period end, goods id and employee.
    const QString sql =
        QStringLiteral("FROM 库房明细 JOIN 库单信息 ON 库房明细.单据编号 = 库单信息.编号 "
                       "JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                       "JOIN 仓库信息 ON 库房明细.仓库编号 = 仓库信息.编号 "
                       "WHERE 库单信息.状态 = 1 AND 库单信息.用户时间 BETWEEN ? AND ? AND 库房明细.商品编号 = ? "
                       "AND %1")
            .arg(WarehouseVisibleCondition(QStringLiteral("库房明细.仓库编号")));
    QVariantList values = periodValues(from, to);
    values << goodsId << employee;
    return {sql, values};
}

}  // namespace

BoundQuery GoodsFlowQuery(const SqlDialect& dialect, const QString& goodsId, const QDate& from, const QDate& to,
                          const QString& employee, int limit)
{
    BoundQuery lines = goodsFlowLines(goodsId, from, to, employee);
    // The query shows 用户时间 as dialect date text and an absolute quantity, but sorts by 操作时间.
    QString sql =
        QStringLiteral("SELECT 商品信息.名称 AS 名称, 库房明细.商品编号 AS 商品编号, ABS(库房明细.数量) AS 数量, "
                       "库房明细.单价 AS 单价, 库单信息.方式 AS 方式, %1 AS 操作时间, 库房明细.仓库编号 AS 仓库编号, "
                       "仓库信息.名称 AS 仓库名称 ")
            .arg(dialect.dateText(QStringLiteral("库单信息.用户时间"))) +
        lines.sql + QStringLiteral(" ORDER BY 库单信息.操作时间");
    // The limit's value goes last, matching the placement of LIMIT at the end of the statement; a
    // limit of zero or less adds none.
    if (limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        lines.values << limit;
    }
    return {sql, lines.values};
}

BoundQuery GoodsFlowTotalsQuery(const QString& goodsId, const QDate& from, const QDate& to, const QString& employee)
{
    // Issues are stored negative: received and issued are summed apart.
    const BoundQuery lines = goodsFlowLines(goodsId, from, to, employee);
    // COALESCE gives 0 when no line matches. For example, lines of +5, -3 and +2 give 入库 7 and 出库
    // 3.
    return {QStringLiteral("SELECT COALESCE(SUM(CASE WHEN 库房明细.数量 > 0 THEN 库房明细.数量 ELSE 0 END), 0) AS 入库, "
                           "COALESCE(SUM(CASE WHEN 库房明细.数量 < 0 THEN -库房明细.数量 ELSE 0 END), 0) AS 出库 ") +
                lines.sql,
            lines.values};
}

Lookup<GoodsFlowTotals> SumGoodsFlow(ConnectionObject& connection, const QString& goodsId, const QDate& from,
                                     const QDate& to, const QString& employee)
{
    RecordsetObject rs;
    if (!OpenQuery(connection, rs, GoodsFlowTotalsQuery(goodsId, from, to, employee)))
        return Lookup<GoodsFlowTotals>::failedOn(connection);
    GoodsFlowTotals totals;
    // With no row both totals stay at the default Decimal, and a NULL column gives the default
    // too.
    if (rs.hasRow()) {
        totals.received = rs.decimal(0).value_or(Decimal());
        totals.issued = rs.decimal(1).value_or(Decimal());
    }
    return Lookup<GoodsFlowTotals>::found(totals);
}

Lookup<QString> ProbeGoodsFlow(ConnectionObject& connection, const QString& goodsId, const QDate& from,
                               const QDate& to, const QString& employee)
{
    RecordsetObject rs;
    // A limit of 1 reads at most one movement, only to learn the goods name.
    if (!OpenQuery(connection, rs, GoodsFlowQuery(connection.dialect(), goodsId, from, to, employee, 1)))
        return Lookup<QString>::failedOn(connection);
    if (!rs.hasRow())
        return Lookup<QString>::none();
    const QString goodsName = rs.text(QStringLiteral("名称"));
    rs.close();
    return Lookup<QString>::found(goodsName);
}

BoundQuery PartnerHistoryQuery(const SqlDialect& dialect, const QString& partner, PartnerHistoryMode mode, const QDate& from,
                               const QDate& to)
{
    // A document whose handler was deleted stays in the history.
    const QString sql =
        QStringLiteral("SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 单据编号, 员工信息.名称 AS 经手人, "
                       "库单信息.发票号 AS 发票号, %1 AS 下单日期, 库单信息.现付金额 + 库单信息.记账 AS 金额, "
                       "库单信息.方式 AS 方式, 库单信息.备注 AS 备注 "
                       "FROM 库单信息 LEFT JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 "
                       "WHERE 库单信息.单据类型 IN (?, ?) AND 库单信息.状态 = 1 "
                       "AND 库单信息.用户时间 BETWEEN ? AND ? AND 库单信息.供应商编号 = ?")
            .arg(dialect.dateText(QStringLiteral("库单信息.用户时间")));
    // The two kinds fill IN (?, ?); the period and the partner follow, in placeholder order.
    const auto kinds = [](DocumentKind a, DocumentKind b) { return QVariantList{int(a), int(b)}; };
    QVariantList values = mode == PartnerHistoryMode::Purchases
                              ? kinds(DocumentKind::PurchaseReceipt, DocumentKind::PurchaseReturn)
                              : kinds(DocumentKind::SalesReturn, DocumentKind::SalesIssue);
    values << periodValues(from, to) << partner;
    return {sql, values};
}

bool OpenQuery(ConnectionObject& connection, RecordsetObject& recordset, const BoundQuery& query)
{
    // The connection is set on every open, so the same recordset can be reused for another query.
    recordset.setActiveConnection(connection);
    return recordset.open(query.sql, query.values);
}
