// The tables of the application core: the system log, who may see which
// warehouse and which unit's assets, and the schema's own version table.
#include "database/Schema.h"

namespace {
// The functions the program's SQL calls that the server lacks (GETDATE()).
bool createServerFunctions(ConnectionObject& db, QString* error)
{
    for (const QString& sql : db.dialect().serverFunctions()) {
        if (!db.execute(sql)) {
            *error = db.firstErrorText();
            return false;
        }
    }
    return true;
}
}  // namespace

void SystemSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;
    steps.push_back({1,
                     {addRoutine(createServerFunctions),
                      addTable({QStringLiteral("系统日志"),
                                {col("ID", T::Identity), col("公司", T::Text), col("部门", T::Text),
                                 col("操作员", T::Text), col("操作事件", T::LongText), col("时间", T::DateTime)}}),
                      // Warehouses (also the storage places of assets) each employee may see.
                      addTable({QStringLiteral("仓库查看权限"),
                                {col("ID", T::Identity), col("仓库编号", T::Text), col("员工编号", T::Text)}})}});

    // The version table; the companies and departments whose assets each
    // employee may see, which the rights window and the staff window write;
    // both grant tables are read by employee.
    TableDef versions{QString::fromUtf8(kSchemaVersionTable),
                      {col("ID", T::Identity), col("version", T::Int), col("applied", T::DateTime)}};
    versions.columns[1].unique = true;
    versions.columns[1].notNull = true;
    steps.push_back({2,
                     {addTable(versions),
                      addTable({QStringLiteral("资产查看权限"),
                                {col("ID", T::Identity), col("部门编号", T::Text), col("员工编号", T::Text)}}),
                      addIndex(QStringLiteral("仓库查看权限"), {QStringLiteral("员工编号")}),
                      addIndex(QStringLiteral("资产查看权限"), {QStringLiteral("员工编号")})}});

    // The days on which the database was backed up ("yyyyMMdd"), one row a
    // day, listed newest first by ID.
    TableDef backups{QStringLiteral("备份信息"), {col("ID", T::Identity), col("备份记录", T::Text)}};
    backups.columns[1].unique = true;
    steps.push_back({3, {addTable(backups)}});
}
