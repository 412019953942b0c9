#include "documents/RequisitionData.h"

#include "masterdata/MasterDataSql.h"
#include "platform/data/Transaction.h"

namespace {
constexpr int kRequisitionKind = 4;
}  // namespace

bool InsertRequisition(ConnectionObject& connection, const RequisitionHeader& header,
                       const std::vector<RequisitionLine>& lines, RequisitionFailure* failure)
{
    int failedLine = -1;
    if (RunInTransaction(connection, [&] {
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
        }))
        return true;
    if (failure)
        *failure = {failedLine, connection.firstErrorText()};
    return false;
}
