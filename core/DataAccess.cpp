#include "core/DataAccess.h"

#include "platform/data/Transaction.h"

#include "core/Globals.h"
#include "core/Numbering.h"
#include "core/WriteResult.h"
#include "platform/text/Gbk.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/data/SqlDialect.h"

#include <QCryptographicHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <vector>

void ShowQueryError(const ConnectionObject& connection) { ShowQueryError(connection.firstErrorText()); }

void ShowQueryError(const QString& reason)
{
    Runtime::instance().message(QueryErrorMessage(reason), MB_ICONINFORMATION);
}

void ShowLookupEnd(LookupKind kind, const QString& words)
{
    if (kind == LookupKind::Failed)
        ShowQueryError(words);
    else if (kind == LookupKind::Refused)
        Runtime::instance().message(words, MB_ICONINFORMATION);
}

bool PassedOrShown(const Check& check)
{
    if (!check.hasPassed())
        ShowLookupEnd(check.kind(), check.words());
    return check.hasPassed();
}

Lookup<QString> GetServerTime() { return GetServerTime(gConnection); }

QString WarehouseVisibleCondition(const QString& column)
{
    return QStringLiteral("EXISTS (SELECT 仓库编号 FROM 仓库查看权限 WHERE 仓库编号 = %1 AND 员工编号 = ?)").arg(column);
}

BoundQuery VisibleWarehousesQuery(const QString& employee)
{
    return {QStringLiteral("SELECT 编号, 名称 FROM 仓库信息 WHERE ") + WarehouseVisibleCondition(QStringLiteral("仓库信息.编号"))
                + QStringLiteral(" ORDER BY ID"),
            {employee}};
}

Lookup<QString> GetServerTime(ConnectionObject& connection)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    // No savepoint of its own inside a transaction: a caller that gets no
    // time rolls its work back (every one does), so a failure here never
    // has to leave the transaction usable.
    if (!rs.open(QStringLiteral("SELECT GETDATE() AS 时间")) || !rs.hasRow())
        return Lookup<QString>::failedOn(connection);
    const QVariant v = rs.value(QStringLiteral("时间"));
    const QDateTime t = v.toDateTime();
    return Lookup<QString>::found(t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString());
}

bool WriteSystemLog(const QString& event, QString* error)
{
    return WriteSystemLog(gConnection, event, error);
}

bool WriteSystemLog(ConnectionObject& connection, const QString& event, QString* error)
{
    const QString sql = QStringLiteral(
        "INSERT INTO 系统日志(公司,部门,操作员,操作事件,时间) VALUES(?,?,?,?,GETDATE())");
    const QVariantList values{gCurrentUser.Company.name, gCurrentUser.Department.name,
                              gCurrentUser.Employee.name, event};
    // Runs inside whatever transaction the caller has open; a failed log
    // line must not abort it.
    if (connection.tolerant([&] { return connection.execute(sql, values); }))
        return true;
    const QString text = connection.firstErrorText();
    if (error)
        *error = text;
    if (!connection.inTransaction())
        ShowSystemLogError(text);
    return false;
}

void ShowSystemLogError(const QString& error)
{
    Runtime::instance().message(error, MB_ICONWARNING);
}

Check LookUpPermission(const QString& employeeNumber, const QString& code)
{
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    QString rights;
    const bool read = gConnection.tolerant([&] {
        if (!rs.open(QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号=?"), {employeeNumber}))
            return false;
        if (rs.hasRow())
            rights = rs.text(QStringLiteral("权限"));
        return true;
    });
    rs.close();
    if (!read)
        return Check::failedOn(gConnection);
    const QStringList pieces = rights.split(QLatin1Char('$'));
    return !rights.isEmpty() && pieces.contains(code) ? Check::passed() : Check::refused(kNoPermissionMessage);
}

bool HasPermission(const QString& employeeNumber, const QString& code)
{
    return LookUpPermission(employeeNumber, code).hasPassed();
}

bool CheckPermission(const QString& code)
{
    return PassedOrShown(LookUpPermission(gCurrentUser.Employee.code, code));
}

bool CodePointLess(const QString& a, const QString& b)
{
    // UTF-16 code units compare in that order except that a surrogate
    // (U+D800..U+DFFF, half of a character above U+FFFF) must come after
    // U+E000..U+FFFF: moved there.
    const auto rank = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0xE000 ? char16_t(u - 0x800) : u >= 0xD800 ? char16_t(u + 0x2000) : u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](QChar x, QChar y) { return rank(x) < rank(y); });
}

Check RowsGone::judge(const QStringList& gone) const
{
    if (!m_words) {
        if (m_listed)
            *m_listed = gone;
        return Check::passed();
    }
    return gone.isEmpty() ? Check::passed() : Check::refused(m_words(gone));
}

Check LockRows(ConnectionObject& connection, const QString& table, const QStringList& codes, RowLock lock,
               const RowsGone& gone, const QString& condition)
{
    return LockRowsByKey(connection, table, QStringLiteral("编号"), codes, lock, gone, condition);
}

Check LockRowsByKey(ConnectionObject& connection, const QString& table, const QString& column,
                    const QStringList& keys, RowLock lock, const RowsGone& gone, const QString& condition)
{
    if (!IsPlainSqlName(table))
        return Check::failed(QStringLiteral("无效的表名：") + table);
    if (!IsPlainSqlName(column))
        return Check::failed(QStringLiteral("无效的列名：") + column);
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& key : keys)
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            wanted << key;
        }
    // Every desk takes the rows in one order, so that two of them never
    // hold them crosswise: the order of the keys' code points, both here,
    // where the batches are cut, and in each batch's statement, whatever
    // the collation of the column; the rows of one key by ID.
    QStringList ordered = wanted;
    std::sort(ordered.begin(), ordered.end(), CodePointLess);
    const QString locking = lock == RowLock::Update ? connection.dialect().forUpdate()
                                                    : connection.dialect().forKeyShare();
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" AND (") + condition + QLatin1Char(')');
    const QString select = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                           QStringLiteral(" WHERE ") + column + QStringLiteral(" IN (");
    const QString order = where + QStringLiteral(" ORDER BY ") + connection.dialect().codePointOrder(column) +
                          QStringLiteral(", ID") + locking;
    constexpr qsizetype kBatch = 100;
    QSet<QString> found;
    for (qsizetype start = 0; start < ordered.size(); start += kBatch) {
        const QStringList batch = ordered.mid(start, kBatch);
        RecordsetObject rs;
        rs.setActiveConnection(connection);
        if (!rs.open(select + SqlPlaceholders(batch.size()) + QLatin1Char(')') + order,
                     QVariantList(batch.begin(), batch.end())))
            return Check::failedOn(connection);
        for (const QVariantList& row : rs.rows())
            found.insert(VariantToText(row.value(0)));
    }
    QStringList missing;
    for (const QString& key : wanted)
        if (!found.contains(key))
            missing << key;
    return gone.judge(missing);
}

namespace {

// The lock's key of a (column, value) pair of table: the first eight bytes
// of a digest of the three, the same on every desk. Two pairs that share a
// key only wait for each other.
qint64 valueLockKey(const QString& table, const ColumnValue& v)
{
    const QByteArray digest = QCryptographicHash::hash((table + QChar(0x1f) + v.column + QChar(0x1f) + v.value).toUtf8(),
                                                       QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(digest.constData());
}

// Takes the keys' locks one after the other in their order, in one
// statement (a statement a key would cost a document of many batches as
// many round trips again as its postings); true at once where the engine
// needs none.
bool takeKeyLocks(ConnectionObject& connection, const std::vector<qint64>& keys)
{
    const QString lock = connection.dialect().keyListLockStatement();
    if (lock.isEmpty() || keys.empty())
        return true;
    QStringList list;
    list.reserve(qsizetype(keys.size()));
    for (const qint64 key : keys)
        list << QString::number(key);
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    return rs.open(lock, {QLatin1Char('{') + list.join(QLatin1Char(',')) + QLatin1Char('}')});
}

}  // namespace

bool LockValues(ConnectionObject& connection, const QString& table, const QList<ColumnValue>& values)
{
    std::vector<qint64> keys;
    for (const ColumnValue& v : values)
        if (!v.value.isEmpty())
            keys.push_back(valueLockKey(table, v));
    // Every desk takes them in one order, so that two never hold them crosswise.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return takeKeyLocks(connection, keys);
}

bool LockValuesInOrder(ConnectionObject& connection, const QString& table, const QList<ColumnValue>& values)
{
    std::vector<qint64> keys;
    QSet<qint64> seen;
    for (const ColumnValue& v : values) {
        if (v.value.isEmpty())
            continue;
        const qint64 key = valueLockKey(table, v);
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.push_back(key);
        }
    }
    return takeKeyLocks(connection, keys);
}

Lookup<qint64> QueryCount(ConnectionObject& connection, const QString& sql, const QVariantList& values)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(sql, values))
        return Lookup<qint64>::failedOn(connection);
    return Lookup<qint64>::found(rs.hasRow() ? rs.value(0).toLongLong() : 0);
}

Lookup<QStringList> QueryTexts(ConnectionObject& connection, const QString& sql, const QVariantList& values)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(sql, values))
        return Lookup<QStringList>::failedOn(connection);
    QStringList texts;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
        texts << rs.text(0);
    return Lookup<QStringList>::found(texts);
}

QString DatabaseWaitNotice(const StatementWait& wait)
{
    if (wait.cause == WaitCause::Reply)
        return kWaitingOnServerNotice;
    if (wait.boundMs < 0)
        return kWaitingOnWriteNotice;
    // The seconds left, rounded up: a wait told at once shows the whole bound.
    const int seconds = (wait.boundMs + 999) / 1000;
    return (wait.cause == WaitCause::DatabaseLock ? kWaitingOnDatabaseLockNotice : kWaitingOnOtherDeskNotice)
        .arg(seconds);
}

void ShowDatabaseWait(const StatementWait& wait)
{
    Runtime::instance().showWaitNotice(wait.waiting ? DatabaseWaitNotice(wait) : QString());
}

void ShowDatabaseWaits()
{
    SetStatementWaitObserver(ShowDatabaseWait);
}
