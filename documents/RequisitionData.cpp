/*
 * Stores one requisition. Inside CommitWrittenWork the header row is inserted first, then one row
 * per line; each line is bound to the header's number and save time. The first statement that
 * fails ends the work and names its step. The outcome then becomes either the confirmation or a
 * failure message.
 */
#include "documents/RequisitionData.h"

#include "masterdata/MasterDataSql.h"

namespace {
// Written into 单据类型 of the header and of every line, so both tables carry the same kind.
constexpr int kRequisitionKind = 4;
}  // namespace

WriteResult InsertRequisition(ConnectionObject& connection, const RequisitionHeader& header,
                              const std::vector<RequisitionLine>& lines)
{
    const QString headerFailed = QStringLiteral("保存库单信息出错！");
    WriteResult result;
    const bool ownWords = CommitWrittenWork(connection, result, [&] {
        // A step that fails names itself, with the server's reason.
        WriteResult work;
        // The lambda stores the message in work and returns it, so each return fail(...) ends the
        // work with written still false.
        const auto fail = [&](const QString& step) {
            work.message = WithReason(step, connection);
            return work;
        };
        if (!connection.execute(
                QStringLiteral("INSERT INTO 申领单据 (编号, 经手人, 申请人, 操作时间, 用户时间, 单据类型, 备注, 状态) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                {TextOrNull(header.number), TextOrNull(header.handler), TextOrNull(header.applicant),
                 header.savedAt, header.date, kRequisitionKind, TextOrNull(header.remark)}))
            return fail(headerFailed);
        const QString line = QStringLiteral(
            "INSERT INTO 申领明细 (单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, 发票号) "
            "VALUES (?, ?, ?, ?, ?, 0, ?, ?, NULL)");
        // With no lines only the header is inserted. A line whose insert fails stops the loop and
        // is named by its goods name, not its code.
        for (const RequisitionLine& l : lines)
            if (!connection.execute(line, {TextOrNull(header.number), TextOrNull(l.goods), l.quantity, l.price,
                                           TextOrNull(l.note), kRequisitionKind, header.savedAt}))
                return fail(QStringLiteral("提交申领商品信息'%1'出错！").arg(l.name));
        work.written = true;
        return work;
    });
    // On success the message is replaced by the confirmation.
    if (result.stored) {
        result.message = QStringLiteral("申领单据提交成功！");
        return result;
    }
    // BEGIN or COMMIT failed: said under the header's words.
    const QString failure = ownWords ? result.message : WithReason(headerFailed, connection);
    // A failure never reports the document as written. The final text comes from
    // WriteFailureMessage, which is given the number as the document to check.
    result.written = false;
    result.message = WriteFailureMessage(connection, failure, DocumentToCheck(header.number));
    return result;
}
