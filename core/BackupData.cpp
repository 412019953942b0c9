/*
 * Runs the SQL of 备份信息 on the caller's connection. Adding and deleting a day go through
 * executed(), which turns the outcome of one statement into a WriteResult. Counting goes through
 * QueryCount. Listing opens a recordset and collects each day's text.
 */
#include "core/BackupData.h"

#include "core/DataAccess.h"

namespace {

// The statement run on its own: stored, or failed in its reason.
WriteResult executed(ConnectionObject& connection, const QString& sql, const QVariantList& values)
{
    // On failure, the WriteResult's message is the connection's first error text. On success,
    // stored is set and the message is left empty.
    if (!connection.execute(sql, values))
        return WriteResult::failed(connection.firstErrorText());
    WriteResult result;
    result.stored = true;
    return result;
}

}  // namespace

Lookup<qint64> CountBackupRecords(ConnectionObject& connection, const QString& record)
{
    return QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS n FROM 备份信息 WHERE 备份记录 = ?"), {record});
}

WriteResult AddBackupRecord(ConnectionObject& connection, const QString& record)
{
    return executed(connection, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record});
}

WriteResult DeleteBackupRecord(ConnectionObject& connection, const QString& record)
{
    return executed(connection, QStringLiteral("DELETE FROM 备份信息 WHERE 备份记录 = ?"), {record});
}

Lookup<QStringList> ListBackupRecords(ConnectionObject& connection)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    // Sorting by ID DESC puts the most recently inserted row first. ID is selected only for that
    // ordering; the loop keeps column 1 alone.
    if (!rs.open(QStringLiteral("SELECT ID, 备份记录 FROM 备份信息 ORDER BY ID DESC")))
        return Lookup<QStringList>::failedOn(connection);
    QStringList records;
    // An empty table ends the loop at once and returns an empty list as found, not as a failure.
    for (; !rs.eof(); rs.moveNext())
        records << rs.text(1);
    return Lookup<QStringList>::found(records);
}
