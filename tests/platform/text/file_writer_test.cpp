// Files written whole or not at all: the shared writer against a writer
// that fails on purpose and against a real full disk (a small tmpfs), and
// the program's settings files on that disk.

#include "core/Settings.h"
#include "platform/text/FileWriter.h"
#include "platform/text/IniFile.h"
#include "platform/text/XmlFile.h"

#include "support/SmallDisk.h"
#include "support/TestDriver.h"
#include "support/TextTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

TEST(FileWriter, ReplacesTheFileKeepingItsPermissionsAndReplacesALinkInsteadOfFollowingIt)
{
    ScopedProgramHome home;
    const QString path = home.path("a.dat");
    ASSERT_TRUE(WriteFileWhole(path, "first"));
    EXPECT_EQ(home.read("a.dat"), QByteArray("first"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(WriteFileWhole(path, "second"));
    EXPECT_EQ(home.read("a.dat"), QByteArray("second"));
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser);

    home.write("target.dat", "elsewhere");
    ASSERT_TRUE(QFile::link(home.path("target.dat"), home.path("link.dat")));
    ASSERT_TRUE(WriteFileWhole(home.path("link.dat"), "mine"));
    EXPECT_FALSE(QFileInfo(home.path("link.dat")).isSymLink());
    EXPECT_EQ(home.read("link.dat"), QByteArray("mine"));
    EXPECT_EQ(home.read("target.dat"), QByteArray("elsewhere"));
    EXPECT_EQ(FilesIn(QFileInfo(path).path()), (QStringList{"a.dat", "link.dat", "target.dat"}));
}

// What each failure leaves: the old file, no temporary file, a reason.
TEST(FileWriter, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    ScopedProgramHome home;
    const QString path = home.path("a.dat");
    home.write("a.dat", "old content");
    const struct {
        const char* what;
        int error;
        const char* reason;
    } cases[] = {
        {"a full disk", ENOSPC, "磁盘空间不足"},
        {"a read-only disk", EROFS, "磁盘是只读的"},
        {"an I/O error", EIO, "磁盘读写出错"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedFileWriteFault fault([&](const QString& p) { return p == path ? c.error : 0; });
        QString why;
        EXPECT_FALSE(WriteFileWhole(path, QByteArray(10000, 'n'), &why));
        EXPECT_EQ(why, QString::fromUtf8(c.reason));
        EXPECT_FALSE(ProduceFileWhole(
            path, [](const QString& temporary, QString*) { return WriteFileWhole(temporary, "produced"); }, &why));
        EXPECT_EQ(why, QString::fromUtf8(c.reason));
        EXPECT_EQ(home.read("a.dat"), QByteArray("old content"));
        EXPECT_EQ(FilesIn(QFileInfo(path).path()), QStringList{"a.dat"});
    }
    // A producer that fails gives its own reason.
    QString why;
    EXPECT_FALSE(ProduceFileWhole(
        path,
        [](const QString& temporary, QString* error) {
            WriteFileWhole(temporary, "half");
            *error = QStringLiteral("pg_dump ended with 3");
            return false;
        },
        &why));
    EXPECT_EQ(why, QStringLiteral("pg_dump ended with 3"));
    EXPECT_EQ(home.read("a.dat"), QByteArray("old content"));
    EXPECT_EQ(FilesIn(QFileInfo(path).path()), QStringList{"a.dat"});
    // A folder that is not there.
    EXPECT_FALSE(WriteFileWhole(home.path("no/such/a.dat"), "x", &why));
    EXPECT_EQ(why, QStringLiteral("文件夹不存在"));
    EXPECT_EQ(FileNotSavedMessage(QStringLiteral("/p/config.dat"), QStringLiteral("磁盘空间不足")),
              QStringLiteral("文件未能保存：/p/config.dat\r\n磁盘空间不足\r\n原有的文件保持不变。"));
}

// A file that cannot be saved is said in the program's words: a name too
// long for the disk, and every other common reason; an error the program
// has no words for is named by its number, never in the system's English.
TEST(FileWriter, TheReasonIsInChineseForANameTooLong)
{
    ScopedProgramHome home;
    const QString path = home.path(QString(300, QLatin1Char('n')) + QStringLiteral(".xlsx"));
    QString why;
    EXPECT_FALSE(WriteFileWhole(path, "x", &why));
    EXPECT_EQ(why, QStringLiteral("文件名太长"));
    EXPECT_EQ(FileNotSavedMessage(QStringLiteral("/p/a.xlsx"), why),
              QStringLiteral("文件未能保存：/p/a.xlsx\r\n文件名太长\r\n原有的文件保持不变。"));
    EXPECT_TRUE(FilesIn(QFileInfo(path).path()).isEmpty());

    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {ENAMETOOLONG, "文件名太长"},   {ENOSPC, "磁盘空间不足"},     {EDQUOT, "磁盘空间不足"},
        {EACCES, "没有写入的权限"},     {EPERM, "没有写入的权限"},     {EROFS, "磁盘是只读的"},
        {ENOENT, "文件夹不存在"},       {EISDIR, "已有同名的文件夹"}, {EEXIST, "已有同名的文件"},
        {EIO, "磁盘读写出错"},          {EMFILE, "同时打开的文件太多"}, {ETXTBSY, "文件正被使用"},
        {EFBIG, "文件超过了磁盘所能容纳的大小"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(FileErrorReason(c.error), QString::fromUtf8(c.reason));
    }
    EXPECT_EQ(FileErrorReason(ENOTSUP), QStringLiteral("系统错误（错误号 %1）").arg(ENOTSUP));
}

// A legal name of up to the longest the disk takes (255 bytes) is saved:
// the temporary name beside it (".<name>." and six characters) is cut to
// what the folder takes, at a character's end, and two names that differ
// only past the cut are still saved side by side. One byte more is refused
// before anything is written.
TEST(FileWriter, ANameAsLongAsTheDiskTakesIsSaved)
{
    ScopedProgramHome home;
    const QString folder = QFileInfo(home.path("x")).path();
    const qsizetype limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    ASSERT_GT(limit, 16);
    const auto ascii = [](qsizetype bytes) { return QString(bytes, QLatin1Char('n')); };
    // Three bytes a character: the cut falls inside one unless it is kept whole.
    const auto chinese = [](qsizetype bytes) {
        return QString(bytes / 3, QChar(0x540D)) + QString(bytes % 3, QLatin1Char('n'));
    };
    const QString names[] = {ascii(limit - 8), ascii(limit - 7), ascii(limit - 1), ascii(limit),
                             chinese(limit), chinese(limit - 1), chinese(limit - 9) + QStringLiteral(".xlsx")};
    for (const QString& name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        ASSERT_LE(QFile::encodeName(name).size(), limit);
        QString why;
        EXPECT_TRUE(WriteFileWhole(home.path(name), "whole", &why)) << why.toStdString();
        EXPECT_EQ(home.read(name), QByteArray("whole"));
        EXPECT_TRUE(ProduceFileWhole(home.path(name), [](const QString& temporary, QString*) {
            return WriteFileWhole(temporary, "produced");
        }, &why)) << why.toStdString();
        EXPECT_EQ(home.read(name), QByteArray("produced"));
        EXPECT_EQ(FilesIn(folder), QStringList{name});
        ASSERT_TRUE(QFile::remove(home.path(name)));
    }

    // Two temporary files of names alike up to the cut, at once.
    const QString first = ascii(limit - 1) + QLatin1Char('1');
    const QString second = ascii(limit - 1) + QLatin1Char('2');
    EXPECT_TRUE(ProduceFileWhole(home.path(first), [&](const QString& temporary, QString*) {
        return WriteFileWhole(home.path(second), "second") && WriteFileWhole(temporary, "first");
    }));
    EXPECT_EQ(home.read(first), QByteArray("first"));
    EXPECT_EQ(home.read(second), QByteArray("second"));
    QStringList both{first, second};
    both.sort();
    EXPECT_EQ(FilesIn(folder), both);

    QString why;
    EXPECT_FALSE(WriteFileWhole(home.path(ascii(limit + 1)), "x", &why));
    EXPECT_EQ(why, QStringLiteral("文件名太长"));
    bool produced = false;
    EXPECT_FALSE(ProduceFileWhole(home.path(chinese(limit + 1)), [&](const QString&, QString*) {
        produced = true;
        return true;
    }, &why));
    EXPECT_EQ(why, QStringLiteral("文件名太长"));
    EXPECT_FALSE(produced);
    EXPECT_EQ(FilesIn(folder), both);
}

class FullDiskTest : public ::testing::Test {
protected:
    ScopedProgramHome home;
    SmallDisk disk{QFileInfo(home.path("x")).path()};
    TestDriver driver;
};

// On a real full disk each of the program's files keeps what it held.
TEST_F(FullDiskTest, SettingsFilesKeepTheirContentWhenTheDiskIsFull)
{
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QString config = home.path("config.dat");
    const QString showtime = home.path("showtime.ini");
    const QString load = home.path("Load.dat");
    ASSERT_TRUE(WriteConfigValue(config, "Config", "Bakpath", "Backup"));
    ASSERT_TRUE(WriteIniString(showtime, "time", "Default", "2026-12-01"));
    QDomDocument queue;
    ASSERT_TRUE(queue.setContent(QStringLiteral("<Load><Sql>AAAA</Sql></Load>")));
    ASSERT_TRUE(SaveXmlFile(load, queue));
    const QByteArray configBefore = home.read("config.dat");
    const QByteArray showtimeBefore = home.read("showtime.ini");
    const QByteArray loadBefore = home.read("Load.dat");

    ASSERT_TRUE(disk.fill());
    QString why;
    EXPECT_FALSE(WriteConfigValue(config, "Config/Color", "BackColor", "42", &why));
    EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
    EXPECT_FALSE(WriteIniString(showtime, "time", "Default", "2026-12-13", &why));
    EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
    EXPECT_FALSE(SaveXmlFile(load, QDomDocument(), &why));
    EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
    // The last document date is said not to be remembered.
    driver.answerMessages({IDOK});
    EXPECT_FALSE(SaveLastDocDate(QDateTime(QDate(2026, 12, 13), QTime())));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, FileNotSavedMessage(showtime, QStringLiteral("磁盘空间不足")));
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);

    EXPECT_EQ(home.read("config.dat"), configBefore);
    EXPECT_EQ(home.read("showtime.ini"), showtimeBefore);
    EXPECT_EQ(home.read("Load.dat"), loadBefore);
    EXPECT_EQ(FilesIn(QFileInfo(config).path()), (QStringList{"Load.dat", "config.dat", "filler", "showtime.ini"}));

    disk.unfill();
    EXPECT_TRUE(WriteConfigValue(config, "Config/Color", "BackColor", "42"));
    EXPECT_EQ(LoadGridColorsFrom(config).BackColor, 42);
}

// A file that fits only in part: the write of its last bytes fails, and
// the old file stays whole (Qt 6.4's QSaveFile reported this as saved and
// left nothing).
TEST_F(FullDiskTest, AFileThatFitsOnlyInPartIsNotSaved)
{
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QString path = home.path("export.dat");
    ASSERT_TRUE(WriteFileWhole(path, QByteArray(1000, 'o')));
    // 64 KB in all: room for part of the new file only.
    ASSERT_TRUE(WriteFileWhole(home.path("big"), QByteArray(40 * 1024, 'b')));
    QString why;
    EXPECT_FALSE(WriteFileWhole(path, QByteArray(32 * 1024, 'n'), &why));
    EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
    EXPECT_EQ(home.read("export.dat"), QByteArray(1000, 'o'));
    EXPECT_EQ(FilesIn(QFileInfo(path).path()), (QStringList{"big", "export.dat"}));
}
