/*
 * Carries out the shared write routines: showing a result, wording a failed write, and the one-row
 * and numbered-row writes. runWrite wraps a work routine in RunInTransaction and starts a fresh
 * result on each try. It words the result only when the outcome is Failed, so a refusal keeps its
 * own words. WriteRowChange and AddNumberedRow both run through runWrite, and the shorter
 * AddNumberedRow adapts a one-argument insert to the longer one.
 */
#include "core/WriteResult.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
#include "platform/runtime/WindowRuntime.h"

void ShowWriteResult(const WriteResult& result)
{
    // Indexed by Tone's value (Information 0, Warning 1, Plain 2), so this order must follow the
    // enum's.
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
        // The sessions message is matched only by its text before its first '%', the part fixed
        // ahead of any filled-in value; any other lock timeout is worded as another desk's change.
        const QString words = reason.startsWith(kServerSessionsTakenMessage.section(QLatin1Char('%'), 0, 0))
            ? reason
            : kOtherDeskChangingMessage;
        // A failure that already holds these words is returned as it is, so they are not said
        // twice.
        if (failure.contains(words))
            return failure;
        return failure.isEmpty() ? words : failure + QStringLiteral("\r\n") + words;
    }
    // Any other failure kind keeps the caller's words unchanged.
    if (connection.transactionFailure() != FailureKind::OutcomeUnknown)
        return failure;
    // The data layer's text names nothing in particular; the server's words
    // after it stay.
    QString text = connection.firstErrorText();
    const QString general = OutcomeUnknownMessage();
    // Only the general opening is swapped for the one naming toCheck; a text that does not open
    // with it is replaced whole.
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
    // Only a statement that found no row refuses; any other failure leaves the result unrefused,
    // so runWrite words it as a failure after the transaction.
    if (missing)
        result.refuse(gone, tone);
    return false;
}

namespace {

// A write in a transaction of its own, run again after a clash with another
// desk: its result starts afresh each try; first (when given), then work,
// refuse through it or give up. Neither stored nor refused, the failure is
// worded.
template <class Result>
Result runWrite(ConnectionObject& connection, const FailureWording& failure,
                const std::function<bool(WriteResult& result)>& first, const std::function<bool(Result& result)>& work)
{
    Result result;
    // stored takes RunInTransaction's answer after the lambda's last reset, so a committed try
    // ends Saved.
    result.stored = RunInTransaction(connection, [&] {
        // Reset on every try, so a refusal, notice or failure reason from a try that clashed and
        // ran again does not carry over.
        result = Result();
        return (!first || first(result)) && work(result);
    });
    if (result.outcome() == WriteResult::Outcome::Failed)
        WordFailure(connection, failure, result);
    return result;
}

}  // namespace

WriteResult WriteRowChange(ConnectionObject& connection, const QString& sql, const QVariantList& values,
                           const QString& gone, const FailureWording& failure,
                           const std::function<bool(WriteResult& result)>& first)
{
    return runWrite<WriteResult>(connection, failure, first, [&](WriteResult& result) {
        return ChangeOneRow(connection, sql, values, result, gone);
    });
}

AddResult AddNumberedRow(ConnectionObject& connection, const NumberSeries& series,
                         const std::function<bool(const QString& code, WriteResult& result)>& insert,
                         const FailureWording& failure, const std::function<bool(WriteResult& result)>& first)
{
    AddResult result = runWrite<AddResult>(connection, failure, first, [&](AddResult& added) {
        const Lookup<QString> number = MakeNewNumber(connection, series.key, series.prefix, series.digits, true,
                                                     series.table, true, series.column);
        // A refused or failed draw gives up before insert runs; heed has already stored the
        // refusal or the failure's reason.
        if (!added.heed(number))
            return false;
        added.code = number.value();
        return insert(added.code, added);
    });
    // A drawn number is dropped unless the row was stored, so a refused or failed add never
    // reports one.
    if (!result.stored)
        result.code.clear();
    return result;
}

AddResult AddNumberedRow(ConnectionObject& connection, const NumberSeries& series,
                         const std::function<bool(const QString& code)>& insert, const FailureWording& failure,
                         const std::function<bool(WriteResult& result)>& first)
{
    // The adapted insert ignores the result it is handed, so it can give up but cannot refuse or
    // leave a notice.
    return AddNumberedRow(
        connection, series, [&](const QString& code, WriteResult&) { return insert(code); }, failure, first);
}
