// The tables of stock documents: number series and stock on hand.
#include "database/Schema.h"

void DocumentsSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;

    // The last tail handed out per number series (key and prefix), kept by
    // the procedure 生成尾号.
    TableDef series{QStringLiteral("编号尾号"),
                    {col("ID", T::Identity), col("编号类型", T::Text), col("编号序列", T::Text), col("尾号", T::Int)}};
    for (ColumnDef& c : series.columns)
        if (c.type != T::Identity) {
            c.notNull = true;
            c.defaultSql = c.type == T::Int ? QStringLiteral("0") : QStringLiteral("''");
        }
    series.uniqueKeys = {{QStringLiteral("编号类型"), QStringLiteral("编号序列")}};

    // Stock on hand, one row per company, warehouse, goods item and batch
    // (发票号); written only by the procedure 更新库存. The key columns hold
    // '' rather than NULL so that the key is unique.
    TableDef stock{QStringLiteral("库存信息"),
                   {col("ID", T::Identity), col("公司编号", T::Text), col("仓库编号", T::Text), col("商品编号", T::Text),
                    col("发票号", T::Text), col("数量", T::Money), col("单价", T::Money)}};
    for (ColumnDef& c : stock.columns)
        if (c.type == T::Text) {
            c.notNull = true;
            c.defaultSql = QStringLiteral("''");
        } else if (c.type == T::Money) {
            c.defaultSql = QStringLiteral("0");
        }
    stock.uniqueKeys = {
        {QStringLiteral("公司编号"), QStringLiteral("仓库编号"), QStringLiteral("商品编号"), QStringLiteral("发票号")}};

    steps.push_back({1, {addTable(series), addTable(stock)}});
}
