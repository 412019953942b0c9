// Build step: writes the database an installation ships, DataBase.db, made
// from the program's schema and the base rows its steps insert (no staff, no
// demo data, no password), as one file in rollback-journal mode.
//
//   dbmount_shipped_db <output file>

#include "database/Schema.h"
#include "platform/data/DataLayer.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {
int Fail(const QString& text)
{
    std::fprintf(stderr, "dbmount_shipped_db: %s\n", text.toUtf8().constData());
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return Fail(QStringLiteral("usage: dbmount_shipped_db <output file>"));
    const QString output = QFileInfo(args[1]).absoluteFilePath();

    QTemporaryDir work;
    if (!work.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    qputenv("WAREBOOK_HOME", QFile::encodeName(work.path()));
    const QString catalog = QStringLiteral("DataBase");
    QString error;
    if (!CreateLocalDatabase(catalog, &error))
        return Fail(error);
    {
        ConnectionObject db;
        if (!db.open(QStringLiteral("Data Source=.;Initial Catalog=") + catalog))
            return Fail(db.firstErrorText());
        if (!CreateSchema(db, &error))
            return Fail(error);
        db.close();
    }
    // The backup copy is a file of its own in rollback-journal mode.
    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return Fail(QStringLiteral("cannot create ") + QFileInfo(output).absolutePath());
    const QString staged = output + QStringLiteral(".part");
    ConnectionSettings settings;
    settings.dataSource = QStringLiteral(".");
    settings.catalog = catalog;
    if (!SqlDialect::sqlite().backupDatabase(settings, staged, &error))
        return Fail(error);
    QFile::remove(output);
    if (!QFile::rename(staged, output))
        return Fail(QStringLiteral("cannot write ") + output);
    return 0;
}
