#pragma once
// The SQL of backup and restore: the table 备份信息, one row for each day
// ("yyyyMMdd") on which the database was backed up. Each function takes the
// connection and bound values; a look-up returns what it read or its failure
// with the reason; a write false when the statement failed (the reason is
// the connection's firstErrorText()).

#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

// How many rows the day has.
Lookup<int> CountBackupRecords(ConnectionObject& connection, const QString& record);

bool AddBackupRecord(ConnectionObject& connection, const QString& record);
bool DeleteBackupRecord(ConnectionObject& connection, const QString& record);

// Every day recorded, newest first.
Lookup<QStringList> ListBackupRecords(ConnectionObject& connection);
