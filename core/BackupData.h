#pragma once
// The SQL of backup and restore: the table 备份信息, one row for each day
// ("yyyyMMdd") on which the database was backed up. Each function takes the
// connection and bound values; a look-up returns what it read or its failure
// with the reason; a write of its one statement returns a WriteResult,
// stored or failed with the statement's reason as its message.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

// How many rows the day has.
Lookup<qint64> CountBackupRecords(ConnectionObject& connection, const QString& record);

WriteResult AddBackupRecord(ConnectionObject& connection, const QString& record);
WriteResult DeleteBackupRecord(ConnectionObject& connection, const QString& record);

// Every day recorded, newest first.
Lookup<QStringList> ListBackupRecords(ConnectionObject& connection);
