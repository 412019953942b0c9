#include "approval/StockStatusData.h"

#include "core/Pinyin.h"
#include "core/TextHelpers.h"
#include "platform/data/SqlDialect.h"

namespace {

// Batches emptied by stock-outs stay in the stock table; the list shows
// only those that hold something.
const QString kSelect = QStringLiteral("SELECT * FROM 库存状况 WHERE 数量 <> 0");
// The user's warehouses looked up once, not once a batch.
const QString kVisible =
    QStringLiteral(" AND 仓库编号 IN (SELECT 仓库编号 FROM 仓库查看权限 WHERE 员工编号 = ?)");
const QString kOrder = QStringLiteral(" ORDER BY 物品编号, 仓库编号, 发票号");

}  // namespace

BoundQuery StockStatusAll(const QString& employee)
{
    return {kSelect + kVisible + kOrder, {employee}};
}

BoundQuery StockStatusOfCategory(const QString& employee, const QString& category)
{
    return {kSelect + QStringLiteral(" AND 上级 = ?") + kVisible + kOrder, {category, employee}};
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
        return StockStatusAll(employee);
    return {kSelect + QStringLiteral(" AND ") + dialect.likeNoCase(column, QStringLiteral("?")) + kLikeEscape +
                kVisible + kOrder,
            {LikeContainsPattern(key), employee}};
}
