#pragma once
// What a write of a data file came to, for its window to show: saved,
// refused or failed (outcome()), and the message, written inside the write
// where the reason is known. The window shows it after the transaction is
// over (ShowWriteResult). A caller that acts on how a write ended tests the
// outcome, or the refusal's kind, never the message's words.
//
// Every function of a data file that holds a transaction returns a
// WriteResult, or a type derived from it that adds only what the write
// itself found (the number it drew, the rows it worked out again). A new
// write of one row is built on the routines below, as AddPartnerGroup
// (masterdata/PartnerData.cpp) adds a numbered row on AddNumberedRow: the
// routine runs the work in a transaction of its own, afresh after a clash
// with another desk; a refusal is made inside the work with refuse() (the
// reason is known there) or heed() of a check, and gives up; a statement
// that fails just gives up, and after the transaction a result that was not
// refused is a failure worded with WriteFailureMessage, naming what to
// check; what the write drew is cleared unless it was stored.
//
// A write that does its part inside its caller's transaction ends Written
// when all of it went through: stored or not is that transaction's to say.
// The writes of one kind share one routine below: a change of one row
// (WriteRowChange, ChangeOneRow inside a longer write), a row added under
// a drawn number (AddNumberedRow), work written inside a transaction and
// then committed (CommitWrittenWork).

#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"
#include "platform/data/Transaction.h"

#include <QString>
#include <QVariantList>

#include <functional>

struct WriteResult {
    // The message box icon the message is shown with.
    enum class Tone { Information, Warning, Plain };
    // Saved (committed); Written: done, all of it, inside the caller's
    // transaction, whose commit decides whether it is stored; refused by the
    // write's own test of what it found (nothing was wrong with the
    // database); or failed: a statement, the connection or the commit,
    // whose outcome may even be unknown (WriteFailureMessage).
    enum class Outcome { Saved, Written, Refused, Failed };
    // What refused the write, where a caller acts on the kind: NotWaiting,
    // a document that no longer waits for this approval.
    enum class Refusal { None, General, NotWaiting };

    bool stored = false;  // committed
    // Written (see Outcome), not yet committed; never set with stored.
    bool written = false;
    Refusal refusal = Refusal::None;  // set by refused(); None while not refused
    QString message;  // the refusal or failure; on success the text to show, if any
    Tone tone = Tone::Information;
    // Said before the message, with the information icon: what the write
    // met on its way (a stored row found twice), when it has its own box.
    QString notice;
    // A system log line that could not be written (the write stands):
    // shown after the message.
    QString logError;
    // Why the work gave up, when a look-up on its way failed (heed): the
    // failure's reason in place of the connection's last error.
    QString failureReason;

    Outcome outcome() const
    {
        if (stored)
            return Outcome::Saved;
        if (written)
            return Outcome::Written;
        return refusal == Refusal::None ? Outcome::Failed : Outcome::Refused;
    }

    // Makes this result (of a derived type too) the refusal, inside the
    // work: false, for the work to give up with.
    bool refuse(const QString& text, Tone how = Tone::Information, Refusal kind = Refusal::General)
    {
        refusal = kind;
        message = text;
        tone = how;
        return false;
    }

    // Inside the work: what a look-up or check on its way ended with. A
    // refusal refuses this result with its words (icon how); a failure
    // gives up, its words kept as the reason the failure is worded with.
    // True to go on (found, none, passed).
    template <class T>
    bool heed(const Lookup<T>& lookup, Tone how = Tone::Information)
    {
        if (lookup.isRefused())
            return refuse(lookup.words(), how);
        if (lookup.isFailed()) {
            failureReason = lookup.words();
            return false;
        }
        return true;
    }

    static WriteResult refused(const QString& message, Tone tone = Tone::Information,
                               Refusal kind = Refusal::General)
    {
        WriteResult result;
        result.refuse(message, tone, kind);
        return result;
    }

    static WriteResult failed(const QString& message, Tone tone = Tone::Information)
    {
        WriteResult result;
        result.message = message;
        result.tone = tone;
        return result;
    }
};

// The message of a write that did not commit: failure, as the write words
// it; but when the reply to its COMMIT was lost and the server could not say
// whether the transaction committed (FailureKind::OutcomeUnknown), the
// message that says so and names what to check, toCheck (DocumentToCheck
// of a document's number, an asset's or a record's name), with the server's
// words below it. Never "not saved" for work that may be stored. A write
// that gave up waiting for rows another desk holds (FailureKind::LockTimeout)
// says so (kOtherDeskChangingMessage), also where failure does not.
QString WriteFailureMessage(const ConnectionObject& connection, const QString& failure, const QString& toCheck);
// What to check of a stock document: "单据" and its number.
inline QString DocumentToCheck(const QString& number) { return QStringLiteral("单据") + number; }
// What to check of a record of the master data: its name in quotes.
inline QString RecordToCheck(const QString& name) { return QStringLiteral("“%1”").arg(name); }

// The message of a look-up that failed: "程序出错了，出错信息：" and, on a
// line of its own, the reason.
inline QString QueryErrorMessage(const QString& reason)
{
    return QStringLiteral("程序出错了，出错信息：\r\n") + reason;
}

// The text, and on a line of its own the reason, when there is one: a
// step's words with the server's.
inline QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral("\r\n") + reason;
}
// The same with the reason the connection's last statement failed for.
inline QString WithReason(const QString& text, const ConnectionObject& connection)
{
    return WithReason(text, connection.firstErrorText());
}

// How a write words its failure (not a refusal): failed heads the message,
// the connection's reason after it unless withReason is false; tone is its
// icon; toCheck what a COMMIT whose outcome is unknown names (RecordToCheck).
// The reason is the result's failureReason when a look-up failed, otherwise
// the connection's.
struct FailureWording {
    QString failed;
    QString toCheck;
    WriteResult::Tone tone = WriteResult::Tone::Information;
    bool withReason = true;
};
// That failure's message and icon on result (WriteFailureMessage).
void WordFailure(const ConnectionObject& connection, const FailureWording& wording, WriteResult& result);
// The reason a failed write gave up for, for a write that words its own
// failure: the failure of a look-up it heeded, otherwise the connection's.
QString FailureReason(const ConnectionObject& connection, const WriteResult& result);

// Inside a write's transaction, a change that must touch exactly one row
// (ExecuteOneRow): when the statement found no row to change (another desk
// removed it, or changed what the statement asks of it), result is refused
// with gone. False unless its one row changed.
bool ChangeOneRow(ConnectionObject& connection, const QString& sql, const QVariantList& values, WriteResult& result,
                  const QString& gone, WriteResult::Tone tone = WriteResult::Tone::Information);
// The same as a write in a transaction of its own, run again after a clash
// with another desk: first (when given) holds or checks what the change
// depends on, and refuses through its result or gives up; then the change.
// Saved; refused with gone (information icon) or as first refused; or
// failed, worded by failure.
WriteResult WriteRowChange(ConnectionObject& connection, const QString& sql, const QVariantList& values,
                           const QString& gone, const FailureWording& failure,
                           const std::function<bool(WriteResult& result)>& first = {});

// A series numbers are drawn from: prefix and `digits` digits from the
// series key (MakeNewNumber), a number already in table.column skipped.
struct NumberSeries {
    QString key;
    QString prefix;
    int digits;
    QString table;
    QString column = QStringLiteral("编号");
};
// What adding a row under a drawn number came to: the number, once stored.
struct AddResult : WriteResult {
    QString code;
};
// Adds a row under a number drawn from series in a transaction of its own,
// run again after a clash with another desk: first (when given) holds what
// the row will name, and refuses through its result or gives up; then the
// number is drawn and insert stores the row under it. series is read when
// the number is drawn, after first: first may settle what it learns (a
// category's prefix). Saved, with the number; otherwise without one,
// refused as first refused, or failed, worded by failure. Nothing is said
// when stored.
AddResult AddNumberedRow(ConnectionObject& connection, const NumberSeries& series,
                         const std::function<bool(const QString& code)>& insert, const FailureWording& failure,
                         const std::function<bool(WriteResult& result)>& first = {});
// The same for an insert that may refuse, or leave a notice, itself: it is
// handed this try's result as well as the number (refused as insert
// refused).
AddResult AddNumberedRow(ConnectionObject& connection, const NumberSeries& series,
                         const std::function<bool(const QString& code, WriteResult& result)>& insert,
                         const FailureWording& failure, const std::function<bool(WriteResult& result)>& first = {});

// Runs work, a write that does its part in the transaction it is given and
// returns its Result (a WriteResult), Written when all of it went through,
// in a transaction of its own (RunInTransaction: run again after a clash
// with another desk). *result is then Saved once committed, or as work
// ended: refused, or failed with its own words. False when the transaction
// failed around work (BEGIN, or the COMMIT of work that was written): the
// failure is the caller's to word.
template <class Result, class Work>
bool CommitWrittenWork(ConnectionObject& connection, Result& result, const Work& work)
{
    bool ran = false;
    const bool committed = RunInTransaction(connection, [&] {
        result = work();
        ran = true;
        return result.outcome() == WriteResult::Outcome::Written;
    });
    if (committed) {
        result.written = false;
        result.stored = true;
        return true;
    }
    return ran && result.outcome() != WriteResult::Outcome::Written;
}

// Shows the result's notice (when it has one) with the information icon,
// its message (when it has one) with its icon, then a log error
// (ShowSystemLogError).
void ShowWriteResult(const WriteResult& result);
