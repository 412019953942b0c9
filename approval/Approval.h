#pragma once
// Approving, rejecting, deleting and reversing stored stock documents: the
// client side of the procedures 单据审批, 单据拒批, 删除单据 and 单据反冲.
//
// The routines without message boxes take a connection and return what
// happened with the text to show; the button handlers below them run those
// on gConnection for the logged-in user and speak only after the
// transaction has been committed or rolled back.

#include "core/Flows.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentSave.h"
#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QString>

#include <functional>
#include <optional>

// 单据审批's answers.
enum ApprovalCode {
    ApprovalStepRecorded = 0,  // recorded; further approvers follow
    ApprovalError = 1,
    ApprovalNotWaiting = 2,    // not waiting for this user's approval
    ApprovalLastStep = 3,      // complete: the caller posts the stock
};

// 单据拒批's answers.
enum RejectCode {
    RejectError = 1,
    RejectAlreadyHandled = 2,
    RejectDone = 3,  // the document is void (状态 2)
};

// The procedures, called with RETURN first and the inputs by position, in
// the caller's transaction: the answer, or nullopt when the call itself
// failed, a statement of the write that gives up (its failure worded with
// the server's reason, WithReason). An empty department or position of the
// user goes as "{$未分配}" / "{$无职位}".
std::optional<int> CallApproveProcedure(ConnectionObject& connection, DocumentKind kind, const QString& number,
                                        const FlowUser& user);
std::optional<int> CallRejectProcedure(ConnectionObject& connection, const QString& number, const FlowUser& user);
// 删除单据 / 单据反冲: 1 when done, anything else a refusal.
std::optional<int> CallDeleteDocumentProcedure(ConnectionObject& connection, const QString& number);
std::optional<int> CallReverseDocumentProcedure(ConnectionObject& connection, const QString& number);

// Corrections an editable review writes inside the approval transaction,
// before 单据审批 runs: Written (Outcome::Written) when all went through.
// Otherwise the approval stops with their message; refused as
// Refusal::NotWaiting, it is told where the document stands now.
using ReviewCorrections = std::function<WriteResult(ConnectionObject& connection)>;

// What one press of 审核 came to: stored when the step, or the completion
// with its postings, was committed; the message is the text to show now
// (the transaction is closed).
struct ApprovalResult : WriteResult {
    int code = ApprovalError;  // 单据审批's answer; ApprovalError when a step before or after it failed
    QString logLine;           // the system-log line written after the commit; empty when none
    bool settled = false;      // the document waits for no one's approval any more
};

// What the user is told when 单据审批 (approving) or 单据拒批 found the
// document not waiting for him, told on result once the transaction is
// over: refused as Refusal::NotWaiting in the words for where it stands
// now (stillWaiting for a document that still waits at another step;
// DocumentGoneMessage for one gone), *settled set when it waits for no one
// any more (processed, rejected or gone). When its state cannot be read,
// result is a failure (kDocumentReadFailed with the reason), never told
// as a document approved, and *settled is not set.
void TellNotWaiting(ConnectionObject& connection, const QString& number, bool approving, const QString& stillWaiting,
                    WriteResult& result, bool* settled = nullptr);

// The approval transaction, without any message box: the corrections,
// 单据审批, and on the last step the posting of the document's stored lines,
// the companies they are booked under held first (one gone refuses the
// approval with kUnitGoneMessage, as it refuses a save); commit, or roll
// back everything on any failure or unknown answer. A failure is worded
// by WriteFailureMessage. The connection must have no transaction open.
ApprovalResult ApproveDocument(ConnectionObject& connection, DocumentKind kind, const QString& number,
                               const DocumentAuthor& author, const ReviewCorrections& corrections = {});

// The 审核 button of a review window: ApproveDocument on gConnection for the
// logged-in user, the log line, the message, then an open home page's
// to-do list. True when the window closes (the step or the completion was
// committed); otherwise *settled tells whether the document waits for no
// one any more, so that the window closes its buttons.
bool ApproveReviewedDocument(DocumentKind kind, const QString& number, const ReviewCorrections& corrections = {},
                             bool* settled = nullptr);

// What a rejection came to: stored when the document was voided.
struct RejectionResult : WriteResult {
    std::optional<int> answer;  // 单据拒批's; nullopt when the call (or its commit) failed
    bool settled = false;       // the document waits for no one any more (rejected now, or handled already)
};

// 单据拒批 for the user in a transaction of its own, without any message
// box; the message tells where the document stands when it was not
// waiting for him.
RejectionResult RejectStoredDocument(ConnectionObject& connection, const QString& number, const FlowUser& user);

// The 拒批 button: the question, RejectStoredDocument, the message, then an
// open home page's to-do list. The procedure's answer; 0 when the user did
// not confirm, or RejectError when the call failed. *settled is set when
// the document waits for no one any more (rejected now, or found handled
// already).
int RejectDocument(const QString& number, bool* settled = nullptr);

// 删除单据 and 单据反冲 of a stored document in a transaction of their own,
// without any message box. Stored when the document was deleted or
// reversed; the message is the confirmation or the failure.
WriteResult DeleteStoredDocument(ConnectionObject& connection, const QString& number);
WriteResult ReverseStoredDocument(ConnectionObject& connection, const QString& number);

// The document list's 删除单据 and 单据反冲 for a chosen document: the right
// (95, 94), the question, the write, the message. True when the document
// was deleted or reversed (the list then refreshes).
bool DeleteStockDoc(const QString& number);
bool ReverseStockDoc(const QString& number);
