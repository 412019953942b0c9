// The online update against an HTTP server on the loopback interface, run
// by this test: the update list and its faults, versions and ver.up, files
// installed only when their digest matches, names and folders that would
// leave the install root, error answers told as the server's and lost
// connections as the network's, answers without a length, endless headers,
// redirect chains, closing the wizard while a file is on its way, and
// directories that cannot be written. The transport alone:
// tests/core/update_transport_test.cpp.

#include "core/Globals.h"
#include "core/OnlineUpdate.h"
#include "core/Startup.h"
#include "platform/text/Gbk.h"
#include "platform/text/Md5Digest.h"
#include "platform/text/XmlFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestDriver.h"
#include "support/TextTestSupport.h"
#include "support/UnwritableFolder.h"
#include "support/WarningTrap.h"
#include "system/OnlineUpdateWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

const QString kProduct = QStringLiteral("岱川仓库管理系统");
const QString kUpToDate = QStringLiteral(
    "    当前系统中的“岱川仓库管理系统”产品已经是最新的，感谢您对我们的支持！\n\n点击“完成”退出本更新程序。");
const QString kNoList = QStringLiteral(
    "    无法获取更新信息,请确认你的电脑是否已联接网络,或联系销售人员！\n\n点击“完成”退出本更新程序。");
// The finish text of an answer that is the server's fault.
QString badAnswer(const QString& reason)
{
    return QStringLiteral("    更新服务器的回答无效：%1。请稍后重新运行本更新程序,或联系销售人员！\n\n点击“完成”退出本更新程序。")
        .arg(reason);
}
// Long enough for anything on the loopback interface; only a hang reaches it.
constexpr int kWaitMs = 60000;

// Short waits for a test that reaches them (the answer's headers within
// 300 ms); the usual ones again at its end.
class ShortTransferTimes {
public:
    ShortTransferTimes() { UpdateTimes().headMs = 300; }
    ~ShortTransferTimes() { UpdateTimes() = m_saved; }

private:
    const UpdateTransferTimes m_saved = UpdateTimes();
};

// An entry of an update list.
struct Listed {
    QString name;
    QString url = QStringLiteral("\\");
    QString md5;
    QString flag = QStringLiteral("0");
    QString ver = QStringLiteral("2");
    QString size{};  // the attribute Size, left out when empty
};

// An update list as the server keeps it: XML in GBK.
QByteArray updateList(const QString& versions, const std::vector<Listed>& files)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Update><version><ver>%1</ver></version><Files>\n")
                      .arg(versions.toHtmlEscaped());
    for (const Listed& f : files)
        xml += QStringLiteral("<File Name=\"%1\" url=\"%2\" MD5=\"%3\" Flag=\"%4\" ver=\"%5\"%6/>\n")
                   .arg(f.name.toHtmlEscaped(), f.url.toHtmlEscaped(), f.md5, f.flag, f.ver,
                        f.size.isEmpty() ? QString() : QStringLiteral(" Size=\"%1\"").arg(f.size));
    return StringToGbk(xml + QStringLiteral("</Files></Update>\n"));
}

QString md5(const QByteArray& bytes)
{
    return Md5Digest::digestOfBytes(bytes);
}

// What a run of the wizard showed.
struct WizardRun {
    int pageAfterCheck = -1;
    QString caption;  // 标签1 at the end
    QString result;   // 标签5 at the end
    QStringList rows; // "name|folder|state" of every list row at the end
    bool closed = false;
    bool restartOffered = false;  // the finish page's tick was shown
};

class OnlineUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        qputenv("WAREBOOK_UPDATE_ALLOW_HTTP", "1");
        ASSERT_TRUE(server.start());
        write(QStringLiteral("ver.up"), "1");
    }
    void TearDown() override
    {
        qunsetenv("WAREBOOK_UPDATE_ALLOW_HTTP");
        EXPECT_TRUE(trap.warnings().isEmpty()) << trap.warnings().join(QLatin1Char('\n')).toStdString();
    }

    QString path(const QString& name) const { return root.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void serveList(const QByteArray& xml, int status = 200)
    {
        server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), Answer{status, xml});
    }

    // Opens the wizard, presses 下一步, then 更新 when files are offered,
    // waits for the finish page and presses 完成 (with its tick when tick is
    // set). whileDownloading, when given, runs once the downloads have
    // started (it may close the window).
    WizardRun runUpdate(const QString& fallback = QString(), std::function<void(WindowBase*)> whileDownloading = {},
                        bool tick = false)
    {
        WizardRun run;
        driver.onModal(QStringLiteral("OnlineUpdateWindow"), [&](WindowBase* window) {
            QPointer<WindowBase> w(window);
            auto* pages = w->control<QStackedWidget>(QStringLiteral("选择夹1"));
            auto* list = w->control<QTreeView>(QStringLiteral("超级列表框1"))->model();
            auto* caption = w->control<QLabel>(QStringLiteral("标签1"));
            auto* result = w->control<QLabel>(QStringLiteral("标签5"));
            EXPECT_EQ(caption->text(), QStringLiteral("欢迎使用 岱川仓库管理系统 更新"));
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            if (!w)
                return;
            run.pageAfterCheck = pages->currentIndex();
            if (run.pageAfterCheck == OnlineUpdateWindow::FilesPage) {
                w->control<QPushButton>(QStringLiteral("按钮5"))->click();
                if (whileDownloading)
                    whileDownloading(w);
                if (!w || w->isClosed())
                    return;
                EXPECT_TRUE(QTest::qWaitFor([&] { return pages->currentIndex() == OnlineUpdateWindow::FinishPage; },
                                            kWaitMs));
            }
            run.caption = caption->text();
            run.result = result->text();
            for (int i = 0; i < list->rowCount(); ++i) {
                const auto cell = [&](int column) { return list->index(i, column).data().toString(); };
                run.rows << cell(0) + QLatin1Char('|') + cell(1) + QLatin1Char('|') + cell(2);
            }
            auto* restart = w->control<QCheckBox>(QStringLiteral("选择框1"));
            EXPECT_FALSE(restart->isChecked());
            run.restartOffered = !restart->isHidden();
            restart->setChecked(tick);
            w->control<QPushButton>(QStringLiteral("按钮4"))->click();
            run.closed = w.isNull() || w->isClosed();
        });
        StartOnlineUpdate(QString(), kProduct, root.path(), server.base(), fallback);
        ProcessEvents();
        return run;
    }

    // Opens the wizard and presses 下一步, then 退出 once ready() holds
    // while the list is fetched; true when the window closed.
    bool leaveWhileChecking(const std::function<bool()>& ready)
    {
        bool closed = false;
        driver.onModal(QStringLiteral("OnlineUpdateWindow"), [&](WindowBase* window) {
            QPointer<WindowBase> w(window);
            QTimer press;
            QObject::connect(&press, &QTimer::timeout, [&] {
                if (ready() && w) {
                    press.stop();
                    w->control<QPushButton>(QStringLiteral("按钮3"))->click();
                }
            });
            press.start(5);
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            closed = w.isNull() || w->isClosed();
        });
        StartOnlineUpdate(QString(), kProduct, root.path(), server.base(), QString());
        return closed;
    }

    // Runs the update and closes the window (its caption button) once
    // ready(window) holds during the downloads; true when it closed.
    bool closeWhileDownloading(const std::function<bool(WindowBase*)>& ready)
    {
        bool closed = false;
        runUpdate(QString(), [&](WindowBase* window) {
            QPointer<WindowBase> w(window);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w && ready(w); }, kWaitMs));
            w->form()->close();
            closed = QTest::qWaitFor([&] { return w.isNull() || w->isClosed(); }, kWaitMs);
        });
        return closed;
    }

    // Files left in the install root, temporary ones included.
    QStringList filesInRoot() const
    {
        QStringList names;
        QDir dir(root.path());
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            names << f.fileName();
        return names;
    }

    WarningTrap trap;
    QTemporaryDir root;
    ScopedProgramHome program;
    LoopbackServer server;
    TestDriver driver;
};

TEST_F(OnlineUpdateTest, InstallsFilesWhoseDigestMatchesAndReportsTheOthersAsFailed)
{
    const QByteArray good = "new program file";
    const QByteArray report = "new report template";
    write(QStringLiteral("good.dll"), "old program file");
    write(QStringLiteral("bad.dll"), "old bad file");
    write(QStringLiteral("missing.dll"), "old missing file");
    write(QStringLiteral("same.dll"), "unchanged");
    serveList(updateList(QStringLiteral("1,2"),
                         {{QStringLiteral("good.dll"), QStringLiteral("\\"), md5(good)},
                          {QStringLiteral("报表.grf"), QStringLiteral("\\Reports\\"), md5(report), QStringLiteral("1")},
                          {QStringLiteral("bad.dll"), QStringLiteral("\\"), md5("what the list promised")},
                          {QStringLiteral("missing.dll"), QStringLiteral("\\"), md5("anything")},
                          {QStringLiteral("same.dll"), QStringLiteral("\\"), md5("unchanged").toUpper()},
                          {QStringLiteral("old.dll"), QStringLiteral("\\"), md5("old"), QStringLiteral("0"),
                           QStringLiteral("1")}}));
    server.answer(QStringLiteral("/update/dcwh/good.dll"), Answer{200, good});
    server.answer(QStringLiteral("/update/dcwh/Reports/报表.grf"), Answer{200, report});
    server.answer(QStringLiteral("/update/dcwh/bad.dll"), Answer{200, "a corrupted download"});

    const WizardRun run = runUpdate();

    EXPECT_EQ(run.pageAfterCheck, OnlineUpdateWindow::FilesPage);
    EXPECT_EQ(run.rows, (QStringList{QStringLiteral("good.dll|\\|成功"), QStringLiteral("报表.grf|\\Reports\\|成功"),
                                     QStringLiteral("bad.dll|\\|失败"), QStringLiteral("missing.dll|\\|失败")}));
    EXPECT_EQ(read(QStringLiteral("good.dll")), good);
    EXPECT_EQ(program.read(QStringLiteral("Reports/报表.grf")), report);  // Flag 1: the program directory
    EXPECT_EQ(read(QStringLiteral("bad.dll")), "old bad file");
    EXPECT_EQ(read(QStringLiteral("missing.dll")), "old missing file");
    EXPECT_EQ(run.caption, QStringLiteral("更新失败"));
    EXPECT_TRUE(run.result.contains(QStringLiteral("有 2 个文件未能更新"))) << run.result.toStdString();
    // A digest unlike the list's and a file the server does not have.
    EXPECT_TRUE(run.result.contains(QStringLiteral("更新服务器的回答无效：下载的文件与更新列表的 MD5 不符。")))
        << run.result.toStdString();
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(read(QStringLiteral("ver.up")), "1");  // the next check offers the failed files again
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/update/dcwh/same.dll")));
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/update/dcwh/old.dll")));
    EXPECT_EQ(filesInRoot(), (QStringList{QStringLiteral("bad.dll"), QStringLiteral("good.dll"),
                                          QStringLiteral("missing.dll"), QStringLiteral("same.dll"),
                                          QStringLiteral("ver.up")}));
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(OnlineUpdateTest, NamesAndFoldersLeadingOutsideTheRootAreNeverFetched)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("link"))));
    // name, url
    const std::vector<std::pair<QString, QString>> hostile = {
        {QStringLiteral(".."), QStringLiteral("\\")},
        {QStringLiteral("../evil.dll"), QStringLiteral("\\")},
        {QStringLiteral("..\\evil.dll"), QStringLiteral("\\")},
        {QStringLiteral("sub/evil.dll"), QStringLiteral("\\")},
        {QStringLiteral("c:evil.dll"), QStringLiteral("\\")},
        {QStringLiteral("evil.dll"), QStringLiteral("\\..\\")},
        {QStringLiteral("evil.dll"), QStringLiteral("\\a\\..\\..\\")},
        {QStringLiteral("evil.dll"), QStringLiteral("\\\\host\\share\\")},
        {QStringLiteral("evil.dll"), QStringLiteral("C:\\Windows\\")},
        {QStringLiteral("evil.dll"), QStringLiteral("/etc/")},
        {QStringLiteral("evil.dll"), QStringLiteral("\\link\\")},
        {QStringLiteral("evil.dll"), QStringLiteral("\\link\\deeper\\")},
    };
    std::vector<Listed> listed;
    for (const auto& [name, url] : hostile)
        listed.push_back({name, url, md5("evil")});
    serveList(updateList(QStringLiteral("2"), listed));
    // Whatever the server would give for them.
    for (const QString& p : {QStringLiteral("/update/evil.dll"), QStringLiteral("/update/dcwh/evil.dll"),
                             QStringLiteral("/evil.dll"), QStringLiteral("/etc/evil.dll")})
        server.answer(p, Answer{200, "evil"});

    const WizardRun run = runUpdate();

    ASSERT_EQ(run.rows.size(), qsizetype(hostile.size()));
    for (const QString& row : run.rows)
        EXPECT_TRUE(row.endsWith(QStringLiteral("|失败"))) << row.toStdString();
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/update/dcwh/UpdateList.xml")});
    EXPECT_EQ(run.caption, QStringLiteral("更新失败"));
    EXPECT_TRUE(run.result.contains(QStringLiteral("有 12 个文件未能更新"))) << run.result.toStdString();
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("../evil.dll"))));
    EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
}

// A server that answered, but not with a list, is said to be at fault; an
// answer cut off is the network's.
TEST_F(OnlineUpdateTest, AListThatCannotBeHadIsReportedAndLeavesTheVersionAlone)
{
    const QByteArray good = updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}});
    const struct {
        const char* what;
        int status;
        QByteArray body;
        const char* reason;  // empty: the network's text
        QByteArray raw{};
    } cases[] = {
        {"an error status with a good list", 404, good, "HTTP 状态 404"},
        {"a part of the list", 206, good, "HTTP 状态 206"},
        {"a server error", 500, "oops", "HTTP 状态 500"},
        {"an error page", 200, "<html><body>Service unavailable<br></body>", "更新列表不是有效的 XML"},
        {"XML without a version", 200, "<?xml version=\"1.0\"?><Update><Files/></Update>", "更新列表没有版本号"},
        {"an empty version", 200, "<?xml version=\"1.0\"?><Update><version><ver> , </ver></version></Update>",
         "更新列表没有版本号"},
        {"a version that is no number", 200,
         "<?xml version=\"1.0\"?><Update><version><ver>2,beta</ver></version></Update>", "版本号“beta”无效"},
        {"an empty answer", 200, "", "更新列表不是有效的 XML"},
        {"a chunk size that is no number", 200, "", "分块的长度“zz”无效",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n<x/>\r\n0\r\n\r\n"},
        {"an answer cut off", 200, "", "", "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n<?xml"},
        // An SSH server on the update port: its banner, then the close.
        {"a server that is not HTTP", 200, "", "回答不是 HTTP", "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer answer{c.status, c.body};
        answer.raw = c.raw;
        server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), answer);
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.pageAfterCheck, OnlineUpdateWindow::FinishPage);
        EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
        EXPECT_EQ(run.result, *c.reason ? badAnswer(QString::fromUtf8(c.reason)) : kNoList);
        EXPECT_TRUE(run.closed);
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
        EXPECT_FALSE(server.requested.contains(QStringLiteral("/update/dcwh/a.dll")));
    }
}

TEST_F(OnlineUpdateTest, TheFallbackServerAnswersAndServesTheFiles)
{
    const QByteArray file = "from the second server";
    serveList("busy", 503);
    server.answer(QStringLiteral("/mirror/UpdateList.xml"),
                  Answer{200, updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5(file)}})});
    server.answer(QStringLiteral("/mirror/a.dll"), Answer{200, file});

    const WizardRun run = runUpdate(server.base(QStringLiteral("/mirror")));

    EXPECT_EQ(run.rows, QStringList{QStringLiteral("a.dll|\\|成功")});
    EXPECT_EQ(read(QStringLiteral("a.dll")), file);
    EXPECT_EQ(run.caption, QStringLiteral("更新完毕"));
    EXPECT_EQ(run.result, kUpToDate);
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/update/dcwh/a.dll")));
}

TEST_F(OnlineUpdateTest, NothingToFetchRewritesTheVersionWithTheHighestListed)
{
    write(QStringLiteral("a.dll"), "current");
    const struct {
        const char* what;
        QByteArray localVersion;
        bool scans;
    } cases[] = {
        {"a newer version whose files are all in place", "3.1", true},
        {"the newest version already", "3.2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("ver.up"), c.localVersion);
        server.requested.clear();
        // Full-width digits and comma, as a person may type them.
        serveList(updateList(QStringLiteral("3.0，３.２,3.1"),
                             {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("current"), QStringLiteral("0"),
                               QStringLiteral("3.2")},
                              {QStringLiteral("b.dll"), QStringLiteral("\\"), md5("b"), QStringLiteral("0"),
                               QStringLiteral("3.1")}}));
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.pageAfterCheck, OnlineUpdateWindow::FinishPage);
        EXPECT_EQ(run.caption, QStringLiteral("更新完毕"));
        EXPECT_EQ(run.result, kUpToDate);
        EXPECT_EQ(read(QStringLiteral("ver.up")), "3.2");
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("b.dll"))));
        EXPECT_EQ(server.requested, QStringList{QStringLiteral("/update/dcwh/UpdateList.xml")});
    }
}

// A version one step up in the seventh decimal was "已经是最新的", its file
// never fetched and ver.up moved past it: versions were told apart by a
// margin of 1e-7 on doubles. They are compared as the decimals they are
// written as, and ver.up moves up only once the new files are in place.
TEST_F(OnlineUpdateTest, AStepInTheSeventhDecimalIsAnUpdate)
{
    const struct {
        const char* local;
        const char* listed;
        bool newer;
    } cases[] = {
        {"2", "2.0000001", true},
        {"1.0000001", "1.0000002", true},
        {"1.3522457", "1.3522458", true},
        {"0.8312021", "0.8312022", true},
        {"20261214", "20261214.0000001", true},
        {"99999999.9999998", "99999999.9999999", true},
        {"2.0000001", "2.0000001", false},
        {"2.0000001", "2", false},
        {"0.8312022", "0.8312021", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " -> " + c.listed);
        const QByteArray local = c.local;
        const QString listed = QString::fromLatin1(c.listed);
        const QByteArray file = "new file of " + local;
        write(QStringLiteral("ver.up"), local);
        write(QStringLiteral("a.dll"), "old file");
        server.requested.clear();
        serveList(updateList(listed, {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5(file), QStringLiteral("0"),
                                       listed}}));
        server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, file});
        const WizardRun run = runUpdate();
        if (!c.newer) {
            EXPECT_EQ(run.pageAfterCheck, OnlineUpdateWindow::FinishPage);
            EXPECT_EQ(run.result, kUpToDate);
            EXPECT_EQ(read(QStringLiteral("a.dll")), "old file");
            EXPECT_EQ(read(QStringLiteral("ver.up")), local);  // never down
            continue;
        }
        EXPECT_EQ(run.rows, QStringList{QStringLiteral("a.dll|\\|成功")});
        EXPECT_EQ(read(QStringLiteral("a.dll")), file);
        EXPECT_EQ(read(QStringLiteral("ver.up")), local);
        // The next check finds the file in place, and only then moves up.
        const WizardRun next = runUpdate();
        EXPECT_EQ(next.pageAfterCheck, OnlineUpdateWindow::FinishPage);
        EXPECT_EQ(next.result, kUpToDate);
        EXPECT_EQ(read(QStringLiteral("ver.up")), listed.toLatin1());
        EXPECT_EQ(server.requested.count(QStringLiteral("/update/dcwh/a.dll")), 1);
    }
}

// A file entry whose ver was no version counted as 0: its file was never
// offered, the wizard said "更新完毕" and ver.up moved past it for good. Such
// a list is damaged, as one whose own version is none.
TEST_F(OnlineUpdateTest, AFileEntryWhoseVersionIsNoneIsADamagedList)
{
    write(QStringLiteral("a.dll"), "old");
    write(QStringLiteral("b.dll"), "current");
    const struct {
        const char* ver;
        const char* reason;
    } cases[] = {
        {"beta", "文件“a.dll”的版本号“beta”无效"},
        {"-2", "文件“a.dll”的版本号“-2”无效"},
        {"", "文件“a.dll”没有版本号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ver);
        server.requested.clear();
        serveList(updateList(QStringLiteral("2"),
                             {{QStringLiteral("b.dll"), QStringLiteral("\\"), md5("current")},
                              {QStringLiteral("a.dll"), QStringLiteral("\\"), md5("new"), QStringLiteral("0"),
                               QString::fromLatin1(c.ver)}}));
        server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, "new"});
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.pageAfterCheck, OnlineUpdateWindow::FinishPage);
        EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
        EXPECT_EQ(run.result, badAnswer(QString::fromUtf8(c.reason)));
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
        EXPECT_EQ(read(QStringLiteral("a.dll")), "old");
        EXPECT_EQ(server.requested, QStringList{QStringLiteral("/update/dcwh/UpdateList.xml")});
    }
}

// ver.up and the listed files are read as the program's other files are: a
// FIFO in their place (which nobody writes to) held the check, and is
// neither opened nor waited on. A ver.up that is none counts as no
// version, and a listed file that is none is fetched and put in its place.
TEST_F(OnlineUpdateTest, AFifoInPlaceOfVerUpOrAListedFileHoldsNothing)
{
    ASSERT_TRUE(MakeOddFile(path(QStringLiteral("ver.up")), OddFile::Fifo));
    ASSERT_TRUE(MakeOddFile(path(QStringLiteral("a.dll")), OddFile::Fifo));
    OpenWatch verUpOpened(path(QStringLiteral("ver.up")));
    OpenWatch fileOpened(path(QStringLiteral("a.dll")));
    ASSERT_TRUE(verUpOpened.valid() && fileOpened.valid());
    const QByteArray file = "new program file";
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5(file)}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, file});
    EXPECT_EQ(runUpdate().rows, QStringList{QStringLiteral("a.dll|\\|成功")});
    EXPECT_EQ(read(QStringLiteral("a.dll")), file);
    EXPECT_FALSE(verUpOpened.opened());
    EXPECT_FALSE(fileOpened.opened());
    // The next check finds the file in place and writes ver.up anew.
    EXPECT_EQ(runUpdate().result, kUpToDate);
    EXPECT_EQ(read(QStringLiteral("ver.up")), "2");
    EXPECT_FALSE(verUpOpened.opened());
}

TEST_F(OnlineUpdateTest, AnAnswerWithoutLengthShowsABusyBarAndIsInstalled)
{
    const QByteArray file(50000, 'x');
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5(file)}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, file, false, true});
    bool busyBar = false;
    const WizardRun run = runUpdate(QString(), [&](WindowBase* w) {
        auto* bar = w->control<QProgressBar>(QStringLiteral("下载进度"));
        busyBar = QTest::qWaitFor([&] { return bar->maximum() == 0; }, kWaitMs);
        server.release();
    });
    EXPECT_TRUE(busyBar);
    EXPECT_EQ(run.rows, QStringList{QStringLiteral("a.dll|\\|成功")});
    EXPECT_EQ(read(QStringLiteral("a.dll")), file);
    EXPECT_EQ(run.caption, QStringLiteral("更新完毕"));
}

TEST_F(OnlineUpdateTest, ClosingDuringADownloadStopsItAndKeepsTheOldFile)
{
    const QByteArray file(50000, 'y');
    write(QStringLiteral("a.dll"), "old");
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5(file)},
                                               {QStringLiteral("b.dll"), QStringLiteral("\\"), md5("b")}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, file, true, true});
    server.answer(QStringLiteral("/update/dcwh/b.dll"), Answer{200, "b"});
    // Half the file has arrived when the speed shows in the title.
    const bool closedAfterStop = closeWhileDownloading(
        [](WindowBase* w) { return w->form()->windowTitle().contains(QStringLiteral("下载速度")); });
    server.release();
    EXPECT_TRUE(closedAfterStop);
    EXPECT_EQ(read(QStringLiteral("a.dll")), "old");
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/update/dcwh/b.dll")));
    EXPECT_EQ(filesInRoot(), (QStringList{QStringLiteral("a.dll"), QStringLiteral("ver.up")}));
}

TEST_F(OnlineUpdateTest, LeavingWhileTheListIsFetchedStopsTheCheck)
{
    server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"),
                  Answer{200, updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}),
                         true, true});
    // 退出 is pressed while the check waits for the rest of the list.
    const bool closed = leaveWhileChecking([this] { return server.holding(); });
    server.release();
    EXPECT_TRUE(closed);
    EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
    EXPECT_EQ(filesInRoot(), QStringList{QStringLiteral("ver.up")});
}

TEST_F(OnlineUpdateTest, TheListAndEachFileAreCapped)
{
    // A list beyond the cap, announced or not: the transfer stops there.
    const QByteArray huge = updateList(QStringLiteral("2"), {}) + QByteArray(kUpdateListMaxBytes, ' ');
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with its length" : "without a length");
        server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), Answer{200, huge, announced});
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
        EXPECT_EQ(run.result, badAnswer(QStringLiteral("回答长于 8 MB")));
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
    }
    // A file is held to the size its entry gives.
    const QByteArray file(1000, 'z');
    write(QStringLiteral("long.dll"), "old long");
    serveList(updateList(QStringLiteral("2"),
                         {{QStringLiteral("long.dll"), QStringLiteral("\\"), md5(file), QStringLiteral("0"),
                           QStringLiteral("2"), QStringLiteral("999")},
                          {QStringLiteral("fits.dll"), QStringLiteral("\\"), md5(file), QStringLiteral("0"),
                           QStringLiteral("2"), QStringLiteral("1000")}}));
    server.answer(QStringLiteral("/update/dcwh/long.dll"), Answer{200, file, false});
    server.answer(QStringLiteral("/update/dcwh/fits.dll"), Answer{200, file});
    const WizardRun run = runUpdate();
    EXPECT_EQ(run.rows, (QStringList{QStringLiteral("long.dll|\\|失败"), QStringLiteral("fits.dll|\\|成功")}));
    EXPECT_EQ(read(QStringLiteral("long.dll")), "old long");
    EXPECT_EQ(read(QStringLiteral("fits.dll")), file);
}

// "nan" passed as a number, and a lower list wrote its version back.
TEST_F(OnlineUpdateTest, OnlyFiniteNumbersAreVersionsAndVerUpNeverGoesDown)
{
    for (const char* versions : {"nan", "inf", "2,nan", "-inf,2", "1e999"}) {
        SCOPED_TRACE(versions);
        serveList(updateList(QString::fromLatin1(versions),
                             {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}));
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
    }
    write(QStringLiteral("ver.up"), "3");
    server.requested.clear();
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}));
    const WizardRun run = runUpdate();
    EXPECT_EQ(run.caption, QStringLiteral("更新完毕"));
    EXPECT_EQ(read(QStringLiteral("ver.up")), "3");
    EXPECT_FALSE(run.restartOffered);
    // An entry whose version is no number damages the list.
    serveList(updateList(QStringLiteral("4"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a"),
                                                QStringLiteral("0"), QStringLiteral("inf")}}));
    EXPECT_EQ(runUpdate().result, badAnswer(QStringLiteral("文件“a.dll”的版本号“inf”无效")));
    EXPECT_EQ(read(QStringLiteral("ver.up")), "3");
    EXPECT_EQ(server.requested.filter(QStringLiteral("a.dll")), QStringList());
}

// 10,000 rows left 10,001 empty folders behind a wizard closed without
// updating. Folders come with the files placed in them, and only then.
TEST_F(OnlineUpdateTest, FoldersAreMadeOnlyForTheFilesPlacedInThem)
{
    std::vector<Listed> listed;
    for (int i = 0; i < 20; ++i)
        listed.push_back({QStringLiteral("f.dll"), QStringLiteral("\\新目录%1\\下一层\\").arg(i), md5("f")});
    serveList(updateList(QStringLiteral("2"), listed));
    int offered = 0;
    driver.onModal(QStringLiteral("OnlineUpdateWindow"), [&](WindowBase* w) {
        w->control<QPushButton>(QStringLiteral("按钮1"))->click();
        offered = w->control<QTreeView>(QStringLiteral("超级列表框1"))->model()->rowCount();
        w->close();
    });
    StartOnlineUpdate(QString(), kProduct, root.path(), server.base(), QString());
    EXPECT_EQ(offered, 20);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    serveList(updateList(QStringLiteral("2"),
                         {{QStringLiteral("f.dll"), QStringLiteral("\\有\\文件\\"), md5("f")},
                          {QStringLiteral("g.dll"), QStringLiteral("\\无\\文件\\"), md5("g")}}));
    server.answer(QStringLiteral("/update/dcwh/有/文件/f.dll"), Answer{200, "f"});
    const WizardRun run = runUpdate();
    EXPECT_EQ(run.rows, (QStringList{QStringLiteral("f.dll|\\有\\文件\\|成功"),
                                     QStringLiteral("g.dll|\\无\\文件\\|失败")}));
    EXPECT_EQ(read(QStringLiteral("有/文件/f.dll")), "f");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("有")});
}

// Every address of a redirect chain stays on the server first asked: a
// hostile server could otherwise send the program to another port of the
// machine, or to another host.
TEST_F(OnlineUpdateTest, RedirectsAreFollowedOnlyOnTheSameServer)
{
    LoopbackServer other;
    ASSERT_TRUE(other.start());
    const QByteArray list = updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}});
    other.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), Answer{200, list});
    other.answer(QStringLiteral("/a.dll"), Answer{200, "a"});
    const QByteArray elsewhere = other.base().toLatin1();
    const struct {
        const char* what;
        QByteArray location;
        bool followed;
    } cases[] = {
        {"a path of the same server", "/moved/UpdateList.xml", true},
        {"through the same server to another port", "/hop", false},
        {"another port of the same host", elsewhere + "UpdateList.xml", false},
        {"another host", "http://localhost:" + QByteArray::number(QUrl(other.base()).port()) + "/update/dcwh/UpdateList.xml",
         false},
    };
    server.answer(QStringLiteral("/moved/UpdateList.xml"), Answer{200, list});
    server.answer(QStringLiteral("/hop"), Answer{302, "", true, false, elsewhere + "UpdateList.xml"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), Answer{302, "", true, false, c.location});
        driver.onModal(QStringLiteral("OnlineUpdateWindow"), [&](WindowBase* w) {
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            EXPECT_EQ(w->control<QStackedWidget>(QStringLiteral("选择夹1"))->currentIndex(),
                      c.followed ? OnlineUpdateWindow::FilesPage : OnlineUpdateWindow::FinishPage);
            w->close();
        });
        StartOnlineUpdate(QString(), kProduct, root.path(), server.base(), QString());
    }
    EXPECT_TRUE(other.requested.isEmpty()) << other.requested.join(QLatin1Char(' ')).toStdString();

    // A file's transfer is held to the same rule.
    serveList(list);
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{302, "", true, false, elsewhere + "a.dll"});
    EXPECT_EQ(runUpdate().rows, QStringList{QStringLiteral("a.dll|\\|失败")});
    EXPECT_TRUE(other.requested.isEmpty());
}

// Each hop of a chain was asked for up to six times, and a chain of two or
// more hops never ended well.
TEST_F(OnlineUpdateTest, RedirectChainsOfUpToFiveHopsAreFollowed)
{
    const QByteArray list = updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}});
    // The list's address, then /hop1 ... /hop<n-1>, then the list at last.
    const auto chain = [this](const QString& from, int hops, const QString& to) {
        QStringList addresses{from};
        for (int i = 1; i <= hops; ++i) {
            const QString next = i < hops ? QStringLiteral("/hop%1").arg(i) : to;
            server.answer(addresses.last(), Answer{302, "", true, false, next.toUtf8()});
            addresses << next;
        }
        return addresses;
    };
    server.answer(QStringLiteral("/final/UpdateList.xml"), Answer{200, list});
    for (const int hops : {1, 2, 5, 6}) {
        SCOPED_TRACE(hops);
        QStringList asked = chain(QStringLiteral("/update/dcwh/UpdateList.xml"), hops, QStringLiteral("/final/UpdateList.xml"));
        const bool followed = hops <= kUpdateMaxRedirects;
        if (!followed)
            asked.removeLast();  // the sixth redirect is not taken
        server.requested.clear();
        driver.onModal(QStringLiteral("OnlineUpdateWindow"), [&](WindowBase* w) {
            w->control<QPushButton>(QStringLiteral("按钮1"))->click();
            EXPECT_EQ(w->control<QStackedWidget>(QStringLiteral("选择夹1"))->currentIndex(),
                      followed ? OnlineUpdateWindow::FilesPage : OnlineUpdateWindow::FinishPage);
            w->close();
        });
        StartOnlineUpdate(QString(), kProduct, root.path(), server.base(), QString());
        EXPECT_EQ(server.requested, asked);  // each address once
    }

    // A file's transfer follows a chain just as well.
    serveList(list);
    chain(QStringLiteral("/update/dcwh/a.dll"), 5, QStringLiteral("/final/a.dll"));
    server.answer(QStringLiteral("/final/a.dll"), Answer{200, "a"});
    EXPECT_EQ(runUpdate().rows, QStringList{QStringLiteral("a.dll|\\|成功")});
    EXPECT_EQ(read(QStringLiteral("a.dll")), "a");
}

// An endless header line was read a byte at a time, with two cores busy and
// memory growing, after the wizard had given up and after 退出, until the
// program ended. The wizard gives up on it, and the connection is closed.
TEST_F(OnlineUpdateTest, AnEndlessHeaderIsGivenUpAndItsConnectionClosed)
{
    const ShortTransferTimes shortTimes;
    const QByteArray list = updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}});
    const struct {
        const char* what;
        bool file;
        int ms;
    } cases[] = {
        {"the list's, as fast as it is taken", false, 0},
        {"the list's, a byte at a time", false, 5},
        {"a file's, a byte at a time", true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer endless;
        endless.endlessHeaderMs = c.ms;
        serveList(list);
        server.answer(c.file ? QStringLiteral("/update/dcwh/a.dll") : QStringLiteral("/update/dcwh/UpdateList.xml"),
                      endless);
        const WizardRun run = runUpdate();
        // The server's fault, not the network's.
        if (c.file) {
            EXPECT_EQ(run.rows, QStringList{QStringLiteral("a.dll|\\|失败")});
            EXPECT_EQ(run.caption, QStringLiteral("更新失败"));
            EXPECT_TRUE(run.result.contains(QStringLiteral("更新服务器的回答无效：回答的头部没有结束。")))
                << run.result.toStdString();
        } else {
            EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
            EXPECT_EQ(run.result, badAnswer(QStringLiteral("回答的头部没有结束")));
        }
        EXPECT_TRUE(server.allClosed());
        EXPECT_EQ(filesInRoot(), QStringList{QStringLiteral("ver.up")});
    }
}

TEST_F(OnlineUpdateTest, LeavingDuringAnEndlessHeaderClosesItsConnection)
{
    // Slow enough that only leaving ends it.
    Answer endless;
    endless.endlessHeaderMs = 5;
    server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), endless);
    // 退出 once the header has begun.
    EXPECT_TRUE(leaveWhileChecking([this] { return !server.requested.isEmpty(); }));
    EXPECT_TRUE(server.allClosed());

    // The window closed while a file's header goes on.
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), endless);
    const bool closedAfterStop = closeWhileDownloading(
        [this](WindowBase*) { return server.requested.contains(QStringLiteral("/update/dcwh/a.dll")); });
    EXPECT_TRUE(closedAfterStop);
    EXPECT_TRUE(server.allClosed());
    EXPECT_EQ(filesInRoot(), QStringList{QStringLiteral("ver.up")});
}

// "-1" in a home without ver.up was written to it, and a later "0" offered.
TEST_F(OnlineUpdateTest, AVersionBelowZeroIsADamagedList)
{
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("ver.up"))));
    write(QStringLiteral("a.dll"), "old");
    for (const QString& versions : {QStringLiteral("-1"), QStringLiteral("2,-0.5"), QStringLiteral("－1")}) {
        SCOPED_TRACE(versions.toStdString());
        serveList(updateList(versions, {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a"), QStringLiteral("0"),
                                         QStringLiteral("-1")}}));
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
        EXPECT_TRUE(run.result.startsWith(QStringLiteral("    更新服务器的回答无效：版本号“-"))) << run.result.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("ver.up"))));
    }
    // A ver.up below 0, as the check wrote it before, counts as none: "0"
    // is no newer.
    write(QStringLiteral("ver.up"), "-1");
    serveList(updateList(QStringLiteral("0"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a"),
                                                QStringLiteral("0"), QStringLiteral("0")}}));
    const WizardRun run = runUpdate();
    EXPECT_EQ(run.pageAfterCheck, OnlineUpdateWindow::FinishPage);
    EXPECT_EQ(run.caption, QStringLiteral("更新完毕"));
    EXPECT_EQ(read(QStringLiteral("ver.up")), "0");
    EXPECT_EQ(read(QStringLiteral("a.dll")), "old");
}

// A list naming 1e308 and no files wrote it to ver.up, and every later
// list was "已经是最新的". A version past the sane range or in no plain
// form is the server's fault and written nowhere; the others are written in
// one form.
TEST_F(OnlineUpdateTest, ImpossibleVersionsAreRefusedAndVerUpIsWrittenInOneForm)
{
    for (const char* versions : {"1e308", "+5", "-0", "100000000", "2,1.00000001", "0x10", "2 3", "5."}) {
        SCOPED_TRACE(versions);
        serveList(updateList(QString::fromLatin1(versions), {}));
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.caption, QStringLiteral("获取更新信息失败.."));
        EXPECT_TRUE(run.result.startsWith(QStringLiteral("    更新服务器的回答无效：版本号“"))) << run.result.toStdString();
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
    }
    const struct {
        QString listed;
        QByteArray written;
    } forms[] = {
        {QStringLiteral("007.50"), "7.5"},
        {QStringLiteral("3,8.0"), "8"},
        {QStringLiteral("２０２６１２１４"), "20261214"},  // a date, typed full-width
        {QStringLiteral("99999999.9999999"), "99999999.9999999"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.listed.toStdString());
        serveList(updateList(f.listed, {}));
        EXPECT_EQ(runUpdate().caption, QStringLiteral("更新完毕"));
        EXPECT_EQ(read(QStringLiteral("ver.up")), f.written);
    }
}

// A ver.up that holds no sane version (damaged, or written by a list that
// was) holds back no update: it counts as none, the listed files are
// offered, and the next check that finds nothing replaces it. The number
// forms an older program wrote there are read as what they are.
TEST_F(OnlineUpdateTest, ADamagedVerUpCountsAsNone)
{
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, "a"});
    for (const char* stored : {"1e308", "100000000", "inf", "nan", "-5", "garbage", ""}) {
        SCOPED_TRACE(stored);
        QFile::remove(path(QStringLiteral("a.dll")));
        write(QStringLiteral("ver.up"), stored);
        EXPECT_EQ(runUpdate().rows, QStringList{QStringLiteral("a.dll|\\|成功")});
        const WizardRun next = runUpdate();
        EXPECT_EQ(next.caption, QStringLiteral("更新完毕"));
        EXPECT_EQ(read(QStringLiteral("ver.up")), "2");
    }
    for (const char* stored : {"+5", " 1e1\r\n", "2.50"}) {
        SCOPED_TRACE(stored);
        QFile::remove(path(QStringLiteral("a.dll")));
        write(QStringLiteral("ver.up"), stored);
        server.requested.clear();
        EXPECT_EQ(runUpdate().caption, QStringLiteral("更新完毕"));
        EXPECT_EQ(server.requested, QStringList{QStringLiteral("/update/dcwh/UpdateList.xml")});
        EXPECT_EQ(read(QStringLiteral("ver.up")), stored);  // never down
    }
}

// Files that fail only by the server's doing are said to be its fault; one
// lost with the connection keeps the network's words.
TEST_F(OnlineUpdateTest, AFailedFileIsTheServersFaultOnlyWhenItAnswered)
{
    const QString networkText = QStringLiteral(
        "    有 1 个文件未能更新，“岱川仓库管理系统”产品尚未升级到最新版本。请确认你的电脑是否已联接网络后重新运行本更新程序,"
        "或联系销售人员！\n\n点击“完成”退出本更新程序。");
    const auto serverText = [](const QString& reason) {
        return QStringLiteral("    有 1 个文件未能更新，“岱川仓库管理系统”产品尚未升级到最新版本。更新服务器的回答无效：%1。"
                              "请稍后重新运行本更新程序,或联系销售人员！\n\n点击“完成”退出本更新程序。")
            .arg(reason);
    };
    const struct {
        const char* what;
        Answer answer;
        QString result;
    } cases[] = {
        {"unlike its digest", Answer{200, "not a"}, serverText(QStringLiteral("下载的文件与更新列表的 MD5 不符"))},
        {"not there", Answer{404, "gone"}, serverText(QStringLiteral("HTTP 状态 404"))},
        {"cut off", Answer{200, "", true, false, {}, -1, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\na"}, networkText},
    };
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer(QStringLiteral("/update/dcwh/a.dll"), c.answer);
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.rows, QStringList{QStringLiteral("a.dll|\\|失败")});
        EXPECT_EQ(run.caption, QStringLiteral("更新失败"));
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
    }
}

// An update into a program directory the user cannot write ended with "有 2
// 个文件未能更新…请确认你的电脑是否已联接网络…" though nothing was fetched.
TEST_F(OnlineUpdateTest, ADirectoryThatCannotBeWrittenIsSaidBeforeAnyDownload)
{
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")},
                                               {QStringLiteral("报表.grf"), QStringLiteral("\\Reports\\"), md5("r"),
                                                QStringLiteral("1")}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, "a"});
    server.answer(QStringLiteral("/update/dcwh/Reports/报表.grf"), Answer{200, "r"});
    const struct {
        const char* what;
        QString folder;
        QStringList requested;
    } cases[] = {
        // ver.up and the files go there: the server is not asked at all.
        {"the install root", root.path(), {}},
        // Known from the list, before any file is fetched.
        {"the program directory, for a file with Flag 1", ProgramDir(), {QStringLiteral("/update/dcwh/UpdateList.xml")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UnwritableFolder locked(c.folder);
        if (!locked.holds())
            GTEST_SKIP() << "this user writes into any folder here";
        server.requested.clear();
        const WizardRun run = runUpdate();
        EXPECT_EQ(run.caption, QStringLiteral("更新失败"));
        EXPECT_EQ(run.result, QStringLiteral("    目录 %1 不能写入（没有写入的权限），“岱川仓库管理系统”产品无法更新。"
                                             "请以能写入该目录的用户重新运行本更新程序,或联系系统管理员！\n\n"
                                             "点击“完成”退出本更新程序。")
                                  .arg(c.folder));
        EXPECT_FALSE(run.restartOffered);
        EXPECT_EQ(server.requested, c.requested);
        EXPECT_EQ(read(QStringLiteral("ver.up")), "1");
    }
}

TEST_F(OnlineUpdateTest, TheFinishTickStartsTheNewProgram)
{
    serveList(updateList(QStringLiteral("2"), {{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a")}}));
    server.answer(QStringLiteral("/update/dcwh/a.dll"), Answer{200, "a"});
    gEditionMode = 1;
    const WizardRun run = runUpdate(QString(), {}, true);
    gEditionMode = 2;
    EXPECT_TRUE(run.restartOffered);
    EXPECT_TRUE(run.closed);
    ASSERT_EQ(driver.started.size(), 1u);
    EXPECT_EQ(driver.started[0].program, Runtime::programFile());
    EXPECT_EQ(driver.started[0].arguments, QStringList{EditionArgument(1)});
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
}

// Random versions of every size the list may hold, each against the one a
// step up in the seventh decimal (a margin on doubles missed 3-60% of such
// steps): the step is newer through ver.up, the list and its entries, and
// ver.up takes it and never goes back.
TEST(UpdateVersions, EveryStepInTheSeventhDecimalIsNewer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    const Decimal step = *Decimal::fromText(u"0.0000001");
    int compared = 0;
    for (int i = 0; i < 2000 && !::testing::Test::HasFailure(); ++i) {
        const int wholeDigits = random.bounded(kUpdateVersionIntegerDigits + 1);
        QString text = wholeDigits == 0 ? QStringLiteral("0") : QString::number(random.bounded(1, 10));
        for (int d = 1; d < wholeDigits; ++d)
            text += QString::number(random.bounded(10));
        text += QLatin1Char('.');
        for (int d = 0; d < kUpdateVersionDecimals; ++d)
            text += QString::number(random.bounded(10));
        const QString v = NormalUpdateVersion(text);
        ASSERT_FALSE(v.isEmpty()) << text.toStdString();
        const QString w = NormalUpdateVersion((UpdateVersionValue(v) + step).toText());
        if (w.isEmpty())
            continue;  // past the largest version
        SCOPED_TRACE((v + QStringLiteral(" -> ") + w).toStdString());
        ++compared;

        UpdateList list;
        list.versions = {v};
        EXPECT_EQ(ListHasNewerVersion(list, UpdateVersionValue(v)), v == QLatin1String("0"));
        list.versions = {w, v};
        EXPECT_TRUE(ListHasNewerVersion(list, UpdateVersionValue(v)));
        EXPECT_EQ(list.highestVersion(), w);
        if (i % 10 != 0)
            continue;

        // Every tenth through the files: ver.up as the check wrote it, the
        // list with both versions and an entry of each.
        ASSERT_TRUE(ReplaceFile(dir.filePath(QStringLiteral("ver.up")), v.toLatin1()));
        const Decimal local = ReadLocalVersion(dir.path());
        EXPECT_EQ(local, UpdateVersionValue(v));
        const std::vector<Listed> entries{{QStringLiteral("a.dll"), QStringLiteral("\\"), md5("a"), QStringLiteral("0"), w},
                                          {QStringLiteral("b.dll"), QStringLiteral("\\"), md5("b"), QStringLiteral("0"), v}};
        ASSERT_TRUE(ReplaceFile(dir.filePath(QStringLiteral("UpdateList.xml")), updateList(v + QLatin1Char(',') + w, entries)));
        ASSERT_TRUE(ParseUpdateList(dir.filePath(QStringLiteral("UpdateList.xml")), list));
        EXPECT_TRUE(ListHasNewerVersion(list, local));
        EXPECT_EQ(list.highestVersion(), w);
        ASSERT_EQ(list.files.size(), 2);
        EXPECT_GT(list.files[0].version, local);
        EXPECT_FALSE(list.files[1].version > local);

        // A few written as the check writes them (each forced to the disk):
        // ver.up goes up to the step and never back.
        if (i % 100 == 0) {
            ASSERT_TRUE(WriteLocalVersion(dir.path(), w));
            EXPECT_EQ(ReadLocalVersion(dir.path()), UpdateVersionValue(w));
            ASSERT_TRUE(WriteLocalVersion(dir.path(), v));
            EXPECT_EQ(ReadLocalVersion(dir.path()), UpdateVersionValue(w));
        }
    }
    EXPECT_GT(compared, 1900);
}

// A list refused by each part of its reading: the file, the walk through
// its elements (their depth, the number of entries).
TEST(UpdateListParse, AListIsRefusedByEachPartOfItsReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("UpdateList.xml"));
    const auto put = [&](const QByteArray& bytes) { return ReplaceFile(path, bytes); };
    QByteArray manyFiles = "<Update><Files>";
    for (qsizetype i = 0; i <= kUpdateListMaxFiles; ++i)
        manyFiles += "<f ver=\"1\"/>";
    manyFiles += "</Files></Update>";
    const struct {
        const char* what;
        std::function<bool()> make;
        QString reason;
    } cases[] = {
        {"a missing file", [&] { return !QFile::exists(path); }, QStringLiteral("更新列表无法读取")},
        {"a file past the limit", [&] { return MakeOddFile(path, OddFile::Sparse4Gb); },
         QStringLiteral("更新列表长于 8 MB")},
        {"elements nested too deep",
         [&] { return put(QByteArray("<a>").repeated(kXmlDepthLimit + 1) + QByteArray("</a>").repeated(kXmlDepthLimit + 1)); },
         QStringLiteral("更新列表的层次多于 64 层")},
        {"one entry too many", [&] { return put(manyFiles); }, QStringLiteral("更新列表列出的文件多于 200000 个")},
        // Counted as 0, such a file was never offered, and ver.up passed it.
        {"an entry whose version is none",
         [&] { return put("<Update><version><ver>2</ver></version><Files><File Name=\"a.dll\" ver=\"2\"/>"
                          "<File Name=\"b.dll\" ver=\"2.x\"/></Files></Update>"); },
         QStringLiteral("文件“b.dll”的版本号“2.x”无效")},
        {"an entry without a version",
         [&] { return put("<Update><version><ver>2</ver></version><Files><File Name=\"a.dll\"/></Files></Update>"); },
         QStringLiteral("文件“a.dll”没有版本号")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        UpdateList list;
        list.versions = {QStringLiteral("left over")};
        QString reason;
        EXPECT_FALSE(ParseUpdateList(path, list, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(list.versions.isEmpty());
        EXPECT_TRUE(list.files.isEmpty());
    }
    // A FIFO in its place is refused without being waited on.
    ASSERT_TRUE(MakeOddFile(path, OddFile::Fifo));
    QString reason;
    UpdateList list;
    EXPECT_TRUE(EndsWithoutWaitingOnFifo(path, [&] { EXPECT_FALSE(ParseUpdateList(path, list, &reason)); }));
    EXPECT_EQ(reason, QStringLiteral("更新列表无法读取"));
}

// What a list gives: the first version and the first Files only (an entry
// of a later one, without a version, is not read); each entry's
// attributes, trimmed, a size that is none as such; and
// a character beyond the first plane whole where the pieces the XML reader
// is fed would cut it in two.
TEST(UpdateListParse, EachEntryIsReadAsListedAndOnlyTheFirstVersionAndFilesCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("UpdateList.xml"));
    const QString head = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Update><version><ver>2</ver></version><version><ver>9</ver></version><Files>\n"
        "<File Name=\"a.dll\" url=\"\\Reports\\\" MD5=\" abc \" Flag=\" 1 \" ver=\" 3.50 \" Size=\" 12 \"/>\n"
        "<File Name=\"b.dll\" url=\"\\\" ver=\"2\" Size=\"abc\"/>\n"
        "<File Name=\"c.dll\" ver=\"0\" Size=\"-5\"/>\n"
        "<File Name=\"d.dll\" ver=\" 007 \"/>\n");
    const QString open = QStringLiteral("<File ver=\"1\" Name=\"");
    // The first piece is 64 Ki characters: its last is the high half.
    const QString pad(64 * 1024 - 1 - head.size() - open.size(), QLatin1Char(' '));
    const QString wide = QStringLiteral("\U00020000.dll");
    ASSERT_EQ((head + pad + open).size(), 64 * 1024 - 1);
    ASSERT_TRUE(ReplaceFile(path, (head + pad + open + wide
                                   + QStringLiteral("\"/>\n</Files><Files><File Name=\"e.dll\"/></Files></Update>\n"))
                                      .toUtf8()));

    UpdateList list;
    QString reason;
    ASSERT_TRUE(ParseUpdateList(path, list, &reason)) << reason.toStdString();
    EXPECT_EQ(list.versions, QStringList{QStringLiteral("2")});
    const struct {
        QString name, url, md5, flag, version;
        qint64 size;
    } expected[] = {
        {QStringLiteral("a.dll"), QStringLiteral("\\Reports\\"), QStringLiteral("abc"), QStringLiteral("1"),
         QStringLiteral("3.5"), 12},
        {QStringLiteral("b.dll"), QStringLiteral("\\"), {}, {}, QStringLiteral("2"), 0},
        {QStringLiteral("c.dll"), {}, {}, {}, QStringLiteral("0"), 0},
        {QStringLiteral("d.dll"), {}, {}, {}, QStringLiteral("7"), -1},
        {wide, {}, {}, {}, QStringLiteral("1"), -1},
    };
    ASSERT_EQ(list.files.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < list.files.size(); ++i) {
        const UpdateFileEntry& f = list.files[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.url, e.url);
        EXPECT_EQ(f.md5, e.md5);
        EXPECT_EQ(f.flag, e.flag);
        EXPECT_EQ(f.version, UpdateVersionValue(e.version));
        EXPECT_EQ(f.size, e.size);
    }
}

TEST(OnlineUpdateSettings, AServerNotAllowedIsNotAsked)
{
    TestDriver driver;
    ScopedProgramHome program;
    QTemporaryDir root;
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), Answer{200, updateList(QStringLiteral("2"), {})});
    QString result;
    driver.onModal(QStringLiteral("OnlineUpdateWindow"), [&](WindowBase* w) {
        w->control<QPushButton>(QStringLiteral("按钮1"))->click();
        result = w->control<QLabel>(QStringLiteral("标签5"))->text();
    });
    StartOnlineUpdate(QString(), kProduct, root.path(), server.base(), QString());
    EXPECT_EQ(result, kNoList);
    EXPECT_TRUE(server.requested.isEmpty());
}

}  // namespace
