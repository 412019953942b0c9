// Prepares a program directory: creates the database with its schema (and,
// on request, the demo data) and writes the Client.dat that points at it.
// An existing database is upgraded to the program's schema version (a newer
// one is refused, untouched); demo data goes only into an empty database.
// Then it puts the report templates and the detail report plug-ins beside
// them, from its own folder (ProgramFiles.h).
//
//   wbsetup demo
//       the embedded demo database DataBase/Warebook.db; when the program
//       directory already has it and its Client.dat, only the upgrade runs
//   wbsetup server --server HOST[,PORT] --login USER --database NAME [--demo]
//       a database on a PostgreSQL server; the password comes from
//       WAREBOOK_DB_PASSWORD or is asked for on the terminal
//   wbsetup generate [--goods N] [--batches N] [--staff N] [--document-lines N] [--assets N] [--seed N]
//                    [--server HOST[,PORT] --login USER] [--database NAME]
//       a database of a warehouse's size (default 100,000 goods, 200,000
//       stock batches, 50 staff with rights, 1,000,000 document lines over
//       three years, 50,000 fixed assets with their accessories, custom
//       items and logs; login admin / admin), always
//       the same rows for the same options; embedded unless --server is
//       given; the database must hold no goods, staff or stock yet
//
// The program directory is WAREBOOK_HOME, else this tool's folder.

#include "core/ClientConfig.h"
#include "core/DatabaseSetup.h"
#include "database/GeneratedData.h"
#include "platform/text/Paths.h"
#include "system/AccessList.h"
#include "tools/wbsetup/ProgramFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString AskPassword()
{
    const QByteArray fromEnv = qgetenv("WAREBOOK_DB_PASSWORD");
    if (!fromEnv.isEmpty())
        return QString::fromUtf8(fromEnv);
    if (!isatty(STDIN_FILENO))
        return QString();
    fprintf(stderr, "Password: ");
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~ECHO;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char line[512] = {};
    const bool got = fgets(line, sizeof line, stdin) != nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    fprintf(stderr, "\n");
    QString password = got ? QString::fromLocal8Bit(line) : QString();
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

int Prepare(const ClientConfigRecord& config, bool demo, bool writeClientFile = true)
{
    QString error;
    if (!PrepareDatabase(config, demo, &error, writeClientFile)) {
        err() << "wbsetup: " << error << "\n";
        return 1;
    }
    return 0;
}

int Generate(const ClientConfigRecord& config, const GenerateOptions& options)
{
    if (const int rc = Prepare(config, false))
        return rc;
    ConnectionObject db;
    if (!db.open(BuildConnectionString(config))) {
        err() << "wbsetup: " << db.firstErrorText() << "\n";
        return 1;
    }
    QString error;
    if (!GenerateData(db, options, &error)) {
        err() << "wbsetup: cannot generate the data: " << error << "\n";
        return 1;
    }
    return 0;
}

// A whole number not below 0 from an option; false when it is not one.
bool CountOption(const QCommandLineParser& parser, const QString& name, int* out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int n = parser.value(name).toInt(&ok);
    if (!ok || n < 0) {
        err() << "wbsetup: --" << name << " needs a whole number not below 0\n";
        return false;
    }
    *out = n;
    return true;
}

// The command's work on the database; 0 when it succeeded.
int RunCommand(QCommandLineParser& parser)
{
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command == QLatin1String("demo")) {
        ClientConfigRecord config;
        config.Server = QStringLiteral(".");
        config.DatabaseName = parser.value(QStringLiteral("database"));
        if (QFile::exists(ProgramPath(QStringLiteral("\\DataBase\\") + config.DatabaseName + QStringLiteral(".db"))) &&
            QFile::exists(ProgramPath(QStringLiteral("\\Client.dat"))))
            return Prepare(config, false, false);  // already prepared: upgrade only
        return Prepare(config, true);
    }
    if (command == QLatin1String("server")) {
        ClientConfigRecord config;
        config.Server = parser.value(QStringLiteral("server"));
        config.LoginName = parser.value(QStringLiteral("login"));
        config.DatabaseName = parser.value(QStringLiteral("database"));
        if (config.Server.isEmpty() || config.LoginName.isEmpty()) {
            err() << "wbsetup: server needs --server and --login\n";
            return 2;
        }
        config.Password = AskPassword();
        return Prepare(config, parser.isSet(QStringLiteral("demo")));
    }
    if (command == QLatin1String("generate")) {
        ClientConfigRecord config;
        config.Server = parser.isSet(QStringLiteral("server")) ? parser.value(QStringLiteral("server")) : QStringLiteral(".");
        config.LoginName = parser.value(QStringLiteral("login"));
        config.DatabaseName = parser.value(QStringLiteral("database"));
        if (config.Server != QLatin1String(".")) {
            if (config.LoginName.isEmpty()) {
                err() << "wbsetup: generate on a server needs --login\n";
                return 2;
            }
            config.Password = AskPassword();
        }
        GenerateOptions options;
        int seed = int(options.seed);
        if (!CountOption(parser, QStringLiteral("goods"), &options.goods)
            || !CountOption(parser, QStringLiteral("batches"), &options.batches)
            || !CountOption(parser, QStringLiteral("staff"), &options.staff)
            || !CountOption(parser, QStringLiteral("packages"), &options.packages)
            || !CountOption(parser, QStringLiteral("partners"), &options.partners)
            || !CountOption(parser, QStringLiteral("warehouses"), &options.warehouses)
            || !CountOption(parser, QStringLiteral("departments"), &options.departments)
            || !CountOption(parser, QStringLiteral("document-lines"), &options.documentLines)
            || !CountOption(parser, QStringLiteral("assets"), &options.assets)
            || !CountOption(parser, QStringLiteral("seed"), &seed))
            return 2;
        options.seed = quint32(seed);
        return Generate(config, options);
    }
    parser.showHelp(2);
}

// The files of a program directory whose database is ready.
int InstallFiles()
{
    QStringList notes;
    const bool installed = InstallProgramFiles(QCoreApplication::applicationDirPath(), ProgramDir(), &notes);
    for (const QString& note : notes)
        err() << "wbsetup: " << note << "\n";
    return installed ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prepares Warebook's database and Client.dat."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("demo | server | generate"));
    parser.addOption({QStringLiteral("server"), QStringLiteral("Server host, optionally with ,port"), QStringLiteral("host")});
    parser.addOption({QStringLiteral("login"), QStringLiteral("Server login"), QStringLiteral("user")});
    parser.addOption({QStringLiteral("database"), QStringLiteral("Database name"), QStringLiteral("name"), QStringLiteral("Warebook")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Load the demo data into an empty database")});
    parser.addOption({QStringLiteral("goods"), QStringLiteral("generate: goods items"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("batches"), QStringLiteral("generate: stock batches"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("staff"), QStringLiteral("generate: staff with rights"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("generate: seed of the rows"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("packages"), QStringLiteral("generate: packages"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("partners"), QStringLiteral("generate: partners"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("warehouses"), QStringLiteral("generate: warehouses"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("departments"), QStringLiteral("generate: departments"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("document-lines"), QStringLiteral("generate: stock document lines"), QStringLiteral("n")});
    parser.addOption({QStringLiteral("assets"), QStringLiteral("generate: fixed assets"), QStringLiteral("n")});
    parser.process(app);

    QDir().mkpath(ProgramDir());
    if (!InstallAccessList(QCoreApplication::applicationDirPath()))
        err() << "wbsetup: Access.list could not be copied into the program directory\n";
    if (const int rc = RunCommand(parser))
        return rc;
    return InstallFiles();
}
