/*
 * Posts stock movements through the stored procedure 更新库存 and locks the batches a write will post
 * to. UpdateStock passes its seven values to CallProcedure as text and money arguments.
 * HoldStockKeys sorts the keys, joins each into one value and hands them all to LockValuesInOrder
 * on 库存信息. BeyondLargestStockText words the StockBeyondLargest refusal.
 */
#include "core/Stock.h"

#include "core/DataAccess.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/Procedures.h"

int UpdateStock(ConnectionObject& connection, const QString& operation, const QString& company,
                const QString& warehouse, const QString& goods, const QString& invoice, const QVariant& quantity,
                const QVariant& price)
{
    const std::optional<qint64> result =
        CallProcedure(connection, QStringLiteral("更新库存"),
                      {TextArg(operation), TextArg(company), TextArg(warehouse), TextArg(goods), TextArg(invoice),
                       MoneyArg(quantity), MoneyArg(price)});
    // The procedure's number passes through unchanged, so 0 to 3 match StockPostResult; a call
    // that gave no result becomes StockPostFailed.
    return result ? int(*result) : StockPostFailed;
}

QString BeyondLargestStockText(const ConnectionObject& connection, const QString& name, const QString& batch)
{
    const QString named = batch.isEmpty() ? name : name + QLatin1Char(':') + batch;
    return named + QStringLiteral("入库后库存数量或金额") + MoneyTooLargeText(connection.dialect()) +
           QStringLiteral("，不能入库！");
}

bool HoldStockKeys(ConnectionObject& connection, std::vector<StockKey> keys)
{
    // Sorting first makes writers that share keys take them in one order.
    SortByStockKey(keys, [](const StockKey& key) { return key; });
    QList<ColumnValue> values;
    values.reserve(qsizetype(keys.size()));
    for (const StockKey& k : keys)
        values.append({QStringLiteral("公司编号,仓库编号,商品编号,发票号"),
                       QStringList{k.company, k.warehouse, k.goods, k.batch}.join(QChar(0x1f))});
    return LockValuesInOrder(connection, QStringLiteral("库存信息"), values);
}
