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

// False, with ServerTooOldMessage naming the server's version in *why,
// when the server of the connection is older than the program can use
// (PostgreSQL 13): checked before anything is done on it.
bool serverRecentEnough(const QSqlDatabase& db, QString* why);

// Sets up a Qt connection for the server and login of the settings, on the
// database of that name.
std::function<void(QSqlDatabase&)> configureFor(const ConnectionSettings& settings, const QString& database);

// Sets up a session just opened as every session of the program is
// (SqlDialect::sessionStatements: the server's bounds of ServerWaits among
// them) and reads back the bounds and the server's own number of the
// session (SqlDialect::sessionId). False with the reason when the server
// refuses them or does not hold them.
bool startSession(QSqlDatabase& db, QString* error);

// The libpq settings that find a silent server (keepalives, TCP user
// timeout) for the waits given, each as key=value: the program's sessions
// and the server's own programs (pg_dump, pg_restore) use the same.
QStringList silentServerSettings(const ServerWaits& waits);

// --- PostgresReadPath.cpp

// SqlDialect::readRows.
std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                             QStringList* names, RowStore* rows, QString* error, qint64* changed);

// --- PostgresScript.cpp (as SqlDialect says)

ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script);
bool runScript(const QSqlDatabase& db, const QString& script, QString* error);
std::optional<bool> endsStatement(const QSqlDatabase& db, const QString& text, QString* error);

// --- PostgresAdmin.cpp (as SqlDialect says)

bool createDatabase(const ConnectionSettings& settings, QString* error);
bool dropDatabase(const ConnectionSettings& settings, QString* error);
bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error);
bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                          QString* error, bool* unreadable);
bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog, QString* error);

}  // namespace postgresdialect
