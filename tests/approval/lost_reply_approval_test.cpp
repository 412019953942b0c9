// An approval step whose COMMIT reply is lost after the server committed,
// on PostgreSQL through the fault proxy: the approver is told the step was
// done, it is stored once with its log line, and the last step posts the
// stock once. An outcome the server cannot tell names the document.
#include "approval/ApprovalFixture.h"
#include "support/FaultProxyTesting.h"
#include "support/TestDriver.h"

#include "approval/Approval.h"
#include "core/WriteResult.h"

using namespace approvaltest;
using K = DocumentKind;

namespace {

using Fault = PgFaultProxy::CommitFault;

const QString kFirstApprover = QStringLiteral("{经理#}");
const QString kSecondApprover = QStringLiteral("{1000004$}");

class LostReplyApproval : public ThroughFaultProxy<ApprovalTest> {
protected:
    TestDriver driver;
};

}  // namespace

TEST_F(LostReplyApproval, EachStepWhoseReplyIsLostAfterTheCommitIsToldDoneAndStoredOnce)
{
    const QString number = pending(K::PurchaseReceipt, {kFirstApprover, kSecondApprover});
    const QString log = QStringLiteral("审核采购单:") + number;

    logIn(kManager);
    proxy().failNextCommit(Fault::DropAfterCommit);
    driver.answerMessages({IDOK});
    EXPECT_TRUE(ApproveReviewedDocument(K::PurchaseReceipt, number));
    EXPECT_EQ(proxy().faultsDone(), 1);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("审核完毕")});
    EXPECT_EQ(header(number, "流程").toString(), kSecondApprover);
    EXPECT_EQ(logLines(log), 1);

    logIn(kDirector);
    proxy().failNextCommit(Fault::DropAfterCommit);
    driver.answerMessages({IDOK});
    EXPECT_TRUE(ApproveReviewedDocument(K::PurchaseReceipt, number));
    EXPECT_EQ(proxy().faultsDone(), 2);
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("更新库存信息成功！"));
    EXPECT_EQ(header(number, "状态").toInt(), 1);
    EXPECT_EQ(logLines(log), 2);
    // Posted once, into the receipt's batch.
    EXPECT_EQ(stock(kSource, "G1", "INV1"), 2);
    EXPECT_EQ(stock(kSource, "G2", "INV1"), 3);
}

TEST_F(LostReplyApproval, AnOutcomeTheServerCannotTellNamesTheDocument)
{
    const QString number = pending(K::OtherIssue, {kFirstApprover, kSecondApprover});
    logIn(kManager);
    proxy().setRefusingSessions(true);
    proxy().failNextCommit(Fault::DropAfterCommit);
    driver.answerMessages({IDOK});
    EXPECT_FALSE(ApproveReviewedDocument(K::OtherIssue, number));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(OutcomeUnknownMessage(DocumentToCheck(number))))
        << driver.messages[0].text.toStdString();
    proxy().setRefusingSessions(false);
    // The step was stored.
    EXPECT_EQ(header(number, "流程").toString(), kSecondApprover);
}
