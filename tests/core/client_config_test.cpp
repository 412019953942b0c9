/*
 * Tests reading the Client.dat settings file and building the connection string from those
 * settings. The file is GBK text enciphered with DES under the client file key, in four parts
 * separated by "$A^$". LoadClientConfig fills gClientConfig only when the file yields exactly four
 * parts, and it reports whether the file was loaded, missing or damaged. Each fixture test sets
 * WAREBOOK_HOME to its own temporary directory and clears gClientConfig first, so files and
 * settings cannot leak between tests. The ConnectionString tests check local-server handling, the
 * exact key order and that parsing recovers every value.
 */
#include "core/ClientConfig.h"
#include "platform/data/DataLayer.h"
#include "platform/text/DesCipher.h"
#include "platform/text/Gbk.h"
#include "platform/text/Paths.h"
#include "support/TextTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ClientConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("WAREBOOK_HOME", home.path().toUtf8());
        // Clears the global so values loaded by an earlier test cannot satisfy this test's
        // emptiness checks.
        gClientConfig = ClientConfigRecord();
    }
    void TearDown() override { qunsetenv("WAREBOOK_HOME"); }
    void writeClientFile(const QByteArray& bytes)
    {
        QFile f(ProgramPath(QStringLiteral("\\Client.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Enciphers the way the program expects to read the file: the text is converted to GBK first,
    // then enciphered with ClientFileKey.
    void writeClientText(const QString& text) { writeClientFile(DesEncipherBlock(StringToGbk(text), ClientFileKey())); }
    QTemporaryDir home;
};

TEST_F(ClientConfigTest, FourPartsFillTheSettings)
{
    // The password "p$w" survives because only the whole "$A^$" sequence separates parts, not a
    // lone '$'.
    writeClientText(QStringLiteral("db.example$A^$仓库用户$A^$p$w$A^$Warebook"));
    LoadClientConfig();
    EXPECT_EQ(gClientConfig.Server, QStringLiteral("db.example"));
    EXPECT_EQ(gClientConfig.LoginName, QStringLiteral("仓库用户"));
    EXPECT_EQ(gClientConfig.Password, QStringLiteral("p$w"));
    EXPECT_EQ(gClientConfig.DatabaseName, QStringLiteral("Warebook"));
}

// Three parts, five parts, a different key or unenciphered bytes all leave every member empty;
// none of them fills the settings partly.
TEST_F(ClientConfigTest, AnyOtherFileLeavesEveryMemberEmpty)
{
    const QByteArray threeParts = DesEncipherBlock(StringToGbk(QStringLiteral("a$A^$b$A^$c")), ClientFileKey());
    const QByteArray fiveParts = DesEncipherBlock(StringToGbk(QStringLiteral("a$A^$b$A^$c$A^$d$A^$e")), ClientFileKey());
    const QByteArray otherKey = DesEncipherBlock(StringToGbk(QStringLiteral("a$A^$b$A^$c$A^$d")), QByteArray("Other!!!"));
    for (const QByteArray& bytes : {threeParts, fiveParts, otherKey, QByteArray("not enciphered")}) {
        writeClientFile(bytes);
        LoadClientConfig();
        EXPECT_TRUE(gClientConfig.Server.isEmpty());
        EXPECT_TRUE(gClientConfig.LoginName.isEmpty());
        EXPECT_TRUE(gClientConfig.Password.isEmpty());
        EXPECT_TRUE(gClientConfig.DatabaseName.isEmpty());
    }
}

// Past its size, or no file, Client.dat is damaged: not read whole, and
// the settings stay empty (the connection then fails as for any damage).
TEST_F(ClientConfigTest, AnOversizedOrOddFileLeavesTheSettingsEmpty)
{
    const QString path = ProgramPath(QStringLiteral("\\Client.dat"));
    for (const OddFile kind : kOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        ASSERT_TRUE(MakeOddFile(path, kind));
        LoadClientConfig();
        EXPECT_TRUE(gClientConfig.Server.isEmpty());
        EXPECT_TRUE(gClientConfig.DatabaseName.isEmpty());
    }
}

// What the reading makes of the file: none there is no damage (the
// connection then fails as before); one there that gives no settings is.
TEST_F(ClientConfigTest, AFileThatGivesNoSettingsIsDamagedAndNoneIsMissing)
{
    const QString path = ProgramPath(QStringLiteral("\\Client.dat"));
    // The noise bytes come from (i*7919+13)%251, so they are the same on every run: i=0 gives 13
    // and i=1 gives 151.
    const QByteArray whole = DesEncipherBlock(StringToGbk(QStringLiteral("db$A^$u$A^$p$A^$Warebook")), ClientFileKey());
    QByteArray noise(1000, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // Removing the old file first means a link or FIFO left by an earlier case is replaced, not
    // written through.
    const auto write = [&](const QByteArray& bytes) {
        QFile::remove(path);
        writeClientFile(bytes);
        return true;
    };
    // "cut short" drops the last 8 bytes, which is one whole DES block, so the block count still
    // divides evenly but the text is incomplete. A missing file is the only non-loaded state that
    // is not Damaged.
    const struct {
        const char* what;
        std::function<bool()> make;
        ClientFileState state;
    } cases[] = {
        {"whole", [&] { return write(whole); }, ClientFileState::Loaded},
        {"missing", [&] { return QFile::remove(path); }, ClientFileState::Missing},
        {"empty", [&] { return write(QByteArray()); }, ClientFileState::Damaged},
        {"random bytes", [&] { return write(noise); }, ClientFileState::Damaged},
        {"cut short", [&] { return write(whole.left(whole.size() - 8)); }, ClientFileState::Damaged},
        {"a sparse file of 4 GB", [&] { return MakeOddFile(path, OddFile::Sparse4Gb); }, ClientFileState::Damaged},
        {"a link to /dev/zero", [&] { return MakeOddFile(path, OddFile::LinkToDevZero); }, ClientFileState::Damaged},
        {"a FIFO", [&] { return MakeOddFile(path, OddFile::Fifo); }, ClientFileState::Damaged},
        {"a link to nothing",
         [&] { return QFile::remove(path) && QFile::link(home.path() + QStringLiteral("/gone"), path); },
         ClientFileState::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        // Clears the settings on each pass so the Loaded case's values cannot carry over into the
        // later cases.
        gClientConfig = ClientConfigRecord();
        EXPECT_EQ(LoadClientConfig(), c.state);
        EXPECT_EQ(gClientConfig.DatabaseName,
                  c.state == ClientFileState::Loaded ? QStringLiteral("Warebook") : QString());
    }
}

// The key is taken from WAREBOOK_CLIENT_KEY. It is unset right after loading so the other tests
// fall back to the default key.
TEST_F(ClientConfigTest, KeyComesFromTheSetting)
{
    qputenv("WAREBOOK_CLIENT_KEY", "Setting8");
    writeClientFile(DesEncipherBlock(StringToGbk(QStringLiteral(".$A^$sa$A^$$A^$Warebook")), QByteArray("Setting8")));
    LoadClientConfig();
    qunsetenv("WAREBOOK_CLIENT_KEY");
    EXPECT_EQ(gClientConfig.DatabaseName, QStringLiteral("Warebook"));
}

TEST(ConnectionString, LocalServerUsesLoopbackAndIntegratedSecurity)
{
    for (const QString& server : {QStringLiteral("(local)"), QStringLiteral("(LOCAL)"), QStringLiteral("."), QString()}) {
        ClientConfigRecord c{server, QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Warebook")};
        const QString s = BuildConnectionString(c);
        EXPECT_TRUE(s.contains(QStringLiteral(";Data Source=127.0.0.1;"))) << qPrintable(s);
        EXPECT_TRUE(s.endsWith(QStringLiteral(";Integrated Security=SSPI"))) << qPrintable(s);
        EXPECT_TRUE(ConnectionSettings::parse(s).isLocal());
    }
}

// A named instance keeps its backslash as given, and the login is written out in this fixed key
// order.
TEST(ConnectionString, ServerWithInstanceCarriesTheLogin)
{
    ClientConfigRecord c{QStringLiteral("srv01\\SQLEXPRESS"), QStringLiteral("sa"), QStringLiteral("pw"),
                         QStringLiteral("Warebook")};
    const QString s = BuildConnectionString(c);
    EXPECT_EQ(s, QStringLiteral(
                     "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=Warebook;"
                     "Data Source=srv01\\SQLEXPRESS;Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                     "Use Encryption for Data=False;Tag with column collation when possible=False"));
    EXPECT_FALSE(ConnectionSettings::parse(s).isLocal());
}

// Semicolons, both kinds of quote, padding spaces and braces in the password or catalog come back
// unchanged through BuildConnectionString and parse.
TEST(ConnectionString, PasswordsWithSeparatorsAndQuotesSurvive)
{
    const QString passwords[] = {QStringLiteral("a;b"), QStringLiteral("it's"), QStringLiteral("say \"hi\""),
                                 QStringLiteral("both'\";x"), QStringLiteral(" padded "), QStringLiteral("{$登录名}")};
    for (const QString& password : passwords) {
        ClientConfigRecord c{QStringLiteral("db,5432"), QStringLiteral("store"), password, QStringLiteral("Ware;book")};
        const ConnectionSettings parsed = ConnectionSettings::parse(BuildConnectionString(c));
        EXPECT_EQ(parsed.password, password);
        EXPECT_EQ(parsed.userId, QStringLiteral("store"));
        EXPECT_EQ(parsed.catalog, QStringLiteral("Ware;book"));
        EXPECT_EQ(parsed.dataSource, QStringLiteral("db,5432"));
    }
}

}  // namespace
