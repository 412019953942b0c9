#include "core/DatabaseSetup.h"

#include "core/ClientConfig.h"
#include "database/DemoData.h"
#include "database/Schema.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"

#include <QDir>

bool WriteClientFile(const ClientConfigRecord& config)
{
    QDir().mkpath(ProgramDir());
    return WriteFileWhole(ProgramPath(QStringLiteral("\\Client.dat")), EncodeClientConfig(config));
}

bool PrepareDatabase(const ClientConfigRecord& config, bool demo, QString* error, bool writeClientFile)
{
    const QString connectionString = BuildConnectionString(config);
    // Made first (one that exists counts as made) rather than found missing
    // by an open that fails: a connection pooler in front of the server
    // (PgBouncer) holds the next login to a database whose last login
    // failed for as long as the open waits (server_login_retry, 15 s). A
    // login that may not make databases opens one that exists all the same.
    QString reason;
    const bool made = CreateDatabase(connectionString, &reason);
    ConnectionObject db;
    if (!db.open(connectionString)) {
        *error = QStringLiteral("cannot create the database: ") + (made ? db.firstErrorText() : reason);
        return false;
    }
    const SchemaUpgrade upgrade = UpgradeSchema(db);
    if (upgrade.outcome == SchemaUpgrade::Outcome::Newer) {
        *error = upgrade.error + QStringLiteral(": use a newer wbsetup");
        return false;
    }
    if (!upgrade.ok()) {
        *error = QStringLiteral("cannot create or upgrade the schema (nothing was changed): ") + upgrade.error;
        return false;
    }
    if (demo) {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息"))) {
            *error = db.firstErrorText();
            return false;
        }
        const bool empty = rs.value(0).toInt() == 0;
        rs.close();
        if (empty && !LoadDemoData(db, &reason)) {
            *error = QStringLiteral("cannot load the demo data: ") + reason;
            return false;
        }
    }
    db.close();
    if (writeClientFile && !WriteClientFile(config)) {
        *error = QStringLiteral("cannot write Client.dat");
        return false;
    }
    return true;
}

bool UpgradeProgramDatabase(ConnectionObject& connection)
{
    const SchemaUpgrade upgrade = UpgradeSchema(connection);
    if (upgrade.ok())
        return true;
    // The upgrade has rolled back by now: the message box may show.
    const QString text = upgrade.outcome == SchemaUpgrade::Outcome::Newer
        ? QStringLiteral("数据库版本(%1)比本程序支持的版本(%2)新,请使用新版本的程序!").arg(upgrade.from).arg(upgrade.to)
        : QStringLiteral("数据库升级失败,数据库未作改动!\r\n\r\n") + upgrade.error;
    Runtime::instance().message(text, MB_ICONWARNING);
    return false;
}
