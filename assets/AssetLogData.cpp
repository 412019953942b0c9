/*
 * Builds the SQL behind the asset log window and the global custom fields. Each log kind is one
 * row of SQL fragments, read at kind less one. AssetLogStatement assembles from that row a SELECT,
 * its joins and a period filter bound as parameters, adding a company filter for the kinds that
 * have a company column. The global-field writes go through AddNumberedRow, WriteRowChange and
 * CommitAssetWrite, with DeleteGlobalFields doing the deletes inside the transaction that
 * RemoveGlobalFields runs.
 */
#include "assets/AssetLogData.h"

#include "assets/AssetCardData.h"
#include "core/DataAccess.h"

#include <QDateTime>
#include <QTime>

const QStringList& AssetLogKindNames()
{
    // Kept in the order of AssetLogKind so that index i names kind i + 1. The query dialog and the
    // log window attach i + 1 as the kind.
    static const QStringList names = {QStringLiteral("修改日志"), QStringLiteral("调拨日志"), QStringLiteral("维修日志"),
                                      QStringLiteral("清理日志"), QStringLiteral("删除日志"), QStringLiteral("借还日志")};
    return names;
}

const QStringList& AssetLogTreeNames()
{
    static const QStringList names = {QStringLiteral("修改"), QStringLiteral("调拨"), QStringLiteral("维修"),
                                      QStringLiteral("清理"), QStringLiteral("删除"), QStringLiteral("借还")};
    return names;
}

AssetLogQuery& LastAssetLogQuery()
{
    static AssetLogQuery query;
    return query;
}

namespace {

// The rows of kLogSql must follow AssetLogKind, since row kind - 1 is read for each kind.
struct LogKindSql {
    const char* columns;       // what SELECT lists
    const char* table;         // the log's table
    bool namesAsset;           // each row's asset and its name joined (AssetOfRowJoin)
    const char* joins;         // further joins, or null
    const char* dateColumn;    // the column the period applies to
    const char* companyColumn; // the column a chosen company filters, or null
};

// Every join is a flat chain of LEFT JOINs, which both engines read alike.
const LogKindSql kLogSql[] = {
    {"资产修改备份.资产编号, 商品信息.名称 AS 资产名称, 部门信息.名称 AS 部门, 资产修改备份.资产数量, "
     "资产修改备份.资产单价, 资产修改备份.资产总价, 资产修改备份.最后修改时间 AS 修改日期",
     "资产修改备份", false,
     "LEFT JOIN 商品信息 ON 资产修改备份.物品编号 = 商品信息.编号 "
     "LEFT JOIN 部门信息 ON 部门信息.编号 = 资产修改备份.使用部门编号 "
     "LEFT JOIN 公司信息 ON 公司信息.编号 = 部门信息.上级",
     "资产修改备份.最后修改时间", "公司信息.编号"},
    {"转移日志.资产编号, 商品信息.名称 AS 资产名称, 转移日志.原使用人, 转移日志.接收人员, 转移日志.原存放地点, "
     "转移日志.现存放地点, 转移日志.原使用部门, 转移日志.现使用部门, 转移日志.使用情况, 转移日志.操作人员, "
     "转移日志.操作时间, 转移日志.备注",
     "转移日志", true, nullptr, "转移日志.操作时间", "固定资产.公司编号"},
    {"维修信息.资产编号, 商品信息.名称 AS 资产名称, 维修信息.修理日期, 维修信息.修理原因, 维修信息.修理费用, "
     "维修信息.修理描述, 员工信息.名称 AS 申请人, 维修信息.备注",
     "维修信息", true, "LEFT JOIN 员工信息 ON 维修信息.申请人 = 员工信息.编号", "维修信息.修理日期",
     "固定资产.公司编号"},
    {"资产编号, 资产名称, 操作人员, 清理人员, 清理日期, 清理方式, 清理原因 AS 备注", "清理日志", false, nullptr,
     "清理日期", nullptr},
    {"资产编号, 资产名称, 操作人员, 删除日期, 删除原因", "删除日志", false, nullptr, "删除日期", nullptr},
    {"资产借还信息.编号, 资产借还信息.资产编号, 资产借还信息.借出日期, 资产借还信息.借出部门, 资产借还信息.借出人, "
     "资产借还信息.批准人, 资产借还信息.拟还日期, 资产借还信息.借用部门, 资产借还信息.借用数量, 资产借还信息.借用人, "
     "资产借还信息.归还日期, 资产借还信息.归还人, COALESCE(资产借还信息.归还备注, 资产借还信息.借出备注) AS 备注",
     "资产借还信息", false, "LEFT JOIN 固定资产 ON 资产借还信息.资产编号 = 固定资产.资产编号", "资产借还信息.借出日期",
     "固定资产.公司编号"},
};

}  // namespace

BoundQuery AssetLogStatement(int kind, const AssetLogPeriod& period)
{
    // Anything outside 1 to 6, such as the 0 the query dialog stores when no kind is chosen, gets
    // an empty statement, which the log window shows as an empty grid.
    if (kind < AssetLogChanges || kind > AssetLogLoans)
        return {};
    const LogKindSql& log = kLogSql[kind - 1];
    BoundQuery statement;
    const QString table = QString::fromUtf8(log.table);
    statement.sql = QStringLiteral("SELECT ") + QString::fromUtf8(log.columns) + QStringLiteral(" FROM ") + table;
    if (log.namesAsset)
        statement.sql += QLatin1Char(' ') + AssetOfRowJoin(table);
    if (log.joins)
        statement.sql += QLatin1Char(' ') + QString::fromUtf8(log.joins);
    statement.sql +=
        QStringLiteral(" WHERE (") + QString::fromUtf8(log.dateColumn) + QStringLiteral(" BETWEEN ? AND ?)");
    // The bounds cover whole days: a one-day period runs from that day's 00:00:00 to its 23:59:59.
    statement.values = {QDateTime(period.start, QTime(0, 0)), QDateTime(period.end, QTime(23, 59, 59))};
    // Kinds with no company column, clearings and deletions, ignore the chosen company. The
    // company is appended after the two dates to match the placeholders' order.
    if (log.companyColumn && period.company != QLatin1String("-1")) {
        statement.sql += QStringLiteral(" AND (") + QString::fromUtf8(log.companyColumn) + QStringLiteral(" = ?)");
        statement.values << period.company;
    }
    return statement;
}

QString GlobalFieldListSql()
{
    return QStringLiteral("SELECT 0 AS 选择, 编号, 名称 FROM 全局定义 ORDER BY ID");
}

GlobalFieldAddResult AddGlobalField(ConnectionObject& connection, const QString& name)
{
    return AddNumberedRow(
        connection, {QStringLiteral("自定义编号"), QStringLiteral("ZDY"), 7, QStringLiteral("全局定义")},
        [&](const QString& code) {
            return connection.execute(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES (?, ?)"), {code, name});
        },
        {.failed = QStringLiteral("添加自定义信息失败！错误信息:"), .toCheck = RecordToCheck(name),
         .tone = WriteResult::Tone::Plain});
}

WriteResult RenameGlobalField(ConnectionObject& connection, const QString& number, const QString& name)
{
    const QString failed = QStringLiteral("修改自定义信息失败！错误信息:");
    // An empty new name would give nothing to look for after a lost commit reply, so the number is
    // named instead.
    return WriteRowChange(connection, QStringLiteral("UPDATE 全局定义 SET 名称 = ? WHERE 编号 = ?"), {name, number},
                          AssetRowGoneMessage(failed),
                          {.failed = failed, .toCheck = RecordToCheck(name.isEmpty() ? number : name)});
}

bool DeleteGlobalFields(ConnectionObject& connection, const QStringList& numbers, bool withValues)
{
    // An empty list succeeds with no statement run, since IN () is not valid SQL.
    if (numbers.isEmpty())
        return true;
    QVariantList values;
    for (const QString& number : numbers)
        values << number;
    const QString in = SqlPlaceholders(numbers.size());
    if (!connection.execute(QStringLiteral("DELETE FROM 全局定义 WHERE 编号 IN (") + in + QLatin1Char(')'), values))
        return false;
    // Both deletes share the same placeholders and values. The values are deleted only after the
    // fields' own delete succeeded, and not at all without withValues.
    return !withValues
           || connection.execute(QStringLiteral("DELETE FROM 自定数据 WHERE 自定编号 IN (") + in + QLatin1Char(')'), values);
}

WriteResult RemoveGlobalFields(ConnectionObject& connection, const QList<QPair<QString, QString>>& fields,
                               bool withValues)
{
    constexpr qsizetype kDeleteBatch = 100;
    QStringList numbers;
    for (const auto& field : fields)
        numbers << field.first;
    FailureWording failure{.failed = QStringLiteral("删除数据出错！\r\n"), .toCheck = QStringLiteral("全局定义")};
    return CommitAssetWrite(connection, failure, [&](WriteResult& work) {
        // Batches hold at most 100 numbers, so 250 fields give deletes of 100, 100 and 50. A
        // failed batch returns false and stops the rest.
        for (qsizetype from = 0; from < numbers.size(); from += kDeleteBatch)
            if (!DeleteGlobalFields(connection, numbers.mid(from, kDeleteBatch), withValues))
                return false;
        // Logging follows all the deletes, so nothing is logged when one fails. The first log line
        // that fails stops further logging, yet the work still returns true.
        for (const auto& field : fields)
            if (!WriteSystemLog(QStringLiteral("删除全局定义") + field.second, &work.logError))
                break;
        return true;
    });
}
