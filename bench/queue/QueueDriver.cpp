// One run of the start-up script queue, timed: a program directory of its
// own with a Client.dat and a database (SQLite's file, or a database on
// the PostgreSQL server the WAREBOOK_TEST_PG_* variables name), a Load.dat
// holding the case's scripts, and RunUpdateScripts() as the program calls
// it after the login. It uses only what every build since the queue ran
// scripts has (Client.dat, Load.dat, RunUpdateScripts), so that
// bench/queue-compare.sh builds it against two builds and runs them side by
// side. Prints one line: engine, case, milliseconds, scripts left queued,
// rows made, and the ERROR lines the server wrote meanwhile (its log read
// from WAREBOOK_TEST_PG_DIR/server.log, as scripts/pg-cluster.sh writes
// it, from where it stood before the run; -1 when there is none).
//
//     QueueDriver sqlite|postgres queue200|empty256k|insert10mb

#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "platform/data/DataLayer.h"
#include "platform/runtime/WindowRuntime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Says every message on stderr and answers OK: a failed queue shows in
// the output instead of waiting for a person.
class Answering : public RuntimeServices {
public:
    int messageBox(const QString& text, const QString&, int) override
    {
        fprintf(stderr, "message: %s\n", qPrintable(text));
        ++said;
        return IDOK;
    }
    int said = 0;
};

const QString kTable = QStringLiteral("队列基准");

// The case's scripts: 200 one-line scripts; one script of 262,144 empty
// statements; one script of about 10 MB of INSERTs (about 46,000).
QStringList scriptsOf(const QString& name)
{
    QStringList scripts;
    if (name == QLatin1String("queue200")) {
        for (int i = 0; i < 200; ++i)
            scripts << QStringLiteral("INSERT INTO %1 (x, 名称) VALUES (%2, '第%2个脚本');").arg(kTable).arg(i);
    } else if (name == QLatin1String("empty256k")) {
        scripts << QString(262144, QLatin1Char(';'));
    } else if (name == QLatin1String("insert10mb")) {
        QString script;
        qsizetype bytes = 0;
        for (int i = 0; bytes < 10 * 1000 * 1000; ++i) {
            const QString line =
                QStringLiteral("INSERT INTO %1 (x, 名称) VALUES (%2, '第%2行：一段说明这一行来历的文字，长短与常见的升级脚本相仿，"
                               "其中有分号; 也有引号''，如此而已。');\n")
                    .arg(kTable)
                    .arg(i);
            bytes += line.toUtf8().size();
            script += line;
        }
        scripts << script;
    }
    return scripts;
}

// The server's log as scripts/pg-cluster.sh writes it; empty when there
// is none.
QString serverLog()
{
    const QString dir = qEnvironmentVariable("WAREBOOK_TEST_PG_DIR");
    return dir.isEmpty() || !QFile::exists(dir + QStringLiteral("/server.log")) ? QString()
                                                                                : dir + QStringLiteral("/server.log");
}

// The ERROR lines written to the log from byte `from` on; -1 without one.
int serverLogErrorsSince(qint64 from)
{
    QFile log(serverLog());
    if (log.fileName().isEmpty() || !log.open(QIODevice::ReadOnly) || !log.seek(from))
        return -1;
    return int(log.readAll().count("ERROR:"));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s sqlite|postgres queue200|empty256k|insert10mb\n", argv[0]);
        return 2;
    }
    const bool postgres = QByteArray(argv[1]) == "postgres";
    const QString name = QString::fromLatin1(argv[2]);
    const QStringList scripts = scriptsOf(name);
    if (scripts.isEmpty()) {
        fprintf(stderr, "no such case: %s\n", argv[2]);
        return 2;
    }
    QTemporaryDir home;
    qputenv("WAREBOOK_HOME", QDir::toNativeSeparators(home.path()).toUtf8());
    ClientConfigRecord config;
    config.DatabaseName = QStringLiteral("wb_queue_%1").arg(QCoreApplication::applicationPid());
    QString error;
    if (postgres) {
        config.Server = qEnvironmentVariable("WAREBOOK_TEST_PG_HOST", QStringLiteral("127.0.0.1")) + QLatin1Char(',') +
                        qEnvironmentVariable("WAREBOOK_TEST_PG_PORT", QStringLiteral("5432"));
        config.LoginName = qEnvironmentVariable("WAREBOOK_TEST_PG_USER", QStringLiteral("postgres"));
        config.Password = qEnvironmentVariable("WAREBOOK_TEST_PG_PASSWORD");
        if (!CreateDatabase(BuildConnectionString(config), &error)) {
            fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
            return 1;
        }
    } else {
        config.Server = QStringLiteral(".");
        if (!CreateLocalDatabase(config.DatabaseName, &error)) {
            fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
            return 1;
        }
    }
    const QString connectionString = BuildConnectionString(config);
    int status = 0;
    {
        QFile client(home.filePath(QStringLiteral("Client.dat")));
        QFile load(home.filePath(QStringLiteral("Load.dat")));
        QByteArray xml = "<?xml version=\"1.0\"?>\n<Load>\n";
        for (const QString& s : scripts)
            xml += "  <Sql>" + EncodeUpdateScript(s).toLatin1() + "</Sql>\n";
        xml += "</Load>\n";
        if (!client.open(QIODevice::WriteOnly) || client.write(EncodeClientConfig(config)) < 0 ||
            !load.open(QIODevice::WriteOnly) || load.write(xml) != xml.size()) {
            fprintf(stderr, "cannot write the program directory\n");
            return 1;
        }
    }
    gClientConfig = config;
    if (!gConnection.open(connectionString) ||
        !gConnection.execute(QStringLiteral("CREATE TABLE %1 (x INTEGER, 名称 TEXT)").arg(kTable))) {
        fprintf(stderr, "cannot open the database: %s\n", qPrintable(gConnection.firstErrorText()));
        status = 1;
    } else {
        Answering answering;
        Runtime::instance().setServices(&answering);
        const qint64 logBefore = postgres && !serverLog().isEmpty() ? QFileInfo(serverLog()).size() : -1;
        QElapsedTimer timer;
        timer.start();
        RunUpdateScripts();
        const qint64 ms = timer.elapsed();
        const int errors = logBefore >= 0 ? serverLogErrorsSince(logBefore) : -1;
        Runtime::instance().setServices(nullptr);
        QFile load(home.filePath(QStringLiteral("Load.dat")));
        const int left = load.open(QIODevice::ReadOnly) ? int(load.readAll().count("<Sql")) : -1;
        RecordsetObject rs;
        rs.setActiveConnection(gConnection);
        const int rows = rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(kTable)) ? rs.value(0).toInt() : -1;
        printf("%s %s %lld ms, %d left, %d rows, %d ERROR lines, %d messages\n", argv[1], argv[2], ms, left, rows,
               errors, answering.said);
        status = answering.said == 0 && left == 0 ? 0 : 1;
    }
    gConnection.close();
    if (postgres)
        DropDatabase(connectionString);
    return status;
}
