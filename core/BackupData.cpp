#include "core/BackupData.h"

Lookup<int> CountBackupRecords(ConnectionObject& connection, const QString& record)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 备份信息 WHERE 备份记录 = ?"), {record}))
        return Lookup<int>::failedOn(connection);
    return Lookup<int>::found(rs.value(0).toInt());
}

bool AddBackupRecord(ConnectionObject& connection, const QString& record)
{
    return connection.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record});
}

bool DeleteBackupRecord(ConnectionObject& connection, const QString& record)
{
    return connection.execute(QStringLiteral("DELETE FROM 备份信息 WHERE 备份记录 = ?"), {record});
}

Lookup<QStringList> ListBackupRecords(ConnectionObject& connection)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT ID, 备份记录 FROM 备份信息 ORDER BY ID DESC")))
        return Lookup<QStringList>::failedOn(connection);
    QStringList records;
    for (; !rs.eof(); rs.moveNext())
        records << rs.text(1);
    return Lookup<QStringList>::found(records);
}
