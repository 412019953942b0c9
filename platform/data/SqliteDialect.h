#pragma once
// What the files of the SQLite dialect share; not for the data layer's
// callers. SqliteDialect.cpp holds the dialect itself (its SQL text,
// connections and transactions) and hands on to SqliteReadPath.cpp (rows
// read straight through SQLite, with the statement cache), SqliteScript.cpp
// (scripts from outside the program) and SqliteAdmin.cpp (database files
// made, dropped, backed up, restored and swapped).

#include "platform/data/DataLayerPrivate.h"

#include <sqlite3.h>

class RowStore;

namespace sqlitedialect {

// The SQLite handle under a Qt connection; null when Qt's driver has none or
// is not the SQLite one.
sqlite3* handleOf(const QSqlDatabase& db);

// --- SqliteReadPath.cpp

// Steps a statement straight into the row store: values go in as SQLite
// hands them over (texts as UTF-8), with the types Qt's driver gives
// (whole numbers qlonglong, reals double, texts QString, blobs QByteArray).
bool readSqliteRows(const QString& connection, sqlite3* h, const QString& sql, const QVariantList& params,
                    QStringList* names, RowStore* rows, QString* error, qint64* changed);

// Finalizes the statements kept for the Qt connection of that name.
void releaseStatements(const QString& connection);

// --- SqliteScript.cpp (as SqlDialect says)

ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script);
bool runScript(const QSqlDatabase& db, const QString& script, QString* error);
bool endsStatement(const QString& text);

// --- SqliteAdmin.cpp (as SqlDialect says)

bool dropDatabase(const ConnectionSettings& settings, QString* error);
bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error);
bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                          QString* error, bool* unreadable);
bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog, QString* error);

}  // namespace sqlitedialect
