#pragma once
// What a write of a data file came to, for its window to show: stored or
// not, and the message, written inside the write where the reason is
// known. The window shows it after the transaction is over
// (ShowWriteResult).
//
// Every function of a data file that holds a transaction returns a
// WriteResult, or a type derived from it that adds only what the write
// itself found (the number it drew, the rows it worked out again). Model
// a new write on InsertEmployee in masterdata/StaffData.cpp: its result
// starts afresh each time RunInTransaction runs the work; a refusal sets
// the message inside the work (the reason is known there) and gives up;
// a statement that fails just gives up, and after the transaction the
// failure is worded with WriteFailureMessage, naming what to check; what
// the write drew is cleared unless it was stored.

#include "platform/data/DataLayer.h"

#include <QString>

struct WriteResult {
    // The message box icon the message is shown with.
    enum class Tone { Information, Warning, Plain };

    bool stored = false;
    QString message;  // the refusal or failure; on success the text to show, if any
    Tone tone = Tone::Information;
    // A system log line that could not be written (the write stands):
    // shown after the message.
    QString logError;

    static WriteResult refused(const QString& message, Tone tone = Tone::Information)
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

// Shows the result's message (when it has one) with its icon, then a log
// error (ShowSystemLogError).
void ShowWriteResult(const WriteResult& result);
