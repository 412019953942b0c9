#pragma once
// What a write of a data file came to, for its window to show: saved,
// refused or failed (outcome()), and the message, written inside the write
// where the reason is known. The window shows it after the transaction is
// over (ShowWriteResult). A caller that acts on how a write ended tests the
// outcome, or the refusal's kind, never the message's words.
//
// Every function of a data file that holds a transaction returns a
// WriteResult, or a type derived from it that adds only what the write
// itself found (the number it drew, the rows it worked out again). Model
// a new write on InsertEmployee in masterdata/StaffData.cpp: its result
// starts afresh each time RunInTransaction runs the work; a refusal is
// made inside the work with refused() (the reason is known there) and gives
// up; a statement that fails just gives up, and after the transaction a
// result that was not refused is a failure worded with WriteFailureMessage,
// naming what to check; what the write drew is cleared unless it was
// stored.

#include "platform/data/DataLayer.h"

#include <QString>

struct WriteResult {
    // The message box icon the message is shown with.
    enum class Tone { Information, Warning, Plain };
    // Saved; refused by the write's own test of what it found (nothing was
    // wrong with the database); or failed: a statement, the connection or
    // the commit, whose outcome may even be unknown (WriteFailureMessage).
    enum class Outcome { Saved, Refused, Failed };
    // What refused the write, where a caller acts on the kind: NotWaiting,
    // a document that no longer waits for this approval.
    enum class Refusal { None, General, NotWaiting };

    bool stored = false;
    Refusal refusal = Refusal::None;  // set by refused(); None while not refused
    QString message;  // the refusal or failure; on success the text to show, if any
    Tone tone = Tone::Information;
    // Said before the message, with the information icon: what the write
    // met on its way (a stored row found twice), when it has its own box.
    QString notice;
    // A system log line that could not be written (the write stands):
    // shown after the message.
    QString logError;

    Outcome outcome() const
    {
        if (stored)
            return Outcome::Saved;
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

// Shows the result's notice (when it has one) with the information icon,
// its message (when it has one) with its icon, then a log error
// (ShowSystemLogError).
void ShowWriteResult(const WriteResult& result);
