#include "database/Schema.h"

#include <QCryptographicHash>

namespace {

ColumnDef col(const char* name, ColType type)
{
    return ColumnDef{QString::fromUtf8(name), type, false, false, QString()};
}

std::vector<TableDef> buildTables()
{
    using T = ColType;
    std::vector<TableDef> t;

    // ---- Number series, approval flows, goods and stock on hand ----------
    {
        // The last tail handed out per number series (key and prefix), kept
        // by the procedure 生成尾号.
        TableDef series{QStringLiteral("编号尾号"),
                        {col("ID", T::Identity), col("编号类型", T::Text), col("编号序列", T::Text),
                         col("尾号", T::Int)}};
        for (ColumnDef& c : series.columns)
            if (c.type != T::Identity) {
                c.notNull = true;
                c.defaultSql = c.type == T::Int ? QStringLiteral("0") : QStringLiteral("''");
            }
        series.uniqueKeys = {{QStringLiteral("编号类型"), QStringLiteral("编号序列")}};
        t.push_back(series);

        // One row per approval step: kind flows carry the document kind in
        // 流程类型, named flows their identity in 新流程类型.
        t.push_back({QStringLiteral("流程控制"),
                     {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text),
                      col("审批员名称", T::LongText), col("审批员编号", T::LongText), col("前审批员编号", T::Text),
                      col("流程类型", T::Int), col("新流程类型", T::Text)}});

        // Which named flow a company or department uses for a document kind.
        t.push_back({QStringLiteral("流程绑定"),
                     {col("ID", T::Identity), col("流程类型", T::Text), col("部门编号", T::Text),
                      col("单据类型", T::Int), col("隐性绑定", T::Int)}});

        // Goods categories, goods items and packages (级别 0, 1, 2).
        t.push_back({QStringLiteral("商品信息"),
                     {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("简称", T::Text),
                      col("级别", T::Int), col("上级", T::Text), col("规格", T::Text), col("单位", T::Text),
                      col("单价", T::Money), col("产地", T::Text), col("隐藏", T::Int), col("备注", T::LongText),
                      col("上限", T::Money), col("下限", T::Money)}});

        // Stock on hand, one row per company, warehouse, goods item and batch
        // (发票号); written only by the procedure 更新库存. The key columns
        // hold '' rather than NULL so that the key is unique.
        TableDef stock{QStringLiteral("库存信息"),
                       {col("ID", T::Identity), col("公司编号", T::Text), col("仓库编号", T::Text),
                        col("商品编号", T::Text), col("发票号", T::Text), col("数量", T::Money), col("单价", T::Money)}};
        for (ColumnDef& c : stock.columns)
            if (c.type == T::Text) {
                c.notNull = true;
                c.defaultSql = QStringLiteral("''");
            } else if (c.type == T::Money) {
                c.defaultSql = QStringLiteral("0");
            }
        stock.uniqueKeys = {{QStringLiteral("公司编号"), QStringLiteral("仓库编号"), QStringLiteral("商品编号"),
                             QStringLiteral("发票号")}};
        t.push_back(stock);
    }
    // ---- end of number series, flows, goods and stock ---------------------

    // Staff; the same rows are the user accounts.
    t.push_back({QStringLiteral("员工信息"),
                 {col("ID", T::Identity),     col("编号", T::Text),       col("工号", T::Text),
                  col("名称", T::Text),       col("级别", T::Int),        col("上级", T::Text),
                  col("职位", T::Text),       col("离职", T::Int),        col("店面编号", T::Text),
                  col("性别", T::Int),        col("生日", T::DateTime),   col("身份证", T::Text),
                  col("电话", T::Text),       col("住址", T::Text),       col("籍贯", T::Text),
                  col("经验", T::LongText),   col("简介", T::LongText),   col("英文名", T::Text),
                  col("卡号", T::Text),       col("基本工资", T::Money),  col("福利", T::Money),
                  col("补助", T::Money),      col("部门", T::Text),       col("允许登录", T::Int),
                  col("密码", T::Text),       col("权限", T::LongText),   col("商品权限", T::LongText),
                  col("可搜隐藏商品", T::Int), col("相片", T::Blob)}});

    t.push_back({QStringLiteral("公司信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}});

    t.push_back({QStringLiteral("部门信息"),
                 {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("上级", T::Text)}});

    t.push_back({QStringLiteral("系统日志"),
                 {col("ID", T::Identity), col("公司", T::Text), col("部门", T::Text), col("操作员", T::Text),
                  col("操作事件", T::LongText), col("时间", T::DateTime)}});

    // Warehouses (also the storage places of assets) and who may see them.
    t.push_back({QStringLiteral("仓库信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}});
    t.push_back({QStringLiteral("仓库查看权限"),
                 {col("ID", T::Identity), col("仓库编号", T::Text), col("员工编号", T::Text)}});

    // Every 编号 is a key that other tables refer to.
    for (TableDef& table : t)
        for (ColumnDef& c : table.columns)
            if (c.name == QStringLiteral("编号"))
                c.unique = true;
    return t;
}

// Index names stay within PostgreSQL's 63 bytes.
QString uniqueIndexName(const QString& table, const QString& column)
{
    const QString name = QStringLiteral("ux_%1_%2").arg(table, column);
    if (name.toUtf8().size() <= 60)
        return name;
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("ux_") + QString::fromLatin1(h);
}

QString createTableSql(const TableDef& table, const SqlDialect& dialect)
{
    QStringList defs;
    for (const ColumnDef& c : table.columns) {
        QString def = c.name + QLatin1Char(' ') + dialect.columnType(c.type);
        if (c.notNull)
            def += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty())
            def += QStringLiteral(" DEFAULT ") + c.defaultSql;
        defs << def;
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(table.name, defs.join(QStringLiteral(", ")));
}

bool createObjects(ConnectionObject& connection, QString* error)
{
    const SqlDialect& dialect = connection.dialect();
    auto run = [&](const QString& sql, const QVariantList& params = {}) {
        if (connection.execute(sql, params))
            return true;
        if (error)
            *error = connection.firstErrorText();
        return false;
    };

    if (connection.isPostgres()) {
        // GETDATE() is the server's local time, as on the embedded database
        // (where the data layer registers it on every connection).
        RecordsetObject rs;
        rs.setActiveConnection(connection);
        if (!rs.open(QStringLiteral("SELECT 1 AS found FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                    "WHERE p.proname = 'getdate' AND p.pronargs = 0 AND n.nspname = current_schema()"))) {
            if (error)
                *error = connection.firstErrorText();
            return false;
        }
        if (rs.recordCount() == 0
            && !run(QStringLiteral(
                "CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp(0) LANGUAGE sql AS 'SELECT LOCALTIMESTAMP(0)'")))
            return false;
    }

    for (const TableDef& table : SchemaTables()) {
        if (!run(createTableSql(table, dialect)))
            return false;
        for (const ColumnDef& c : table.columns) {
            if (!c.unique)
                continue;
            if (!run(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                         .arg(uniqueIndexName(table.name, c.name), table.name, c.name)))
                return false;
        }
        for (const QStringList& key : table.uniqueKeys)
            if (!run(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                         .arg(uniqueIndexName(table.name, key.join(QLatin1Char('_'))), table.name,
                              key.join(QStringLiteral(", ")))))
                return false;
    }
    return true;
}

}  // namespace

const std::vector<TableDef>& SchemaTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef* FindTable(const QString& name)
{
    for (const TableDef& t : SchemaTables())
        if (t.name == name)
            return &t;
    return nullptr;
}

bool CreateSchema(ConnectionObject& connection, QString* error)
{
    if (!connection.isOpen()) {
        if (error)
            *error = QStringLiteral("The database connection is not open");
        return false;
    }
    const bool own = !connection.inTransaction();
    if (own && !connection.beginTrans()) {
        if (error)
            *error = connection.firstErrorText();
        return false;
    }
    if (!createObjects(connection, error)) {
        if (own) {
            const QString why = connection.firstErrorText();
            connection.rollbackTrans();
            connection.setErrorText(why);
        }
        return false;
    }
    if (own && !connection.commitTrans()) {
        if (error)
            *error = connection.firstErrorText();
        return false;
    }
    return true;
}
