// The procedures of approval on the server: who may approve or reject a
// document and when, how a flow advances past the initiator's own steps to
// its completion, which states deleting and reversing accept and the stock
// they give back, and two approvers of one step at the same moment.
#include "approval/ApprovalFixture.h"

#include "approval/Approval.h"
#include "platform/data/Procedures.h"

using namespace approvaltest;
using K = DocumentKind;

namespace {

// Each token is a step of a flow as stored in 流程. A pending document first waits at kManagerToken;
// once that step is approved, 流程 holds kDirectorToken, as ATwoStepFlowAdvancesAndThenCompletes
// checks.
const QString kManagerToken = QStringLiteral("{经理#}");
const QString kDirectorToken = QStringLiteral("{1000004$}");

// The helpers take a Person and pass flowUser(who) to the stored procedures, so each case names
// people rather than user records.
class ApprovalProcedures : public ApprovalTest {
protected:
    // The kind defaults to K::OtherIssue, the kind pending() is given in most tests here. Passing
    // another kind lets a case check that a number asked for under the wrong kind is not approved.
    std::optional<int> approve(const QString& number, const Person& who, K kind = K::OtherIssue)
    {
        // An empty optional means the call itself failed and left its error in
        // db.firstErrorText(), as AStepNoLongerInTheFlowIsAFailureNotAnApproval checks. A value is
        // the procedure's answer code.
        return CallApproveProcedure(db, kind, number, flowUser(who));
    }
    std::optional<int> reject(const QString& number, const Person& who)
    {
        return CallRejectProcedure(db, number, flowUser(who));
    }
    // 状态 is written directly so that one document can be put into each state in turn. ASSERT_TRUE
    // inside a void helper returns only from the helper, and the calling test goes on.
    void setState(const QString& number, int state)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 库单信息 SET 状态 = ? WHERE 编号 = ?"), {state, number}));
    }
};

}  // namespace

// One document serves every case, so setState runs first in each pass. The checks after the call
// read number, not c.number, so even the "no such document" case proves the real document was left
// alone: 流程 is still at the first step, 状态 is as set, and 审核人 is empty.
TEST_F(ApprovalProcedures, ApprovalAnswersTwoWhenTheDocumentDoesNotWaitForTheUser)
{
    const QString number = pending(K::OtherIssue, {kManagerToken, kDirectorToken});
    struct Case {
        const char* what;
        QString number;
        const Person& who;
        K kind;
        int state;
    } cases[] = {
        {"no such document", QStringLiteral("NONE"), kManager, K::OtherIssue, 0},
        {"another kind", number, kManager, K::SalesIssue, 0},
        {"a manager of another department", number, kOtherManager, K::OtherIssue, 0},
        {"the approver of the next step", number, kDirector, K::OtherIssue, 0},
        {"the initiator himself", number, kClerk, K::OtherIssue, 0},
        {"processed", number, kManager, K::OtherIssue, 1},
        {"rejected", number, kManager, K::OtherIssue, 2},
        {"reversed", number, kManager, K::OtherIssue, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setState(number, c.state);
        // Streaming firstErrorText means a case that gets some other answer, or a failed call,
        // shows the database's reason.
        EXPECT_EQ(approve(c.number, c.who, c.kind), std::optional<int>(2)) << db.firstErrorText().toStdString();
        EXPECT_EQ(header(number, "流程").toString(), kManagerToken);
        EXPECT_EQ(header(number, "状态").toInt(), c.state);
        EXPECT_TRUE(header(number, "审核人").toString().isEmpty());
    }
}

// The trace runs as follows. The manager's approval is recorded, 流程 moves to the director's token,
// 状态 stays 0 and 审核人 gets "1000002". The director's approval then ends the flow, sets 状态 1 and
// appends ",1000004". A repeat by either approver answers ApprovalNotWaiting.
TEST_F(ApprovalProcedures, ATwoStepFlowAdvancesAndThenCompletes)
{
    const QString number = pending(K::OtherIssue, {kManagerToken, kDirectorToken});
    ASSERT_EQ(header(number, "流程").toString(), kManagerToken);

    EXPECT_EQ(approve(number, kManager), std::optional<int>(ApprovalStepRecorded));
    EXPECT_EQ(header(number, "流程").toString(), kDirectorToken);
    EXPECT_EQ(header(number, "状态").toInt(), 0);
    EXPECT_EQ(header(number, "审核人").toString(), "1000002");
    EXPECT_EQ(approve(number, kManager), std::optional<int>(ApprovalNotWaiting)) << "his step is done";

    EXPECT_EQ(approve(number, kDirector), std::optional<int>(ApprovalLastStep));
    EXPECT_EQ(header(number, "状态").toInt(), 1);
    EXPECT_EQ(header(number, "审核人").toString(), "1000002,1000004");
    EXPECT_EQ(approve(number, kDirector), std::optional<int>(ApprovalNotWaiting));
    // The procedure only decides; the stock is the caller's to post.
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed);
}

// Each approvers list holds only the people who must act, so it can be shorter than steps. For
// example, the third case has four steps but two approvals, because the steps matching the
// initiator are passed over. The last case shows that two steps naming the same director still
// need two separate approvals.
TEST_F(ApprovalProcedures, TheInitiatorsOwnStepsAreSkipped)
{
    struct Case {
        const char* what;
        QStringList steps;
        std::vector<const Person*> approvers;  // in order; the last one completes
    } cases[] = {
        {"a middle step naming his position", {kManagerToken, QStringLiteral("{职员$}"), kDirectorToken},
         {&kManager, &kDirector}},
        {"a middle step naming his department", {kManagerToken, QStringLiteral("{30001$}"), kDirectorToken},
         {&kManager, &kDirector}},
        {"his steps first and in the middle",
         {QStringLiteral("{职员#}"), kManagerToken, QStringLiteral("{1000001$}"), kDirectorToken},
         {&kManager, &kDirector}},
        {"two steps with the same approver", {kDirectorToken, kDirectorToken}, {&kDirector, &kDirector}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString number = pending(K::OtherIssue, c.steps);
        for (size_t i = 0; i < c.approvers.size(); ++i) {
            // With two approvers, i = 0 expects ApprovalStepRecorded and i = 1 expects
            // ApprovalLastStep.
            const bool last = i + 1 == c.approvers.size();
            EXPECT_EQ(approve(number, *c.approvers[i]),
                      std::optional<int>(last ? ApprovalLastStep : ApprovalStepRecorded))
                << i << " " << db.firstErrorText().toStdString();
        }
        // Whatever steps were passed over, the flow must end with the document at 状态 1.
        EXPECT_EQ(header(number, "状态").toInt(), 1);
    }

    // A new document never waits at a step that names its initiator either.
    const QString number = pending(K::OtherIssue, {QStringLiteral("{职员$}"), kDirectorToken});
    EXPECT_EQ(header(number, "流程").toString(), kDirectorToken);
}

// Emptying 流程控制 leaves the document's 流程 naming a step that is no longer defined. Approval must
// then fail with an error text rather than answer a code, and must change neither 状态 nor 流程.
TEST_F(ApprovalProcedures, AStepNoLongerInTheFlowIsAFailureNotAnApproval)
{
    const QString number = pending(K::OtherIssue, {kManagerToken, kDirectorToken});
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 流程控制")));
    EXPECT_FALSE(approve(number, kManager).has_value());
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    EXPECT_EQ(header(number, "状态").toInt(), 0);
    EXPECT_EQ(header(number, "流程").toString(), kManagerToken);
}

// Only a document at 状态 0 that is waiting at the caller's own step is rejected. Every other case
// answers RejectAlreadyHandled and keeps the state that setState gave it.
TEST_F(ApprovalProcedures, RejectionVoidsOnlyADocumentWaitingForTheUser)
{
    const QString number = pending(K::OtherIssue, {kManagerToken, kDirectorToken});
    struct Case {
        const char* what;
        QString number;
        const Person& who;
        int state;
        int expected;
    } cases[] = {
        {"no such document", QStringLiteral("NONE"), kManager, 0, RejectAlreadyHandled},
        {"not his step", number, kDirector, 0, RejectAlreadyHandled},
        {"a manager of another department", number, kOtherManager, 0, RejectAlreadyHandled},
        {"processed", number, kManager, 1, RejectAlreadyHandled},
        {"rejected already", number, kManager, 2, RejectAlreadyHandled},
        {"waiting at his step", number, kManager, 0, RejectDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setState(number, c.state);
        EXPECT_EQ(reject(c.number, c.who), std::optional<int>(c.expected)) << db.firstErrorText().toStdString();
        // The expected state is derived: 2 after RejectDone, otherwise the state the case set,
        // unchanged.
        EXPECT_EQ(header(number, "状态").toInt(), c.expected == RejectDone ? 2 : c.state);
    }
}

// Every kind the save stores: posted at once, reversed (stock given back,
// 状态 3, once only), then deleted without touching the stock again; or
// deleted straight from 状态 1, giving the stock back.
TEST_F(ApprovalProcedures, ReversalAndDeletionGiveBackWhatThePostingMoved)
{
    seed(kTarget, "G1", "B1", 5);
    const K kinds[] = {K::OtherReceipt,   K::OtherIssue,     K::Assembly,          K::Transfer,
                       K::PurchaseReceipt, K::SalesReturn,   K::SalesIssue,        K::PurchaseReturn,
                       K::ProductionReceipt, K::MaterialIssue, K::GoodsCollection, K::LossReport};
    for (K kind : kinds) {
        SCOPED_TRACE(DocumentKindInfoOf(kind).name);
        // The snapshot is taken per kind and compared whole, so giving back too much or too little
        // anywhere fails the check.
        const std::vector<double> before = allStock();
        // Prefixing the kind's code with R and D keeps both documents of each kind distinct from
        // those of every other kind.
        const QString reversed = QStringLiteral("R%1").arg(KindCode(kind));
        store(draftOf(kind, reversed), false);
        ASSERT_NE(allStock(), before) << "the save moved stock";
        EXPECT_EQ(CallReverseDocumentProcedure(db, reversed), std::optional<int>(1)) << db.firstErrorText().toStdString();
        EXPECT_EQ(allStock(), before);
        EXPECT_EQ(header(reversed, "状态").toInt(), 3);
        // A second reversal of a document at 状态 3 answers 0 and must not give the stock back
        // twice.
        EXPECT_EQ(CallReverseDocumentProcedure(db, reversed), std::optional<int>(0)) << "reversed once only";
        EXPECT_EQ(CallDeleteDocumentProcedure(db, reversed), std::optional<int>(1));
        EXPECT_EQ(allStock(), before);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"), {reversed}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = ?"), {reversed}), 0);

        const QString deleted = QStringLiteral("D%1").arg(KindCode(kind));
        store(draftOf(kind, deleted), false);
        // Deleting a posted document with no reversal first must give the stock back in the same
        // call.
        EXPECT_EQ(CallDeleteDocumentProcedure(db, deleted), std::optional<int>(1)) << db.firstErrorText().toStdString();
        EXPECT_EQ(allStock(), before);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = ?"), {deleted}), 0);
    }
}

// A waiting document and a rejected one have moved no stock. Reversal answers 0 for both and for a
// missing number. Deletion answers 0 only for the missing number; it removes the other two along
// with their lines and leaves the stock as it was.
TEST_F(ApprovalProcedures, DocumentsThatMovedNoStockAreDeletedButNotReversed)
{
    const QString waiting = pending(K::OtherIssue, {kManagerToken});
    const QString rejected = pending(K::SalesIssue, {kManagerToken});
    ASSERT_EQ(reject(rejected, kManager), std::optional<int>(RejectDone));
    const std::vector<double> before = allStock();
    for (const QString& number : {waiting, rejected, QStringLiteral("NONE")})
        EXPECT_EQ(CallReverseDocumentProcedure(db, number), std::optional<int>(0)) << number.toStdString();
    EXPECT_EQ(CallDeleteDocumentProcedure(db, QStringLiteral("NONE")), std::optional<int>(0));
    for (const QString& number : {waiting, rejected}) {
        EXPECT_EQ(CallDeleteDocumentProcedure(db, number), std::optional<int>(1)) << number.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"), {number}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = ?"), {number}), 0);
    }
    EXPECT_EQ(allStock(), before);
}

TEST_F(ApprovalProcedures, StockThatCannotBeGivenBackFailsTheCallAndKeepsEverything)
{
    // A receipt of 5 G3, of which 4 have left since.
    store(draftOf(K::OtherReceipt, QStringLiteral("RK1"), {line("G3", "丙", "5", "")}), false);
    // After the receipt of 5 and the issue of 4, 1 is left in INV1. Giving back the receipt would
    // need 5, so both procedures must fail with an error that names G3.
    ASSERT_EQ(UpdateStock(db, QStringLiteral("OUT"), kCompany, kSource, QStringLiteral("G3"), QStringLiteral("INV1"), 4, 0),
              StockPosted);
    // Each procedure runs in its own transaction, which is then rolled back. So each call starts
    // from stock 1 and 状态 1, and the checks prove that a failed call leaves nothing half done.
    for (const auto call : {&CallReverseDocumentProcedure, &CallDeleteDocumentProcedure}) {
        ASSERT_TRUE(db.beginTrans());
        EXPECT_FALSE(call(db, QStringLiteral("RK1")).has_value());
        EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("G3"))) << db.firstErrorText().toStdString();
        ASSERT_TRUE(db.rollbackTrans());
        EXPECT_DOUBLE_EQ(stock(kSource, "G3", "INV1"), 1);
        EXPECT_EQ(header(QStringLiteral("RK1"), "状态").toInt(), 1);
    }
}

TEST_F(ApprovalProcedures, TwoApproversOfOneStepAtOnceOneWinsAndTheStockIsPostedOnce)
{
    // This test is skipped on SQLite. It runs only when isPostgres() is true.
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row lock is tested here";
    const QString number = pending(K::OtherIssue, {QStringLiteral("{经理$}")});
    // The first approver holds the document's row until he commits.
    ConnectionObject first = openSecondConnection();
    ASSERT_TRUE(first.isOpen());
    ASSERT_TRUE(first.beginTrans());
    ASSERT_EQ(CallApproveProcedure(first, K::OtherIssue, number, flowUser(kManager)),
              std::optional<int>(ApprovalLastStep))
        << first.firstErrorText().toStdString();
    // The stock is posted inside the same open transaction, so the approval and the stock move
    // commit together when first commits.
    ASSERT_EQ(PostStoredDocument(first, number).outcome(), WriteResult::Outcome::Written);

    ApprovalResult second;
    // The first lambda approves on a fresh connection as kOtherManager, and the second lambda
    // commits first. The checks below expect the second approval to see the document already
    // completed, not to approve it a second time.
    ASSERT_TRUE(whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            second = ApproveDocument(mine, K::OtherIssue, number, authorOf(kOtherManager));
        },
        [&] { return first.commitTrans(); }));

    EXPECT_EQ(second.code, ApprovalNotWaiting) << second.message.toStdString();
    EXPECT_FALSE(second.stored);
    EXPECT_EQ(header(number, "审核人").toString(), "1000002");
    // The stock fell once by the document's quantities, 2 of G1 and 3 of G2. Had it been posted
    // twice, these would read kSeed - 4 and kSeed - 6.
    EXPECT_DOUBLE_EQ(stock(kSource, "G1", "B1"), kSeed - 2);
    EXPECT_DOUBLE_EQ(stock(kSource, "G2", "B1"), kSeed - 3);
}
