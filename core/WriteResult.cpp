#include "core/WriteResult.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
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
        // Said whether or not the write put the server's words in: the
        // locks of another desk, or a server (a pooler) that had not begun
        // the write at all.
        const QString reason = connection.firstErrorText();
        const QString words = reason.startsWith(kServerSessionsTakenMessage.section(QLatin1Char('%'), 0, 0))
            ? reason
            : kOtherDeskChangingMessage;
        if (failure.contains(words))
            return failure;
        return failure.isEmpty() ? words : failure + QStringLiteral("\r\n") + words;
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

QString FailureReason(const ConnectionObject& connection, const WriteResult& result)
{
    return result.failureReason.isEmpty() ? connection.firstErrorText() : result.failureReason;
}

void WordFailure(const ConnectionObject& connection, const FailureWording& wording, WriteResult& result)
{
    const QString reason = FailureReason(connection, result);
    result.message =
        WriteFailureMessage(connection, wording.withReason ? wording.failed + reason : wording.failed, wording.toCheck);
    result.tone = wording.tone;
}

bool ChangeOneRow(ConnectionObject& connection, const QString& sql, const QVariantList& values, WriteResult& result,
                  const QString& gone, WriteResult::Tone tone)
{
    bool missing = false;
    if (ExecuteOneRow(connection, sql, values, missing))
        return true;
    if (missing)
        result.refuse(gone, tone);
    return false;
}

WriteResult WriteRowChange(ConnectionObject& connection, const QString& sql, const QVariantList& values,
                           const QString& gone, const FailureWording& failure,
                           const std::function<bool(WriteResult& result)>& first)
{
    return WriteInTransaction(connection, failure, [&](WriteResult& result) {
        return (!first || first(result)) && ChangeOneRow(connection, sql, values, result, gone);
    });
}

Lookup<QString> DrawNumber(ConnectionObject& connection, const NumberSeries& series)
{
    return MakeNewNumber(connection, series.key, series.prefix, series.digits, true, series.table, true,
                         series.column);
}

AddResult AddNumberedRow(ConnectionObject& connection, const NumberSeries& series,
                         const std::function<bool(const QString& code, WriteResult& result)>& insert,
                         const FailureWording& failure, const std::function<bool(WriteResult& result)>& first)
{
    AddResult result = WriteInTransaction<AddResult>(connection, failure, [&](AddResult& added) {
        if (first && !first(added))
            return false;
        const Lookup<QString> number = DrawNumber(connection, series);
        if (!added.heed(number))
            return false;
        added.code = number.value();
        return insert(added.code, added);
    });
    if (!result.stored)
        result.code.clear();
    return result;
}
