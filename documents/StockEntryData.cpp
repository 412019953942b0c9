/*
 * Holds the SQL of the stock entry windows. The list queries are returned as text for the window's
 * combo fillers. The header look-up opens its own record set on the given connection. The line
 * loaders open a record set the caller has already given its connection, with the values bound in
 * the order their placeholders appear.
 */
#include "documents/StockEntryData.h"

#include "core/DataAccess.h"

QString PartnerChoicesSql() { return QStringLiteral("SELECT 编号, 名称 FROM 供应商信息 WHERE 级别 = 1 ORDER BY ID"); }

QString OperationMethodsSql() { return QStringLiteral("SELECT 编号, 名称 FROM 操作方式 WHERE 类型 = ? ORDER BY ID"); }

Lookup<SourceDocumentHeader> LoadSourceDocumentHeader(ConnectionObject& connection, const QString& number)
{
    // A local record set, so a look-up never disturbs the window's own line record set.
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    // The LEFT JOINs keep the document row when it names no applicant or no supplier, so its
    // warehouse is still read.
    const bool opened = rs.open(
        QStringLiteral("SELECT 员工信息.编号 AS 员工编号, 员工信息.名称 AS 员工名称, 供应商信息.编号 AS 企业编号, "
                       "供应商信息.名称 AS 企业名称, 库单信息.仓库编号 AS 仓库编号 FROM 库单信息 "
                       "LEFT JOIN 员工信息 ON 库单信息.申请人 = 员工信息.编号 "
                       "LEFT JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 WHERE 库单信息.编号 = ?"),
        {number});
    // Three outcomes: failedOn carries the connection's error, none means no document has that
    // number, found carries the header.
    if (!opened)
        return Lookup<SourceDocumentHeader>::failedOn(connection);
    if (!rs.hasRow())
        return Lookup<SourceDocumentHeader>::none();
    SourceDocumentHeader header;
    header.warehouse = rs.text(QStringLiteral("仓库编号"));
    // When both an employee and a partner are named, the employee wins. When neither is named,
    // partyKind stays Unset and the caller leaves the party as it was.
    if (!rs.text(QStringLiteral("员工编号")).isEmpty()) {
        header.partyCode = rs.text(QStringLiteral("员工编号"));
        header.partyName = rs.text(QStringLiteral("员工名称"));
        header.partyKind = ReceiverKind::Employee;
    } else if (!rs.text(QStringLiteral("企业编号")).isEmpty()) {
        header.partyCode = rs.text(QStringLiteral("企业编号"));
        header.partyName = rs.text(QStringLiteral("企业名称"));
        header.partyKind = ReceiverKind::Partner;
    }
    return Lookup<SourceDocumentHeader>::found(header);
}

bool OpenSourceDocumentLines(RecordsetObject& lines, LineStyle style, const QString& number,
                             const QString& warehouse, const QString& company)
{
    // ABS makes quantities and amounts positive whatever sign they were stored with. 行号 is 1 on
    // every row; the window numbers the rows again after copying them.
    const QString head = QStringLiteral(
        "SELECT 1 AS 行号, 库房明细.商品编号 AS 编号, 商品信息.名称 AS 名称, 商品信息.规格 AS 规格, "
        "商品信息.单位 AS 单位, ABS(库房明细.数量) AS 数量, 库房明细.单价 AS 单价, "
        "ABS(库房明细.数量 * 库房明细.单价) AS 金额, ");
    const QString tail = QStringLiteral(
        " FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
        "WHERE 库房明细.单据编号 = ? ORDER BY 库房明细.ID");
    // The column order has to match the grid of the style, because the window copies the values by
    // position. Non-issue styles end with 摘要 and bind only the number.
    if (style != LineStyle::Issue)
        return lines.open(head + QStringLiteral("库房明细.摘要 AS 摘要") + tail, {number});
    // The company and warehouse placeholders come before the number in the SQL, hence this bind
    // order. COALESCE matches a line without a batch to stock rows with an empty 发票号, and the
    // outer COALESCE gives 0 when no stock row exists.
    return lines.open(head +
                          QStringLiteral("库房明细.发票号 AS 发票号, 库房明细.摘要 AS 摘要, "
                                         "COALESCE((SELECT SUM(库存信息.数量) FROM 库存信息 "
                                         "WHERE 库存信息.公司编号 = ? AND 库存信息.仓库编号 = ? "
                                         "AND 库存信息.商品编号 = 库房明细.商品编号 "
                                         "AND 库存信息.发票号 = COALESCE(库房明细.发票号, '')), 0) AS 库存数量") +
                          tail,
                      {company, warehouse, number});
}

bool OpenPreloadLines(RecordsetObject& lines, const QStringList& numbers)
{
    // No query is run for an empty list, so an empty IN list is never built.
    if (numbers.isEmpty())
        return false;
    // SqlPlaceholders(n) supplies one placeholder per number, bound in list order.
    QVariantList values;
    for (const QString& number : numbers)
        values << number;
    // The average price is divided as floating point on both engines (not
    // as the server's decimal division).
    const QString sql =
        QStringLiteral(
            "SELECT 1 AS 行号, 库房明细.商品编号 AS 编号, 商品信息.名称 AS 名称, 商品信息.规格 AS 规格, "
                "商品信息.单位 AS 单位, SUM(ABS(库房明细.数量)) AS 数量, "
                "CAST(SUM(ABS(库房明细.数量) * 库房明细.单价) AS DOUBLE PRECISION) "
                "/ CAST(SUM(ABS(库房明细.数量)) AS DOUBLE PRECISION) AS 单价, "
                "SUM(ABS(库房明细.数量) * 库房明细.单价) AS 金额, 库房明细.发票号 AS 发票号, 库房明细.摘要 AS 摘要, "
                "库存信息.数量 AS 库存数量 "
                "FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
                "LEFT OUTER JOIN 库存信息 ON 库房明细.商品编号 = 库存信息.商品编号 "
                "AND COALESCE(库房明细.发票号, '') = 库存信息.发票号 AND 库房明细.仓库编号 = 库存信息.仓库编号 "
                "AND COALESCE(库房明细.店面编号, '') = 库存信息.公司编号 "
                "INNER JOIN 库单信息 ON 库房明细.仓库编号 = 库单信息.仓库编号 AND 库房明细.单据编号 = 库单信息.编号 "
                "WHERE (ABS(库房明细.数量) <> 0) AND (库单信息.编号 IN (")
            + SqlPlaceholders(numbers.size())
            + QStringLiteral(
                "))"
                " GROUP BY 库房明细.商品编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 库房明细.发票号, "
                "库房明细.摘要, 库存信息.数量 ORDER BY 库房明细.商品编号, 库房明细.发票号, 库房明细.摘要");
    // ABS(数量) <> 0 keeps every group's quantity sum above zero, so the average never divides by
    // zero. For example, 2 at 10 and 3 at 5 give 金额 35, 数量 5 and 单价 7. The join to 库单信息 keeps only
    // lines in their document's warehouse.
    return lines.open(sql, values);
}
