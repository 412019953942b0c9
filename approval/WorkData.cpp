/*
 * Builds and runs the home page's queries. The to-do list and its count both prepend their SELECT
 * to one condition from PendingFlowCondition. The birthday queries compare dialect-formatted dates
 * with the server's current date. The stock-alarm count wraps the alarm list as a subquery. Open*
 * functions point a recordset at the caller's connection and open it, while Count* functions
 * return a Lookup from QueryCount. CountHomeCounters turns four counts into display texts and
 * stops once the connection is lost. CountPendingWork runs all five counts and publishes the texts
 * under gWorkLock only when every one was found.
 */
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

// The connection is set before the open, so the statement runs on whichever connection the caller
// passes (a worker's own or the shared one); the result is open's result unchanged.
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
    // With pattern "MM-dd", a 生日 of 1990-03-14 formats as "03-14" and matches any server date
    // formatted as "03-14", whatever the year; with "MM" the whole month matches.
    const SqlDialect& d = connection.dialect();
    return d.formatDate(QStringLiteral("生日"), pattern) + QStringLiteral(" = ")
           + d.formatDate(d.now(), pattern);
}

QString birthdayList(const ConnectionObject& connection, const QString& pattern)
{
    // 生日 is returned as dialect date text under its own column name, while the WHERE still tests
    // the stored column.
    return QStringLiteral("SELECT 名称, %1 AS 生日 FROM 员工信息 WHERE %2")
        .arg(connection.dialect().dateText(QStringLiteral("生日")), birthdayCondition(connection, pattern));
}

QString birthdayCount(const ConnectionObject& connection, const QString& pattern)
{
    return QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM 员工信息 WHERE ") + birthdayCondition(connection, pattern);
}

const QString kToday = QStringLiteral("MM-dd");
const QString kThisMonth = QStringLiteral("MM");

// The ON clause drops goods whose 上限 or 下限 is NULL or 0, and the self-join through 上级 drops goods
// without a parent row. HAVING keeps only sums strictly outside the limits: with 下限 10 and 上限 100,
// a stock of 100 or 10 raises no alarm, but 101 or 9 does.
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
    // The condition carries the bound values; the prepended SELECT has no placeholders, so the
    // values stay aligned with their markers.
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

Lookup<qint64> CountPendingDocuments(ConnectionObject& connection, const FlowUser& user)
{
    const BoundQuery statement = PendingCountStatement(user);
    return QueryCount(connection, statement.sql, statement.values);
}

bool OpenBirthdaysToday(RecordsetObject& rs, const ConnectionObject& connection)
{
    return openOn(rs, connection, birthdayList(connection, kToday));
}

bool OpenBirthdaysThisMonth(RecordsetObject& rs, const ConnectionObject& connection)
{
    return openOn(rs, connection, birthdayList(connection, kThisMonth));
}

Lookup<qint64> CountBirthdaysToday(ConnectionObject& connection)
{
    return QueryCount(connection, birthdayCount(connection, kToday));
}

Lookup<qint64> CountBirthdaysThisMonth(ConnectionObject& connection)
{
    return QueryCount(connection, birthdayCount(connection, kThisMonth));
}

bool OpenStockAlarms(RecordsetObject& rs, const ConnectionObject& connection)
{
    return openOn(rs, connection, kStockAlarmSql);
}

Lookup<qint64> CountStockAlarms(ConnectionObject& connection)
{
    // The grouped list is counted as a derived table, so the count equals the number of alarm rows
    // rather than the number of stock rows.
    return QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM (") + kStockAlarmSql
                                   + QStringLiteral(") 警报"));
}

Lookup<qint64> CountAssets(ConnectionObject& connection)
{
    // The register comes with the fixed-asset edition's tables; until the
    // schema has it there is nothing on record.
    if (!FindTable(kAssetTable))
        return Lookup<qint64>::found(0);
    return QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM ") + kAssetTable);
}

QString WorkCountText(std::optional<qint64> count)
{
    // 42 becomes "   42", 1234567 is cut to "34567", and no value gives five blanks.
    const QString text = QStringLiteral("     ") + (count ? QString::number(*count) : QString());
    return text.right(5);
}

HomeCounterTexts CountHomeCounters(ConnectionObject& connection)
{
    HomeCounterTexts texts;
    // Once the server is found gone, the counts after it are not tried:
    // each would wait for a new session in vain.
    bool serverGone = false;
    // The first failure's words are kept; later failures only update serverGone, and a skipped
    // count leaves an empty text without touching failure.
    const auto count = [&](Lookup<qint64> (*counter)(ConnectionObject&)) {
        if (serverGone)
            return QString();
        const Lookup<qint64> n = counter(connection);
        if (n.isFound())
            return WorkCountText(n.value());
        if (texts.failure.isEmpty())
            texts.failure = n.words();
        // Only a failed count sets the flag; once it is true, every later call returns at the top,
        // so it is never read back as false.
        serverGone = connection.lastFailure() == FailureKind::ConnectionLost;
        return QString();
    };
    // The calls fill the fields in the order toList returns them.
    texts.assets = count(CountAssets);
    texts.birthdaysToday = count(CountBirthdaysToday);
    texts.birthdaysThisMonth = count(CountBirthdaysThisMonth);
    texts.stockAlarms = count(CountStockAlarms);
    return texts;
}

bool CountPendingWork(ConnectionObject& connection, const FlowUser& user)
{
    // All five counts run even after one fails; nothing is published until every one is known.
    const Lookup<qint64> pending = CountPendingDocuments(connection, user);
    const Lookup<qint64> assets = CountAssets(connection);
    const Lookup<qint64> today = CountBirthdaysToday(connection);
    const Lookup<qint64> month = CountBirthdaysThisMonth(connection);
    const Lookup<qint64> alarms = CountStockAlarms(connection);
    // Returning here leaves gWorkResults and gWorkDone exactly as they were.
    if (!pending.isFound() || !assets.isFound() || !today.isFound() || !month.isFound() || !alarms.isFound())
        return false;
    // Handed over in one piece: the start-up sequence never sees half a count.
    QMutexLocker lock(&gWorkLock);
    // The pending count is not among the texts; it only takes part in the test below.
    gWorkResults = QStringList{WorkCountText(assets.value()), WorkCountText(today.value()),
                               WorkCountText(month.value()), WorkCountText(alarms.value())};
    // Assets are left out of this test. The bit is only ever added here, never cleared.
    if (pending.value() > 0 || today.value() > 0 || month.value() > 0 || alarms.value() > 0)
        gWorkDone |= 1;
    return true;
}

bool CountPendingWorkForCurrentUser(ConnectionObject& connection)
{
    return CountPendingWork(connection, CurrentFlowUser());
}
