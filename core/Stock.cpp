#include "core/Stock.h"

#include "core/Globals.h"
#include "platform/data/Procedures.h"

int UpdateStock(ConnectionObject& connection, const QString& operation, const QString& company,
                const QString& warehouse, const QString& goods, const QString& invoice, const QVariant& quantity,
                const QVariant& price)
{
    const std::optional<qint64> result =
        CallProcedure(connection, QStringLiteral("更新库存"),
                      {TextArg(operation), TextArg(company), TextArg(warehouse), TextArg(goods), TextArg(invoice),
                       MoneyArg(quantity), MoneyArg(price)});
    return result ? int(*result) : StockPostFailed;
}

int UpdateStock(const QString& operation, const QString& company, const QString& warehouse, const QString& goods,
                const QString& invoice, const QVariant& quantity, const QVariant& price)
{
    return UpdateStock(gConnection, operation, company, warehouse, goods, invoice, quantity, price);
}
