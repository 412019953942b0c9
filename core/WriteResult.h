#pragma once
// What a write of a data file came to, for its window to show: stored or
// not, and the message, written inside the write where the reason is
// known. The window shows it after the transaction is over.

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

// The message of a look-up that failed: "程序出错了，出错信息：" and, on a
// line of its own, the reason.
inline QString QueryErrorMessage(const QString& reason)
{
    return QStringLiteral("程序出错了，出错信息：\r\n") + reason;
}

// Shows the result's message (when it has one) with its icon, then a log
// error (ShowSystemLogError).
void ShowWriteResult(const WriteResult& result);
