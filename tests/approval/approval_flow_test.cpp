// Approving, rejecting, deleting and reversing from the windows' buttons:
// each answer of 单据审批 with its message, commit or rollback and log line;
// the final approval posting the stored lines, and a short line or a
// company that is gone undoing the step with every posting; a wait for
// another desk that ran out told in the user's words; rejection; the document list's two actions with
// their rights, questions and messages.
#include "approval/ApprovalFixture.h"
#include "support/TestDriver.h"

#include "approval/Approval.h"
#include "approval/ReviewData.h"
#include "core/DataAccess.h"
#include "masterdata/OrganisationData.h"
#include "platform/data/Procedures.h"

using namespace approvaltest;
using K = DocumentKind;

namespace {

// Flow tokens handed to pending, one per step in list order: once the manager's step is committed,
// the document's 流程 holds kDirectorToken, as the first test checks.
const QString kManagerToken = QStringLiteral("{经理#}");
const QString kDirectorToken = QStringLiteral("{1000004$}");

// Replaces 单据审批 for the life of the object: the real procedure runs,
// then its answer is overwritten, so a rollback has something to undo.
class ForcedApprovalAnswer {
public:
    // When seen is given, the wrapper copies the call's parameters into it before the real
    // procedure runs. A false result from the real procedure is passed through untouched. Only
    // after a successful run is the answer slot params[0] overwritten.
    explicit ForcedApprovalAnswer(int answer, QVariantList* seen = nullptr)
        : m_real(*FindProcedure(QStringLiteral("单据审批")))
    {
        // The wrapper captures its own copy of the real function and never reads this, so calling
        // it does not depend on the object's members.
        RegisterProcedure(QStringLiteral("单据审批"), [real = m_real, answer, seen](ProcedureCall& call) {
            if (seen)
                *seen = call.params;
            if (!real(call))
                return false;
            call.params[0] = answer;
            return true;
        });
    }
    // Re-registers the saved procedure, so each wrapper lasts one scope: one loop iteration in the
    // error test, and no wrapper is left for later tests.
    ~ForcedApprovalAnswer() { RegisterProcedure(QStringLiteral("单据审批"), m_real); }

private:
    // Dereferencing FindProcedure's result assumes 单据审批 is registered before any wrapper is built.
    ProcedureFn m_real;
};

// Each test gets its own TestDriver. It plays back the button answers queued by answerMessages and
// keeps every message box shown, read back through messages and messageTexts.
class ApprovalButtons : public ApprovalTest {
protected:
    TestDriver driver;
};

}  // namespace

TEST_F(ApprovalButtons, AStepIsCommittedAndTheLastOnePostsTheStoredLines)
{
    struct Case {
        K kind;
        const char* logPhrase;  // nullptr: no log line
    } cases[] = {
        {K::OtherReceipt, "审批了入库单据:"},   {K::OtherIssue, nullptr},
        {K::Assembly, "审核装拆单据:"},         {K::Transfer, "审核调拨单:"},
        {K::PurchaseReceipt, "审核采购单:"},    {K::SalesReturn, "审核销售退货单据:"},
        {K::SalesIssue, "审核销售单据:"},       {K::PurchaseReturn, "审核退货单:"},
        {K::ProductionReceipt, "审核入库单据:"}, {K::MaterialIssue, "审核生产领料单:"},
        {K::GoodsCollection, "审核领货单:"},
    };
    // Eleven kinds, each run through a two-step flow with a fresh document; only the second step
    // may change stock.
    for (const Case& c : cases) {
        SCOPED_TRACE(DocumentKindInfoOf(c.kind).name);
        // Manager first, director second; the stock snapshot below is taken before either step.
        const QString number = pending(c.kind, {kManagerToken, kDirectorToken});
        const std::vector<double> before = allStock();
        const QString log = c.logPhrase ? QString::fromUtf8(c.logPhrase) + number : QString();

        // The first step is committed with 审核完毕 and moves 流程 to the director's token, yet stock
        // still equals the snapshot.
        logIn(kManager);
        driver.answerMessages({IDOK});
        EXPECT_TRUE(ApproveReviewedDocument(c.kind, number));
        EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("审核完毕"));
        EXPECT_EQ(header(number, "流程").toString(), kDirectorToken);
        EXPECT_EQ(allStock(), before);
        if (c.logPhrase) {
            EXPECT_EQ(logLines(log), 1);
        }

        // The director's step is the last: it shows the stock message, sets 状态 to 1, changes stock
        // and leaves no transaction open, and the log now holds a second line for this number.
        logIn(kDirector);
        driver.answerMessages({IDOK});
        EXPECT_TRUE(ApproveReviewedDocument(c.kind, number));
        EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("更新库存信息成功！"));
        EXPECT_EQ(header(number, "状态").toInt(), 1);
        EXPECT_NE(allStock(), before);
        EXPECT_FALSE(db.inTransaction());
        if (c.logPhrase) {
            EXPECT_EQ(logLines(log), 2);
        }

        // Reversing it gives back exactly what the approval posted.
        ASSERT_EQ(CallReverseDocumentProcedure(db, number), std::optional<int>(1)) << db.firstErrorText().toStdString();
        EXPECT_EQ(allStock(), before);

        // Approving the reversed document again returns false with the already-approved message.
        driver.answerMessages({IDOK});
        EXPECT_FALSE(ApproveReviewedDocument(c.kind, number));
        EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("该单据已被审核，无需再审！"));
        // Back to the clerk before the next case's pending document is made.
        logIn(kClerk);
    }
    // Ten of the eleven kinds carry a log phrase and each wrote two lines, one per step: 2 × 10 =
    // 20. Because this counts the whole table, it also shows OtherIssue wrote none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志")), 2 * 10);
}

TEST_F(ApprovalButtons, AnErrorOrAnUnknownAnswerRollsTheStepBack)
{
    // Answer 1 fails every kind with that kind's own message; 4 and -1, tried on SalesIssue, show
    // that other answers are reported the same way.
    struct Case {
        K kind;
        int answer;
        const char* message;
    } cases[] = {
        {K::OtherReceipt, 1, "入库单审核出错！请联系管理员"},
        {K::OtherIssue, 1, "出库单审核出错！请联系管理员"},
        {K::Assembly, 1, "装拆单审核出错！请联系管理员"},
        {K::Transfer, 1, "调拨单审核出错！请联系管理员"},
        {K::PurchaseReceipt, 1, "采购单审核出错！请联系管理员"},
        {K::SalesReturn, 1, "销售退货单审核出错！请联系管理员"},
        {K::SalesIssue, 1, "销售单审核出错！请联系管理员"},
        {K::PurchaseReturn, 1, "采购退货单审核出错！请联系管理员"},
        {K::ProductionReceipt, 1, "生产单审核出错！请联系管理员"},
        {K::MaterialIssue, 1, "领料单审核出错！请联系管理员"},
        {K::GoodsCollection, 1, "领货单审核出错！请联系管理员"},
        {K::SalesIssue, 4, "销售单审核出错！请联系管理员"},
        {K::SalesIssue, -1, "销售单审核出错！请联系管理员"},
    };
    // One manager login serves every case, since each case has a one-step flow that names the
    // manager.
    logIn(kManager);
    for (const Case& c : cases) {
        SCOPED_TRACE(DocumentKindInfoOf(c.kind).name);
        const QString number = pending(c.kind, {kManagerToken});
        const std::vector<double> before = allStock();
        // Built inside the loop so the wrapper is removed at the end of each iteration.
        ForcedApprovalAnswer forced(c.answer);
        driver.answerMessages({IDOK});
        EXPECT_FALSE(ApproveReviewedDocument(c.kind, number));
        EXPECT_EQ(driver.messageTexts().last(), QString::fromUtf8(c.message));
        EXPECT_FALSE(db.inTransaction());
        // The real procedure ran before the answer was forced, so an empty 审核人 and a 状态 of 0 show
        // its writes were rolled back.
        EXPECT_EQ(header(number, "状态").toInt(), 0);
        EXPECT_TRUE(header(number, "审核人").toString().isEmpty());
        EXPECT_EQ(allStock(), before);
    }
    // No case commits, so the log stays empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志")), 0);
}

TEST_F(ApprovalButtons, AFailedCallIsAnErrorShownAfterTheRollback)
{
    const QString number = pending(K::SalesIssue, {kManagerToken});
    // Emptying 流程控制 makes the procedure call itself fail instead of answering. The expected
    // message is the SalesIssue heading and a CRLF, followed by detail whose text is not fixed,
    // hence startsWith.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 流程控制")));
    logIn(kManager);
    driver.answerMessages({IDOK});
    EXPECT_FALSE(ApproveReviewedDocument(K::SalesIssue, number));
    EXPECT_TRUE(driver.messageTexts().last().startsWith(QStringLiteral("销售单审核出错！请联系管理员\r\n")))
        << driver.messageTexts().last().toStdString();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(header(number, "状态").toInt(), 0);
}

TEST_F(ApprovalButtons, AUserWithoutDepartmentOrPositionIsSentTheStandIns)
{
    const QString number = pending(K::OtherIssue, {kManagerToken});
    // With an empty department and position, the procedure must still receive non-empty texts for
    // both.
    gCurrentUser.Department = {};
    gCurrentUser.Position.clear();
    QVariantList seen;
    // Answer 2 is forced and only the recorded parameters are checked, so the approval's return
    // value is ignored.
    ForcedApprovalAnswer spy(2, &seen);
    driver.answerMessages({IDOK});
    ApproveReviewedDocument(K::OtherIssue, number);
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen.mid(1), (QVariantList{QStringLiteral("2"), number, QStringLiteral("1000001"),
                                         QStringLiteral("{$未分配}"), QStringLiteral("{$无职位}")}));
}

TEST_F(ApprovalButtons, AShortLineOnTheLastApprovalUndoesTheStepAndEveryPosting)
{
    // Only 1 of G3 sits in batch B1 at the source while each document asks 1.5, so the G3 line is
    // short at the last step. Every failure rolls back, so this single seed serves all four cases.
    seed(kSource, "G3", "B1", 1);
    struct Case {
        K kind;
        const char* message;
    } cases[] = {
        {K::OtherIssue, "丙:B1库存不足!"}, {K::Transfer, "丙:B1库存不足!"},
        {K::Assembly, "丙:B1库存不足!"},   {K::GoodsCollection, "丙:B1库存不足!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DocumentKindInfoOf(c.kind).name);
        logIn(kClerk);
        // G1 and G2 come before the short G3 line; stock equal to the snapshot after the failure
        // shows their postings were undone as well.
        const QString number = pending(c.kind, {kManagerToken, kDirectorToken},
                                       {line("G1", "甲", "2"), line("G2", "乙", "3"), line("G3", "丙", "1.5")});
        logIn(kManager);
        driver.answerMessages({IDOK});
        ASSERT_TRUE(ApproveReviewedDocument(c.kind, number));
        // Taken after the manager's step, which posts nothing, so it is also the stock just before
        // the failing step.
        const std::vector<double> before = allStock();

        logIn(kDirector);
        driver.answerMessages({IDOK});
        EXPECT_FALSE(ApproveReviewedDocument(c.kind, number));
        // The message names the short line's goods name and batch.
        EXPECT_EQ(driver.messageTexts().last(), QString::fromUtf8(c.message));
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(allStock(), before);
        EXPECT_EQ(header(number, "状态").toInt(), 0);
        // The failed last step leaves the document where the committed first step put it: waiting
        // for the director, with that step's 审核人 kept.
        EXPECT_EQ(header(number, "流程").toString(), kDirectorToken);
        EXPECT_EQ(header(number, "审核人").toString(), "1000002");
    }
}

TEST_F(ApprovalButtons, ALineWhoseGoodsItemIsGoneFailsTheApproval)
{
    const QString number = pending(K::OtherIssue, {kManagerToken});
    // Removing G2's goods record while its document waits makes the stock update fail; the message
    // starts with the error heading and the quoted goods code.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 商品信息 WHERE 编号 = 'G2'")));
    const std::vector<double> before = allStock();
    logIn(kManager);
    driver.answerMessages({IDOK});
    EXPECT_FALSE(ApproveReviewedDocument(K::OtherIssue, number));
    EXPECT_TRUE(driver.messageTexts().last().startsWith(QStringLiteral("更新物品库存信息出错:'G2")))
        << driver.messageTexts().last().toStdString();
    // Any line posted before G2 was undone too.
    EXPECT_EQ(allStock(), before);
    EXPECT_EQ(header(number, "状态").toInt(), 0);
}

TEST_F(ApprovalButtons, CorrectionsAreWrittenInsideTheApprovalTransaction)
{
    const QString number = pending(K::PurchaseReceipt, {kManagerToken});
    // correct(ok) builds a corrections callback. It checks that it runs inside the approval's
    // transaction and writes 备注, then returns a failed result when ok is false, or a written one
    // otherwise. ok is captured by value and number by reference.
    const auto correct = [&](bool ok) {
        return [&, ok](ConnectionObject& connection) {
            EXPECT_TRUE(connection.inTransaction());
            EXPECT_TRUE(connection.execute(QStringLiteral("UPDATE 库单信息 SET 备注 = '改过' WHERE 编号 = ?"), {number}));
            if (!ok)
                return WriteResult::failed(QStringLiteral("保存修改出错！"));
            WriteResult written;
            written.written = true;
            return written;
        };
    };
    // The corrections fail: their message, and the approval never runs.
    logIn(kManager);
    driver.answerMessages({IDOK});
    EXPECT_FALSE(ApproveReviewedDocument(K::PurchaseReceipt, number, correct(false)));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("保存修改出错！"));
    // 备注 still null shows the UPDATE made inside the failing callback was rolled back.
    EXPECT_TRUE(header(number, "备注").isNull());
    EXPECT_EQ(header(number, "状态").toInt(), 0);
    // The approval is refused: the corrections go with it.
    logIn(kOtherManager);
    driver.answerMessages({IDOK});
    EXPECT_FALSE(ApproveReviewedDocument(K::PurchaseReceipt, number, correct(true)));
    EXPECT_TRUE(header(number, "备注").isNull());
    // Approved: both stay.
    logIn(kManager);
    driver.answerMessages({IDOK});
    // The same callback succeeds for the manager, so 备注 and 状态 1 are committed together.
    EXPECT_TRUE(ApproveReviewedDocument(K::PurchaseReceipt, number, correct(true)));
    EXPECT_EQ(header(number, "备注").toString(), QStringLiteral("改过"));
    EXPECT_EQ(header(number, "状态").toInt(), 1);
}

// A document waiting under a company that is gone (a company delete that
// did not look at documents left it so): the last approval refuses, as a
// save refuses, and posts nothing under that company.
TEST_F(ApprovalButtons, ALastApprovalUnderACompanyThatIsGoneIsRefused)
{
    const QString number = pending(K::OtherReceipt, {kManagerToken});
    // Moving the document's 库房明细 lines to company 29999, which has no company record here, is what
    // triggers the refusal.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 库房明细 SET 店面编号 = '29999' WHERE 单据编号 = ?"), {number}));
    const std::vector<double> before = allStock();
    // ApproveDocument is called directly on the connection, so no message box is shown and the
    // outcome is read from ApprovalResult.
    const ApprovalResult result = ApproveDocument(db, K::OtherReceipt, number, authorOf(kManager));
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
    EXPECT_EQ(result.message, kUnitGoneMessage);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(header(number, "状态").toInt(), 0);
    // Refused rather than failed: the document still waits at the manager's token, and no stock
    // row exists under 29999.
    EXPECT_EQ(header(number, "流程").toString(), kManagerToken);
    EXPECT_EQ(allStock(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库存信息 WHERE 公司编号 = '29999'")), 0);

    // Booked under a company that is there, it is posted.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 库房明细 SET 店面编号 = ? WHERE 单据编号 = ?"), {kCompany, number}));
    // With the lines back under kCompany, the same manager's approval is stored and posts.
    EXPECT_TRUE(ApproveDocument(db, K::OtherReceipt, number, authorOf(kManager)).stored);
    EXPECT_NE(allStock(), before);
}

// Another desk holds the document for longer than a wait may last: the
// approval, with or without corrections, tries once more and then says,
// under its own words, that another user is changing the data.
TEST_F(ApprovalButtons, AWaitForAnotherDeskThatRunsOutIsSaidInTheUsersWords)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no bound on a wait for one lock; the server's lock_timeout is tested here";
    const QString number = pending(K::PurchaseReceipt, {kManagerToken + QStringLiteral("{1*}")});
    // The approver's connection bounds its lock wait (300). The holder keeps a FOR UPDATE lock on
    // the header row in an open transaction, so the approver's writes to that row wait until the
    // bound runs out.
    ConnectionObject approver = openSecondConnectionWaitingAtMost(300);
    ASSERT_TRUE(approver.isOpen()) << approver.firstErrorText().toStdString();
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.beginTrans());
    ASSERT_TRUE(holder.execute(QStringLiteral("SELECT 编号 FROM 库单信息 WHERE 编号 = ? FOR UPDATE"), {number}))
        << holder.firstErrorText().toStdString();

    // loadedFlow is read from the stored header so that it matches what is there now; the
    // correction writes one line of G1.
    ReviewCorrection correction;
    correction.kind = K::PurchaseReceipt;
    correction.number = number;
    correction.loadedFlow = header(number, "流程").toString();
    correction.warehouse = kSource;
    correction.supplier = QStringLiteral("150001");
    correction.lines = {{QStringLiteral("G1"), QStringLiteral("甲"), QStringLiteral("2"), QStringLiteral("1"), {}, {}}};
    // Both runs meet the same lock. Without corrections the message starts with the approval
    // heading; with corrections it starts with the kind's save heading, from the part that ran out
    // of time.
    const struct {
        const char* what;
        ReviewCorrections corrections;
        const char* heading;
    } cases[] = {
        {"approval", {}, "采购单审核出错！请联系管理员\r\n"},
        {"corrections",
         [&](ConnectionObject& c) { return WriteReviewCorrection(c, correction); },
         DocumentKindInfoOf(K::PurchaseReceipt).save->headerFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ApprovalResult result = ApproveDocument(approver, K::PurchaseReceipt, number, authorOf(kManager),
                                                      c.corrections);
        EXPECT_EQ(result.outcome(), WriteResult::Outcome::Failed);
        EXPECT_TRUE(result.message.startsWith(QString::fromUtf8(c.heading))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(kOtherDeskChangingMessage)) << result.message.toStdString();
        // The connection reports a lock timeout as the failure kind and has ended its transaction.
        EXPECT_EQ(approver.transactionFailure(), FailureKind::LockTimeout);
        EXPECT_FALSE(approver.inTransaction());
    }
    // Releasing the holder's lock shows the document was never approved.
    EXPECT_TRUE(holder.rollbackTrans());
    EXPECT_EQ(header(number, "状态").toInt(), 0);
}

TEST_F(ApprovalButtons, RejectionAsksFirstAndVoidsTheDocument)
{
    const QString number = pending(K::SalesIssue, {kManagerToken});
    logIn(kManager);
    // The answer is IDNO to the question, so RejectDocument returns 0 and nothing changes.
    driver.answerMessages({IDNO});
    EXPECT_EQ(RejectDocument(number), 0);
    EXPECT_EQ(driver.messages.at(0).text, QStringLiteral("拒批后单据将被作废，是否继续？"));
    EXPECT_EQ(driver.messages.at(0).style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(header(number, "状态").toInt(), 0);

    // An approver whose step has not come is told so; the document still waits.
    logIn(kDirector);
    driver.answerMessages({IDYES, IDOK});
    // Starts as true so the call can be seen setting it to false.
    bool settled = true;
    // The director's step has not come: the call returns RejectAlreadyHandled with the not-yours
    // message, and settled is false because the document still waits.
    EXPECT_EQ(RejectDocument(number, &settled), RejectAlreadyHandled);
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("该单据当前不需要您审批！"));
    EXPECT_FALSE(settled);

    logIn(kManager);
    driver.answerMessages({IDYES, IDOK});
    // The manager at the waiting step gets RejectDone and settled true; 状态 becomes 2 and no
    // transaction is left open.
    EXPECT_EQ(RejectDocument(number, &settled), RejectDone);
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("拒批成功，单据已作废！"));
    EXPECT_TRUE(settled);
    EXPECT_EQ(header(number, "状态").toInt(), 2);
    EXPECT_FALSE(db.inTransaction());

    // Rejected: neither action applies, and the user is told why.
    driver.answerMessages({IDYES, IDOK});
    // A second rejection still asks first, then is refused with the rejected message.
    EXPECT_EQ(RejectDocument(number), RejectAlreadyHandled);
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("该单据已被拒批作废，无需再审！"));
    driver.answerMessages({IDOK});
    settled = false;
    // Approving a rejected document is refused with the same text and reports the document
    // settled.
    EXPECT_FALSE(ApproveReviewedDocument(K::SalesIssue, number, {}, &settled));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("该单据已被拒批作废，无需再审！"));
    EXPECT_TRUE(settled);
    // Neither rejection nor the refusals wrote a log line.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志")), 0);
}

TEST_F(ApprovalButtons, AStateThatCannotBeReadIsSaidAsAFailureNeverAsApproved)
{
    // Told once the approval or rejection found the document not waiting.
    const QString number = pending(K::SalesIssue, {kManagerToken});
    // Renaming 库单信息 makes reading the document's state fail.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 库单信息 RENAME TO 旧库单信息")));
    for (const bool approving : {true, false}) {
        SCOPED_TRACE(approving);
        WriteResult result;
        bool settled = true;
        // The not-waiting text passed in is not what comes out: the result is Failed with the
        // read-error heading, and settled is set false.
        TellNotWaiting(db, number, approving, QStringLiteral("该单据当前不需要您审批！"), result, &settled);
        EXPECT_EQ(result.outcome(), WriteResult::Outcome::Failed);
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("读取单据信息出错！\r\n"))) << result.message.toStdString();
        EXPECT_FALSE(settled);
    }
    // Restores the table name for later tests.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 旧库单信息 RENAME TO 库单信息")));
}

TEST_F(ApprovalButtons, DeletingAndReversingNeedTheirRightsAndAConfirmation)
{
    const QString deleteQuestion = QStringLiteral("将对单号为：CKD1的单据删除，删除后不可恢复。\r\n且恢复库存，你确定要删掉吗？");
    const QString reverseQuestion = QStringLiteral("将对单号为：CKD1的单据反冲，反冲后将恢复库存，你确定要反冲吗？");
    const QString refused = QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！");
    store(draftOf(K::OtherIssue, QStringLiteral("CKD1")), false);
    // Stock right after CKD1 is stored; the reversal later brings G1 in B1 back to kSeed.
    const std::vector<double> posted = allStock();

    // Rights 95 only: may delete, not reverse.
    grant(kClerk, QStringLiteral("1$95"));
    driver.answerMessages({IDOK});
    EXPECT_FALSE(ReverseStockDoc(QStringLiteral("CKD1")));
    // Only the refusal is shown, so the right is checked before any question is asked.
    EXPECT_EQ(driver.messageTexts(), QStringList{refused});
    // Rights 94 only: may reverse, not delete.
    grant(kClerk, QStringLiteral("94$1"));
    driver.answerMessages({IDOK});
    EXPECT_FALSE(DeleteStockDoc(QStringLiteral("CKD1")));
    // Deleting is likewise refused before its question.
    EXPECT_EQ(driver.messageTexts().last(), refused);
    // No row chosen: nothing after the right.
    EXPECT_FALSE(ReverseStockDoc(QString()));
    // Not confirmed: nothing.
    driver.answerMessages({IDNO});
    // Answered no: the question's text, its title 确认 and its yes/no style are checked, and stock
    // is untouched.
    EXPECT_FALSE(ReverseStockDoc(QStringLiteral("CKD1")));
    EXPECT_EQ(driver.messages.back().text, reverseQuestion);
    EXPECT_EQ(driver.messages.back().title, QStringLiteral("确认"));
    EXPECT_EQ(driver.messages.back().style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(allStock(), posted);

    driver.answerMessages({IDYES, IDOK});
    // Confirmed: G1 in B1 returns to kSeed and 状态 becomes 3.
    EXPECT_TRUE(ReverseStockDoc(QStringLiteral("CKD1")));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("所选单据反冲成功，相应物料库存被恢复。"));
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed);
    EXPECT_EQ(header(QStringLiteral("CKD1"), "状态").toInt(), 3);
    // A reversed document is not reversed twice.
    driver.answerMessages({IDYES, IDOK});
    EXPECT_FALSE(ReverseStockDoc(QStringLiteral("CKD1")));
    // The second reversal fails with the general failure message and leaves no transaction open.
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("反冲单据失败了，麻烦通知管理员作个记录，谢谢。"));
    EXPECT_FALSE(db.inTransaction());

    // Delete right only now; deleting the reversed document still asks first.
    grant(kClerk, QStringLiteral("95"));
    driver.answerMessages({IDNO});
    EXPECT_FALSE(DeleteStockDoc(QStringLiteral("CKD1")));
    EXPECT_EQ(driver.messages.back().text, deleteQuestion);
    EXPECT_EQ(driver.messages.back().title, QStringLiteral("确认"));
    driver.answerMessages({IDYES, IDOK});
    // Deleting removes the header while G1 stays at kSeed, so the reversed document's stock is not
    // given back a second time.
    EXPECT_TRUE(DeleteStockDoc(QStringLiteral("CKD1")));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("所选单据成功删除，相应物料库存也被恢复。"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = 'CKD1'")), 0);
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed);
    driver.answerMessages({IDYES, IDOK});
    // Deleting a number that no longer exists fails with the general message.
    EXPECT_FALSE(DeleteStockDoc(QStringLiteral("CKD1")));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("删除失败了，麻烦通知管理员作个记录，谢谢。"));
    // None of these actions wrote a log line.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志")), 0);
}

TEST_F(ApprovalButtons, AFailedDeletionLeavesDocumentAndStockAsTheyWere)
{
    // A receipt whose goods have mostly left since cannot be undone.
    store(draftOf(K::OtherReceipt, QStringLiteral("RKD1"), {line("G3", "丙", "5", "")}), false);
    // After this OUT of 4, batch INV1 holds 1 of G3, as the last check confirms; the failed
    // deletion must leave it at 1.
    ASSERT_EQ(UpdateStock(db, QStringLiteral("OUT"), kCompany, kSource, QStringLiteral("G3"), QStringLiteral("INV1"), 4, 0),
              StockPosted);
    grant(kClerk, QStringLiteral("95"));
    driver.answerMessages({IDYES, IDOK});
    EXPECT_FALSE(DeleteStockDoc(QStringLiteral("RKD1")));
    // The general message is followed by a CRLF and detail; 状态 stays 1 and the batch keeps its 1.
    EXPECT_TRUE(driver.messageTexts().last().startsWith(QStringLiteral("删除失败了，麻烦通知管理员作个记录，谢谢。\r\n")));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(header(QStringLiteral("RKD1"), "状态").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(kSource, "G3", "INV1"), 1);
}
