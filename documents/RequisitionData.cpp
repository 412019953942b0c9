#include "documents/RequisitionData.h"

#include "masterdata/MasterDataSql.h"

namespace {
constexpr int kRequisitionKind = 4;

bool fail(ConnectionObject& connection, int line, RequisitionFailure* failure)
{
    const QString error = connection.firstErrorText();
    if (connection.inTransaction())
        connection.rollbackTrans();
    if (failure)
        *failure = {line, error};
    return false;
}
}  // namespace

bool InsertRequisition(ConnectionObject& connection, const RequisitionHeader& header,
                       const std::vector<RequisitionLine>& lines, RequisitionFailure* failure)
{
    if (!connection.beginTrans())
        return fail(connection, -1, failure);
    if (!connection.execute(QStringLiteral("INSERT INTO 申领单据 (编号, 经手人, 申请人, 操作时间, 用户时间, 单据类型, 备注, 状态) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                            {TextOrNull(header.number), TextOrNull(header.handler), TextOrNull(header.applicant),
                             header.savedAt, header.date, kRequisitionKind, TextOrNull(header.remark)}))
        return fail(connection, -1, failure);
    const QString line = QStringLiteral(
        "INSERT INTO 申领明细 (单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, 发票号) "
        "VALUES (?, ?, ?, ?, ?, 0, ?, ?, NULL)");
    for (int i = 0; i < int(lines.size()); ++i) {
        const RequisitionLine& l = lines[size_t(i)];
        if (!connection.execute(line, {TextOrNull(header.number), TextOrNull(l.goods), l.quantity, l.price,
                                       TextOrNull(l.note), kRequisitionKind, header.savedAt}))
            return fail(connection, i, failure);
    }
    if (!connection.commitTrans())
        return fail(connection, -1, failure);
    return true;
}
