#include "documents/RequisitionData.h"

#include "masterdata/MasterDataSql.h"
#include "platform/data/Transaction.h"

namespace {
constexpr int kRequisitionKind = 4;
}  // namespace

WriteResult InsertRequisition(ConnectionObject& connection, const RequisitionHeader& header,
                              const std::vector<RequisitionLine>& lines)
{
    int failedLine = -1;  // the line that failed; -1: the header or the transaction
    WriteResult result;
    result.stored = RunInTransaction(connection, [&] {
        failedLine = -1;
        if (!connection.execute(
                QStringLiteral("INSERT INTO 申领单据 (编号, 经手人, 申请人, 操作时间, 用户时间, 单据类型, 备注, 状态) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                {TextOrNull(header.number), TextOrNull(header.handler), TextOrNull(header.applicant),
                 header.savedAt, header.date, kRequisitionKind, TextOrNull(header.remark)}))
            return false;
        const QString line = QStringLiteral(
            "INSERT INTO 申领明细 (单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, 发票号) "
            "VALUES (?, ?, ?, ?, ?, 0, ?, ?, NULL)");
        for (int i = 0; i < int(lines.size()); ++i) {
            const RequisitionLine& l = lines[size_t(i)];
            if (!connection.execute(line, {TextOrNull(header.number), TextOrNull(l.goods), l.quantity, l.price,
                                           TextOrNull(l.note), kRequisitionKind, header.savedAt})) {
                failedLine = i;
                return false;
            }
        }
        return true;
    });
    if (result.stored) {
        result.message = QStringLiteral("申领单据提交成功！");
        return result;
    }
    const QString step = failedLine < 0 ? QStringLiteral("保存库单信息出错！")
                                        : QStringLiteral("提交申领商品信息'%1'出错！").arg(lines[size_t(failedLine)].name);
    const QString error = connection.firstErrorText();
    result.message = WriteFailureMessage(connection, error.isEmpty() ? step : step + QStringLiteral("\r\n") + error,
                                         DocumentToCheck(header.number));
    return result;
}
