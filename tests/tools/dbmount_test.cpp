// Dbmount: the shipped DataBase/DataBase.db becomes DataBase/zuvava_Vud.db
// at the program's schema version; a missing, damaged, foreign or too new
// file is refused with one message and nothing left behind; an existing
// zuvava_Vud is only checked and never changed.
#include "database/Schema.h"
#include "platform/data/DataLayer.h"
#include "platform/text/Paths.h"
#include "support/TestDriver.h"
#include "support/UnprivilegedProgram.h"
#include "tools/dbmount/Dbmount.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// A file's bytes and modification time, to tell it was not touched.
struct FileState {
    QByteArray hash;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), QFileInfo(path).lastModified()};
}

class DbmountTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A folder name with a blank and Chinese letters, as installations have.
        home = dir.path() + s("/程序 目录");
        ASSERT_TRUE(QDir().mkpath(home + s("/DataBase")));
        hadHome = qEnvironmentVariableIsSet("WAREBOOK_HOME");
        oldHome = qgetenv("WAREBOOK_HOME");
        qputenv("WAREBOOK_HOME", QFile::encodeName(home));
    }
    void TearDown() override
    {
        if (hadHome)
            qputenv("WAREBOOK_HOME", oldHome);
        else
            qunsetenv("WAREBOOK_HOME");
    }

    QString shipped() const { return home + s("/DataBase/DataBase.db"); }
    QString target() const { return home + s("/DataBase/zuvava_Vud.db"); }

    // The shipped file as the build makes it.
    void installShipped()
    {
        const QString built = QCoreApplication::applicationDirPath() + s("/DataBase/DataBase.db");
        ASSERT_TRUE(QFile::copy(built, shipped())) << built.toStdString();
    }

    // The shipped file at an older version, made with the program's steps.
    void installShippedAt(int version, const std::function<void(ConnectionObject&)>& after = {})
    {
        QString error;
        ASSERT_TRUE(CreateLocalDatabase(s("DataBase"), &error)) << error.toStdString();
        ConnectionObject db;
        ASSERT_TRUE(db.open(s("Data Source=.;Initial Catalog=DataBase"))) << db.firstErrorText().toStdString();
        const SchemaUpgrade upgrade = UpgradeSchema(db, version);
        ASSERT_TRUE(upgrade.ok()) << upgrade.error.toStdString();
        if (after)
            after(db);
        db.close();
    }

    // The files of DataBase/, sorted.
    QStringList files() const
    {
        QStringList names = QDir(home + s("/DataBase")).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    // Runs Dbmount as with a display; the message boxes it showed.
    int runWithDisplay()
    {
        return RunDbmount(true);
    }

    int versionOf(const QString& catalog)
    {
        ConnectionObject db;
        EXPECT_TRUE(db.open(s("Data Source=.;Initial Catalog=") + catalog)) << db.firstErrorText().toStdString();
        const int v = DatabaseSchemaVersion(db);
        db.close();
        return v;
    }

    QString toolPath() const { return QCoreApplication::applicationDirPath() + s("/Dbmount"); }

    // Starts the tool as an installer runs it, without a display; as the
    // given user's program when there is one.
    void startTool(QProcess& p, const UnprivilegedProgram* as = nullptr)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(s("WAREBOOK_HOME"), home);
        env.insert(s("QT_QPA_PLATFORM"), s("offscreen"));
        env.remove(s("DISPLAY"));
        env.remove(s("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        if (as)
            as->start(p, {});
        else
            p.start(toolPath(), {});
    }

    // The program directory, empty but for DataBase/, made anew under parent.
    void moveHomeUnder(const QString& parent)
    {
        home = parent + s("/程序 目录");
        ASSERT_TRUE(QDir().mkpath(home + s("/DataBase")));
        qputenv("WAREBOOK_HOME", QFile::encodeName(home));
    }

    void expectOneBoxNaming(const QString& what)
    {
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].title, s("信息"));
        EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
        EXPECT_TRUE(driver.messages[0].text.contains(what))
            << driver.messages[0].text.toStdString() << " / " << what.toStdString();
    }

    QTemporaryDir dir;
    QString home;
    bool hadHome = false;
    QByteArray oldHome;
    TestDriver driver;
};

}  // namespace

TEST_F(DbmountTest, ShippedDatabaseBecomesZuvavaVudSilently)
{
    installShipped();
    const FileState before = stateOf(shipped());
    EXPECT_EQ(runWithDisplay(), 0);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(files(), (QStringList{s("DataBase.db"), s("zuvava_Vud.db")}));
    EXPECT_EQ(stateOf(shipped()), before);
    EXPECT_EQ(CheckDatabaseFile(target()), QString());
    EXPECT_EQ(versionOf(s("zuvava_Vud")), CurrentSchemaVersion());
    EXPECT_FALSE(QFileInfo::exists(home + s("/Client.dat")));
}

TEST_F(DbmountTest, OlderShippedDatabaseIsUpgradedInTheCopyOnly)
{
    installShippedAt(3);
    const FileState before = stateOf(shipped());
    EXPECT_EQ(runWithDisplay(), 0);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(files(), (QStringList{s("DataBase.db"), s("zuvava_Vud.db")}));
    EXPECT_EQ(stateOf(shipped()), before);
    EXPECT_EQ(versionOf(s("zuvava_Vud")), CurrentSchemaVersion());
}

TEST_F(DbmountTest, RefusedShippedFilesLeaveNothingBehind)
{
    const struct {
        const char* name;
        std::function<void(DbmountTest*)> make;
        QString named;  // a piece of the message
    } cases[] = {
        {"missing", [](DbmountTest*) {}, s("找不到数据库文件")},
        {"not a database",
         [](DbmountTest* t) {
             QFile f(t->shipped());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         },
         s("数据库文件已损坏")},
        {"truncated",
         [](DbmountTest* t) {
             t->installShipped();
             QFile f(t->shipped());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         s("数据库文件已损坏")},
        {"no version table",
         [](DbmountTest*) {
             QString error;
             ASSERT_TRUE(CreateLocalDatabase(s("DataBase"), &error));
             ConnectionObject db;
             ASSERT_TRUE(db.open(s("Data Source=.;Initial Catalog=DataBase")));
             ASSERT_TRUE(db.execute(s("CREATE TABLE 别的表 (x INTEGER)")));
             db.close();
         },
         s("不是本程序的数据库")},
        {"newer",
         [](DbmountTest* t) {
             t->installShippedAt(CurrentSchemaVersion(), [](ConnectionObject& db) {
                 ASSERT_TRUE(db.execute(s("INSERT INTO schema_version (version, applied) VALUES (?, GETDATE())"),
                                        {CurrentSchemaVersion() + 1}));
             });
         },
         QStringLiteral("(%1)").arg(CurrentSchemaVersion() + 1)},
        {"upgrade fails",
         [](DbmountTest* t) {
             // Step 3 makes 备份信息: a table of that name in the way fails it.
             t->installShippedAt(2, [](ConnectionObject& db) {
                 ASSERT_TRUE(db.execute(s("CREATE TABLE 备份信息 (别的 TEXT)")));
             });
         },
         s("数据库升级失败")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : files())
            QFile::remove(home + s("/DataBase/") + f);
        driver.messages.clear();
        c.make(this);
        const QStringList before = files();
        driver.answerMessages({IDOK});
        EXPECT_EQ(runWithDisplay(), 1);
        expectOneBoxNaming(c.named);
        EXPECT_FALSE(driver.messages.empty() || driver.messages[0].text.trimmed().isEmpty());
        EXPECT_EQ(files(), before);
    }
}

TEST_F(DbmountTest, SecondRunLeavesTheAttachedDatabaseUntouched)
{
    installShipped();
    ASSERT_EQ(runWithDisplay(), 0);
    // Data of the installation's users, written since.
    {
        ConnectionObject db;
        ASSERT_TRUE(db.open(s("Data Source=.;Initial Catalog=zuvava_Vud")));
        ASSERT_TRUE(db.execute(s("INSERT INTO 仓库信息(编号,名称) VALUES('1','用户的仓库')")));
        db.close();
    }
    const QStringList filesBefore = files();
    const FileState before = stateOf(target());
    // Even a shipped file that is gone or newer does not matter then.
    QFile::remove(shipped());
    EXPECT_EQ(runWithDisplay(), 0);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(stateOf(target()), before);
    QStringList after = filesBefore;
    after.removeAll(s("DataBase.db"));
    EXPECT_EQ(files(), after);
}

TEST_F(DbmountTest, ExistingDatabaseThatFailsItsCheckIsReportedAndKept)
{
    installShipped();
    const struct {
        const char* name;
        const char* file;  // what exists of zuvava_Vud
        QString named;
    } cases[] = {
        {"damaged", "zuvava_Vud.db", s("数据库文件已损坏")},
        {"only its log", "zuvava_Vud.db-wal", s("只有它的日志文件")},
        {"only its journal", "zuvava_Vud.db-journal", s("只有它的日志文件")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home + s("/DataBase/") + s(c.file);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'z'));
        }
        const QStringList filesBefore = files();
        const FileState before = stateOf(path);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        EXPECT_EQ(runWithDisplay(), 1);
        expectOneBoxNaming(c.named);
        EXPECT_EQ(stateOf(path), before);
        EXPECT_EQ(files(), filesBefore);
        QFile::remove(path);
    }
}

// The tool itself, as an installer runs it: no display, so a failure goes to
// stderr; the exit code tells.
TEST_F(DbmountTest, ToolReportsOnStderrWithoutDisplayAndTellsByItsExitCode)
{
    auto run = [&](QString* err) {
        QProcess p;
        startTool(p);
        const QString ended = WaitForChild(p, 60000);
        EXPECT_TRUE(ended.isEmpty()) << ended.toStdString();
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    EXPECT_EQ(run(&err), 1);
    EXPECT_TRUE(err.contains(s("找不到数据库文件"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(shipped()))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target()));

    installShipped();
    EXPECT_EQ(run(&err), 0);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(QFileInfo(target()).isFile());
    const FileState before = stateOf(target());
    EXPECT_EQ(run(&err), 0);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(stateOf(target()), before);
    EXPECT_EQ(files(), (QStringList{s("DataBase.db"), s("zuvava_Vud.db")}));
}

// A DataBase folder the user cannot write: said so with the folder's path
// before anything is copied, not with the engine's "unable to open database
// file". The tool runs as a user the folder's mode holds back: tests run as
// root here and in CI, and root passes every mode, so the tool runs as the
// unprivileged user "nobody", from a copy in a folder he can reach (the
// checkout may lie in a home he cannot enter); a user who is no root runs
// it as himself.
TEST_F(DbmountTest, FolderThatCannotBeWrittenIsNamedBeforeAnyCopy)
{
    const UnprivilegedProgram tool(toolPath());
    if (!tool.problem().isEmpty())
        GTEST_SKIP() << "Dbmount cannot be run as an unprivileged user here: " << tool.problem().toStdString();
    moveHomeUnder(tool.folder());
    installShipped();
    const QString folder = home + s("/DataBase");
    const auto all = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                   | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(home, all | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(shipped(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder, all));
    ASSERT_TRUE(tool.reach(shipped(), R_OK)) << tool.user().toStdString() << " cannot read " << shipped().toStdString();
    ASSERT_FALSE(tool.reach(folder, W_OK)) << tool.user().toStdString() << " may write " << folder.toStdString();
    const QStringList before = files();

    QProcess p;
    startTool(p, &tool);
    const QString ended = WaitForChild(p, 60000);
    ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_NE(p.exitCode(), UnprivilegedProgram::kCannotBecomeUser) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(s("数据库文件夹不能写入"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(folder))) << err.toStdString();
    EXPECT_TRUE(err.contains(s("没有写入的权限"))) << err.toStdString();
    EXPECT_FALSE(err.contains(s("unable to open"))) << err.toStdString();
    QFile::setPermissions(folder, all | QFile::WriteOwner);
    EXPECT_EQ(files(), before);

    // The check's own words for a folder that is not there (root meets that
    // too); a folder that can be written passes and keeps no probe.
    const QString gone = home + s("/没有的文件夹");
    EXPECT_EQ(DatabaseFolderWriteProblem(gone),
              s("数据库文件夹不能写入，无法在其中建立数据库文件：") + QDir::toNativeSeparators(gone) + s("\r\n文件夹不存在"));
    EXPECT_EQ(DatabaseFolderWriteProblem(folder), QString());
    EXPECT_EQ(files(), before);
}
