// A document saved while the network breaks at its COMMIT, on PostgreSQL
// through the fault proxy: a reply lost after the server committed reads
// as the saved document it is (its message, the document and its stock
// once); a COMMIT the server never got is not saved, and the next press
// saves it; an outcome the server cannot tell names the document to look
// for and never says "not saved".
#include "support/DocumentDrafts.h"
#include "support/FaultProxyTesting.h"
#include "support/ProgramFixture.h"
#include "support/TestDriver.h"

#include "core/Globals.h"
#include "core/WriteResult.h"
#include "documents/DocumentSave.h"

namespace {

using Fault = PgFaultProxy::CommitFault;

class LostReplySave : public ThroughFaultProxy<ProgramConnectionTest> {
protected:
    void SetUp() override
    {
        ThroughFaultProxy::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("张三")};
        gCurrentUser.Company = {kCompany, QStringLiteral("演示公司")};
        gCurrentUser.Department = {QStringLiteral("30001"), QStringLiteral("仓储部")};
        run(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES ('150001', '华东五金', '0', 1)"));
        QString error;
        ASSERT_TRUE(drafttest::addDraftMasterRows(gConnection, &error)) << error.toStdString();
    }

    int documents(const QString& number)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"), {number}).toInt();
    }
    int lines(const QString& number)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = ?"), {number}).toInt();
    }
    // Stock of the goods item in the purchase's batch (its invoice).
    double stock(const char* goods)
    {
        return value(QStringLiteral("SELECT COALESCE(SUM(数量), 0) FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? "
                                    "AND 商品编号 = ? AND 发票号 = 'INV1'"),
                     {kCompany, drafttest::kDraftSource, QString::fromUtf8(goods)})
            .toDouble();
    }

    const QString kCompany = QStringLiteral("20001");
    TestDriver driver;
};

}  // namespace

TEST_F(LostReplySave, APurchaseReceiptWhoseReplyIsLostAfterTheCommitSaysSavedAndIsStoredOnce)
{
    // The same save without a fault, for what the user reads.
    driver.answerMessages({IDYES, IDOK});
    ASSERT_TRUE(RunDocumentSave(drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG001"))));
    const QStringList saved = driver.messageTexts();
    ASSERT_EQ(saved.size(), 2);
    driver.messages.clear();

    proxy().failNextCommit(Fault::DropAfterCommit);
    driver.answerMessages({IDYES, IDOK});
    EXPECT_TRUE(RunDocumentSave(drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG002"))));
    EXPECT_EQ(proxy().faultsDone(), 1);
    EXPECT_EQ(driver.messageTexts(), saved);
    EXPECT_EQ(documents(QStringLiteral("CG002")), 1);
    EXPECT_EQ(lines(QStringLiteral("CG002")), 2);
    // Posted once: two receipts of 2 and 3.
    EXPECT_EQ(stock("G1"), 4);
    EXPECT_EQ(stock("G2"), 6);
}

TEST_F(LostReplySave, ACommitTheServerNeverGotIsNotSavedAndTheNextPressSavesIt)
{
    const DocumentDraft draft = drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG003"));
    proxy().failNextCommit(Fault::DropBeforeCommit);
    driver.answerMessages({IDYES, IDOK});
    EXPECT_FALSE(RunDocumentSave(draft));
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.startsWith(QStringLiteral("保存库单信息出错！\r\n") + kConnectionLostWorkMessage))
        << driver.messages[1].text.toStdString();
    EXPECT_EQ(documents(draft.number), 0);
    EXPECT_EQ(stock("G1"), 0);

    driver.answerMessages({IDYES, IDOK});
    EXPECT_TRUE(RunDocumentSave(draft));
    EXPECT_EQ(documents(draft.number), 1);
    EXPECT_EQ(stock("G1"), 2);
}

TEST_F(LostReplySave, AnOutcomeTheServerCannotTellNamesTheDocumentToLookFor)
{
    const DocumentDraft draft = drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG004"));
    // The server commits; the desk cannot reach it again to ask.
    proxy().setRefusingSessions(true);
    proxy().failNextCommit(Fault::DropAfterCommit);
    driver.answerMessages({IDYES, IDOK});
    EXPECT_FALSE(RunDocumentSave(draft));
    ASSERT_EQ(driver.messages.size(), 2u);
    const QString said = driver.messages[1].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("与服务器的连接中断,无法确认本次操作是否已保存,请先查看单据CG004,"
                                               "确认没有保存再重试!")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("没有保存,请重试"))) << said.toStdString();
    proxy().setRefusingSessions(false);
    // It was stored, once.
    EXPECT_EQ(documents(draft.number), 1);
    EXPECT_EQ(stock("G1"), 2);
}
