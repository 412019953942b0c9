// A full disk under the database while a user works: 重新登录, the next
// login, a document save and a goods save each say that the disk is full
// and nothing was saved, with the engine's own words as detail; once there
// is room again the same actions work. On SQLite a real full disk (a small
// tmpfs under DataBase/); on PostgreSQL the server's disk_full error, raised
// by triggers as the server raises it when its disk is full.
#include "core/CrashHandler.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Startup.h"
#include "documents/DocumentSave.h"
#include "masterdata/GoodsEditWindow.h"
#include "masterdata/MasterDataHandOver.h"
#include "support/DocumentDrafts.h"
#include "support/ProgramFixture.h"
#include "support/SmallDisk.h"
#include "system/WarehouseMainWindow.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QStringList kFullTables = {QStringLiteral("系统日志"), QStringLiteral("库单信息"), QStringLiteral("商品信息")};

class FullDiskProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
        if (isPostgres())
            return;
        gConnection.close();
        db.close();
        m_disk = SmallDiskWithFilesOf(home + QStringLiteral("/DataBase"));
        SKIP_WITHOUT_SMALL_DISK(*m_disk);
        ASSERT_TRUE(db.open(connectionString())) << db.firstErrorText().toStdString();
        connectProgram();
    }
    void TearDown() override
    {
        gConnection.close();
        db.close();
        m_disk.reset();
        ProgramTest::TearDown();
    }

    void fillTheDisk()
    {
        if (!isPostgres()) {
            ASSERT_TRUE(m_disk->fill());
            return;
        }
        run(QStringLiteral("CREATE FUNCTION 磁盘已满() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "RAISE EXCEPTION 'could not extend file \"base/16384/16385\": No space left on device' "
                           "USING ERRCODE = 'disk_full', HINT = 'Check free disk space.'; END $$"));
        for (const QString& table : kFullTables)
            run(QStringLiteral("CREATE TRIGGER 磁盘已满 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION 磁盘已满()")
                    .arg(table));
    }
    void freeTheDisk()
    {
        if (isPostgres())
            run(QStringLiteral("DROP FUNCTION 磁盘已满() CASCADE"));
        else
            m_disk->unfill();
    }

    // heading, then kDiskFullMessage, an empty line and the engine's words.
    static void expectDiskFull(const QString& text, const QString& heading = QString())
    {
        const QString head = heading + kDiskFullMessage + QStringLiteral("\r\n\r\n");
        ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
        EXPECT_TRUE(IsDiskFullText(text.mid(head.size()))) << text.toStdString();
    }

    int logLines(const QString& event)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"), {event});
    }

    std::unique_ptr<SmallDisk> m_disk;
};

TEST_F(FullDiskProgramTest, ReloginAndTheNextLoginSayTheDiskIsFull)
{
    fillTheDisk();
    driver.answerMessages({IDOK});
    Relogin();
    ASSERT_EQ(driver.messages.size(), 1u);
    expectDiskFull(driver.messages[0].text);
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(driver.started.size(), 1u);  // the new copy starts all the same
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});

    // The new copy's login.
    rt.resetEnded();
    driver.messages.clear();
    driver.answerMessages({IDOK});
    EXPECT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin"), true));
    ASSERT_EQ(driver.messages.size(), 1u);
    expectDiskFull(driver.messages[0].text);

    freeTheDisk();
    driver.messages.clear();
    EXPECT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin"), true));
    EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(logLines(QStringLiteral("退出重登")), 0);
    EXPECT_EQ(logLines(QStringLiteral("登录仓库管理系统")), 2);  // the first login's and the last
}

TEST_F(FullDiskProgramTest, ADocumentIsNotSavedAndSaysWhyThenSavesOnceThereIsRoom)
{
    DocumentDraft draft = drafttest::draftOf(DocumentKind::OtherReceipt, QStringLiteral("DF0001"));
    draft.party = QStringLiteral("150003");  // a partner of the demo
    QString error;
    ASSERT_TRUE(drafttest::addDraftMasterRows(gConnection, &error)) << error.toStdString();
    fillTheDisk();
    DocumentSaveResult result = StoreDocument(gConnection, draft, CurrentDocumentAuthor());
    EXPECT_FALSE(result.stored);
    expectDiskFull(result.message, QStringLiteral("保存库单信息出错！\r\n"));
    EXPECT_FALSE(gConnection.inTransaction());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = 'DF0001'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = 'DF0001'")), 0);

    freeTheDisk();
    result = StoreDocument(gConnection, draft, CurrentDocumentAuthor());
    EXPECT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = 'DF0001'")), 1);
}

TEST_F(FullDiskProgramTest, AGoodsChangeIsNotSavedAndTheEditorSaysWhy)
{
    rt.handOver<MasterDataHandOver>().goodsCode = QStringLiteral("13000007");
    auto* w = qobject_cast<GoodsEditWindow*>(rt.openWindow(QStringLiteral("GoodsEditWindow")));
    ASSERT_NE(w, nullptr);
    ProcessEvents();
    w->control<QLineEdit>(QStringLiteral("Edit_备注"))->setText(QStringLiteral("满盘"));
    fillTheDisk();
    driver.answerMessages({IDOK});
    w->control<QPushButton>(QStringLiteral("Button_应用"))->click();
    ProcessEvents();
    ASSERT_EQ(driver.messages.size(), 1u);
    expectDiskFull(driver.messages[0].text, QStringLiteral("修改商品失败:\r\n"));
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_备注"))->text(), QStringLiteral("满盘"));  // kept for the next try
    freeTheDisk();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(备注, '') FROM 商品信息 WHERE 编号 = '13000007'")), QString());
}

// The program started anew on a disk that is full: the embedded database's
// log files cannot be made, and the user reads that, not that the server
// is down.
TEST_F(FullDiskProgramTest, AProgramStartedOnAFullDiskSaysSo)
{
    if (isPostgres())
        GTEST_SKIP() << "the embedded database's own disk";
    SetCrashMessageProgram(QString());
    gConnection.close();
    db.close();
    fillTheDisk();
    driver.answerMessages({IDOK});
    RunStartup(QStringList{QStringLiteral("Warebook")});
    ASSERT_EQ(driver.messages.size(), 1u);
    expectDiskFull(driver.messages[0].text);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

}  // namespace
