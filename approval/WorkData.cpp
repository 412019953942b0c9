#include "approval/WorkData.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "database/Schema.h"
#include "platform/data/SqlDialect.h"

namespace {

// The list and the count put the same condition after the same FROM, so
// that they always agree.
const QString kPendingListSelect =
    QStringLiteral("SELECT 单据编号, 发起人, 方式 AS 单据类型, 发起日期, 流程类型 FROM 待办工作 WHERE ");
const QString kPendingCountSelect = QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM 待办工作 WHERE ");

// A count, or nothing when its query failed.
std::optional<qint64> countOf(ConnectionObject& connection, const QString& sql, const QVariantList& values = {})
{
    const qint64 n = QueryCount(connection, sql, values);
    return n < 0 ? std::nullopt : std::optional<qint64>(n);
}

bool openOn(RecordsetObject& rs, const ConnectionObject& connection, const QString& sql,
            const QVariantList& values = {})
{
    rs.setActiveConnection(connection);
    return rs.open(sql, values);
}

// Birthdays compare the month and day (or the month) of 生日 with the
// server's date.
QString birthdayCondition(const ConnectionObject& connection, const QString& pattern)
{
    const SqlDialect& d = connection.dialect();
    return d.formatDate(QStringLiteral("生日"), pattern) + QStringLiteral(" = ")
           + d.formatDate(d.now(), pattern);
}

QString birthdayList(const ConnectionObject& connection, const QString& pattern)
{
    return QStringLiteral("SELECT 名称, %1 AS 生日 FROM 员工信息 WHERE %2")
        .arg(connection.dialect().dateText(QStringLiteral("生日")), birthdayCondition(connection, pattern));
}

QString birthdayCount(const ConnectionObject& connection, const QString& pattern)
{
    return QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM 员工信息 WHERE ") + birthdayCondition(connection, pattern);
}

const QString kToday = QStringLiteral("MM-dd");
const QString kThisMonth = QStringLiteral("MM");

const QString kStockAlarmSql = QStringLiteral(
    "SELECT 库存信息.商品编号, 商品信息.名称, 商品分类.名称 AS 分类名称, SUM(库存信息.数量) AS 现存数量, "
    "商品信息.上限, 商品信息.下限 "
    "FROM 库存信息 INNER JOIN 商品信息 ON 库存信息.商品编号 = 商品信息.编号 "
    "AND COALESCE(商品信息.上限, 0) <> 0 AND COALESCE(商品信息.下限, 0) <> 0 "
    "INNER JOIN 商品信息 商品分类 ON 商品信息.上级 = 商品分类.编号 "
    "GROUP BY 库存信息.商品编号, 商品信息.名称, 商品分类.名称, 商品信息.上限, 商品信息.下限 "
    "HAVING (商品信息.上限 < SUM(库存信息.数量)) OR (商品信息.下限 > SUM(库存信息.数量))");

const QString kAssetTable = QStringLiteral("固定资产");

}  // namespace

BoundQuery PendingListStatement(const FlowUser& user)
{
    BoundQuery statement = PendingFlowCondition(user);
    statement.sql.prepend(kPendingListSelect);
    return statement;
}

BoundQuery PendingCountStatement(const FlowUser& user)
{
    BoundQuery statement = PendingFlowCondition(user);
    statement.sql.prepend(kPendingCountSelect);
    return statement;
}

bool OpenPendingList(RecordsetObject& rs, const ConnectionObject& connection, const FlowUser& user)
{
    const BoundQuery statement = PendingListStatement(user);
    return openOn(rs, connection, statement.sql, statement.values);
}

std::optional<qint64> CountPendingDocuments(ConnectionObject& connection, const FlowUser& user)
{
    const BoundQuery statement = PendingCountStatement(user);
    return countOf(connection, statement.sql, statement.values);
}

bool OpenBirthdaysToday(RecordsetObject& rs, const ConnectionObject& connection)
{
    return openOn(rs, connection, birthdayList(connection, kToday));
}

bool OpenBirthdaysThisMonth(RecordsetObject& rs, const ConnectionObject& connection)
{
    return openOn(rs, connection, birthdayList(connection, kThisMonth));
}

std::optional<qint64> CountBirthdaysToday(ConnectionObject& connection)
{
    return countOf(connection, birthdayCount(connection, kToday));
}

std::optional<qint64> CountBirthdaysThisMonth(ConnectionObject& connection)
{
    return countOf(connection, birthdayCount(connection, kThisMonth));
}

bool OpenStockAlarms(RecordsetObject& rs, const ConnectionObject& connection)
{
    return openOn(rs, connection, kStockAlarmSql);
}

std::optional<qint64> CountStockAlarms(ConnectionObject& connection)
{
    return countOf(connection, QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM (") + kStockAlarmSql
                                   + QStringLiteral(") 警报"));
}

std::optional<qint64> CountAssets(ConnectionObject& connection)
{
    // The register comes with the fixed-asset edition's tables; until the
    // schema has it there is nothing on record.
    if (!FindTable(kAssetTable))
        return 0;
    return countOf(connection, QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM ") + kAssetTable);
}

QString WorkCountText(std::optional<qint64> count)
{
    const QString text = QStringLiteral("     ") + (count ? QString::number(*count) : QString());
    return text.right(5);
}

HomeCounterTexts CountHomeCounters(ConnectionObject& connection)
{
    HomeCounterTexts texts;
    // Once the server is found gone, the counts after it are not tried:
    // each would wait for a new session in vain.
    bool serverGone = false;
    const auto count = [&](std::optional<qint64> (*counter)(ConnectionObject&)) {
        const std::optional<qint64> n = serverGone ? std::nullopt : counter(connection);
        if (n)
            return WorkCountText(n);
        if (texts.failure.isEmpty())
            texts.failure = connection.firstErrorText();
        serverGone = serverGone || connection.lastFailure() == FailureKind::ConnectionLost;
        return QString();
    };
    texts.assets = count(CountAssets);
    texts.birthdaysToday = count(CountBirthdaysToday);
    texts.birthdaysThisMonth = count(CountBirthdaysThisMonth);
    texts.stockAlarms = count(CountStockAlarms);
    return texts;
}

bool CountPendingWork(ConnectionObject& connection, const FlowUser& user)
{
    const std::optional<qint64> pending = CountPendingDocuments(connection, user);
    const std::optional<qint64> assets = CountAssets(connection);
    const std::optional<qint64> today = CountBirthdaysToday(connection);
    const std::optional<qint64> month = CountBirthdaysThisMonth(connection);
    const std::optional<qint64> alarms = CountStockAlarms(connection);
    if (!pending || !assets || !today || !month || !alarms)
        return false;
    // Handed over in one piece: the start-up sequence never sees half a count.
    QMutexLocker lock(&gWorkLock);
    gWorkResults = QStringList{WorkCountText(assets), WorkCountText(today), WorkCountText(month),
                               WorkCountText(alarms)};
    if (*pending > 0 || *today > 0 || *month > 0 || *alarms > 0)
        gWorkDone |= 1;
    return true;
}

bool CountPendingWorkForCurrentUser(ConnectionObject& connection)
{
    return CountPendingWork(connection, CurrentFlowUser());
}
