// A full disk under the database is said in the user's words, with the
// engine's own text as detail: on SQLite a real full disk (a small tmpfs
// under the database file), on PostgreSQL the server's disk_full error.
#include "support/SmallDisk.h"
#include "support/TestDatabase.h"

#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QFileInfo>

namespace {

const QString kInsert = QStringLiteral("INSERT INTO 记账 (内容) VALUES (?)");

// kDiskFullMessage, an empty line, and the engine's text that says so.
void expectDiskFull(const QString& text)
{
    const QString head = kDiskFullMessage + QStringLiteral("\r\n\r\n");
    ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
    const QString detail = text.mid(head.size());
    EXPECT_FALSE(detail.isEmpty());
    EXPECT_FALSE(detail.contains(kDiskFullMessage)) << "said once: " << text.toStdString();
}

class DiskFullTest : public TestDatabase {
protected:
    void SetUp() override
    {
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 记账 (内容 %1)").arg(db.dialect().columnType(ColType::LongText))))
            << db.firstErrorText().toStdString();
    }
    // A row larger than what the log files have room for.
    QVariantList bigRow() const { return {QString(200000, QLatin1Char('x'))}; }
};

TEST(DiskFullText, TheEnginesAndToolsWordsForAFullDiskAreKnown)
{
    const struct {
        const char* text;
        bool full;
    } cases[] = {
        {"database or disk is full", true},
        {"Cannot copy /p/a.db: database or disk is full", true},
        {"disk I/O error (No space left on device)", true},
        {"ERROR:  could not extend file \"base/16384/2619\": No space left on device\n"
         "HINT:  Check free disk space.\n(53100)",
         true},
        {"ERROR:  could not write to file \"base/pgsql_tmp/pgsql_tmp31.0\": 设备上没有空间(53100)", true},
        {"pg_dump: error: could not write to output file: No space left on device", true},
        {"ERROR:  out of memory(53200)", false},
        {"ERROR:  duplicate key value violates unique constraint \"ix\"(23505)", false},
        {"disk I/O error", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsDiskFullText(QString::fromUtf8(c.text)), c.full);
        EXPECT_EQ(SqlDialect::postgres().diskFull(QSqlDatabase(), QString::fromUtf8(c.text)), c.full);
        EXPECT_EQ(SqlDialect::sqlite().diskFull(QSqlDatabase(), QString::fromUtf8(c.text)), c.full);
    }
}

// The database file on a disk that fills up while the program works, and
// then a program that opens it while the disk is full.
TEST_F(DiskFullTest, OnSqliteAFullDiskFailsTheWriteAndTheOpenInTheUsersWords)
{
    if (isPostgres())
        GTEST_SKIP() << "the embedded database's own disk";
    db.close();
    const std::unique_ptr<SmallDisk> disk = SmallDiskWithFilesOf(home + QStringLiteral("/DataBase"));
    SKIP_WITHOUT_SMALL_DISK(*disk);
    ASSERT_TRUE(db.open(connectionString())) << db.firstErrorText().toStdString();
    ASSERT_TRUE(db.execute(kInsert, {QStringLiteral("有空间")})) << db.firstErrorText().toStdString();
    ASSERT_TRUE(disk->fill());

    EXPECT_FALSE(db.execute(kInsert, bigRow()));
    expectDiskFull(db.firstErrorText());
    EXPECT_EQ(db.lastFailure(), FailureKind::Other);  // not worth a second try
    {
        Transaction t(db);
        ASSERT_TRUE(t.isOpen()) << db.firstErrorText().toStdString();
        db.execute(kInsert, bigRow());
        EXPECT_FALSE(t.commit());
        expectDiskFull(db.firstErrorText());
    }
    EXPECT_FALSE(db.inTransaction());

    // Reading still works; the rows are as they were.
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) FROM 记账"))) << db.firstErrorText().toStdString();
    EXPECT_EQ(rs.value(0).toInt(), 1);
    rs.close();

    // Closed with room on the disk, the log files go; opened anew on the
    // full disk, they cannot be made.
    db.close();
    disk->unfill();
    ASSERT_TRUE(db.open(connectionString())) << db.firstErrorText().toStdString();
    db.close();
    ASSERT_FALSE(QFileInfo::exists(home + QStringLiteral("/DataBase/") + scratch().catalog + QStringLiteral(".db-wal")));
    ASSERT_TRUE(disk->fill());
    ConnectionObject late;
    EXPECT_FALSE(late.open(connectionString()));
    expectDiskFull(late.firstErrorText());

    disk->unfill();
    ASSERT_TRUE(db.open(connectionString())) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.execute(kInsert, bigRow())) << db.firstErrorText().toStdString();
    db.close();
}

// The server's disk_full error, raised as the server raises it (SQLSTATE
// 53100, in whatever language the server speaks), outside and inside a
// transaction; another resource error is not taken for it.
TEST_F(DiskFullTest, OnPostgresTheServersDiskFullIsSaidInTheUsersWords)
{
    if (!isPostgres())
        GTEST_SKIP() << "the server's SQLSTATE";
    const auto raise = [](const char* message, const char* state) {
        return QStringLiteral("DO $$ BEGIN RAISE EXCEPTION '%1' USING ERRCODE = '%2'; END $$")
            .arg(QString::fromUtf8(message), QString::fromUtf8(state));
    };
    EXPECT_FALSE(db.execute(raise("could not extend file \"base/1/2\": No space left on device", "disk_full")));
    expectDiskFull(db.firstErrorText());
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("could not extend file"))) << db.firstErrorText().toStdString();

    EXPECT_FALSE(db.execute(raise("无法扩展文件", "disk_full")));
    expectDiskFull(db.firstErrorText());

    {
        Transaction t(db);
        ASSERT_TRUE(t.isOpen());
        ASSERT_TRUE(db.execute(kInsert, {QStringLiteral("撤销")}));
        EXPECT_FALSE(db.execute(raise("could not write to file \"base/pgsql_tmp/x\": No space left on device",
                                      "disk_full")));
        expectDiskFull(db.firstErrorText());
        EXPECT_FALSE(t.commit());
    }
    EXPECT_FALSE(db.inTransaction());

    EXPECT_FALSE(db.execute(raise("out of memory", "out_of_memory")));
    EXPECT_FALSE(db.firstErrorText().contains(kDiskFullMessage)) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.execute(kInsert, {QStringLiteral("之后")})) << db.firstErrorText().toStdString();
}

}  // namespace
