// Prepares a program directory: creates the database with its schema (and,
// on request, the demo data) and writes the Client.dat that points at it.
// An existing database is upgraded to the program's schema version (a newer
// one is refused, untouched); demo data goes only into an empty database.
//
//   wbsetup demo
//       the embedded demo database DataBase/Warebook.db; when the program
//       directory already has it and its Client.dat, only the upgrade runs
//   wbsetup server --server HOST[,PORT] --login USER --database NAME [--demo]
//       a database on a PostgreSQL server; the password comes from
//       WAREBOOK_DB_PASSWORD or is asked for on the terminal
//
// The program directory is WAREBOOK_HOME, else this tool's folder.

#include "core/DatabaseSetup.h"
#include "platform/text/Paths.h"
#include "system/AccessList.h"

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
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prepares Warebook's database and Client.dat."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("demo | server"));
    parser.addOption({QStringLiteral("server"), QStringLiteral("Server host, optionally with ,port"), QStringLiteral("host")});
    parser.addOption({QStringLiteral("login"), QStringLiteral("Server login"), QStringLiteral("user")});
    parser.addOption({QStringLiteral("database"), QStringLiteral("Database name"), QStringLiteral("name"), QStringLiteral("Warebook")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Load the demo data into an empty database")});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    QDir().mkpath(ProgramDir());
    if (!InstallAccessList(QCoreApplication::applicationDirPath()))
        err() << "wbsetup: Access.list could not be copied into the program directory\n";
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
    parser.showHelp(2);
}
