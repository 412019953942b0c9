// The PostgreSQL dialect's administration: databases made and dropped on
// the server, backed up and restored through its own programs (pg_dump,
// pg_restore), and swapped by renaming.

#include "platform/data/PostgresDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

using postgresdialect::configureFor;

namespace {

// The PostgreSQL program `tool`: in WAREBOOK_PG_BIN when set, else on the
// search path, else in the newest server version's folder.
QString toolPath(const QString& tool)
{
    const QString dir = qEnvironmentVariable("WAREBOOK_PG_BIN");
    if (!dir.isEmpty())
        return QStandardPaths::findExecutable(tool, {dir});
    QString path = QStandardPaths::findExecutable(tool);
    if (!path.isEmpty())
        return path;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        path = QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v)});
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// Runs a PostgreSQL program on the database, started directly (no
// shell) and waited for. The server and login reach it through its
// environment, the password too, so that it never shows on a command
// line; it never asks for one. Success is exit status 0.
bool runTool(const QString& tool, const ConnectionSettings& settings, const QString& database,
             const QStringList& arguments, QString* error)
{
    const QString program = toolPath(tool);
    if (program.isEmpty()) {
        *error = QStringLiteral("%1 is not installed (postgresql-client)").arg(tool);
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PGSERVICE", "PGSERVICEFILE", "PGPASSWORD", "PGPASSFILE", "PGOPTIONS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PGHOST"), settings.host());
    if (settings.port() > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(settings.port()));
    else
        env.remove(QStringLiteral("PGPORT"));
    env.insert(QStringLiteral("PGUSER"), settings.userId);
    const ServerWaits waits = CurrentServerWaits();
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(waits.connectTimeoutS));
    if (!settings.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), settings.password);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // The name goes as the value of a connection string, so that a name
    // that looks like one is still just a name. A server that goes silent
    // stops the tool as it would a desk, not after the system's two hours.
    QString name = database;
    name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    const QString connection =
        QStringLiteral("dbname='%1' ").arg(name) + postgresdialect::silentServerSettings(waits).join(QLatin1Char(' '));
    process.start(program, QStringList{QStringLiteral("--no-password"), QStringLiteral("--dbname=") + connection}
                               + arguments);
    if (!process.waitForStarted()) {
        *error = QStringLiteral("Cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // What the tool said, as much as a message can show.
    constexpr qint64 kShownBytes = 4000;
    const QString output = QString::fromLocal8Bit(process.readAllStandardError().left(kShownBytes)).trimmed();
    if (!output.isEmpty())
        *error = output;
    else if (process.exitStatus() == QProcess::CrashExit)
        *error = QStringLiteral("%1 crashed").arg(tool);  // pg_restore does on some damaged archives
    else
        *error = QStringLiteral("%1 failed (exit code %2)").arg(tool).arg(process.exitCode());
    return false;
}

// True when pg_restore failed on the file itself (its own reading of the
// archive: no archive, cut short, data that does not uncompress) rather
// than on the server, which it names when a statement or the connection
// failed.
bool archiveUnreadable(const QString& restoreText)
{
    return !restoreText.contains(QLatin1String("could not execute query"))
        && !restoreText.contains(QLatin1String("connection to server"))
        && !restoreText.contains(QLatin1String("connection to database"));
}

// Runs one statement on the maintenance database of the server; on a
// server too old for the program none (a database made there could not be
// used, and one there already is not "already exists").
bool onMaintenanceDatabase(const ConnectionSettings& settings, const QString& sql, QString* error)
{
    const QString name = datalayer::newConnectionName();
    auto run = [&sql](QSqlDatabase& db, QString* why) {
        return postgresdialect::serverRecentEnough(db, why) && postgresdialect::startSession(db, why)
            && datalayer::runStatements(db, {sql}, why);
    };
    const bool ok = datalayer::openQtConnection(QStringLiteral("QPSQL"), name,
                                                configureFor(settings, QStringLiteral("postgres")), run, error);
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

namespace postgresdialect {

bool createDatabase(const ConnectionSettings& settings, QString* error)
{
    if (settings.catalog.trimmed().isEmpty()) {
        *error = QStringLiteral("No database (Initial Catalog) is given");
        return false;
    }
    // One that exists already (duplicate_database) counts as made, as the
    // embedded file does.
    QString why;
    if (onMaintenanceDatabase(settings,
                              QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                  .arg(SqlDialect::quoteIdentifier(settings.catalog.trimmed())),
                              &why)
        || why.endsWith(QLatin1String("(42P04)")))
        return true;
    *error = why;
    return false;
}

bool dropDatabase(const ConnectionSettings& settings, QString* error)
{
    return onMaintenanceDatabase(settings,
                                 QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                     .arg(SqlDialect::quoteIdentifier(settings.catalog.trimmed())),
                                 error);
}

bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error)
{
    return runTool(QStringLiteral("pg_dump"), settings, settings.catalog.trimmed(),
                   {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file}, error);
}

bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file, QString* stagedCatalog,
                          QString* error, bool* unreadable)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("The backup file does not exist: %1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    ConnectionSettings staged = settings;
    staged.catalog = settings.catalog.trimmed() + QStringLiteral("_restore");
    // A staged database left by a restore that was cut short goes first.
    if (!dropDatabase(staged, error) || !createDatabase(staged, error))
        return false;
    // Owners and grants of the source are left out: everything belongs
    // to the program's login, which restores it.
    if (!runTool(QStringLiteral("pg_restore"), staged, staged.catalog,
                 {QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-acl"),
                  QStringLiteral("--single-transaction"), QFileInfo(file).absoluteFilePath()},
                 error)) {
        if (unreadable)
            *unreadable = archiveUnreadable(*error);
        QString ignored;
        dropDatabase(staged, &ignored);
        return false;
    }
    *stagedCatalog = staged.catalog;
    return true;
}

// Both names change in one transaction on the maintenance database, so
// that the database is either the old one or the restored one. The
// other sessions on it are ended first, as the rename needs it alone.
bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog, QString* error)
{
    const QString live = settings.catalog.trimmed();
    ConnectionSettings replaced = settings;
    replaced.catalog = live + QStringLiteral("_replaced");
    if (!dropDatabase(replaced, error))
        return false;
    auto swap = [&](QSqlDatabase& db, QString* why) {
        if (!postgresdialect::startSession(db, why))
            return false;
        QSqlQuery q(db);
        auto run = [&](const QString& sql, const QVariantList& values = {}) {
            bool ok;
            if (values.isEmpty()) {
                ok = q.exec(sql);  // ALTER DATABASE cannot be prepared
            } else {
                ok = q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                ok = ok && q.exec();
            }
            if (!ok)
                *why = datalayer::errorTextOf(q.lastError());
            return ok;
        };
        if (!run(kBeginTransaction))
            return false;
        const bool ok = run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                           "WHERE datname IN (?, ?) AND pid <> pg_backend_pid()"),
                            {live, stagedCatalog})
            && run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                       .arg(SqlDialect::quoteIdentifier(live), SqlDialect::quoteIdentifier(replaced.catalog)))
            && run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                       .arg(SqlDialect::quoteIdentifier(stagedCatalog), SqlDialect::quoteIdentifier(live)))
            && run(QStringLiteral("COMMIT"));
        if (!ok)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return ok;
    };
    const QString name = datalayer::newConnectionName();
    const bool ok = datalayer::openQtConnection(QStringLiteral("QPSQL"), name,
                                                configureFor(settings, QStringLiteral("postgres")), swap, error);
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    QString why;
    if (!dropDatabase(replaced, &why))
        qWarning("The replaced database %s is left on the server: %s", qPrintable(replaced.catalog), qPrintable(why));
    return true;
}

}  // namespace postgresdialect
