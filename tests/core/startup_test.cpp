#include "assets/AssetMainWindow.h"
#include "support/ChildEntry.h"
#include "core/ClientConfig.h"
#include "core/CrashHandler.h"
#include "core/DataAccess.h"
#include "core/DatabaseSetup.h"
#include "core/Globals.h"
#include "core/MainWindowShared.h"
#include "core/Startup.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/FileReader.h"
#include "platform/text/Paths.h"
#include "support/FaultProxyTesting.h"
#include "support/PgPooler.h"
#include "support/ProgramFixture.h"
#include "support/SmallDisk.h"
#include "support/TextTestSupport.h"
#include "support/windows/RuntimeTestWindow.h"
#include "system/WarehouseMainWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

namespace {

class StartupTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fault in these tests reports on standard error without
        // starting a second copy of the test program.
        SetCrashMessageProgram(QString());
        SetPendingWorkCounter(nullptr);
        SetStartupWaitMs(3000);
        // The home page comes with the to-do subsystem; a plain window
        // stands in for it here.
        if (!Runtime::instance().hasWindowClass(QStringLiteral("WorkReminderWindow")))
            Runtime::instance().registerWindow(QStringLiteral("WorkReminderWindow"), [] {
                return new RuntimeTestWindow(QStringLiteral("WorkReminderWindow"));
            });
    }
    void TearDown() override
    {
        WaitForStartupCount();  // before the fixture drops the database
        SetPendingWorkCounter(nullptr);
        SetStartupWaitMs(3000);
        ProgramTest::TearDown();
    }
    void answerLogin(const QString& name, const QString& password, bool warehouse)
    {
        driver.onModal(QStringLiteral("LoginWindow"), [=](WindowBase* w) {
            w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(name);
            w->control<QLineEdit>(QStringLiteral("Edit_密码"))->setText(password);
            w->control<QCheckBox>(QStringLiteral("选择框1"))->setChecked(warehouse);
            w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
        });
    }
    void queueScript(const QString& sql)
    {
        QFile f(ProgramPath(QStringLiteral("\\Load.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Load><Sql>" + EncodeUpdateScript(sql).toLatin1() + "</Sql></Load>");
    }
    int logLines(const QString& event)
    {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件=?"), {event});
    }
};

TEST_F(StartupTest, UnreachableDatabaseEndsBeforeTheLogin)
{
    QFile::remove(ProgramPath(QStringLiteral("\\Client.dat")));
    driver.answerMessages({IDOK});
    RunStartup();
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("连接服务器失败!重检查服务是否启动!")});
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

// A Client.dat that is there but gives no settings is damaged: the user
// reads that, and what to do, alone, not that the server may be down, and
// the program ends before the login. The whole file, as written, connects.
TEST_F(StartupTest, ADamagedClientFileIsSaidSoAlone)
{
    const QString path = ProgramPath(QStringLiteral("\\Client.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    ASSERT_GT(whole.size(), 16);
    QByteArray noise(4096, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const auto write = [&](const QByteArray& bytes) { return ReplaceFile(path, bytes); };
    const struct {
        const char* what;
        std::function<bool()> make;
        bool damaged;
    } cases[] = {
        {"empty", [&] { return write(QByteArray()); }, true},
        {"random bytes", [&] { return write(noise); }, true},
        {"cut short by a block", [&] { return write(whole.left(whole.size() - 8)); }, true},
        {"past its limit", [&] { return write(QByteArray(int(kClientFileMaxBytes) + 8, 'x')); }, true},
        {"a link to /dev/zero", [&] { return MakeOddFile(path, OddFile::LinkToDevZero); }, true},
        {"a FIFO", [&] { return MakeOddFile(path, OddFile::Fifo); }, true},
        {"whole", [&] { return write(whole); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        gConnection.close();
        gClientConfig = ClientConfigRecord();
        driver.messages.clear();
        driver.modalsOpened.clear();
        driver.exitCodes.clear();
        Runtime::instance().resetEnded();
        if (c.damaged)
            driver.answerMessages({IDOK});
        else
            driver.onModal(QStringLiteral("LoginWindow"),
                           [](WindowBase* w) { w->control<QPushButton>(QStringLiteral("图形按钮2"))->click(); });
        RunStartup();
        EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
        if (c.damaged) {
            EXPECT_EQ(driver.messageTexts(), QStringList{kClientFileDamagedMessage});
            if (!driver.messages.empty()) {
                EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
            }
            EXPECT_TRUE(driver.modalsOpened.isEmpty());
            EXPECT_FALSE(gConnection.isOpen());
        } else {
            EXPECT_TRUE(driver.messages.empty());
            EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("LoginWindow")});
        }
    }
}

TEST_F(StartupTest, UnreachableServerAddsTheServersWords)
{
    // Nothing listens on port 1 of the loopback address.
    ASSERT_TRUE(WriteClientFile({QStringLiteral("127.0.0.1,1"), QStringLiteral("warebook"), QStringLiteral("secret;pw"),
                                 QStringLiteral("Warebook")}));
    driver.answerMessages({IDOK});
    RunStartup();
    ASSERT_EQ(driver.messages.size(), 1u);
    const QString text = driver.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("连接服务器失败!重检查服务是否启动!\r\n\r\n"))) << text.toStdString();
    EXPECT_GT(text.size(), 30);
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << "the password must not be shown";
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

// A server too old for the program (before PostgreSQL 13) is refused at
// connect, and the user reads which version is needed, not that the server
// may be down.
TEST_F(StartupTest, AServerTooOldIsRefusedNamingTheVersionNeeded)
{
    if (!TestUsesPostgres())
        GTEST_SKIP() << "the embedded database has no server";
    FaultProxyTesting net(scratch());
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    net.proxy().announceServerVersion("12.9");
    ASSERT_TRUE(WriteClientFile({net.server(), scratch().login(), scratch().password(), scratch().catalog}));
    driver.answerMessages({IDOK});
    RunStartup();
    EXPECT_EQ(driver.messageTexts(), QStringList{ServerTooOldMessage(QStringLiteral("12.9"))});
    EXPECT_TRUE(driver.messageTexts().value(0).contains(QStringLiteral("PostgreSQL 13")));
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());

    // The version the server announces is what counts.
    net.proxy().announceServerVersion("13.0");
    ConnectionObject c = net.openDesk();
    EXPECT_TRUE(c.isOpen()) << c.firstErrorText().toStdString();
}

// The link breaks while the program opens its session (Qt's driver sets
// the session up and says nothing of a statement that fails): the user
// reads that the server could not be reached, with its words, not that it
// is too old.
TEST_F(StartupTest, ALinkCutWhileOpeningIsSaidAsALostConnection)
{
    if (!TestUsesPostgres())
        GTEST_SKIP() << "the embedded database has no server";
    FaultProxyTesting net(scratch());
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    net.proxy().failNextStatement(PgFaultProxy::CommitFault::DropBeforeCommit, "SET DATESTYLE");
    ASSERT_TRUE(WriteClientFile({net.server(), scratch().login(), scratch().password(), scratch().catalog}));
    driver.answerMessages({IDOK});
    RunStartup();
    ASSERT_EQ(driver.messages.size(), 1u);
    const QString text = driver.messages[0].text;
    EXPECT_TRUE(text.startsWith(kServerUnreachableMessage + QStringLiteral("\r\n\r\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PostgreSQL 13"))) << text.toStdString();
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

// A pooler that lends server sessions by statement cannot run the
// program's writes: the program says what it must be set to and ends
// before the login, instead of a main window that cannot save.
TEST_F(StartupTest, APoolerLendingSessionsByStatementIsNamedAndTheProgramEnds)
{
    SKIP_WITHOUT_POOLER();
    PgPooler::Setup byStatement;
    byStatement.poolMode = QStringLiteral("statement");
    PgPooler pooler(scratch(), byStatement);
    ASSERT_TRUE(pooler.isUp()) << pooler.error().toStdString();
    ASSERT_TRUE(WriteClientFile({pooler.server(), scratch().login(), scratch().password(), scratch().catalog}));
    driver.answerMessages({IDOK});
    RunStartup();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(kStatementPoolingMessage)) << driver.messages[0].text.toStdString();
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
}

// The database, or the login on it, is set read-only by the administrator
// (a site behind a pooler that lends server sessions by transaction): the
// program, every window of which saves, says so in words before the login
// and ends, instead of a login that fails to write its line and a main
// window where every save fails.
TEST_F(StartupTest, AReadOnlyDatabaseIsSaidSoAtTheLoginAndTheProgramEnds)
{
    SKIP_WITHOUT_POOLER();
    const QString database = SqlDialect::quoteIdentifier(scratch().catalog);
    const QString login = SqlDialect::quoteIdentifier(scratch().login());
    const struct {
        const char* what;
        QString set, reset;
    } cases[] = {
        {"the database", QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(database),
         QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(database)},
        {"the login on it",
         QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET default_transaction_read_only = on").arg(login, database),
         QStringLiteral("ALTER ROLE %1 IN DATABASE %2 RESET default_transaction_read_only").arg(login, database)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.set);
        PgPooler::Setup byTransaction;
        byTransaction.poolMode = QStringLiteral("transaction");
        PgPooler pooler(scratch(), byTransaction);
        ASSERT_TRUE(pooler.isUp()) << pooler.error().toStdString();
        ASSERT_TRUE(WriteClientFile({pooler.server(), scratch().login(), scratch().password(), scratch().catalog}));
        gConnection.close();
        gClientConfig = ClientConfigRecord();
        driver.messages.clear();
        driver.exitCodes.clear();
        Runtime::instance().resetEnded();
        driver.answerMessages({IDOK});
        RunStartup();
        run(c.reset);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text.toStdString(),
                  WithServerDetail(kDatabaseReadOnlyMessage, QStringLiteral("default_transaction_read_only = on"))
                      .toStdString());
        EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
        EXPECT_TRUE(driver.modalsOpened.isEmpty());
        EXPECT_TRUE(driver.windowsOpened.isEmpty());
    }
}

// The session goes as the login writes its line, and no new one can be had:
// the user is told, nobody is logged in, and no main window opens on a
// database the program cannot reach.
TEST_F(StartupTest, ALoginWhoseSessionCannotBeHadAgainOpensNoMainWindow)
{
    if (!TestUsesPostgres())
        GTEST_SKIP() << "the embedded database has no session to lose";
    FaultProxyTesting net(scratch());
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    ASSERT_TRUE(WriteClientFile({net.server(), scratch().login(), scratch().password(), scratch().catalog}));
    driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
        net.proxy().setRefusingSessions(true);
        net.proxy().failNextStatement(PgFaultProxy::CommitFault::DropBeforeCommit, "INSERT INTO 系统日志");
        w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(QStringLiteral("admin"));
        w->control<QLineEdit>(QStringLiteral("Edit_密码"))->setText(QStringLiteral("admin"));
        w->control<QCheckBox>(QStringLiteral("选择框1"))->setChecked(true);
        w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
    });
    driver.answerMessages({IDOK});
    RunStartup();
    EXPECT_EQ(net.proxy().faultsDone(), 1);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(kServerUnreachableMessage)) << driver.messages[0].text.toStdString();
    EXPECT_FALSE(gLoginOk);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    net.proxy().setRefusingSessions(false);
}

TEST_F(StartupTest, ClosingTheLoginWindowEndsWithoutScriptsOrMainWindow)
{
    queueScript(QStringLiteral("CREATE TABLE 不该出现(x INTEGER)"));
    driver.onModal(QStringLiteral("LoginWindow"),
                   [](WindowBase* w) { w->control<QPushButton>(QStringLiteral("图形按钮2"))->click(); });
    RunStartup();
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("LoginWindow")});
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM 不该出现")));
}

// The files the start-up reads (the font, the login picture Login.dll,
// config.dat) are looked at before they are opened: in place of each, a
// link to a FIFO that a writer holds open without writing is never opened.
// Read, it kept the start-up waiting two seconds a file; a link to
// /dev/zero in place of Login.dll was read to 64 MB at every start.
TEST_F(StartupTest, TheFilesReadAtStartupAreLookedAtBeforeTheyAreOpened)
{
    const QString fifo = ProgramPath(QStringLiteral("\\held.fifo"));
    ASSERT_TRUE(MakeOddFile(fifo, OddFile::Fifo));
    const FileDescriptor writer(::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(writer.get(), 0);
    ASSERT_TRUE(QDir().mkpath(ProgramPath(QStringLiteral("\\Font"))));
    const QString font = ProgramPath(QStringLiteral("\\Font\\华文隶书.TTF"));
    for (const QString& file : {font, ProgramPath(QStringLiteral("\\Login.dll")),
                                ProgramPath(QStringLiteral("\\config.dat"))}) {
        QFile::remove(file);
        ASSERT_TRUE(QFile::link(fifo, file)) << file.toStdString();
    }
    OpenWatch opened(fifo);
    ASSERT_TRUE(opened.valid());

    driver.onModal(QStringLiteral("LoginWindow"),
                   [](WindowBase* w) { w->control<QPushButton>(QStringLiteral("图形按钮2"))->click(); });
    RunStartup();
    InstallFontFile(font);  // whether or not the face was installed before
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("LoginWindow")});
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_FALSE(opened.opened());
}

TEST_F(StartupTest, TheEditionChoosesTheMainWindowAfterTheScripts)
{
    const struct {
        bool warehouse;
        const char* window;
    } cases[] = {{true, "WarehouseMainWindow"}, {false, "AssetMainWindow"}};
    for (const auto& c : cases) {
        driver.windowsOpened.clear();
        driver.exitCodes.clear();  // closing the previous main window ended the program
        rt.resetEnded();
        gConnection.close();
        queueScript(QStringLiteral("CREATE TABLE 升级%1(x INTEGER)").arg(c.warehouse ? 1 : 2));
        answerLogin(QStringLiteral("admin"), QStringLiteral("admin"), c.warehouse);
        RunStartup();
        EXPECT_TRUE(driver.exitCodes.empty());
        EXPECT_EQ(driver.windowsOpened, QStringList{QString::fromUtf8(c.window)});
        EXPECT_TRUE(db.execute(QStringLiteral("SELECT * FROM 升级%1").arg(c.warehouse ? 1 : 2)));
        rt.closeAll();
        ProcessEvents();
    }
}

TEST_F(StartupTest, MainWindowThatCannotOpenEndsTheProgramWithAMessage)
{
    const struct {
        bool warehouse;
        const char* window;
    } cases[] = {{true, "WarehouseMainWindow"}, {false, "AssetMainWindow"}};
    for (const auto& c : cases) {
        driver.exitCodes.clear();
        driver.messages.clear();
        rt.resetEnded();
        gConnection.close();
        const QString window = QString::fromUtf8(c.window);
        rt.registerWindow(window, [] { return nullptr; });
        answerLogin(QStringLiteral("admin"), QStringLiteral("admin"), c.warehouse);
        driver.answerMessages({IDOK});
        RunStartup();
        EXPECT_EQ(driver.messageTexts(), QStringList{kMainWindowFailedMessage}) << c.window;
        EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONWARNING);
        EXPECT_EQ(driver.exitCodes, std::vector<int>{1}) << c.window;
        EXPECT_TRUE(driver.windowsOpened.isEmpty());
    }
    rt.registerWindow(QStringLiteral("WarehouseMainWindow"), [] { return new WarehouseMainWindow(); });
    rt.registerWindow(QStringLiteral("AssetMainWindow"), [] { return new AssetMainWindow(); });
}

TEST_F(StartupTest, CountDoneInTimeOpensTheHomePageWithACopy)
{
    connectProgram();
    SetPendingWorkCounter([](ConnectionObject& connection) {
        RecordsetObject rs;
        rs.setActiveConnection(connection);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息")))
            return false;
        AppendWorkResult(rs.text(0));
        AppendWorkResult(QStringLiteral("待办"));
        return true;
    });
    const int id = ScheduleStartupSequence();
    EXPECT_EQ(id, gStartupTimerId);
    EXPECT_TRUE(rt.fireTimer(id));
    EXPECT_FALSE(rt.hasTimer(id));  // runs once per scheduling
    EXPECT_EQ(gHomeResults, (QStringList{QStringLiteral("2"), QStringLiteral("待办")}));
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("WorkReminderWindow")});
}

// A main window opened while another's start-up timer is pending (the other
// edition's window, through its menu): the pending timer is stopped, so the
// sequence runs once and not every second for good.
TEST_F(StartupTest, SchedulingAgainStopsThePendingTimer)
{
    connectProgram();
    int counts = 0;
    SetPendingWorkCounter([&](ConnectionObject&) {
        ++counts;
        AppendWorkResult(QStringLiteral("1"));
        return true;
    });
    const int first = ScheduleStartupSequence();
    const int second = ScheduleStartupSequence();
    EXPECT_NE(first, second);
    EXPECT_EQ(gStartupTimerId, second);
    EXPECT_FALSE(rt.hasTimer(first));
    EXPECT_FALSE(rt.fireTimer(first));
    EXPECT_TRUE(rt.fireTimer(second));
    EXPECT_FALSE(rt.hasTimer(second));
    EXPECT_EQ(counts, 1);
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("WorkReminderWindow")});
}

TEST_F(StartupTest, PartialCountIsNotShownAndTheWorkerIsWaitedFor)
{
    connectProgram();
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    SetPendingWorkCounter([&](ConnectionObject&) {
        AppendWorkResult(QStringLiteral("第一项"));  // one count stored, more to come
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AppendWorkResult(QStringLiteral("迟到"));
        finished = true;
        return true;
    });
    SetStartupWaitMs(50);
    rt.fireTimer(ScheduleStartupSequence());
    EXPECT_TRUE(gHomeResults.isEmpty());
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    release = true;
    WaitForStartupCount();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(gHomeResults.isEmpty());
}

TEST_F(StartupTest, FailedCountOpensNothing)
{
    connectProgram();
    SetPendingWorkCounter([](ConnectionObject&) {
        AppendWorkResult(QStringLiteral("3"));
        return false;  // the next count's query failed
    });
    rt.fireTimer(ScheduleStartupSequence());
    EXPECT_TRUE(gHomeResults.isEmpty());
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
}

TEST_F(StartupTest, NextSequenceWaitsForTheCountBeforeIt)
{
    connectProgram();
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    SetPendingWorkCounter([&](ConnectionObject&) {
        if (++running > 1)
            overlapped = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AppendWorkResult(QStringLiteral("1"));
        --running;
        return true;
    });
    SetStartupWaitMs(50);
    rt.fireTimer(ScheduleStartupSequence());  // times out, still counting
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    release = true;
    SetStartupWaitMs(60000);  // ends as soon as the count is done
    rt.fireTimer(ScheduleStartupSequence());
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(gHomeResults, QStringList{QStringLiteral("1")});
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("WorkReminderWindow")});
}

TEST_F(StartupTest, ExitQuestionDecidesWhetherTheWarehouseWindowCloses)
{
    connectProgram();
    ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin"), true));
    WindowBase* w = rt.openWindow(QStringLiteral("WarehouseMainWindow"));
    ASSERT_NE(w, nullptr);
    driver.answerMessages({IDNO});
    w->form()->close();
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(logLines(QStringLiteral("退出仓库管理系统")), 0);
    EXPECT_TRUE(driver.exitCodes.empty());

    driver.answerMessages({IDYES});
    w->form()->close();
    EXPECT_EQ(driver.messages.back().text, QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"));
    EXPECT_EQ(driver.messages.back().style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(logLines(QStringLiteral("退出仓库管理系统")), 1);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
}

TEST_F(StartupTest, ReloginStartsANewCopyThatKeepsTheEditionAndEnds)
{
    for (const bool warehouse : {true, false}) {
        SCOPED_TRACE(warehouse ? "warehouse edition" : "fixed-asset edition");
        driver.started.clear();
        driver.exitCodes.clear();
        rt.resetEnded();
        gConnection.close();
        connectProgram();
        ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin"), warehouse));
        if (warehouse)
            Relogin();
        else
            RestartForLogin(AssetEdition());
        ASSERT_EQ(driver.started.size(), 1u);
        EXPECT_EQ(driver.started[0].program, Runtime::programFile());
        EXPECT_EQ(driver.exitCodes, std::vector<int>{0});

        // The new copy's login window has the edition ticked as before.
        rt.resetEnded();
        gConnection.close();
        bool ticked = !warehouse;
        driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
            ticked = w->control<QCheckBox>(QStringLiteral("选择框1"))->isChecked();
            w->control<QPushButton>(QStringLiteral("图形按钮2"))->click();
        });
        RunStartup(QStringList{Runtime::programFile()} + driver.started[0].arguments);
        EXPECT_EQ(ticked, warehouse);
    }
    EXPECT_EQ(logLines(QStringLiteral("退出重登")), 1);  // written by the warehouse edition only
    EXPECT_EQ(EditionFromArguments({QStringLiteral("Warebook")}), 2);
}

// The program directory cannot be written (a read-only disk here): the user
// reads that the database there cannot be opened for writing, not the
// server message, and the program ends before the login.
TEST_F(StartupTest, AnEmbeddedDatabaseThatCannotBeWrittenIsSaidSo)
{
    if (isPostgres())
        GTEST_SKIP() << "the embedded database only";
    const QString folder = home + QStringLiteral("/DataBase");
    {
        const ReadOnlyFolder readOnly(folder);
        if (!readOnly.mounted())
            GTEST_SKIP() << "no read-only mount here: " << readOnly.why().toStdString();
        driver.answerMessages({IDOK});
        RunStartup();
    }
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, kDatabaseNotWritableMessage +
                                           QDir::toNativeSeparators(folder + QLatin1Char('/') + scratch().catalog +
                                                                    QStringLiteral(".db")));
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

TEST_F(StartupTest, CrashShowsTheMessageAndEndsWithMinusOne)
{
    driver.answerMessages({IDOK});
    HandleFatalError(11, QStringLiteral("Segmentation fault"), 5);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("抱歉,程序崩溃了。出错代码:5\r\n\r\nSegmentation fault (11)"));
    EXPECT_EQ(driver.messages[0].title, QStringLiteral("出错提示"));
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(driver.terminateCodes, std::vector<int>{-1});
}

}  // namespace

namespace {

// The road of a new installation: prepare an empty database (embedded or on
// the server) with the demo data, then start and log in on it.
class SetupRoadTest : public TestDatabase {
protected:
    bool withSchema() const override { return false; }
};

TEST_F(SetupRoadTest, PreparedDatabaseTakesALogin)
{
    TestDriver driver;
    ResetGlobals();
    SetCrashMessageProgram(QString());
    ClientConfigRecord config{scratch().server(), scratch().login(), scratch().password(), scratch().catalog};
    QString error;
    ASSERT_TRUE(PrepareDatabase(config, true, &error)) << error.toStdString();
    ASSERT_TRUE(PrepareDatabase(config, true, &error)) << error.toStdString();  // again: nothing doubles
    driver.onModal(QStringLiteral("LoginWindow"), [](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(QStringLiteral("admin"));
        w->control<QLineEdit>(QStringLiteral("Edit_密码"))->setText(QStringLiteral("admin"));
        w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
    });
    RunStartup();
    EXPECT_TRUE(gLoginOk);
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("AssetMainWindow")});
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息")));
    EXPECT_EQ(rs.value(0).toInt(), 2);
    Runtime::instance().closeAll();
    ProcessEvents();
    gConnection.close();
    ResetGlobals();
}

// Preparing a database (wbsetup) on a server older than the program can
// use says so, naming its version, and creates nothing: no new database,
// and an existing one is not called "already exists". The fault proxy
// announces the old version (server_version, which libpq's version
// check reads) on every session, the maintenance one too.
TEST_F(SetupRoadTest, AServerTooOldIsNamedAndNothingIsCreated)
{
    if (!TestUsesPostgres())
        GTEST_SKIP() << "the embedded database has no server";
    FaultProxyTesting net(scratch());
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    net.proxy().announceServerVersion("12.9");
    const QString created = scratch().catalog + QStringLiteral("_new");
    for (const QString& catalog : {created, scratch().catalog}) {
        SCOPED_TRACE(catalog.toStdString());
        const ClientConfigRecord config{net.server(), scratch().login(), scratch().password(), catalog};
        QString error;
        EXPECT_FALSE(PrepareDatabase(config, true, &error));
        EXPECT_TRUE(error.contains(ServerTooOldMessage(QStringLiteral("12.9")))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    }
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM pg_database WHERE datname = ?"), {created}));
    EXPECT_EQ(rs.value(0).toInt(), 0);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = 'public'")));
    EXPECT_EQ(rs.value(0).toInt(), 0);
    EXPECT_FALSE(QFile::exists(ProgramPath(QStringLiteral("\\Client.dat"))));
}

}  // namespace

namespace {

const char kCountChildDir[] = "WB_COUNT_CHILD_DIR";

// The child: leaves a count running and ends the program; the count notes
// whether the application was still there when it ended.
WB_CHILD_ENTRY(StartupCountLeavesACountRunning)
{
    const QString dir = qEnvironmentVariable(kCountChildDir);
    qputenv("WAREBOOK_HOME", QFile::encodeName(dir));
    TestDriver driver;
    ResetGlobals();
    ASSERT_TRUE(CreateLocalDatabase(QStringLiteral("Child")));
    ASSERT_TRUE(gConnection.open(BuildConnectionString({QStringLiteral("."), QString(), QString(), QStringLiteral("Child")})));
    // Still counting when the sequence has given up on it (whatever the
    // machine's load), and a while longer: when the program ends.
    static std::atomic<bool> givenUp{false};
    SetPendingWorkCounter([dir](ConnectionObject& connection) {
        while (!givenUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const bool usable = connection.execute(QStringLiteral("SELECT 1"));
        QFile f(dir + QStringLiteral("/count.txt"));
        if (f.open(QIODevice::WriteOnly))
            f.write(QCoreApplication::instance() && usable ? "alive" : "gone");
        return true;
    });
    SetStartupWaitMs(1);
    Runtime::instance().fireTimer(ScheduleStartupSequence());
    givenUp = true;
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
}

TEST(StartupCountAtExit, ProgramEndWaitsForTheCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    ASSERT_NO_FATAL_FAILURE(RunThisProgramAsChild(child, QStringLiteral("StartupCountLeavesACountRunning"),
                                                  {{QString::fromLatin1(kCountChildDir), dir.path()}}));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    QFile f(dir.filePath(QStringLiteral("count.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the count did not end";
    EXPECT_EQ(f.readAll(), QByteArray("alive"));
}

}  // namespace
