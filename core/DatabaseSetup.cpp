#include "core/DatabaseSetup.h"

#include "core/ClientConfig.h"
#include "database/DemoData.h"
#include "database/Schema.h"
#include "platform/text/Paths.h"

#include <QDir>
#include <QSaveFile>

bool WriteClientFile(const ClientConfigRecord& config)
{
    QDir().mkpath(ProgramDir());
    QSaveFile file(ProgramPath(QStringLiteral("\\Client.dat")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(EncodeClientConfig(config));
    return file.commit();
}

bool PrepareDatabase(const ClientConfigRecord& config, bool demo, QString* error)
{
    const QString connectionString = BuildConnectionString(config);
    QString reason;
    ConnectionObject db;
    if (!db.open(connectionString)) {
        if (!CreateDatabase(connectionString, &reason) || !db.open(connectionString)) {
            *error = QStringLiteral("cannot create the database: ") + (reason.isEmpty() ? db.firstErrorText() : reason);
            return false;
        }
    }
    if (!CreateSchema(db, &reason)) {
        *error = QStringLiteral("cannot create the schema: ") + reason;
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
    if (!WriteClientFile(config)) {
        *error = QStringLiteral("cannot write Client.dat");
        return false;
    }
    return true;
}
