/*
 * Builds row numbers by calling the server procedure 生成尾号 through DrawNumberTail and padding the
 * tail with PadNumberTail. When check is set, MakeNewNumber tests each candidate against the
 * target column with ValueExists. Table and column names are placed into SQL text as written, so
 * IsPlainSqlName must accept them first. A failed draw or look-up ends the loop at once, and its
 * reason is passed through unchanged as the result.
 */
#include "core/Numbering.h"

#include "core/Globals.h"
#include "platform/data/Procedures.h"

#include <limits>

bool IsPlainSqlName(const QString& name)
{
    // An empty name or a leading digit could not stand as a bare SQL identifier.
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

Lookup<qint64> DrawNumberTail(ConnectionObject& connection, const QString& key, const QString& prefix)
{
    const std::optional<qint64> tail =
        CallProcedure(connection, QStringLiteral("生成尾号"), {TextArg(key), TextArg(prefix)});
    // An empty optional means the procedure call itself failed, so the connection's error is
    // reported.
    if (!tail)
        return Lookup<qint64>::failedOn(connection);
    if (*tail < 0)
        return Lookup<qint64>::failed(QStringLiteral("生成尾号没有返回有效的尾号"));
    return Lookup<qint64>::found(*tail);
}

QString PadNumberTail(qint64 tail, int digits)
{
    if (digits <= 0)
        return QString();
    // Tail 7 with 4 digits gives "00007", and right(4) makes it "0007"; tail 12345 gives "2345".
    const QString text = QString(digits, QLatin1Char('0')) + QString::number(tail);
    return text.right(digits);
}

Lookup<bool> ValueExists(ConnectionObject& connection, const QString& table, const QString& column,
                         const QString& value)
{
    if (!IsPlainSqlName(table) || !IsPlainSqlName(column))
        return Lookup<bool>::failed(QStringLiteral("无效的表名或列名: %1.%2").arg(table, column));
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    // Only the value is bound as a parameter; table and column were checked above.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? LIMIT 1").arg(column, table);
    if (!rs.open(sql, {value}))
        return Lookup<bool>::failedOn(connection);
    // A row whose column is blank after trimming counts as free.
    return Lookup<bool>::found(rs.hasRow() && !rs.text(0).trimmed().isEmpty());
}

Lookup<QString> MakeNewNumber(ConnectionObject& connection, const QString& key, const QString& prefix, int digits,
                              bool digitsGiven, const QString& table, bool check, const QString& column)
{
    if (!digitsGiven)
        digits = kDefaultNumberDigits;
    // Checked before any draw, so a bad name costs no tail of the series.
    if (check && (!IsPlainSqlName(table) || !IsPlainSqlName(column)))
        return Lookup<QString>::failed(QStringLiteral("无效的表名或列名: %1.%2").arg(table, column));

    // The padded tail runs through every one of its 10^digits values in
    // that many consecutive draws; when none of them was free, the series is
    // used up.
    qint64 attempts = 1;
    // Digits 4 give 10000 attempts; a width above 18 stops at 10^18, and a width of 0 or less
    // gives one attempt.
    for (int i = 0; i < digits && attempts <= std::numeric_limits<qint64>::max() / 10; ++i)
        attempts *= 10;

    for (qint64 attempt = 0; attempt < attempts; ++attempt) {
        const Lookup<qint64> tail = DrawNumberTail(connection, key, prefix);
        if (!tail.isFound())
            return Lookup<QString>::carried(tail);
        const QString number = prefix + PadNumberTail(tail.value(), digits);
        if (!check)
            return Lookup<QString>::found(number);
        const Lookup<bool> taken = ValueExists(connection, table, column, number);
        if (!taken.isFound())
            return Lookup<QString>::carried(taken);
        if (!taken.value())
            return Lookup<QString>::found(number);
    }
    return Lookup<QString>::failed(
        QStringLiteral("没有可用的编号: %1 之后的 %2 位编号已全部使用").arg(prefix).arg(digits));
}

Lookup<QString> MakeNewNumber(const QString& key, const QString& prefix, int digits, bool digitsGiven,
                              const QString& table, bool check, const QString& column)
{
    return MakeNewNumber(gConnection, key, prefix, digits, digitsGiven, table, check, column);
}
