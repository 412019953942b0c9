#include "queries/StockStatusData.h"

#include "core/Pinyin.h"
#include "core/TextHelpers.h"
#include "platform/data/SqlDialect.h"

namespace {

// Batches emptied by stock-outs stay in the stock table; the list shows
// only those that hold something.
const QString kSelect = QStringLiteral("SELECT * FROM 库存状况 WHERE 数量 <> 0");
// The user's warehouses looked up once, not once a batch.
QString visible(const SqlDialect& dialect)
{
    return QStringLiteral(" AND ") +
           dialect.inSubquery(QStringLiteral("仓库编号"),
                              QStringLiteral("SELECT 仓库编号 FROM 仓库查看权限 WHERE 员工编号 = ?"));
}
const QString kOrder = QStringLiteral(" ORDER BY 物品编号, 仓库编号, 发票号");

}  // namespace

BoundQuery StockStatusAll(const SqlDialect& dialect, const QString& employee)
{
    return {kSelect + visible(dialect) + kOrder, {employee}};
}

BoundQuery StockStatusOfCategory(const SqlDialect& dialect, const QString& employee, const QString& category)
{
    return {kSelect + QStringLiteral(" AND 上级 = ?") + visible(dialect) + kOrder, {category, employee}};
}

bool IsWideText(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return true;
    return false;
}

BoundQuery StockStatusSearch(const SqlDialect& dialect, const QString& employee, const QString& text)
{
    const bool byName = IsWideText(text);
    const QString column = byName ? QStringLiteral("物品名称") : QStringLiteral("简称");
    const QString key = byName ? text : PinyinInitials(text);
    // LIKE '%%' would still leave out goods without a short name (NULL).
    if (key.isEmpty())
        return StockStatusAll(dialect, employee);
    return {kSelect + QStringLiteral(" AND ") + dialect.likeNoCase(column, QStringLiteral("?")) + kLikeEscape +
                visible(dialect) + kOrder,
            {LikeContainsPattern(key), employee}};
}
