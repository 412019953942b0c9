#pragma once
// What the files of the PostgreSQL dialect share; not for the data layer's
// callers. PostgresDialect.cpp holds the dialect itself (its SQL text,
// connections and transactions) and hands on to PostgresReadPath.cpp (rows
// read straight through libpq), PostgresScript.cpp (scripts from outside
// the program) and PostgresAdmin.cpp (databases made, dropped, backed up,
// restored and swapped).

#include "platform/data/DataLayerPrivate.h"

#include <libpq-fe.h>

#include <functional>
#include <optional>

class RowStore;

namespace postgresdialect {

// The libpq connection under a Qt connection; null when Qt's driver has
// none or is not the PostgreSQL one. Qt's driver counts a connection whose
// session is gone as not open, but still holds it.
PGconn* pgHandleOf(const QSqlDatabase& db);

// Sets up a Qt connection for the server and login of the settings, on the
// database of that name.
std::function<void(QSqlDatabase&)> configureFor(const ConnectionSettings& settings, const QString& database);

// The libpq settings that find a silent server (keepalives, TCP user
// timeout) for the waits given, each as key=value: the program's sessions
// and the server's own programs (pg_dump, pg_restore) use the same.
QStringList silentServerSettings(const ServerWaits& waits);

// --- PostgresReadPath.cpp

// SqlDialect::readRows.
std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                             QStringList* names, RowStore* rows, QString* error, qint64* changed);

// --- PostgresScript.cpp (as SqlDialect says)

bool runScript(const QSqlDatabase& db, const QString& script, QString* refused, QString* error);
std::optional<bool> endsStatement(const QSqlDatabase& db, const QString& text, QString* error);

// --- PostgresAdmin.cpp (as SqlDialect says)

bool createDatabase(const ConnectionSettings& settings, QString* error);
bool dropDatabase(const ConnectionSettings& settings, QString* error);
bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error);
bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                          QString* error, bool* unreadable);
bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog, QString* error);

}  // namespace postgresdialect
