#include "core/Stock.h"

#include "core/Globals.h"

int UpdateStock(ConnectionObject& connection, const QString& operation, const QString& company,
                const QString& warehouse, const QString& goods, const QString& invoice, const QVariant& quantity,
                const QVariant& price)
{
    CommandObject cmd;
    cmd.setActiveConnection(connection);
    cmd.setCommandText(QStringLiteral("更新库存"));
    cmd.setCommandType(adCmdStoredProc);
    cmd.setPrepared(true);
    cmd.appendParameter(QStringLiteral("RETURN"), adInteger, adParamOutput);
    cmd.appendParameter(QStringLiteral("@操作类型"), adVarChar, adParamInput, 50, operation);
    cmd.appendParameter(QStringLiteral("@公司编号"), adVarChar, adParamInput, 50, company);
    cmd.appendParameter(QStringLiteral("@仓库编号"), adVarChar, adParamInput, 50, warehouse);
    cmd.appendParameter(QStringLiteral("@商品编号"), adVarChar, adParamInput, 50, goods);
    cmd.appendParameter(QStringLiteral("@发票号"), adVarChar, adParamInput, 50, invoice);
    cmd.appendParameter(QStringLiteral("@数量"), adCurrency, adParamInput, 50, quantity);
    cmd.appendParameter(QStringLiteral("@单价"), adCurrency, adParamInput, 50, price);
    if (!cmd.execute())
        return StockPostFailed;
    bool ok = false;
    const int result = cmd.parameterValue(0).toInt(&ok);
    if (!ok) {
        connection.setErrorText(QStringLiteral("更新库存没有返回结果"));
        return StockPostFailed;
    }
    return result;
}

int UpdateStock(const QString& operation, const QString& company, const QString& warehouse, const QString& goods,
                const QString& invoice, const QVariant& quantity, const QVariant& price)
{
    return UpdateStock(gConnection, operation, company, warehouse, goods, invoice, quantity, price);
}
