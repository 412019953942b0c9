#include "core/PluginTestSupport.h"

#include "core/Globals.h"
#include "core/PluginHost.h"
#include "platform/text/Paths.h"
#include "support/TestDriver.h"
#include "support/TextTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

const QString kPluginTestWindow = QStringLiteral("RuntimeTestWindow");

int completionCalls = 0;
void CountCompletion()
{
    ++completionCalls;
}

// Each test runs on a program directory of its own, so each gets fresh
// copies of the test plug-ins (a copy at another path is another library).
class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        hadHome = qEnvironmentVariableIsSet("WAREBOOK_HOME");
        oldHome = qgetenv("WAREBOOK_HOME");
        qputenv("WAREBOOK_HOME", QFile::encodeName(home.path()));
        ResetGlobals();
        gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("王小明")};
        gCurrentUser.Position = QStringLiteral("库管员");
        gCurrentUser.Rights = QStringLiteral("87$90$96");
        gCurrentUser.Department = {QStringLiteral("30001"), QStringLiteral("仓储部")};
        gCurrentUser.Company = {QStringLiteral("20001"), QStringLiteral("总公司")};
        completionCalls = 0;
    }
    void TearDown() override
    {
        ResetGlobals();
        if (hadHome)
            qputenv("WAREBOOK_HOME", oldHome);
        else
            qunsetenv("WAREBOOK_HOME");
    }

    QTemporaryDir home;
    bool hadHome = false;
    QByteArray oldHome;
    TestDriver driver;
};

TEST_F(PluginHostTest, LibraryNameBecomesSharedLibraryOfProgramDirectory)
{
    const QString dir = QDir(home.path()).absolutePath();
    const struct {
        QString library;
        QString file;
    } cases[] = {
        {QStringLiteral("\\Velquin.dll"), QStringLiteral("libVelquin.so")},
        {QStringLiteral("Dastrow.dll"), QStringLiteral("libDastrow.so")},
        {QStringLiteral("\\Tesmond.DLL"), QStringLiteral("libTesmond.so")},
        {QStringLiteral("\\Brakin"), QStringLiteral("libBrakin.so")},
        {ProgramDir() + QStringLiteral("\\Qarnith.dll"), QStringLiteral("libQarnith.so")},
        {QStringLiteral("/usr/lib/Frandol.dll"), QStringLiteral("libFrandol.so")},
        {QStringLiteral("\\..\\..\\Lutmeg.dll"), QStringLiteral("libLutmeg.so")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginLibraryPath(c.library), dir + QLatin1Char('/') + c.file) << c.library.toStdString();
}

// A library that does not load shows the load failure with its path and,
// on a line of its own, why in the user's words; a missing one its path
// alone. The reasons went to standard error, in English.
TEST_F(PluginHostTest, LibraryThatDoesNotLoadShowsLoadFailureWithPathAndWhy)
{
    QFile broken(PluginLibraryPath(QStringLiteral("\\Tervalt.dll")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("MZ this is no shared library");
    broken.close();
    InstallTestPlugin(QStringLiteral("PluginUnresolved"), QStringLiteral("\\Sorvane.dll"));
    ASSERT_TRUE(QDir().mkpath(PluginLibraryPath(QStringLiteral("\\Corvell.dll"))));

    const struct {
        const char* library;
        QString why;
    } cases[] = {
        {"\\Pembrik.dll", QString()},
        {"\\Tervalt.dll", QStringLiteral("不是程序模块")},
        {"\\Sorvane.dll", kPluginNotLoadableReason},
        {"\\Corvell.dll", QStringLiteral("同名的是文件夹，不是文件")},
    };
    for (const auto& c : cases) {
        const QString library = QString::fromUtf8(c.library);
        SCOPED_TRACE(c.library);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        EXPECT_FALSE(CallPlugin(library));
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, QStringLiteral("加载程序模块失败：") + PluginLibraryPath(library) +
                                               (c.why.isEmpty() ? QString() : QStringLiteral("\r\n") + c.why));
        EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
        EXPECT_EQ(driver.messages[0].title, QStringLiteral("信息："));
    }
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

// A copy cut short (an interrupted copy) would be mapped past its end and
// crash the loader with a bus error; it, bytes that are no library at all,
// a library of another machine (its word size or its processor) and a
// program in a library's place are refused before loading, with the load
// failure, the path and why.
TEST_F(PluginHostTest, LibraryNotWholeIsRefusedBeforeLoading)
{
    QFile source(QStringLiteral(WB_TEST_PLUGIN_DIR "/libPluginRecording.so"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    ASSERT_GT(whole.size(), 20000);
    QByteArray noise(20000, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QByteArray headerless = whole;
    headerless.truncate(whole.size() - 1);  // the section header table ends the file
    QByteArray otherMachine = whole;
    otherMachine[EI_CLASS] = char(sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64);
    // The same word size and byte order, for another processor; and a
    // program in a library's place (the system's loader said a library
    // or symbol was missing).
    const auto withHeader = [&](const std::function<void(ElfW(Ehdr)&)>& change) {
        QByteArray bytes = whole;
        ElfW(Ehdr) h{};
        std::memcpy(&h, bytes.constData(), sizeof h);
        change(h);
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    };
    ElfW(Ehdr) own{};
    std::memcpy(&own, whole.constData(), sizeof own);
    const QByteArray otherProcessor =
        withHeader([&](ElfW(Ehdr)& h) { h.e_machine = own.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64; });
    const QByteArray fixedProgram = withHeader([](ElfW(Ehdr)& h) { h.e_type = ET_EXEC; });
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray program = self.readAll();  // position-independent, as Debian builds programs
    // Without section headers, the segments are what the cut reaches.
    QByteArray noSections = whole;
    ElfW(Ehdr) header{};
    std::memcpy(&header, noSections.constData(), sizeof header);
    header.e_shoff = 0;
    header.e_shnum = 0;
    std::memcpy(noSections.data(), &header, sizeof header);
    const QString sectionsCut = QStringLiteral("文件不完整（节头表超出文件末尾）");

    const struct {
        const char* what;
        QByteArray bytes;
        QString why;  // the reason, or how it begins
    } cases[] = {
        {"the first 20,000 bytes", whole.left(20000), sectionsCut},
        {"cut inside its program headers", whole.left(100), sectionsCut},
        {"cut before the section header table ends", headerless, sectionsCut},
        {"its segments cut", noSections.left(20000), QStringLiteral("文件不完整（第 ")},
        {"random bytes", noise, QStringLiteral("不是程序模块")},
        {"empty", QByteArray(), QStringLiteral("不是程序模块")},
        {"of another machine", otherMachine, QStringLiteral("不是本机的程序模块")},
        {"of another processor", otherProcessor, QStringLiteral("不是本机的程序模块")},
        {"a program", fixedProgram, QStringLiteral("不是本机的程序模块")},
        {"this test program", program, QStringLiteral("不是本机的程序模块")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString library = QStringLiteral("\\Dastrow.dll");
        const QString path = PluginLibraryPath(library);
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const QString fault = SharedLibraryFault(path);
        EXPECT_TRUE(fault.startsWith(c.why)) << fault.toStdString();

        driver.messages.clear();
        driver.answerMessages({IDOK});
        EXPECT_FALSE(CallPlugin(library));
        EXPECT_EQ(driver.messageTexts(), QStringList{kPluginLoadFailedMessage + path + QStringLiteral("\r\n") + fault});
        EXPECT_EQ(LoadedSymbol(path, WB_RECORDED_PLUGIN_CALL), nullptr);
    }
    EXPECT_TRUE(driver.modalsOpened.isEmpty());

    // The whole library passes the same check.
    EXPECT_EQ(SharedLibraryFault(source.fileName()), QString());
}

// A plug-in library is read as the program's other files are: a FIFO (which
// nobody writes to) or a device in its place is refused without being
// opened, and so is a file past the limit (a sparse one costs no disk),
// each with the load failure, the path and why.
TEST_F(PluginHostTest, LibraryThatIsNoRegularFileOrTooLargeIsRefusedAtOnceWithWhy)
{
    const QString library = QStringLiteral("\\Velquin.dll");
    const QString path = PluginLibraryPath(library);
    const struct {
        const char* what;
        std::function<bool()> make;
        QString reason;
    } cases[] = {
        {"a FIFO", [&] { return MakeOddFile(path, OddFile::Fifo); }, QStringLiteral("不是普通文件")},
        {"a link to /dev/zero", [&] { return MakeOddFile(path, OddFile::LinkToDevZero); },
         QStringLiteral("不是普通文件")},
        // Opened before its type was looked at, a terminal gave no reason
        // ("系统错误（错误号 6）" underneath).
        {"a link to a terminal",
         [&] {
             QFile::remove(path);
             return QFile::link(QStringLiteral("/dev/tty"), path);
         },
         QStringLiteral("不是普通文件")},
        {"past the limit",
         [&] {
             QFile::remove(path);
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(kPluginLibraryMaxBytes + 1);
         },
         QStringLiteral("文件过大（超过256 MB）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        QString fault;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(path, [&] { fault = SharedLibraryFault(path); }));
        EXPECT_EQ(fault, c.reason);

        driver.messages.clear();
        driver.answerMessages({IDOK});
        EXPECT_FALSE(CallPlugin(library));
        EXPECT_EQ(driver.messageTexts(), QStringList{kPluginLoadFailedMessage + path + QStringLiteral("\r\n") + c.reason});
    }
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

// A library without the entry says so on a line of its own.
TEST_F(PluginHostTest, LibraryWithoutEntryShowsDamagedFileAndWhy)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginWithoutEntry"), QStringLiteral("\\Sorvane.dll"));
    driver.answerMessages({IDOK});
    EXPECT_FALSE(CallPlugin(QStringLiteral("\\Sorvane.dll")));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text,
              QStringLiteral("文件可能被破坏：") + path + QStringLiteral("\r\n程序模块中没有入口“通用接口”"));
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

// A library of another build would read the host's objects by another
// layout: refused, its entry never called, with the load failure and which
// build it is; it is whole, and no longer called damaged.
TEST_F(PluginHostTest, ALibraryOfAnotherBuildIsRefusedWithWhy)
{
    const struct {
        const char* plugin;
        const char* library;
        QString why;
    } cases[] = {
        // ours, of another build
        {"PluginOtherMark", "\\Velquin.dll", QStringLiteral("程序模块是本程序的另一版本编译的（版本标记与本程序不同），不能调用")},
        // an installation's, with a mark not ours
        {"PluginOtherMark", "\\Pembrik.dll", QStringLiteral("程序模块是本程序的另一版本编译的（版本标记与本程序不同），不能调用")},
        // ours, from before the mark
        {"PluginMeddling", "\\Dastrow.dll", QStringLiteral("程序模块是本程序的另一版本编译的（没有版本标记），不能调用")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const QString library = QString::fromUtf8(c.library);
        const QString path = InstallTestPlugin(QString::fromUtf8(c.plugin), library);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        EXPECT_FALSE(CallPlugin(library));
        EXPECT_EQ(driver.messageTexts(),
                  QStringList{QStringLiteral("加载程序模块失败：") + path + QStringLiteral("\r\n") + c.why});
        EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONINFORMATION);
        if (auto calls = reinterpret_cast<int (*)()>(LoadedSymbol(path, "OtherMarkCalls"))) {
            EXPECT_EQ(calls(), 0);
        }
    }
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
    // The program's own mark: its version and a digest of its headers.
    EXPECT_TRUE(PluginBuildMark().startsWith(QStringLiteral("Warebook "))) << PluginBuildMark().toStdString();
}

TEST_F(PluginHostTest, EntryGetsHostConnectionAndUserAndShowsItsWindowDuringTheCall)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Velquin.dll"));
    const ConnectionObject connectionBefore = gConnection;
    const CurrentUserRecord userBefore = gCurrentUser;

    int callsSeenInWindow = -1;
    driver.onModal(kPluginTestWindow, [&](WindowBase*) {
        const PluginCallRecord* r = RecordOf(path);
        ASSERT_NE(r, nullptr);
        callsSeenInWindow = r->calls;
    });
    EXPECT_TRUE(CallPlugin(QStringLiteral("\\Velquin.dll")));

    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(driver.modalsOpened, QStringList{kPluginTestWindow});
    EXPECT_EQ(callsSeenInWindow, 1);
    const PluginCallRecord* r = RecordOf(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(r->connection, &gConnection);
    EXPECT_TRUE(r->connectionIsHosts);
    EXPECT_FALSE(r->connectionOpen);
    EXPECT_EQ(r->user, &gCurrentUser);
    ExpectSameUser(r->userSeen, userBefore);
    EXPECT_EQ(r->item, nullptr);
    EXPECT_EQ(r->done, nullptr);
    EXPECT_EQ(r->doneCalls, 0);

    EXPECT_TRUE(gConnection.sameInstance(connectionBefore));
    ExpectSameUser(gCurrentUser, userBefore);
}

TEST_F(PluginHostTest, ItemAndCompletionRoutineArePassedOn)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Lutmeg.dll"));
    CodeNamePair category{QStringLiteral("13000001"), QStringLiteral("办公用品")};
    driver.onModal(kPluginTestWindow, [&](WindowBase*) { EXPECT_EQ(completionCalls, 0); });

    EXPECT_TRUE(CallPlugin(QStringLiteral("\\Lutmeg.dll"), &category, &CountCompletion));

    const PluginCallRecord* r = RecordOf(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->item, &category);
    EXPECT_EQ(r->itemSeen.code, QStringLiteral("13000001"));
    EXPECT_EQ(r->itemSeen.name, QStringLiteral("办公用品"));
    EXPECT_EQ(r->done, &CountCompletion);
    EXPECT_EQ(completionCalls, 1);
    EXPECT_EQ(category.code, QStringLiteral("13000001"));
}

TEST_F(PluginHostTest, SecondUseCallsTheLoadedLibraryAgain)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), QStringLiteral("\\Dastrow.dll"));
    driver.onModal(kPluginTestWindow);
    driver.onModal(kPluginTestWindow);
    EXPECT_TRUE(CallPlugin(QStringLiteral("\\Dastrow.dll")));
    EXPECT_TRUE(CallPlugin(ProgramDir() + QStringLiteral("\\Dastrow.dll")));
    const PluginCallRecord* r = RecordOf(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->calls, 2);
    EXPECT_EQ(driver.modalsOpened.size(), 2);
}

// The library loaded is the file that was checked: one put at its path
// between the check and the load (a copy of another library, say) is
// neither loaded nor called, and the next call checks and loads it as a
// library of its own.
TEST_F(PluginHostTest, ALibrarySwappedAfterItsCheckIsNotTheOneLoaded)
{
    const QString library = QStringLiteral("\\Velquin.dll");
    const QString path = InstallTestPlugin(QStringLiteral("PluginRecording"), library);
    // The checked file, by a second name that stays when the path is swapped.
    const QString checked = QDir(home.path()).filePath(QStringLiteral("checked.so"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(checked).constData()), 0);
    const QString other = QDir(home.path()).filePath(QStringLiteral("other.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WB_TEST_PLUGIN_DIR "/libPluginOtherMark.so"), other));
    struct EndHook {
        ~EndHook() { SetPluginLoadHook({}); }
    } endHook;
    int swaps = 0;
    SetPluginLoadHook([&](const QString& loading) {
        if (loading == path && swaps++ == 0) {
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        }
    });
    driver.onModal(kPluginTestWindow);

    EXPECT_TRUE(CallPlugin(library));

    EXPECT_EQ(swaps, 1);
    const PluginCallRecord* r = RecordOf(checked);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(LoadedSymbol(path, "OtherMarkCalls"), nullptr);
    EXPECT_TRUE(driver.messages.empty());

    // Now at the path, the other library is loaded on the next call, and
    // refused as of another build.
    driver.answerMessages({IDOK});
    EXPECT_FALSE(CallPlugin(library));
    EXPECT_EQ(driver.messageTexts(),
              QStringList{kPluginLoadFailedMessage + path + QStringLiteral("\r\n") + kPluginOtherBuildReason});
    auto calls = reinterpret_cast<int (*)()>(LoadedSymbol(path, "OtherMarkCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 0);
    EXPECT_EQ(r->calls, 1);
}

TEST_F(PluginHostTest, HostVariablesAreKeptWhenPluginChangesThem)
{
    InstallTestPlugin(QStringLiteral("PluginMeddling"), QStringLiteral("\\Quesmar.dll"));
    const ConnectionObject connectionBefore = gConnection;
    const CurrentUserRecord userBefore = gCurrentUser;

    EXPECT_TRUE(CallPlugin(QStringLiteral("\\Quesmar.dll")));

    EXPECT_TRUE(gConnection.sameInstance(connectionBefore));
    ExpectSameUser(gCurrentUser, userBefore);
}

TEST_F(PluginHostTest, FileNamedLikeTheWindowsLibraryIsNotTaken)
{
    const QString source = QStringLiteral(WB_TEST_PLUGIN_DIR "/libPluginRecording.so");
    ASSERT_TRUE(QFile::copy(source, QDir(home.path()).filePath(QStringLiteral("Orvath.dll"))));
    ASSERT_TRUE(QFile::copy(source, QDir(home.path()).filePath(QStringLiteral("Orvath.so"))));
    driver.answerMessages({IDOK});

    EXPECT_FALSE(CallPlugin(QStringLiteral("\\Orvath.dll")));
    EXPECT_EQ(driver.messageTexts(),
              QStringList{QStringLiteral("加载程序模块失败：") + PluginLibraryPath(QStringLiteral("\\Orvath.dll"))});
}

// A library on the system's search path (the core library's own directory,
// which its run path names) is not found unless it is in the program
// directory.
class LibrarySearchTest : public PluginHostTest {
protected:
    void TearDown() override
    {
        if (!stray.isEmpty())
            QFile::remove(stray);
        PluginHostTest::TearDown();
    }

    // Puts a copy of the test plug-in beside the core library; its bare file
    // name.
    QString placeOnSearchPath(const QString& plugin, const QString& fileName)
    {
        Dl_info info{};
        EXPECT_NE(dladdr(reinterpret_cast<void*>(&ProgramDir), &info), 0);
        const QString coreDir = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
        stray = QDir(coreDir).filePath(fileName);
        QFile::remove(stray);
        EXPECT_TRUE(QFile::copy(QStringLiteral(WB_TEST_PLUGIN_DIR "/lib%1.so").arg(plugin), stray));
        return fileName;
    }

    // True when a bare-name load (the system's search) finds the file.
    static bool foundBySystemSearch(const QString& fileName)
    {
        void* handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    QString stray;
};

TEST_F(LibrarySearchTest, PluginOnSystemSearchPathButNotInProgramDirectoryIsNotLoaded)
{
    const QString name = QStringLiteral("WbStray%1").arg(QCoreApplication::applicationPid());
    const QString file = placeOnSearchPath(QStringLiteral("PluginRecording"), QStringLiteral("lib%1.so").arg(name));
    if (!foundBySystemSearch(file))
        GTEST_SKIP() << "the core library's directory is not searched here (a sanitizer's dlopen)";
    driver.answerMessages({IDOK});

    EXPECT_FALSE(CallPlugin(QLatin1Char('\\') + name + QStringLiteral(".dll")));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("加载程序模块失败：") + PluginLibraryPath(name)});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

TEST_F(LibrarySearchTest, ScreenLockOnSystemSearchPathButNotInProgramDirectoryIsNotCalled)
{
    placeOnSearchPath(QStringLiteral("PluginScreenLock"), QStringLiteral("libBrakin.so"));
    if (!foundBySystemSearch(QStringLiteral("libBrakin.so")))
        GTEST_SKIP() << "the core library's directory is not searched here (a sanitizer's dlopen)";

    driver.answerMessages({IDOK});
    LockProgram();

    // The probe above may have left the copy loaded, but never called.
    if (auto calls = reinterpret_cast<int (*)()>(LoadedSymbol(stray, "ScreenLockCalls"))) {
        EXPECT_EQ(calls(), 0);
    }
    EXPECT_EQ(driver.messageTexts(),
              QStringList{kScreenLockMissingMessage + PluginLibraryPath(QStringLiteral("\\Brakin.dll"))});
}

TEST_F(PluginHostTest, ScreenLockCallsSysLockOfBrakinInProgramDirectory)
{
    const QString path = InstallTestPlugin(QStringLiteral("PluginScreenLock"), QStringLiteral("\\Brakin.dll"));
    LockProgram();
    auto calls = reinterpret_cast<int (*)()>(LoadedSymbol(path, "ScreenLockCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 1);
    LockProgram();
    EXPECT_EQ(calls(), 2);
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(PluginHostTest, ScreenLockWithoutLibraryOrExportSaysTheScreenIsNotLocked)
{
    const QString missing = kScreenLockMissingMessage + PluginLibraryPath(QStringLiteral("\\Brakin.dll"));
    driver.answerMessages({IDOK, IDOK});
    LockProgram();  // no Brakin at all
    InstallTestPlugin(QStringLiteral("PluginWithoutEntry"), QStringLiteral("\\Brakin.dll"));
    LockProgram();  // Brakin without SysLock
    EXPECT_EQ(driver.messageTexts(), (QStringList{missing, missing}));
    for (const auto& m : driver.messages)
        EXPECT_EQ(m.style, MB_ICONWARNING);
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

}  // namespace
