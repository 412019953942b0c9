// Connection strings: parsing, the local/remote decision, and opening.
#include "support/TestDatabase.h"

#include "platform/data/DataLayer.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/Paths.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

// Keys the parser must pass over without disturbing those it reads. It is appended after Data
// Source and before Integrated Security.
const QString kTail = QStringLiteral(
    ";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
    "Tag with column collation when possible=False");

}  // namespace

TEST(ConnectionString, ReadsTheProgramsTemplate)
{
    const ConnectionSettings s = ConnectionSettings::parse(
        QStringLiteral("Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;"
                       "Initial Catalog=zuvava_Vud;Data Source=127.0.0.1")
        + kTail + QStringLiteral(";Integrated Security=SSPI"));
    EXPECT_EQ(s.password, "pw");
    EXPECT_EQ(s.userId, "sa");
    EXPECT_EQ(s.catalog, "zuvava_Vud");
    EXPECT_EQ(s.dataSource, "127.0.0.1");
    EXPECT_TRUE(s.integratedSecurity);
    EXPECT_TRUE(s.isLocal());
}

TEST(ConnectionString, KeysIgnoreCaseAndValuesMayBeQuoted)
{
    struct Case {
        QString text;
        QString password;
        QString user;
    };
    // Double or single quotes may wrap a value holding ';', and a doubled quote of the same kind
    // inside stands for one, so 'a;b''c' reads a;b'c. An apostrophe in an unquoted value is kept.
    // Unquoted values are trimmed, quoted ones are not, and pwd/uid are read as password/user.
    const Case cases[] = {
        {QStringLiteral("PASSWORD=abc;user id=u1"), QStringLiteral("abc"), QStringLiteral("u1")},
        {QStringLiteral("Password=\"a;b\";User ID=u"), QStringLiteral("a;b"), QStringLiteral("u")},
        {QStringLiteral("Password='a;b''c';User ID=u"), QStringLiteral("a;b'c"), QStringLiteral("u")},
        {QStringLiteral("Password=\"say \"\"hi\"\"\";User ID=u"), QStringLiteral("say \"hi\""), QStringLiteral("u")},
        {QStringLiteral("Password=O'Brien;User ID=u"), QStringLiteral("O'Brien"), QStringLiteral("u")},
        {QStringLiteral("Password=  spaced  ;User ID= u "), QStringLiteral("spaced"), QStringLiteral("u")},
        {QStringLiteral("Password=\" keep \";User ID=u"), QStringLiteral(" keep "), QStringLiteral("u")},
        {QStringLiteral("Password=;User ID=u"), QString(), QStringLiteral("u")},
        {QStringLiteral("pwd=x;uid=y"), QStringLiteral("x"), QStringLiteral("y")},
    };
    for (const Case& c : cases) {
        const ConnectionSettings s = ConnectionSettings::parse(c.text);
        EXPECT_EQ(s.password, c.password) << c.text.toStdString();
        EXPECT_EQ(s.userId, c.user) << c.text.toStdString();
    }
}

TEST(ConnectionString, QuotedValuesReadBackUnchanged)
{
    // Each value would break an unquoted reading: a ';', a leading quote, spaces at the ends, or
    // both kinds of quote.
    const QString values[] = {QStringLiteral("plain"), QStringLiteral("a;b"),  QStringLiteral("'lead"),
                              QStringLiteral("x\"y"),  QStringLiteral(" sp "), QStringLiteral("a'b;\"c\"''")};
    for (const QString& v : values) {
        // The keys that follow read correctly only if the parser finds where the quoted value
        // ends.
        const QString cs = QStringLiteral("Password=") + ConnectionSettings::quoteValue(v)
            + QStringLiteral(";User ID=u;Initial Catalog=db;Data Source=h");
        const ConnectionSettings s = ConnectionSettings::parse(cs);
        EXPECT_EQ(s.password, v) << cs.toStdString();
        EXPECT_EQ(s.userId, "u");
        EXPECT_EQ(s.catalog, "db");
        EXPECT_EQ(s.dataSource, "h");
    }
}

TEST(ConnectionString, ServerHostPortAndInstance)
{
    struct Case {
        QString dataSource;
        QString host;
        int port;
    };
    // Port is 0 when absent and -1 when the text after the separator is not a number. A comma or a
    // colon separates host and port, a backslash instance name is dropped from the host, and
    // brackets around an IPv6 address are removed.
    const Case cases[] = {
        {QStringLiteral("db.example.org"), QStringLiteral("db.example.org"), 0},
        {QStringLiteral("10.0.0.5,5433"), QStringLiteral("10.0.0.5"), 5433},
        {QStringLiteral("10.0.0.5:5433"), QStringLiteral("10.0.0.5"), 5433},
        {QStringLiteral("server\\SQLEXPRESS"), QStringLiteral("server"), 0},
        {QStringLiteral("server\\SQLEXPRESS,1500"), QStringLiteral("server"), 1500},
        {QStringLiteral("[::1]:6000"), QStringLiteral("::1"), 6000},
        {QStringLiteral("host,notaport"), QStringLiteral("host"), -1},
    };
    for (const Case& c : cases) {
        ConnectionSettings s;
        s.dataSource = c.dataSource;
        EXPECT_EQ(s.host(), c.host) << c.dataSource.toStdString();
        EXPECT_EQ(s.port(), c.port) << c.dataSource.toStdString();
    }
}

TEST(ConnectionString, WhichServersAreLocal)
{
    struct Case {
        QString dataSource;
        bool integrated;
        bool local;
    };
    const Case cases[] = {
        {QStringLiteral("."), false, true},
        {QString(), false, true},
        {QStringLiteral("(local)"), false, true},
        {QStringLiteral("(LOCAL)"), false, true},
        {QStringLiteral(".\\SQLEXPRESS"), false, true},
        {QStringLiteral("127.0.0.1"), true, true},
        {QStringLiteral("LOCALHOST"), true, true},
        {QStringLiteral("127.0.0.1"), false, false},
        {QStringLiteral("127.0.0.1,5432"), false, false},
        {QStringLiteral("dbhost"), true, false},
    };
    for (const Case& c : cases) {
        ConnectionSettings s;
        s.dataSource = c.dataSource;
        s.integratedSecurity = c.integrated;
        EXPECT_EQ(s.isLocal(), c.local) << c.dataSource.toStdString() << " integrated " << c.integrated;
        // The engine follows: the embedded database or a PostgreSQL server.
        EXPECT_EQ(SqlDialect::forSettings(s).name(), c.local ? "sqlite" : "postgres") << c.dataSource.toStdString();
    }
}

// Points WAREBOOK_HOME at a temporary directory, so local database files are looked for and
// created there.
class LocalOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Recorded separately, because qgetenv gives an empty value both for an unset variable and
        // for an empty one. TearDown restores the variable to whichever it was.
        hadHome = qEnvironmentVariableIsSet("WAREBOOK_HOME");
        oldHome = qgetenv("WAREBOOK_HOME");
        qputenv("WAREBOOK_HOME", dir.path().toUtf8());
    }
    void TearDown() override
    {
        if (hadHome)
            qputenv("WAREBOOK_HOME", oldHome);
        else
            qunsetenv("WAREBOOK_HOME");
    }
    static QString local(const QString& catalog)
    {
        // Data Source "." makes the string local, so the catalog names a file under the home
        // directory.
        return QStringLiteral("Provider=SQLOLEDB.1;Password=x;User ID=sa;Initial Catalog=%1;Data Source=.")
            .arg(catalog);
    }
    QTemporaryDir dir;
    bool hadHome = false;
    QByteArray oldHome;
};

TEST_F(LocalOpen, MissingFileFailsAndIsNotCreated)
{
    ConnectionObject c;
    EXPECT_FALSE(c.open(local(QStringLiteral("nothere"))));
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(c.firstErrorText().contains(QStringLiteral("does not exist"))) << c.firstErrorText().toStdString();
    EXPECT_TRUE(c.firstErrorText().contains(QStringLiteral("nothere.db")));
    // The file would sit at DataBase/nothere.db; the failed open must not leave it behind.
    EXPECT_FALSE(QFile::exists(ProgramPath(QStringLiteral("DataBase/nothere.db"))));
}

TEST_F(LocalOpen, CatalogMustBeAPlainFileName)
{
    // Separators, a parent reference and an empty name are refused by both open and
    // CreateLocalDatabase.
    const QString bad[] = {QStringLiteral("../evil"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                           QStringLiteral(".."), QString()};
    for (const QString& catalog : bad) {
        ConnectionObject c;
        EXPECT_FALSE(c.open(local(catalog))) << catalog.toStdString();
        EXPECT_TRUE(c.firstErrorText().contains(QStringLiteral("plain file name"))) << c.firstErrorText().toStdString();
        QString error;
        EXPECT_FALSE(CreateLocalDatabase(catalog, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // DataBase/../evil.db would land at evil.db in the home directory itself, so that is where the
    // check looks.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("evil.db"))));
}

TEST_F(LocalOpen, CreatedDatabaseOpensWithWalAndGetDate)
{
    QString error;
    ASSERT_TRUE(CreateLocalDatabase(QStringLiteral("库存"), &error)) << error.toStdString();
    // Creation puts the file at DataBase/<catalog>.db under the home directory.
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("DataBase/库存.db"))));
    ConnectionObject c;
    ASSERT_TRUE(c.open(local(QStringLiteral("库存")))) << c.firstErrorText().toStdString();
    EXPECT_TRUE(c.isSqlite());
    RecordsetObject rs;
    rs.setActiveConnection(c);
    ASSERT_TRUE(rs.open(QStringLiteral("PRAGMA journal_mode")));
    // The created database reports the write-ahead journal mode.
    EXPECT_EQ(rs.text(0), "wal");
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT GETDATE() AS 时间")));
    // GETDATE works on the embedded engine. Only the text length, 19, is checked.
    EXPECT_EQ(rs.text(QStringLiteral("时间")).size(), 19);
}

TEST(RemoteOpen, FailureCarriesTheServersTextButNoPassword)
{
    // Nothing listens on port 1 of the loopback address.
    const QString secret = QStringLiteral("S3cr3t;pw");
    ConnectionObject c;
    // The comma port makes the server remote. quoteValue wraps the secret because it contains ';'.
    EXPECT_FALSE(c.open(QStringLiteral("Provider=SQLOLEDB.1;Password=%1;User ID=someone;Initial Catalog=x;"
                                       "Data Source=127.0.0.1,1")
                            .arg(ConnectionSettings::quoteValue(secret))));
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.firstErrorText().isEmpty());
    // Checks for the part before ';' as well, so neither the whole password nor a piece of it
    // appears.
    EXPECT_FALSE(c.firstErrorText().contains(QStringLiteral("S3cr3t")));
}

TEST(RemoteOpen, NeedsADatabaseName)
{
    ConnectionObject c;
    // A remote server with no Initial Catalog is refused, and the error names that key.
    EXPECT_FALSE(c.open(QStringLiteral("User ID=u;Data Source=dbhost")));
    EXPECT_TRUE(c.firstErrorText().contains(QStringLiteral("Initial Catalog")));
}

class ConnectionOpen : public TestDatabase {};

TEST_F(ConnectionOpen, ProgramStyleStringOpensTheTestDatabase)
{
    ConnectionObject second = openSecondConnection();
    ASSERT_TRUE(second.isOpen()) << second.firstErrorText().toStdString();
    EXPECT_EQ(second.isPostgres(), isPostgres());
    // Each open gets its own Qt connection name and instance; a copy of a handle shares the
    // instance.
    EXPECT_NE(second.connectionName(), db.connectionName());
    EXPECT_FALSE(second.sameInstance(db));
    ConnectionObject copy = db;
    EXPECT_TRUE(copy.sameInstance(db));
}

TEST_F(ConnectionOpen, LastHandleGoneRemovesTheQtConnection)
{
    QString name;
    {
        ConnectionObject second = openSecondConnection();
        ASSERT_TRUE(second.isOpen());
        name = second.connectionName();
        EXPECT_TRUE(QSqlDatabase::contains(name));
        // A second handle to the same connection; the Qt connection is removed only when both
        // leave this block.
        ConnectionObject copy = second;
    }
    EXPECT_FALSE(QSqlDatabase::contains(name));
}
