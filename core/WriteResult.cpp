#include "core/WriteResult.h"

#include "core/DataAccess.h"
#include "platform/runtime/WindowRuntime.h"

void ShowWriteResult(const WriteResult& result)
{
    static constexpr int kStyles[] = {MB_ICONINFORMATION, MB_ICONWARNING, MB_OK};
    if (!result.notice.isEmpty())
        Runtime::instance().message(result.notice, MB_ICONINFORMATION);
    if (!result.message.isEmpty())
        Runtime::instance().message(result.message, kStyles[static_cast<int>(result.tone)]);
    if (!result.logError.isEmpty())
        ShowSystemLogError(result.logError);
}

QString WriteFailureMessage(const ConnectionObject& connection, const QString& failure, const QString& toCheck)
{
    if (connection.transactionFailure() == FailureKind::LockTimeout) {
        // Said whether or not the write put the server's words in.
        if (failure.contains(kOtherDeskChangingMessage))
            return failure;
        return failure.isEmpty() ? kOtherDeskChangingMessage : failure + QStringLiteral("\r\n") + kOtherDeskChangingMessage;
    }
    if (connection.transactionFailure() != FailureKind::OutcomeUnknown)
        return failure;
    // The data layer's text names nothing in particular; the server's words
    // after it stay.
    QString text = connection.firstErrorText();
    const QString general = OutcomeUnknownMessage();
    if (text.startsWith(general))
        text.replace(0, general.size(), OutcomeUnknownMessage(toCheck));
    else
        text = OutcomeUnknownMessage(toCheck);
    return text;
}
