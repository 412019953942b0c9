/*
 * Supplies each variant's window texts and builds its report statement. DetailWindow reads the
 * texts once in its constructor and calls DetailQuery on every 查询 with the dates and warehouse
 * from its controls.
 */
#include "plugins/detail/DetailData.h"

#include "core/DataAccess.h"

#include <QDateTime>
#include <QTime>

DetailTexts DetailTextsOf(DetailVariant variant)
{
    // Any variant other than Issue gets the stock-in texts.
    if (variant == DetailVariant::Issue)
        return {QStringLiteral("IssueDetailWindow"), QStringLiteral("出库明细"), QStringLiteral("　 物品出库明细表"),
                QStringLiteral("物品出库明细表")};
    return {QStringLiteral("ReceiptDetailWindow"), QStringLiteral("入库明细"), QStringLiteral("　 物品入库明细表"),
            QStringLiteral("物品入库明细表")};
}

BoundQuery DetailQuery(DetailVariant variant, const QDate& from, const QDate& to, const QString& employee,
                       const QString& warehouse)
{
    // Stock-out lines are stored with negative quantities.
    const bool issue = variant == DetailVariant::Issue;
    const QString quantity = issue ? QStringLiteral("ABS(库房明细.数量)") : QStringLiteral("库房明细.数量");
    const QString lines = issue ? QStringLiteral("库房明细.数量 < 0") : QStringLiteral("库房明细.数量 > 0");
    // %1 appears twice, so quantity and amount share one sign rule. A stock-out line with 数量 -3
    // and 单价 5 shows 3 and 15. Values are bound in order: the two dates, then employee, whose
    // placeholder must lie in the warehouse condition.
    QString sql =
        QStringLiteral("SELECT 商品信息.名称 AS 货品名称, COALESCE(供应商信息.名称, '') AS 供货单位, "
                       "库单信息.方式 AS 业务类型, %1 AS 数量, 库房明细.单价 * %1 AS 金额, 库单信息.用户时间 AS 开单日期, "
                       "仓库信息.名称 AS 仓库, 库单信息.发票号 AS 发票号, 库单信息.编号 AS 单号 "
                       "FROM 库单信息 JOIN 库房明细 ON 库单信息.编号 = 库房明细.单据编号 "
                       "JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                       "JOIN 仓库信息 ON 库房明细.仓库编号 = 仓库信息.编号 "
                       "LEFT JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 "
                       "WHERE 库单信息.状态 = 1 AND %2 AND 库单信息.用户时间 BETWEEN ? AND ? AND %3")
            .arg(quantity, lines, WarehouseVisibleCondition(QStringLiteral("库房明细.仓库编号")));
    // The end at 23:59:59 makes the last day whole, so from equal to to lists exactly that day.
    QVariantList values{QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)), employee};
    // An empty warehouse adds no condition. The appended ? comes last, and so does its value.
    if (!warehouse.isEmpty()) {
        sql += QStringLiteral(" AND 库房明细.仓库编号 = ?");
        values << warehouse;
    }
    sql += QStringLiteral(" ORDER BY 开单日期 DESC, 供货单位");
    return {sql, values};
}
