// The tables of stock documents: number series, stock on hand, document
// headers and lines.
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

    // Document headers (库单信息) and their lines (库房明细), one line row per
    // warehouse a line moves stock in; 数量 is signed (negative leaves the
    // warehouse). A column a kind does not write stays NULL.
    TableDef headers{QStringLiteral("库单信息"),
                     {col("ID", T::Identity), col("编号", T::Text), col("经手人", T::Text), col("审核人", T::Text),
                      col("仓库编号", T::Text), col("收货仓编号", T::Text), col("申请人", T::Text),
                      col("供应商编号", T::Text), col("备注", T::LongText), col("操作时间", T::DateTime),
                      col("用户时间", T::DateTime), col("现付金额", T::Money), col("记账", T::Money),
                      col("发票号", T::Text), col("单据类型", T::Int), col("状态", T::Int), col("流程", T::LongText),
                      col("方式", T::Text), col("流程类型", T::Text), col("原单号", T::Text),
                      col("生产日期", T::DateTime)}};
    TableDef lines{QStringLiteral("库房明细"),
                   {col("ID", T::Identity), col("店面编号", T::Text), col("仓库编号", T::Text), col("单据编号", T::Text),
                    col("商品编号", T::Text), col("数量", T::Money), col("单价", T::Money), col("摘要", T::Text),
                    col("状态", T::Int), col("单据类型", T::Int), col("操作日期", T::DateTime), col("发票号", T::Text)}};
    // The names of the document kinds, read by the summaries.
    TableDef kinds{QStringLiteral("单据类型"), {col("ID", T::Identity), col("编号", T::Int), col("名称", T::Text)}};

    std::vector<SchemaChange> documents{
        addTable(headers), addTable(lines), addTable(kinds),
        // Lists select documents by kind, state and date; lines are read by
        // document, by goods item (flows, hiding goods) and by warehouse.
        addIndex(QStringLiteral("库单信息"), {QStringLiteral("单据类型"), QStringLiteral("状态")}),
        addIndex(QStringLiteral("库单信息"), {QStringLiteral("用户时间")}),
        addIndex(QStringLiteral("库单信息"), {QStringLiteral("供应商编号")}),
        addIndex(QStringLiteral("库房明细"), {QStringLiteral("单据编号")}),
        addIndex(QStringLiteral("库房明细"), {QStringLiteral("商品编号")}),
        addIndex(QStringLiteral("库房明细"), {QStringLiteral("仓库编号")})};
    // The names of documents/DocumentKinds' table, which the schema may not
    // include; a test of the documents holds the two equal.
    const char* const kindNames[] = {"入库单",   "出库单",   "装拆单",     "申领单", "调拨单",
                                     "盘点单据", "采购单",   "销售退货单", "销售单", "采购退货单",
                                     "生产入库单", "生产领料单", "领货单",   "报损单"};
    int code = 1;
    for (const char* name : kindNames)
        documents.push_back(addStatement(QStringLiteral("INSERT INTO 单据类型 (编号, 名称) VALUES (?, ?)"),
                                         {code++, QString::fromUtf8(name)}));

    // Requisitions: an employee asks for goods. They move no stock and wait
    // for no approval, so they keep tables of their own.
    TableDef requisitions{QStringLiteral("申领单据"),
                          {col("ID", T::Identity), col("编号", T::Text), col("经手人", T::Text), col("申请人", T::Text),
                           col("操作时间", T::DateTime), col("用户时间", T::DateTime), col("单据类型", T::Int),
                           col("备注", T::LongText), col("状态", T::Int)}};
    TableDef requisitionLines{QStringLiteral("申领明细"),
                              {col("ID", T::Identity), col("单据编号", T::Text), col("商品编号", T::Text),
                               col("数量", T::Money), col("单价", T::Money), col("摘要", T::Text), col("状态", T::Int),
                               col("单据类型", T::Int), col("操作日期", T::DateTime), col("发票号", T::Text)}};
    // Parked counts of the stocktaking window, one header row a count and
    // one line row a grid row; never changed once written. 合并 marks a count
    // listed one row per goods item, whose rows stand for several batches.
    TableDef parked{QStringLiteral("临时盘点单据"),
                    {col("ID", T::Identity), col("编号", T::Text), col("公司编号", T::Text), col("仓库编号", T::Text),
                     col("合并", T::Int)}};
    TableDef parkedLines{QStringLiteral("临时盘点明细"),
                         {col("ID", T::Identity), col("编号", T::Text), col("物品编号", T::Text),
                          col("物品名称", T::Text), col("规格", T::Text), col("单位", T::Text), col("数量", T::Money),
                          col("平均单价", T::Money), col("成本", T::Money), col("发票号", T::Text),
                          col("盘点数量", T::Money), col("摘要", T::Text)}};
    // 编号 of the lines names their count, so it is no key there.
    SchemaChange parkedLinesTable = addTable(parkedLines);
    parkedLinesTable.table.columns[1].unique = false;
    documents.insert(
        documents.end(),
        {addTable(requisitions), addTable(requisitionLines),
         addIndex(QStringLiteral("申领明细"), {QStringLiteral("单据编号")}), addTable(parked), parkedLinesTable,
         addIndex(QStringLiteral("临时盘点明细"), {QStringLiteral("编号")}),
         // The stock on hand, one row per batch, with what the lists show of
         // its goods item and warehouse.
         addView(QStringLiteral("库存状况"),
                 QStringLiteral("SELECT s.ID AS ID, s.公司编号 AS 公司编号, s.仓库编号 AS 仓库编号, w.名称 AS 仓库名称, "
                                "s.商品编号 AS 物品编号, g.名称 AS 物品名称, g.规格 AS 规格, g.单位 AS 单位, "
                                "g.上级 AS 上级, s.发票号 AS 发票号, s.数量 AS 数量, s.单价 AS 平均单价 "
                                "FROM 库存信息 s JOIN 商品信息 g ON g.编号 = s.商品编号 "
                                "LEFT JOIN 仓库信息 w ON w.编号 = s.仓库编号"))});
    steps.push_back({4, std::move(documents)});

    // The stock on hand again, one row per batch, now also with what the
    // stock status searches and shows: the goods item's short name (简称)
    // and origin, the company's name and the batch's value.
    steps.push_back(
        {5,
         {addView(QStringLiteral("库存状况"),
                  QStringLiteral("SELECT s.ID AS ID, s.公司编号 AS 公司编号, c.名称 AS 公司名称, s.仓库编号 AS 仓库编号, "
                                 "w.名称 AS 仓库名称, s.商品编号 AS 物品编号, g.名称 AS 物品名称, g.简称 AS 简称, "
                                 "g.规格 AS 规格, g.单位 AS 单位, g.产地 AS 产地, g.上级 AS 上级, s.发票号 AS 发票号, "
                                 "s.数量 AS 数量, s.单价 AS 平均单价, s.数量 * s.单价 AS 金额 "
                                 "FROM 库存信息 s JOIN 商品信息 g ON g.编号 = s.商品编号 "
                                 "LEFT JOIN 仓库信息 w ON w.编号 = s.仓库编号 "
                                 "LEFT JOIN 公司信息 c ON c.编号 = s.公司编号"))}});

    // Indexes in the order the busiest lists read. SQLite walks the stock
    // status in its list order and reads every column it shows from the
    // index (ID is the row id there), without a sort. A document list keeps
    // a period of one kind and state without reading the other kinds' rows
    // of that period.
    const QStringList stockOrder{QStringLiteral("商品编号"), QStringLiteral("仓库编号"), QStringLiteral("发票号"),
                                 QStringLiteral("公司编号"), QStringLiteral("数量"), QStringLiteral("单价")};
    steps.push_back(
        {9,
         {addIndex(QStringLiteral("库存信息"), stockOrder),
          addIndex(QStringLiteral("库单信息"),
                   {QStringLiteral("单据类型"), QStringLiteral("状态"), QStringLiteral("用户时间")})}});

    // The stock status's index holds the batch's ID as well: PostgreSQL then
    // reads the list from the index alone in the list's order, where it
    // sorted every batch before (on disk, past its working memory).
    steps.push_back({10,
                     {dropIndex(QStringLiteral("库存信息"), stockOrder),
                      addIndex(QStringLiteral("库存信息"), stockOrder + QStringList{QStringLiteral("ID")})}});
}
