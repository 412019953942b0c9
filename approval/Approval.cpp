#include "approval/Approval.h"

#include "approval/ReviewData.h"
#include "approval/WorkReminderWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/WriteResult.h"
#include "documents/DocumentGone.h"
#include "masterdata/OrganisationData.h"
#include "platform/data/Procedures.h"
#include "platform/runtime/WindowRuntime.h"

namespace {

QString approvalFailedText(DocumentKind kind)
{
    const DocumentKindInfo* info = FindDocumentKind(KindCode(kind));
    if (info && info->approvalFailed)
        return QString::fromUtf8(info->approvalFailed);
    return QString::fromUtf8(info ? info->name : "单据") + QStringLiteral("审核出错！请联系管理员");
}

std::optional<int> asResult(const std::optional<qint64>& value)
{
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

QString departmentOrStandIn(const FlowUser& user)
{
    return user.department.isEmpty() ? kUnassignedDepartment : user.department;
}

QString positionOrStandIn(const FlowUser& user) { return user.position.isEmpty() ? kNoPosition : user.position; }

const QString kApprovalDone = QStringLiteral("审核完毕");
const QString kPostingDone = QStringLiteral("更新库存信息成功！");
const QString kAlreadyHandled = QStringLiteral("该单据已被处理，无需再审！");
const QString kStepMoved = QStringLiteral("该单据的审批步骤已经变化，请重新打开单据后再审！");
// Said of a document still waiting, at a step that does not name the user.
const QString kNotForUser = QStringLiteral("该单据当前不需要您审批！");

// The document list's two actions, told apart only by these.
struct ListAction {
    const char* right;
    const char* question;  // before and after the number
    const char* questionEnd;
    const char* done;
    const char* failed;
    std::optional<int> (*call)(ConnectionObject&, const QString&);
};

const ListAction kDelete{Right::DeleteDocument,
                         "将对单号为：",
                         "的单据删除，删除后不可恢复。\r\n且恢复库存，你确定要删掉吗？",
                         "所选单据成功删除，相应物料库存也被恢复。",
                         "删除失败了，麻烦通知管理员作个记录，谢谢。",
                         &CallDeleteDocumentProcedure};
const ListAction kReverse{Right::ReverseDocument,
                          "将对单号为：",
                          "的单据反冲，反冲后将恢复库存，你确定要反冲吗？",
                          "所选单据反冲成功，相应物料库存被恢复。",
                          "反冲单据失败了，麻烦通知管理员作个记录，谢谢。",
                          &CallReverseDocumentProcedure};

// The procedure of the action in a transaction of its own: written when it
// answers 1, refused in the action's words on any other answer.
WriteResult runListProcedure(const ListAction& action, ConnectionObject& connection, const QString& number)
{
    const QString failed = QString::fromUtf8(action.failed);
    WriteResult result;
    const bool ownWords = CommitWrittenWork(connection, result, [&] {
        WriteResult work;
        const std::optional<int> answer = action.call(connection, number);
        if (answer && *answer != 1)
            work.refuse(failed);
        work.written = answer.has_value() && *answer == 1;
        return work;
    });
    if (result.stored) {
        result.message = QString::fromUtf8(action.done);
        return result;
    }
    if (ownWords && result.outcome() == WriteResult::Outcome::Refused)
        return result;
    // The call, BEGIN or COMMIT failed.
    result.written = false;
    result.message = WriteFailureMessage(connection, WithReason(failed, connection), DocumentToCheck(number));
    return result;
}

// The right, the question, then the write and, with its transaction
// closed, the outcome.
bool runListAction(const ListAction& action, const QString& number)
{
    Runtime& runtime = Runtime::instance();
    if (!CheckPermission(QString::fromUtf8(action.right)))
        return false;
    if (number.isEmpty())
        return false;  // no document row is chosen
    const QString question =
        QString::fromUtf8(action.question) + number + QString::fromUtf8(action.questionEnd);
    if (runtime.message(question, MB_YESNO | MB_ICONQUESTION, QStringLiteral("确认")) != IDYES)
        return false;
    const WriteResult result = runListProcedure(action, gConnection, number);
    ShowWriteResult(result);
    return result.stored;
}

// Inside the approval's transaction, before its posting: holds the
// companies the document's lines are booked under against their delete,
// as a save holds its company: refused with kUnitGoneMessage (the save's
// words) when one is gone.
Check holdLineCompanies(ConnectionObject& connection, const QString& number)
{
    const Lookup<QStringList> companies =
        QueryTexts(connection, QStringLiteral("SELECT DISTINCT 店面编号 FROM 库房明细 WHERE 单据编号 = ?"), {number});
    if (!companies.isFound())
        return Check::carried(companies);
    return LockRows(connection, QStringLiteral("公司信息"), companies.value(), RowLock::KeyShare,
                    RowsGone::refused(kUnitGoneMessage));
}

}  // namespace

void TellNotWaiting(ConnectionObject& connection, const QString& number, bool approving, const QString& stillWaiting,
                    WriteResult& result, bool* settled)
{
    const Lookup<int> state = LoadDocumentState(connection, number);
    if (settled)
        *settled = !state.isFailed() && state.valueOr(-1) != int(DocumentState::Unprocessed);
    if (state.isFailed()) {
        result.refusal = WriteResult::Refusal::None;
        result.message = WithReason(kDocumentReadFailed, state.words());
        result.tone = WriteResult::Tone::Information;
        return;
    }
    QString text;
    if (state.isNone())
        text = DocumentGoneMessage(number);
    else if (state.value() == int(DocumentState::Unprocessed))
        text = stillWaiting;
    else if (state.value() == int(DocumentState::Rejected))
        text = QStringLiteral("该单据已被拒批作废，无需再审！");
    else
        text = approving ? kNotWaitingMessage : kAlreadyHandled;
    result.refuse(text, WriteResult::Tone::Information, WriteResult::Refusal::NotWaiting);
}

std::optional<int> CallApproveProcedure(ConnectionObject& connection, DocumentKind kind, const QString& number,
                                        const FlowUser& user)
{
    return asResult(CallProcedure(connection, QStringLiteral("单据审批"),
                                  {TextArg(QString::number(KindCode(kind))), TextArg(number), TextArg(user.employee),
                                   TextArg(departmentOrStandIn(user)), TextArg(positionOrStandIn(user))}));
}

std::optional<int> CallRejectProcedure(ConnectionObject& connection, const QString& number, const FlowUser& user)
{
    return asResult(CallProcedure(connection, QStringLiteral("单据拒批"),
                                  {TextArg(number), TextArg(user.employee), TextArg(departmentOrStandIn(user)),
                                   TextArg(positionOrStandIn(user))}));
}

std::optional<int> CallDeleteDocumentProcedure(ConnectionObject& connection, const QString& number)
{
    return asResult(CallProcedure(connection, QStringLiteral("删除单据"), {TextArg(number)}));
}

std::optional<int> CallReverseDocumentProcedure(ConnectionObject& connection, const QString& number)
{
    return asResult(CallProcedure(connection, QStringLiteral("单据反冲"), {TextArg(number)}));
}

ApprovalResult ApproveDocument(ConnectionObject& connection, DocumentKind kind, const QString& number,
                               const DocumentAuthor& author, const ReviewCorrections& corrections)
{
    const QString failedText = approvalFailedText(kind);
    // Nothing is asked inside: an approval that met another desk's locks
    // runs again, corrections and all. Every way out ends the transaction
    // before anything is shown. The work ends at a step that words its
    // refusal or failure; at a document that waits for no one here (the
    // step the window loaded has passed, so its corrections were refused,
    // or the procedure found nothing waiting for this user), refused as
    // NotWaiting with the words for a document still waiting, and told
    // where it stands once the transaction is over; or written, every step
    // through and only the commit left.
    ApprovalResult result;
    const bool ownWords = CommitWrittenWork(connection, result, [&] {
        ApprovalResult work;
        const auto stop = [&](int code, const QString& message) {
            work.code = code;
            work.message = message;
            return work;
        };
        const auto notWaiting = [&](const QString& stillWaiting) {
            work.refuse(stillWaiting, WriteResult::Tone::Information, WriteResult::Refusal::NotWaiting);
            return work;
        };
        if (corrections) {
            const WriteResult corrected = corrections(connection);
            if (corrected.refusal == WriteResult::Refusal::NotWaiting)
                return notWaiting(kStepMoved);
            if (corrected.outcome() != WriteResult::Outcome::Written) {
                work.refusal = corrected.refusal;
                return stop(ApprovalError, corrected.message);
            }
        }
        const std::optional<int> answer = CallApproveProcedure(connection, kind, number, author.user);
        if (!answer)
            return stop(ApprovalError, WithReason(failedText, connection));
        switch (*answer) {
        case ApprovalStepRecorded:
        case ApprovalLastStep: break;
        case ApprovalNotWaiting: return notWaiting(kNotForUser);
        case ApprovalError: return stop(ApprovalError, failedText);
        default: return stop(*answer, failedText);  // no such answer: nothing of it is kept
        }
        if (*answer == ApprovalLastStep) {
            const Check held = holdLineCompanies(connection, number);
            if (held.isFailed())
                return stop(ApprovalError, WithReason(failedText, held.words()));
            if (held.isRefused()) {
                work.refuse(held.words());
                return stop(ApprovalError, held.words());
            }
            const DocumentSaveResult posted = PostStoredDocument(connection, number);
            if (posted.outcome() != WriteResult::Outcome::Written) {
                work.refusal = posted.refusal;
                return stop(ApprovalError, posted.message);
            }
        }
        work.code = *answer;
        work.written = true;
        return work;
    });
    if (!ownWords) {  // BEGIN or COMMIT failed
        result.code = ApprovalError;
        result.message = WriteFailureMessage(connection, WithReason(failedText, connection), DocumentToCheck(number));
        return result;
    }
    if (result.refusal == WriteResult::Refusal::NotWaiting) {
        // Told only once the transaction is over: where the document stands now.
        result.code = ApprovalNotWaiting;
        const QString stillWaiting = result.message;
        TellNotWaiting(connection, number, true, stillWaiting, result, &result.settled);
        return result;
    }
    if (result.outcome() == WriteResult::Outcome::Failed) {
        // The step's own words, as every write's (a wait for another desk's
        // rows that ran out says so).
        result.message = WriteFailureMessage(connection, result.message, DocumentToCheck(number));
        return result;
    }
    if (result.outcome() != WriteResult::Outcome::Saved)
        return result;
    result.settled = result.code == ApprovalLastStep;
    result.message = result.code == ApprovalLastStep ? kPostingDone : kApprovalDone;
    if (const char* phrase = DocumentKindInfoOf(kind).approvalLogPhrase)
        result.logLine = QString::fromUtf8(phrase) + number;
    return result;
}

bool ApproveReviewedDocument(DocumentKind kind, const QString& number, const ReviewCorrections& corrections,
                             bool* settled)
{
    const ApprovalResult result = ApproveDocument(gConnection, kind, number, CurrentDocumentAuthor(), corrections);
    if (result.stored && !result.logLine.isEmpty())
        WriteSystemLog(result.logLine);  // outside the transaction: a failure speaks for itself
    ShowWriteResult(result);
    if (settled)
        *settled = result.settled;
    RefreshPendingWork();
    return result.stored;
}

RejectionResult RejectStoredDocument(ConnectionObject& connection, const QString& number, const FlowUser& user)
{
    const QString failed = QStringLiteral("单据拒批出错！请联系管理员");
    RejectionResult result;
    const bool ownWords = CommitWrittenWork(connection, result, [&] {
        RejectionResult work;
        work.answer = CallRejectProcedure(connection, number, user);
        work.written = work.answer && *work.answer == RejectDone;
        return work;
    });
    if (result.stored) {
        result.settled = true;
        result.message = QStringLiteral("拒批成功，单据已作废！");
        return result;
    }
    if (!ownWords || !result.answer) {  // the call, BEGIN or COMMIT failed
        result.written = false;
        result.answer.reset();
        result.message = WriteFailureMessage(connection, WithReason(failed, connection), DocumentToCheck(number));
        return result;
    }
    if (*result.answer == RejectError)
        result.message = failed;
    else if (*result.answer == RejectAlreadyHandled)
        TellNotWaiting(connection, number, false, kNotForUser, result, &result.settled);
    return result;
}

int RejectDocument(const QString& number, bool* settled)
{
    if (settled)
        *settled = false;
    Runtime& runtime = Runtime::instance();
    if (runtime.message(QStringLiteral("拒批后单据将被作废，是否继续？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    const RejectionResult result = RejectStoredDocument(gConnection, number, CurrentFlowUser());
    ShowWriteResult(result);
    if (settled)
        *settled = result.settled;
    if (!result.answer)
        return RejectError;
    RefreshPendingWork();
    return *result.answer;
}

WriteResult DeleteStoredDocument(ConnectionObject& connection, const QString& number)
{
    return runListProcedure(kDelete, connection, number);
}

WriteResult ReverseStoredDocument(ConnectionObject& connection, const QString& number)
{
    return runListProcedure(kReverse, connection, number);
}

bool DeleteStockDoc(const QString& number) { return runListAction(kDelete, number); }

bool ReverseStockDoc(const QString& number) { return runListAction(kReverse, number); }
