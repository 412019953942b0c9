// Backup, restore and shrink on the engine under test, through the routines
// the main windows call and through the backup window's buttons.

#include "core/BackupRestore.h"
#include "core/ClientConfig.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "database/Schema.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"
#include "support/ProgramFixture.h"
#include "support/SmallDisk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include <cerrno>
#include <functional>

namespace {

// The record name the day's backup gets under the clock SetUp fixes at 2026-12-12; fileOf turns it
// into the file name.
const QString kToday = QStringLiteral("20261212");
const QString kBackedUp = QStringLiteral("备份成功");
const QString kRebackupQuestion = QStringLiteral("今天已做备份，是否重新备份？");

// "备份失败", then that the file was not saved and why, then what the
// engine or pg_dump said.
QString backupFailed(const QString& file, const QString& reason, const QString& toolText = QString())
{
    // The tool's text is attached to the not-saved sentence first, and that whole text is then
    // attached to kBackupFailedMessage. This is the order the tests expect the message in.
    return WithServerDetail(kBackupFailedMessage, WithServerDetail(FileNotSavedMessage(file, reason), toolText));
}

class BackupRestoreTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure in the base SetUp ends this one, so no test body runs on a half-built
        // program.
        if (HasFatalFailure())
            return;
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
        driver.setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 30)));
        // The folder name holds a space and non-ASCII characters, so every backup here also goes
        // through such a path.
        folder = home + QStringLiteral("/备份 目录");
        // The setting is padded with spaces, so each test that finds its file under folder also
        // shows that the padding is trimmed.
        setBakpath(QStringLiteral("  ") + folder + QStringLiteral(" "));
    }

    static void setBakpath(const QString& path)
    {
        // A failed ASSERT here only returns from this helper; the calling test goes on.
        ASSERT_TRUE(WriteConfigValue(ProgramPath(QStringLiteral("\\config.dat")), QStringLiteral("Config"),
                                     QStringLiteral("Bakpath"), path));
    }
    QString fileOf(const QString& record) const { return folder + QLatin1Char('/') + record + QStringLiteral(".trn"); }
    // Every file in a folder, hidden ones (half-written temporary files)
    // included.
    static QStringList filesIn(const QString& dir)
    {
        // Hidden is what brings a leftover temporary file into view, so a test comparing this list
        // to a single name catches one.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QByteArray digestOf(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        // A file that cannot be opened gives an empty digest, so two missing files would compare
        // equal.
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    int records(const QString& record)
    {
        // Counts the rows a record has; a second backup of the day must still leave one.
        return count(QStringLiteral("SELECT COUNT(*) FROM 备份信息 WHERE 备份记录 = ?"), {record});
    }
    // The row with the highest ID is taken as the newest log line.
    QString lastLog() { return scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID DESC LIMIT 1")); }
    QString warehouseName() { return scalar(QStringLiteral("SELECT 名称 FROM 仓库信息 WHERE 编号 = '80001'")); }
    void renameWarehouse(const QString& name)
    {
        // Warehouse 80001's name marks which state of the data a restore brought back.
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 仓库信息 SET 名称 = ? WHERE 编号 = '80001'"), {name}));
    }

    // Today's backup, answering its messages.
    void backup(std::initializer_list<int> answers = {IDOK})
    {
        // Answers are queued before the call; the driver hands them out to the messages in order.
        driver.answerMessages(answers);
        BackupDatabase();
    }

    // The sessions of PostgreSQL on the database end with a restore: the
    // test's own connection opens again.
    void reopenTestConnection()
    {
        // On PostgreSQL a restore ends every session, so the connection is always reopened; on
        // SQLite only when it is closed.
        if (!db.isOpen() || isPostgres()) {
            ASSERT_TRUE(db.open(connectionString())) << db.firstErrorText().toStdString();
        }
    }

    // True when a restore left its staged database behind.
    bool stagedDatabaseLeft()
    {
        // The SQLite restore stages a "-restore.db" file under DataBase; PostgreSQL uses databases
        // named with the suffixes "_restore" and "_replaced". Any of these left behind counts.
        if (!isPostgres())
            return QFileInfo::exists(home + QStringLiteral("/DataBase/") + scratch().catalog + QStringLiteral("-restore.db"));
        return count(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname IN (?, ?)"),
                     {scratch().catalog + QStringLiteral("_restore"), scratch().catalog + QStringLiteral("_replaced")})
            > 0;
    }

    // Opens the backup window, lists the records and lets act drive it.
    void inWindow(const std::function<void(WindowBase*, QTreeWidget*)>& act)
    {
        // The handler is set before openModal and runs while the window is open. It closes a
        // window that act left open, so openModal returns.
        driver.onModal(QStringLiteral("BackupRestoreWindow"), [&](WindowBase* w) {
            w->activated();
            act(w, w->control<QTreeWidget>(QStringLiteral("超级列表框1")));
            if (!w->isClosed())
                w->close();
        });
        Runtime::instance().openModal(QStringLiteral("BackupRestoreWindow"));
    }
    static QStringList listed(QTreeWidget* list, int column)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(column);
        return texts;
    }
    static void select(QTreeWidget* list, const QString& record)
    {
        // Column 1 holds the record name, and exactly one row must match before it is made
        // current.
        const auto found = list->findItems(record, Qt::MatchExactly, 1);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.first());
    }

    // Restores the record through the window, answering Yes and then the
    // message of the outcome; true when the window closed (success).
    bool restoreRecord(const QString& record)
    {
        bool closed = false;
        // Two answers are queued: Yes to the question, then OK to the outcome message, whether the
        // restore succeeded or failed.
        driver.answerMessages({IDYES, IDOK});  // the question, then the outcome
        inWindow([&](WindowBase* w, QTreeWidget* list) {
            select(list, record);
            click(w, "Button_增加");
            // Read inside the handler, before it closes the window itself.
            closed = w->isClosed();
        });
        // The connection is reopened even after a failed restore, so the checks that follow can
        // query.
        reopenTestConnection();
        return closed;
    }

    // Writes a backup file of another database, made as `make` leaves it,
    // as the backup of the day `record`.
    void backupOfOtherDatabase(const std::function<void(ConnectionObject&)>& make, const QString& record)
    {
        QString error;
        {
            // The scratch database lives only in this scope and is gone before the record is
            // added. The file made by the engine's own backupDatabase stays behind.
            ScratchDatabase other;
            ASSERT_TRUE(other.setUp(&error, false)) << error.toStdString();
            make(other.db);
            const ConnectionSettings settings = ConnectionSettings::parse(other.connectionString());
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(SqlDialect::forSettings(settings).backupDatabase(settings, fileOf(record), &error))
                << error.toStdString();
        }
        // The record row goes into the live database, so the window lists the file.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record}));
    }

    QString folder;
};

TEST_F(BackupRestoreTest, BackupWritesTheDaysFileRecordAndLogLine)
{
    backup();
    // The first backup of the day asks nothing: it shows one information message.
    EXPECT_EQ(driver.messageTexts(), QStringList{kBackedUp});
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    EXPECT_TRUE(QFileInfo(fileOf(kToday)).size() > 0);
    EXPECT_EQ(filesIn(folder), QStringList{kToday + QStringLiteral(".trn")});
    EXPECT_EQ(records(kToday), 1);
    EXPECT_EQ(lastLog(), QStringLiteral("备份数据库：成功"));
}

TEST_F(BackupRestoreTest, ASecondBackupOfTheDayAsksAndReplacesTheFile)
{
    backup();
    const QByteArray first = digestOf(fileOf(kToday));
    renameWarehouse(QStringLiteral("第二次"));

    // No leaves the file as it was, even though the warehouse was renamed in between.
    backup({IDNO});  // No: nothing happens
    EXPECT_EQ(digestOf(fileOf(kToday)), first);

    backup({IDYES, IDOK});
    // The driver's messages are not cleared between backups, so all four texts are seen in order.
    EXPECT_EQ(driver.messageTexts(), (QStringList{kBackedUp, kRebackupQuestion, kRebackupQuestion, kBackedUp}));
    EXPECT_EQ(driver.messages[1].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_NE(digestOf(fileOf(kToday)), first);
    EXPECT_EQ(records(kToday), 1);

    // The file now holds the second state.
    renameWarehouse(QStringLiteral("之后"));
    // The restore gives the name set before the second backup, which shows the replacing file
    // holds that later state.
    EXPECT_TRUE(restoreRecord(kToday));
    EXPECT_EQ(warehouseName(), QStringLiteral("第二次"));
}

TEST_F(BackupRestoreTest, AFailedRebackupKeepsTheEarlierFileAndRecord)
{
    backup();
    const QByteArray first = digestOf(fileOf(kToday));
    // The new backup cannot be written in full.
    const QString file = fileOf(kToday);
    // The fault hook returns ENOSPC for the day's file only. It is cleared before any check, so
    // the later writes work normally.
    SetFileWriteFault([file](const QString& path) { return path == file ? ENOSPC : 0; });
    backup({IDYES, IDOK});
    SetFileWriteFault(nullptr);
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{kBackedUp, kRebackupQuestion, backupFailed(fileOf(kToday), QStringLiteral("磁盘空间不足"))}));
    EXPECT_EQ(digestOf(fileOf(kToday)), first);
    EXPECT_EQ(records(kToday), 1);
    EXPECT_EQ(lastLog(), QStringLiteral("备份数据库：失败"));
    // Only the earlier file remains; no half-written temporary file is left beside it.
    EXPECT_EQ(filesIn(folder), QStringList{kToday + QStringLiteral(".trn")});
}

// A real full disk under the backup folder: the backup fails, the day's
// earlier file stays whole, and nothing half-written is left.
TEST_F(BackupRestoreTest, OnAFullDiskTheBackupFailsAndKeepsTheEarlierFile)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // A 32 MiB disk is placed under folder; the test is skipped where such a disk cannot be had.
    SmallDisk disk(folder, 32 * 1024 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    backup();
    ASSERT_EQ(driver.messageTexts(), QStringList{kBackedUp});
    const QByteArray first = digestOf(fileOf(kToday));
    // fill takes the space that is left; its file shows up as "filler" in the list below.
    ASSERT_TRUE(disk.fill());
    backup({IDYES, IDOK});
    // The reason, then SQLite's or pg_dump's words for it.
    const QString said = driver.messageTexts().last();
    // The blank line separates the program's sentences from the engine's own words, which
    // IsDiskFullText then judges.
    const QString head = backupFailed(fileOf(kToday), QStringLiteral("磁盘空间不足")) + QStringLiteral("\r\n\r\n");
    ASSERT_TRUE(said.startsWith(head)) << said.toStdString();
    EXPECT_TRUE(IsDiskFullText(said.mid(head.size()))) << said.toStdString();
    EXPECT_EQ(digestOf(fileOf(kToday)), first);
    EXPECT_EQ(records(kToday), 1);
    EXPECT_EQ(filesIn(folder), (QStringList{kToday + QStringLiteral(".trn"), QStringLiteral("filler")}));
    // The disk is given room back before the restore, which needs space of its own.
    disk.unfill();
    // The earlier file is a backup that restores.
    renameWarehouse(QStringLiteral("改过"));
    EXPECT_TRUE(restoreRecord(kToday));
    // The restore brings back the name the data had at the first backup.
    EXPECT_EQ(warehouseName(), QStringLiteral("主仓库"));
}

// pg_dump stands in for a program that writes part of its file and then
// fails: its exit status decides, and the day's earlier file stays. It also
// shows where the password went.
TEST_F(BackupRestoreTest, OnPostgresTheDumpsExitStatusDecidesThePasswordStaysOffItsCommandLineAndASilentServerStopsIt)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    backup();
    const QByteArray first = digestOf(fileOf(kToday));
    const QString bin = home + QStringLiteral("/pgbin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile fake(bin + QStringLiteral("/pg_dump"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The fake saves its arguments and PGPASSWORD beside itself, writes "partial" to the file
    // named by --file, reports a full disk on stderr and exits 3. The digest check below shows the
    // day's file did not end up holding that partial output.
    fake.write("#!/bin/sh\n"
               "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
               "printf '%s' \"$PGPASSWORD\" > \"$(dirname \"$0\")/password\"\n"
               "for a; do case \"$a\" in --file=*) echo partial > \"${a#--file=}\";; esac; done\n"
               "echo 'pg_dump: error: could not write to output file: No space left on device' >&2\n"
               "exit 3\n");
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The variable points the program at the fake and is unset right after the backup.
    qputenv("WAREBOOK_PG_BIN", bin.toUtf8());
    // The password has a space and non-ASCII characters. It must reach pg_dump only through
    // PGPASSWORD, never in its arguments.
    gClientConfig.Password = QStringLiteral("秘密 pw");
    backup({IDYES, IDOK});
    qunsetenv("WAREBOOK_PG_BIN");
    EXPECT_EQ(driver.messageTexts().last(),
              backupFailed(fileOf(kToday), QStringLiteral("磁盘空间不足"),
                           QStringLiteral("pg_dump: error: could not write to output file: No space left on device")));
    EXPECT_EQ(digestOf(fileOf(kToday)), first);
    EXPECT_EQ(filesIn(folder), QStringList{kToday + QStringLiteral(".trn")});
    QFile arguments(bin + QStringLiteral("/arguments"));
    QFile password(bin + QStringLiteral("/password"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    ASSERT_TRUE(password.open(QIODevice::ReadOnly));
    const QString given = QString::fromUtf8(arguments.readAll());
    EXPECT_FALSE(given.contains(QStringLiteral("秘密")));
    EXPECT_EQ(QString::fromUtf8(password.readAll()), QStringLiteral("秘密 pw"));
    // A silent server stops the dump as it would a desk's session (the real
    // pg_dump of the first backup took the same settings).
    const ServerWaits waits = CurrentServerWaits();
    // The keepalive and user-timeout settings come from CurrentServerWaits, so the dump gives up
    // on a silent server the same way a session does.
    for (const QString& setting : {QStringLiteral("keepalives=1"),
                                   QStringLiteral("keepalives_idle=%1").arg(waits.keepaliveIdleS),
                                   QStringLiteral("tcp_user_timeout=%1").arg(waits.userTimeoutMs)})
        EXPECT_TRUE(given.contains(setting)) << given.toStdString();

    // A dump that fails without a word is said as such.
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // A dump that exits 3 with nothing on stderr gives kNotExportedReason, with the exit code as
    // the detail.
    fake.write("#!/bin/sh\nexit 3\n");
    fake.close();
    qputenv("WAREBOOK_PG_BIN", bin.toUtf8());
    backup({IDYES, IDOK});
    qunsetenv("WAREBOOK_PG_BIN");
    EXPECT_EQ(driver.messageTexts().last(),
              backupFailed(fileOf(kToday), kNotExportedReason, QStringLiteral("pg_dump failed (exit code 3)")));
    EXPECT_EQ(digestOf(fileOf(kToday)), first);
}

TEST_F(BackupRestoreTest, AFailedFirstBackupLeavesNoRecord)
{
    // A plain file where a folder should be means the backup folder below it can never be made.
    QFile blocker(home + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    folder = blocker.fileName() + QStringLiteral("/备份");
    setBakpath(folder);
    backup();
    EXPECT_EQ(driver.messageTexts(), QStringList{backupFailed(fileOf(kToday), QStringLiteral("文件夹不存在"))});
    // A failed first backup adds no record row, but it still logs the failure.
    EXPECT_EQ(records(kToday), 0);
    EXPECT_EQ(lastLog(), QStringLiteral("备份数据库：失败"));
}

// A new installation names no folder: the backup goes into Backup of the
// program directory, which becomes the setting, and restores from there.
TEST_F(BackupRestoreTest, WithoutABackupFolderTheProgramDirectoryHoldsTheBackupAndItIsRemembered)
{
    const QString config = ProgramPath(QStringLiteral("\\config.dat"));
    const QString defaultFolder = home + QStringLiteral("/Backup");
    // An empty setting and a blank one both count as naming no folder.
    for (const QString& path : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(path.toStdString());
        setBakpath(path);
        // The previous round's file and rows are removed, so each round is again a first backup
        // and no re-backup question is asked.
        QFile::remove(defaultFolder + QLatin1Char('/') + kToday + QStringLiteral(".trn"));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 备份信息")));
        driver.messages.clear();
        backup();
        EXPECT_EQ(driver.messageTexts(), QStringList{kBackedUp});
        EXPECT_GT(QFileInfo(defaultFolder + QLatin1Char('/') + kToday + QStringLiteral(".trn")).size(), 0);
        QString remembered;
        ReadConfigValue(config, QStringLiteral("Config"), QStringLiteral("Bakpath"), remembered);
        // The setting is remembered as the relative name, and BackupFolder resolves it under the
        // program directory.
        EXPECT_EQ(remembered, QStringLiteral("Backup"));
        EXPECT_EQ(BackupFolder(), defaultFolder);
        EXPECT_EQ(records(kToday), 1);
        // The folder from SetUp is never made when the setting names none.
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    renameWarehouse(QStringLiteral("改过"));
    driver.messages.clear();
    EXPECT_TRUE(restoreRecord(kToday));
    EXPECT_EQ(warehouseName(), QStringLiteral("主仓库"));
}

TEST_F(BackupRestoreTest, RestoreBringsTheBackupBackSaysSoAndClosesTheWindow)
{
    backup();
    renameWarehouse(QStringLiteral("改过"));
    driver.messages.clear();
    EXPECT_TRUE(restoreRecord(kToday));
    // First the warning question, then kRestoredMessage.
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？"),
                                                  kRestoredMessage}));
    EXPECT_EQ(driver.messages[0].title, QStringLiteral("警告"));
    EXPECT_EQ(driver.messages[1].style, MB_ICONINFORMATION);
    EXPECT_EQ(warehouseName(), QStringLiteral("主仓库"));
    EXPECT_TRUE(gConnection.isOpen());
    EXPECT_EQ(lastLog(), QStringLiteral("还原数据库：成功"));
    EXPECT_FALSE(stagedDatabaseLeft());
    EXPECT_TRUE(driver.started.empty());
}

TEST_F(BackupRestoreTest, ABackupOfAnOlderSchemaIsUpgradedAsItIsRestored)
{
    backupOfOtherDatabase(
        [](ConnectionObject& old) {
            // UpgradeSchema to version 2 gives an older schema, which the restore must bring up to
            // CurrentSchemaVersion.
            ASSERT_EQ(UpgradeSchema(old, 2).outcome, SchemaUpgrade::Outcome::Upgraded);
            ASSERT_TRUE(old.execute(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '旧仓库')")));
        },
        QStringLiteral("20250101"));
    EXPECT_TRUE(restoreRecord(QStringLiteral("20250101")));
    EXPECT_EQ(warehouseName(), QStringLiteral("旧仓库"));
    EXPECT_EQ(DatabaseSchemaVersion(db), CurrentSchemaVersion());
    EXPECT_EQ(records(QStringLiteral("20250101")), 0);  // the table came with the upgrade
    EXPECT_FALSE(stagedDatabaseLeft());
}

// Each fault is found before the live database is touched: it keeps its
// changed row, the program stays connected to it, the window stays open.
TEST_F(BackupRestoreTest, ABadBackupLeavesTheLiveDatabaseAsItWas)
{
    // One way a backup can be bad, and a piece of text the failure message must contain.
    struct Case {
        const char* name;
        std::function<void()> make;
        QString reason;  // part of the message
    };
    const QString record = QStringLiteral("20261201");
    // Makes a real backup and copies its first size bytes into the record's file. A negative size
    // takes half, so a 10000-byte backup gives 5000 bytes.
    auto ofLength = [&](qint64 size) {
        backup();
        QFile f(fileOf(kToday));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.read(size < 0 ? f.size() / 2 : size);
        f.close();
        QFile out(fileOf(record));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record}));
    };
    // The cases run from a missing file, through a file no engine can read, to a readable database
    // that cannot be used.
    const std::vector<Case> cases = {
        {"no file", [&] { ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record})); },
         QStringLiteral("备份文件不存在")},
        {"garbage",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             QFile f(fileOf(record));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(20000, 'x'));
             f.close();
             ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record}));
         },
         kBackupUnreadableMessage + QDir::toNativeSeparators(fileOf(record)) + QStringLiteral("\r\n\r\n")},
        {"cut short", [&] { ofLength(-1); },
         kBackupUnreadableMessage + QDir::toNativeSeparators(fileOf(record)) + QStringLiteral("\r\n\r\n")},
        {"not ours", [&] { backupOfOtherDatabase([](ConnectionObject&) {}, record); },
         QStringLiteral("备份文件中不是本系统的数据库")},
        {"newer schema",
         [&] {
             backupOfOtherDatabase(
                 [](ConnectionObject& newer) {
                     ASSERT_TRUE(CreateSchema(newer));
                     // A schema_version one above the current one makes the backup newer than the
                     // program, which must refuse it.
                     ASSERT_TRUE(newer.execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                                               {CurrentSchemaVersion() + 1}));
                 },
                 record);
         },
         QStringLiteral("比本程序的")},
        {"upgrade fails",
         [&] {
             backupOfOtherDatabase(
                 [](ConnectionObject& old) {
                     ASSERT_EQ(UpgradeSchema(old, 2).outcome, SchemaUpgrade::Outcome::Upgraded);
                     // A table of that name already there, with another column, stands in the way
                     // of the upgrade that would create it.
                     ASSERT_TRUE(old.execute(QStringLiteral("CREATE TABLE 备份信息 (其他 integer)")));
                 },
                 record);
         },
         QStringLiteral("备份的数据库无法升级")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and the file are removed for each case, so each case starts alone.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 备份信息")));
        QFile::remove(fileOf(record));
        c.make();
        // An ASSERT inside make only returns from the lambda; HasFatalFailure catches it here.
        if (HasFatalFailure())
            return;
        renameWarehouse(QStringLiteral("未动"));
        driver.messages.clear();
        EXPECT_FALSE(restoreRecord(record));
        // Exactly two messages: the question, then the failure.
        ASSERT_EQ(driver.messages.size(), 2u);
        EXPECT_EQ(driver.messages[1].title, QStringLiteral("还原失败！"));
        EXPECT_EQ(driver.messages[1].style, MB_ICONINFORMATION);
        EXPECT_TRUE(driver.messages[1].text.startsWith(QStringLiteral("失败描述:\r\n")));
        // The heading and its line break are seven characters, so a longer text means some
        // description follows.
        EXPECT_GT(driver.messages[1].text.size(), 7);
        EXPECT_TRUE(driver.messages[1].text.contains(c.reason)) << driver.messages[1].text.toStdString();
        // A file that is no backup: the program's sentence first, then the
        // words of SQLite or pg_restore.
        if (c.reason.startsWith(kBackupUnreadableMessage)) {
            const QString head = QStringLiteral("失败描述:\r\n") + c.reason;
            EXPECT_TRUE(driver.messages[1].text.startsWith(head)) << driver.messages[1].text.toStdString();
            const QString detail = driver.messages[1].text.mid(head.size());
            EXPECT_FALSE(detail.isEmpty());
            if (isPostgres()) {
                EXPECT_TRUE(detail.startsWith(QStringLiteral("pg_restore: "))) << detail.toStdString();
            }
        }
        EXPECT_EQ(warehouseName(), QStringLiteral("未动"));
        EXPECT_TRUE(gConnection.isOpen());
        EXPECT_TRUE(gConnection.execute(QStringLiteral("SELECT 1")));
        EXPECT_FALSE(stagedDatabaseLeft());
        EXPECT_TRUE(driver.started.empty());
    }
}

// pg_restore ends on some damaged archives by a crash, without a word: the
// file is said to be damaged all the same.
TEST_F(BackupRestoreTest, OnPostgresARestoreProgramThatCrashesOnTheFileRefusesItAsDamaged)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    backup();
    const QString bin = home + QStringLiteral("/pgbin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile fake(bin + QStringLiteral("/pg_restore"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The fake kills itself with SIGSEGV, so the restore sees a crash with nothing on stderr.
    fake.write("#!/bin/sh\nkill -SEGV $$\n");
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    renameWarehouse(QStringLiteral("未动"));
    driver.messages.clear();
    qputenv("WAREBOOK_PG_BIN", bin.toUtf8());
    EXPECT_FALSE(restoreRecord(kToday));
    qunsetenv("WAREBOOK_PG_BIN");
    ASSERT_EQ(driver.messages.size(), 2u);
    // The detail after the blank line is only "pg_restore crashed".
    EXPECT_EQ(driver.messages[1].text, QStringLiteral("失败描述:\r\n") + kBackupUnreadableMessage
                                           + QDir::toNativeSeparators(fileOf(kToday))
                                           + QStringLiteral("\r\n\r\npg_restore crashed"));
    EXPECT_EQ(warehouseName(), QStringLiteral("未动"));
    EXPECT_FALSE(stagedDatabaseLeft());
}

TEST_F(BackupRestoreTest, ARecordThatIsNotADayNeverBecomesAPath)
{
    backup();
    // The records are a relative path, seven digits, month 13, a name with an extension, and
    // full-width digits. Each must be refused before any file path is built from it.
    for (const QString& record : {QStringLiteral("../../20261212"), QStringLiteral("2026121"),
                                  QStringLiteral("20261340"), QStringLiteral("20261212.trn"), QStringLiteral("２０２６１２１２")}) {
        SCOPED_TRACE(record.toStdString());
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {record}));
        renameWarehouse(QStringLiteral("未动"));
        driver.messages.clear();
        EXPECT_FALSE(restoreRecord(record));
        ASSERT_EQ(driver.messages.size(), 2u);
        EXPECT_EQ(driver.messages[1].text, QStringLiteral("失败描述:\r\n备份名称不是有效的日期：") + record);
        EXPECT_EQ(warehouseName(), QStringLiteral("未动"));
    }
}

TEST_F(BackupRestoreTest, RestoreAsksForARowAfterLoggingTheAttemptAndReadsTheDefaultFolder)
{
    backup();
    driver.messages.clear();
    driver.answerMessages({IDOK});
    // No row is selected: a plain OK message, and the attempt is still logged.
    inWindow([&](WindowBase* w, QTreeWidget*) { click(w, "Button_增加"); });
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请选择需要还原的记录项")});
    EXPECT_EQ(driver.messages[0].style, MB_OK);
    EXPECT_EQ(lastLog(), QStringLiteral("尝试还原数据库"));

    driver.messages.clear();
    // No to the question keeps the window open and shows nothing more.
    driver.answerMessages({IDNO});
    inWindow([&](WindowBase* w, QTreeWidget* list) {
        select(list, kToday);
        click(w, "Button_增加");
        EXPECT_FALSE(w->isClosed());
    });
    EXPECT_EQ(driver.messages.size(), 1u);

    // Without a folder named the default one is read: today's file is not
    // there, and the live database stays.
    setBakpath(QStringLiteral(" "));
    renameWarehouse(QStringLiteral("未动"));
    driver.messages.clear();
    driver.answerMessages({IDYES, IDOK});
    inWindow([&](WindowBase* w, QTreeWidget* list) {
        select(list, kToday);
        click(w, "Button_增加");
        EXPECT_FALSE(w->isClosed());
    });
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[1].title, QStringLiteral("还原失败！"));
    EXPECT_TRUE(driver.messages[1].text.contains(QStringLiteral("备份文件不存在")));
    // The message names the default folder, written with native separators.
    EXPECT_TRUE(driver.messages[1].text.contains(QDir::toNativeSeparators(home + QStringLiteral("/Backup/"))));
    EXPECT_TRUE(gConnection.isOpen());
    EXPECT_EQ(warehouseName(), QStringLiteral("未动"));
}

TEST_F(BackupRestoreTest, WithoutTheRightNothingIsRestoredOrDeleted)
{
    backup();
    // Logs in as a user who lacks the right, so both restore and delete are refused.
    ASSERT_TRUE(logIn(QStringLiteral("仓管员"), QStringLiteral("123456")));
    driver.messages.clear();
    const QString before = lastLog();
    driver.answerMessages({IDOK, IDOK});
    inWindow([&](WindowBase* w, QTreeWidget* list) {
        select(list, kToday);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        click(w, "Button_增加");
        click(w, "Button_删除");
        EXPECT_EQ(list->topLevelItemCount(), 1);
    });
    EXPECT_EQ(driver.messageTexts(), (QStringList{kNoPermissionMessage, kNoPermissionMessage}));
    EXPECT_EQ(records(kToday), 1);
    // A refused action writes no log line.
    EXPECT_EQ(lastLog(), before);
}

TEST_F(BackupRestoreTest, TheListShowsNewestFirstAndDeletesTheTickedRowsOnly)
{
    for (const char* day : {"20261201", "20261202", "20261203", "20261204"})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {QString::fromUtf8(day)}));
    // The delete of one record fails; its row stays, the others go on.
    if (isPostgres()) {
        // On each engine, a trigger refuses the delete of 20261202 only.
        ASSERT_TRUE(db.execute(QStringLiteral(
            "CREATE FUNCTION 拒删() RETURNS trigger LANGUAGE plpgsql AS "
            "'BEGIN IF OLD.备份记录 = ''20261202'' THEN RAISE EXCEPTION ''拒删''; END IF; RETURN OLD; END'")));
        ASSERT_TRUE(db.execute(
            QStringLiteral("CREATE TRIGGER 拒删 BEFORE DELETE ON 备份信息 FOR EACH ROW EXECUTE FUNCTION 拒删()")));
    } else {
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TRIGGER 拒删 BEFORE DELETE ON 备份信息 "
                                              "WHEN OLD.备份记录 = '20261202' BEGIN SELECT RAISE(ABORT, '拒删'); END")));
    }
    driver.answerMessages({IDNO, IDYES});
    inWindow([&](WindowBase* w, QTreeWidget* list) {
        // Column 0 numbers the rows from 1, and column 1 lists the records newest first.
        EXPECT_EQ(listed(list, 0).join(QLatin1Char(',')), QStringLiteral("1,2,3,4"));
        EXPECT_EQ(listed(list, 1).join(QLatin1Char(',')), QStringLiteral("20261204,20261203,20261202,20261201"));
        // Rows 0, 2 and 3 are 20261204, 20261202 and 20261201. After Yes, 20261204 and 20261201
        // go, 20261202 stays because of the trigger, and the unticked 20261203 stays.
        for (int row : {0, 2, 3})
            list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        click(w, "Button_删除");  // No
        EXPECT_EQ(list->topLevelItemCount(), 4);
        click(w, "Button_删除");  // Yes
        EXPECT_EQ(listed(list, 1).join(QLatin1Char(',')), QStringLiteral("20261203,20261202"));
    });
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{QStringLiteral("确定要删除被勾选的记录吗？"), QStringLiteral("确定要删除被勾选的记录吗？")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM 备份信息")), QStringLiteral("2"));
    EXPECT_EQ(records(QStringLiteral("20261202")), 1);
    EXPECT_EQ(records(QStringLiteral("20261203")), 1);
}

TEST_F(BackupRestoreTest, AListThatCannotBeReadIsReported)
{
    // Without the table, the list's query fails when the window opens.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 备份信息")));
    driver.answerMessages({IDOK});
    inWindow([&](WindowBase*, QTreeWidget* list) { EXPECT_EQ(list->topLevelItemCount(), 0); });
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
}

// The embedded file gets smaller; on PostgreSQL, where rows other sessions
// may still see cannot go, every table is rewritten into a new file.
TEST_F(BackupRestoreTest, ShrinkRewritesTheDatabaseAndSaysSo)
{
    // On PostgreSQL the table's filenode changes when the table is rewritten; on SQLite the page
    // count falls as the file shrinks.
    const QString probe = isPostgres() ? QStringLiteral("SELECT pg_relation_filenode('系统日志')")
                                       : QStringLiteral("SELECT page_count FROM pragma_page_count()");
    // 3000 rows of 200 characters each are written and then deleted, leaving free space for the
    // shrink to give back.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 系统日志 (操作事件) SELECT CAST(? AS TEXT) || CAST(x AS TEXT) FROM "
                                          "(WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                                          "SELECT x FROM n) t"),
                           {QString(200, QLatin1Char('z'))}));
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
    const qint64 before = scalar(probe).toLongLong();
    driver.answerMessages({IDOK});
    ShrinkDatabase();
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("恭喜！数据库压缩完毕")});
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    // On PostgreSQL only a change of file is checked, not its size.
    if (isPostgres())
        EXPECT_NE(scalar(probe).toLongLong(), before);
    else
        EXPECT_LT(scalar(probe).toLongLong(), before);
    EXPECT_EQ(lastLog(), QStringLiteral("执行了压缩数据库"));
}

}  // namespace
