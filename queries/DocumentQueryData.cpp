/*
 * Builds the bound SQL texts behind the document lists, the number search and the goods summary of
 * chosen documents. DocumentListQuery joins three things: a kind group's select list from
 * groupSelect, the kinds from groupKinds and a state condition, then adds optional date, warehouse
 * and handler conditions. Two criteria records live here, one per list mode. DocumentQueryWindow
 * writes the last query's choices into them, the lists read them, and ResetDocListCriteria puts
 * both back to their defaults. Each builder appends its values in the same order as the ? marks it
 * adds, so a condition and its value must always be added together.
 */
#include "queries/DocumentQueryData.h"

#include "core/DataAccess.h"

namespace {

// Criteria of the whole list (DocListMode::All, and any mode other than Mine).
DocListCriteria g_listCriteria;
// Criteria of the user's own list (DocListMode::Mine).
DocListCriteria g_myCriteria;

// 审核人 as the list shows it: the approver's name, or for a document
// approved in several steps (their numbers stored as "E1,E2") every
// approver's name, in the order of the staff list.
const QString kApproverNames = QStringLiteral(
    "CASE WHEN REPLACE(库单信息.审核人, ',', '') <> 库单信息.审核人 THEN "
    "(SELECT STRING_AGG(审核人员.名称, ',') FROM (SELECT 员工信息.名称 AS 名称 FROM 员工信息 "
    "WHERE REPLACE(',' || 库单信息.审核人 || ',', ',' || 员工信息.编号 || ',', '') <> ',' || 库单信息.审核人 || ',' "
    "ORDER BY 员工信息.ID) 审核人员) "
    "ELSE 审核人信息.名称 END AS 审核人");

// The select list and joins of each kind group, before WHERE.
QString groupSelect(int group)
{
    // Groups 5 and 13 share the transfer select. Groups 6 and 14 have no approver column. Any
    // other number gives an empty text, which DocumentListQuery turns into an empty query.
    switch (group) {
    case 1:
        return QStringLiteral(
            "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, 经手人信息.名称 AS 经手人, ")
               + kApproverNames + QStringLiteral(", "
            "仓库信息.名称 AS 进货仓库, 供应商信息.名称 AS 供应商, 库单信息.用户时间 AS 入库日期, 库单信息.发票号 AS 发票号, "
            "库单信息.方式 AS 入库方式, 库单信息.记账 + 库单信息.现付金额 AS 金额, 库单信息.备注 AS 备注, 库单信息.状态 AS 状态 "
            "FROM 库单信息 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 审核人信息 ON 库单信息.审核人 = 审核人信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号");
    case 2:
        return QStringLiteral(
            "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, COALESCE(申请人信息.名称, 供应商信息.名称) AS 收货方, "
            "经手人信息.名称 AS 经手人, ")
               + kApproverNames + QStringLiteral(", 仓库信息.名称 AS 发货仓库, 库单信息.用户时间 AS 出库日期, "
            "库单信息.方式 AS 出库方式, 库单信息.记账 + 库单信息.现付金额 AS 金额, 库单信息.备注 AS 备注, 库单信息.状态 AS 状态 "
            "FROM 库单信息 LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 申请人信息 ON 库单信息.申请人 = 申请人信息.编号 "
            "LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 审核人信息 ON 库单信息.审核人 = 审核人信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号");
    case 3:
        return QStringLiteral(
            "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, 经手人信息.名称 AS 经手人, ")
               + kApproverNames + QStringLiteral(", "
            "仓库信息.名称 AS 操作仓库, 库单信息.用户时间 AS 装拆日期, 库单信息.备注 AS 备注, 库单信息.状态 AS 状态 "
            "FROM 库单信息 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 审核人信息 ON 库单信息.审核人 = 审核人信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号");
    case 5:
    case 13:
        return QStringLiteral(
            "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, 经手人信息.名称 AS 经手人, ")
               + kApproverNames + QStringLiteral(", "
            "仓库信息.名称 AS 出货仓库, 收货仓库.名称 AS 收货仓库, 库单信息.用户时间 AS 调拨日期, 库单信息.备注 AS 备注, "
            "库单信息.状态 AS 状态 "
            "FROM 库单信息 LEFT OUTER JOIN 仓库信息 AS 收货仓库 ON 库单信息.收货仓编号 = 收货仓库.编号 "
            "LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 审核人信息 ON 库单信息.审核人 = 审核人信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号");
    case 6:
        return QStringLiteral(
            "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, 经手人信息.名称 AS 经手人, 仓库信息.名称 AS 盘点仓库, "
            "库单信息.用户时间 AS 盘点日期, 库单信息.备注 AS 备注, 库单信息.状态 AS 状态 "
            "FROM 库单信息 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号");
    case 14:
        return QStringLiteral(
            "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, 经手人信息.名称 AS 经手人, 仓库信息.名称 AS 报损仓库, "
            "库单信息.用户时间 AS 上报日期, 库单信息.记账 + 库单信息.现付金额 AS 金额, 库单信息.备注 AS 备注, "
            "库单信息.状态 AS 状态 "
            "FROM 库单信息 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
            "LEFT OUTER JOIN 员工信息 AS 经手人信息 ON 库单信息.经手人 = 经手人信息.编号");
    default:
        return QString();
    }
}

// Groups 1 and 2 stand for several document kinds. Any other group is the single kind of the same
// number, so group 5 becomes "单据类型 = 5".
QString groupKinds(int group)
{
    switch (group) {
    case 1:
        return QStringLiteral("(库单信息.单据类型 in (1,7,8,11))");
    case 2:
        return QStringLiteral("(库单信息.单据类型 in (2,9,10,12))");
    default:
        return QStringLiteral("(库单信息.单据类型 = %1)").arg(group);
    }
}

// Processed leaves the switch and shares the final return with any value not handled, so it
// selects states 1 and 3 together.
QString stateCondition(DocStateFilter state)
{
    switch (state) {
    case DocStateFilter::Rejected:
        return QStringLiteral("(库单信息.状态 = 2)");
    case DocStateFilter::Waiting:
        return QStringLiteral("(库单信息.状态 = 0)");
    case DocStateFilter::Processed:
        break;
    }
    return QStringLiteral("(库单信息.状态 in (1,3))");
}

// Callers bind one value for this condition, the user's code, right after adding it.
QString warehouseGranted() { return WarehouseVisibleCondition(QStringLiteral("库单信息.仓库编号")); }

// The IN list of the document numbers, each bound.
QString numberList(const QStringList& numbers, QVariantList& values)
{
    // Each number is bound in list order. The returned placeholder text goes inside IN ( ), so an
    // empty list must be caught before this is called.
    for (const QString& number : numbers)
        values << number;
    return SqlPlaceholders(numbers.size());
}

}  // namespace

// Returns a reference, so what a caller writes stays until the next query or ResetDocListCriteria.
DocListCriteria& DocListCriteriaOf(DocListMode mode)
{
    return mode == DocListMode::Mine ? g_myCriteria : g_listCriteria;
}

void ResetDocListCriteria()
{
    g_listCriteria = DocListCriteria();
    g_myCriteria = DocListCriteria();
}

// The WHERE clause always starts with the state and kind conditions, which bind nothing. The
// values that follow are bound in this order: the two dates, then the warehouse code or the user,
// then the user again when ownOnly.
BoundQuery DocumentListQuery(int kindGroup, DocStateFilter state, const DocListCriteria& criteria,
                             const QString& user, bool ownOnly)
{
    const QString select = groupSelect(kindGroup);
    // An unknown group returns a default BoundQuery rather than SQL without a select list.
    if (select.isEmpty())
        return {};
    BoundQuery q;
    QStringList where{stateCondition(state), groupKinds(kindGroup)};
    // The date condition is added only when a start is set. With no valid end, the start day is
    // also the end, so the range runs from 00:00:00 to 23:59:59 of that one day.
    if (criteria.start.isValid()) {
        where << QStringLiteral("(库单信息.用户时间 BETWEEN ? AND ?)");
        const QDate end = criteria.end.isValid() ? criteria.end : criteria.start;
        q.values << QDateTime(criteria.start, QTime(0, 0)) << QDateTime(end, QTime(23, 59, 59));
    }
    // The string "-1" stands for every warehouse. Any other code binds that one warehouse
    // directly, and the visibility condition is not added in that case.
    if (criteria.warehouse != QStringLiteral("-1")) {
        where << QStringLiteral("(库单信息.仓库编号 = ?)");
        q.values << criteria.warehouse;
    } else {
        where << warehouseGranted();
        q.values << user;
    }
    if (ownOnly) {
        where << QStringLiteral("(库单信息.经手人 = ?)");
        q.values << user;
    }
    // Rows are ordered by the user time and then by number, so documents of the same moment still
    // keep a fixed order.
    q.sql = select + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))
            + QStringLiteral(" ORDER BY 库单信息.用户时间, 库单信息.编号");
    return q;
}

// Counts one byte for each character below 0x80 and two for any other. For example, "ab" makes 2
// (too short), "abc" makes 3, and "中a" makes 3, which is enough.
bool SearchTextLongEnough(const QString& text)
{
    int bytes = 0;
    for (QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes >= 3;
}

// The All and Mine branches put their conditions in different orders, so each branch binds its
// values in its own order.
BoundQuery DocumentSearchQuery(const QString& text, DocListMode mode, const QString& user, bool ownOnly)
{
    // replace() takes its text literally on both engines, and case counts:
    // "%", "_" and quotes are only characters of a number here.
    const QString holds = QStringLiteral("(LENGTH(REPLACE(库单信息.编号, ?, '')) < LENGTH(库单信息.编号))");
    // The amount here is 记账 alone, while the kind-group lists show 记账 + 现付金额.
    const QString select = QStringLiteral(
        "SELECT 库单信息.单据类型 AS 单据类型, 库单信息.编号 AS 编号, 仓库信息.名称 AS 操作仓库, 经手人.名称 AS 经手人, "
        "库单信息.用户时间 AS 处理时间, 库单信息.记账 AS 金额, 库单信息.方式 AS 单据名称, 库单信息.备注 AS 备注");
    // Inner joins: a document without a matching handler or warehouse row is never found by the
    // search.
    const QString from = QStringLiteral(
        " FROM 库单信息 INNER JOIN 员工信息 AS 经手人 ON 库单信息.经手人 = 经手人.编号 "
        "INNER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 WHERE ");
    BoundQuery q;
    // The user's own list has no state or warehouse condition. The handler ? comes before the text
    // ?, so the values are the user, then the text.
    if (mode == DocListMode::Mine) {
        q.sql = select + from + QStringLiteral("(库单信息.经手人 = ?) AND ") + holds;
        q.values << user << text;
    } else {
        // Only the whole list gets the state column. State > 0 leaves out documents that are still
        // waiting. The text is bound before the user, matching holds followed by the warehouse
        // condition.
        q.sql = select + QStringLiteral(", 库单信息.状态 AS 状态") + from + QStringLiteral("(库单信息.状态 > 0) AND ")
                + holds + QStringLiteral(" AND ") + warehouseGranted();
        q.values << text << user;
        // Added after the warehouse condition, so this user value is bound last.
        if (ownOnly) {
            q.sql += QStringLiteral(" AND (库单信息.经手人 = ?)");
            q.values << user;
        }
    }
    // Results are capped at 999 rows, in number order.
    q.sql += QStringLiteral(" ORDER BY 库单信息.编号 LIMIT 999");
    return q;
}

BoundQuery GoodsSummaryQuery(const QStringList& numbers)
{
    // An empty list returns an empty query, since "IN ()" would not be valid SQL.
    if (numbers.isEmpty())
        return {};
    BoundQuery q;
    // The numbers are the only bound values, so the placeholders line up with them directly.
    const QString list = numberList(numbers, q.values);
    // A goods item whose category row is missing falls out of the inner
    // join inside the outer one: its name and category show empty, its
    // quantity and amount still count.
    q.sql = QStringLiteral(
                "SELECT 库房明细.商品编号 AS 商品编号, 商品信息.名称 AS 商品名称, SUM(ABS(库房明细.数量)) AS 数量, "
                "SUM(ABS(库房明细.数量) * 库房明细.单价) AS 金额, 商品类别.名称 AS 商品类别, 单据类型.名称 AS 单据类型 "
                "FROM 单据类型 INNER JOIN (库单信息 INNER JOIN 库房明细 ON 库单信息.编号 = 库房明细.单据编号 "
                "AND 库单信息.仓库编号 = 库房明细.仓库编号) ON 单据类型.编号 = 库单信息.单据类型 "
                "LEFT OUTER JOIN (商品信息 AS 商品类别 INNER JOIN 商品信息 ON 商品类别.编号 = 商品信息.上级) "
                "ON 库房明细.商品编号 = 商品信息.编号 "
                "WHERE 库单信息.编号 IN (")
            + list
            + QStringLiteral(") GROUP BY 库房明细.商品编号, 商品信息.名称, 商品类别.名称, 单据类型.名称 "
                             "ORDER BY 库房明细.商品编号, 单据类型.名称");
    // ABS makes issues count as positive quantities. Detail rows join on both the document number
    // and the warehouse. Grouping by kind name gives a goods item one row for each document kind
    // it appears in.
    return q;
}
