#include "assets/AssetMovementData.h"

#include "assets/AssetCardData.h"
#include "assets/AssetLoanData.h"
#include "core/DataAccess.h"
#include "core/TypedFigures.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QStringList>
#include <QVariantList>

namespace {

QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// The refusal of a write whose asset row is gone (another desk deleted it
// meanwhile): what failed, then why.
QString assetGone(const QString& failed)
{
    return failed + QStringLiteral("\r\n") + kRowGoneMessage;
}

// What a clearing and a deletion say when they fail.
const QString kClearingFailed = QStringLiteral("资产清理出错了!");
const QString kDeletionFailed = QStringLiteral("资产删除出错了!");

// The condition of an asset still on the books (not cleared or deleted).
const QString kOnTheBooks = QStringLiteral(" AND COALESCE(状态, 0) <= 1");

// Inside a clearing's or deletion's transaction: locks the asset and
// checks that it is still in use and lent to no one. False with *result
// the refusal (failed: what the action says when it fails, the asset gone
// refused in the words of a row gone), or left a failure when a read
// failed.
bool mayTakeOffTheBooks(ConnectionObject& db, const QString& asset, const QString& action, const QString& failed,
                        WriteResult* result)
{
    const std::optional<int> state = LockAssetState(db, asset);
    if (!state)
        return false;
    if (*state == kNoSuchAsset) {
        *result = WriteResult::refused(assetGone(failed));
        return false;
    }
    if (*state > kLastStateInUse) {
        *result = WriteResult::refused(AssetNotInUseMessage(asset, *state, action));
        return false;
    }
    const std::optional<QStringList> loans = OpenLoansOf(db, asset);
    if (!loans)
        return false;
    if (!loans->isEmpty()) {
        *result = WriteResult::refused(QStringLiteral("固定资产 %1 还有借出未归还:%2,不能%3！")
                                           .arg(asset, loans->join(QStringLiteral("、")), action));
        return false;
    }
    return true;
}

// What a clearing or a deletion came to once its transaction is over: a
// failure is the step's (a log row not written) or else the action's.
WriteResult takenOffTheBooks(ConnectionObject& db, bool stored, WriteResult result, const QString& asset,
                             const QString& step, const QString& failed)
{
    result.stored = stored;
    if (result.outcome() == WriteResult::Outcome::Failed)
        result.message = WriteFailureMessage(db, step.isEmpty() ? failed : step, AssetToCheck(asset));
    return result;
}

}  // namespace

WriteResult TransferAsset(ConnectionObject& db, const AssetTransferInput& in)
{
    const bool departmentPicked = !in.newDepartment.isEmpty();
    const bool personPicked = !in.newUser.isEmpty();
    const bool placePicked = !in.newPlace.isEmpty();
    if (!departmentPicked && !personPicked && !placePicked)
        return WriteResult::refused(QStringLiteral("请选择转入部门、转交人员或存放地点！"));

    // The log records what the asset holds afterwards: what was picked, or
    // else what it kept.
    const QVariantList logValues{
        in.assetNumber,
        TextOrNull(in.oldUserName),
        TextOrNull(in.newUserName),
        TextOrNull(in.oldPlaceName),
        TextOrNull(placePicked ? in.newPlaceName : in.oldPlaceName),
        TextOrNull(in.oldDepartmentName),
        TextOrNull(departmentPicked ? in.newDepartmentName : in.oldDepartmentName),
        TextOrNull(in.usage),
        TextOrNull(in.operatorName),
        TextOrNull(in.remark.trimmed()),
    };
    const QString updateFailed = QStringLiteral("更新资产信息出错！");
    WriteResult result;
    QString step;  // the text of the step that failed
    const auto fail = [&step](const QString& message) {
        step = message;
        return false;
    };
    const auto refuse = [&result](const QString& message) {
        result = WriteResult::refused(message);
        return false;
    };
    result.stored = RunInTransaction(db, [&] {
        result = WriteResult();
        step.clear();
        // A cleared or deleted asset stays where it was; one gone
        // altogether cannot be changed.
        const std::optional<int> state = LockAssetState(db, in.assetNumber);
        if (!state)
            return fail(updateFailed);
        if (*state == kNoSuchAsset)
            return refuse(assetGone(updateFailed));
        if (*state > kLastStateInUse)
            return refuse(AssetNotInUseMessage(in.assetNumber, *state, QStringLiteral("转移")));
        if (!db.execute(QStringLiteral("INSERT INTO 转移日志 (资产编号, 原使用人, 接收人员, 原存放地点, 现存放地点, 原使用部门, "
                                       "现使用部门, 使用情况, 操作人员, 操作时间, 备注) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, GETDATE(), ?)"),
                        logValues))
            return fail(QStringLiteral("保存转移日志出错！"));

        QStringList sets;
        QVariantList values;
        if (departmentPicked) {
            // The company follows the department, as on the asset card.
            const Lookup<QString> company = FindTopCompany(db, in.newDepartment);
            if (!company.isFound())
                return fail(updateFailed);
            sets << QStringLiteral("使用部门编号 = ?") << QStringLiteral("公司编号 = ?");
            values << in.newDepartment << TextOrNull(company.value());
        }
        // A department picked without a person leaves the asset without a user.
        if (departmentPicked || personPicked) {
            sets << QStringLiteral("使用人编号 = ?");
            values << TextOrNull(in.newUser);
        }
        if (placePicked) {
            // Held against its delete on another desk; one gone is refused.
            const Check gone = HoldMasterRows(db, MasterRow::Warehouse, {in.newPlace}, {in.newPlaceName});
            if (gone.isFailed())
                return fail(updateFailed);
            if (gone.isRefused())
                return refuse(gone.words());
            sets << QStringLiteral("存放地点编号 = ?");
            values << in.newPlace;
        }
        values << in.assetNumber;
        if (!ChangeOneRow(db,
                          QStringLiteral("UPDATE 固定资产 SET ") + sets.join(QStringLiteral(", ")) +
                              QStringLiteral(" WHERE 资产编号 = ?"),
                          values, result, assetGone(updateFailed)))
            return fail(updateFailed);
        // What fails from here on is the commit.
        return true;
    });
    if (result.stored)
        result.message = QStringLiteral("固定资产转移成功！");
    else if (result.outcome() == WriteResult::Outcome::Failed)
        result.message = WriteFailureMessage(db, step.isEmpty() ? QStringLiteral("固定资产转移出错,请与管理员联系！") : step,
                                             AssetToCheck(in.assetNumber));
    return result;
}

WriteResult ClearAssetRow(ConnectionObject& db, const AssetClearingInput& in, const QString& logLine)
{
    WriteResult result;
    QString step;
    const bool cleared = RunInTransaction(db, [&] {
        result = WriteResult();
        step.clear();
        if (!mayTakeOffTheBooks(db, in.assetNumber, QStringLiteral("清理"), kClearingFailed, &result))
            return false;
        if (!ChangeOneRow(db, QStringLiteral("UPDATE 固定资产 SET 状态 = 3 WHERE 资产编号 = ?") + kOnTheBooks,
                          {in.assetNumber}, result, assetGone(kClearingFailed)))
            return false;
        if (!db.execute(QStringLiteral("INSERT INTO 清理日志 (资产编号, 资产名称, 操作人员, 操作日期, 清理日期, 清理方式, "
                                       "清理原因, 清理人员) VALUES (?, ?, ?, ?, GETDATE(), ?, ?, ?)"),
                        {TextOrNull(in.assetNumber), TextOrNull(in.assetName), TextOrNull(in.operatorName),
                         dateOrNull(in.operationDate), TextOrNull(in.method), TextOrNull(in.reason),
                         TextOrNull(in.clearedBy)})) {
            step = QStringLiteral("写清理日志出错了!");
            return false;
        }
        // A log line that fails does not undo the clearing (it runs under a
        // savepoint); its text is shown once the transaction has ended.
        WriteSystemLog(db, logLine, &result.logError);
        return true;
    });
    return takenOffTheBooks(db, cleared, result, in.assetNumber, step, kClearingFailed);
}

WriteResult DeleteAssetRow(ConnectionObject& db, const QString& assetNumber, const QString& assetName,
                           const QString& operatorName, const QString& reason)
{
    WriteResult result;
    QString step;
    const bool deleted = RunInTransaction(db, [&] {
        result = WriteResult();
        step.clear();
        if (!mayTakeOffTheBooks(db, assetNumber, QStringLiteral("删除"), kDeletionFailed, &result))
            return false;
        if (!ChangeOneRow(db, QStringLiteral("UPDATE 固定资产 SET 状态 = 2 WHERE 资产编号 = ?") + kOnTheBooks,
                          {assetNumber}, result, assetGone(kDeletionFailed)))
            return false;
        if (!db.execute(QStringLiteral("INSERT INTO 删除日志 (资产编号, 资产名称, 操作人员, 删除日期, 删除原因) "
                                       "VALUES (?, ?, ?, GETDATE(), ?)"),
                        {TextOrNull(assetNumber), TextOrNull(assetName), TextOrNull(operatorName),
                         TextOrNull(reason)})) {
            step = QStringLiteral("写删除日志出错了!");
            return false;
        }
        return true;
    });
    return takenOffTheBooks(db, deleted, result, assetNumber, step, kDeletionFailed);
}

QString RepairCostRefusal(const QString& typed, const SqlDialect& dialect)
{
    return AssetFigureRefusal(QStringLiteral("修理费用"), typed, dialect);
}

WriteResult InsertAssetRepair(ConnectionObject& db, const AssetRepairInput& in)
{
    // The message of a failure, with the reason: a cost that cannot be
    // stored, an asset cleared or deleted meanwhile, or the database's.
    const QString failed = QStringLiteral("保存失败！");
    if (const QString refusal = RepairCostRefusal(in.cost, db.dialect()); !refusal.isEmpty())
        return WriteResult::refused(WithReason(failed, refusal), WriteResult::Tone::Warning);
    const std::optional<Decimal> cost = ReadTypedFigure(in.cost, db.dialect()).value;
    WriteResult result;
    result.stored = RunInTransaction(db, [&] {
        result = WriteResult();
        const std::optional<int> state = LockAssetState(db, in.assetNumber);
        if (!state)
            return false;
        if (*state == kNoSuchAsset || *state > kLastStateInUse) {
            result = WriteResult::refused(
                WithReason(failed, AssetNotInUseMessage(in.assetNumber, *state, QStringLiteral("维修"))),
                WriteResult::Tone::Warning);
            return false;
        }
        return db.execute(QStringLiteral("INSERT INTO 维修信息 (资产编号, 修理日期, 修理原因, 修理费用, 修理描述, 申请人, 备注, "
                                         "登记时间, 部门编号) VALUES (?, ?, ?, ?, ?, ?, ?, GETDATE(), ?)"),
                          {TextOrNull(in.assetNumber), dateOrNull(in.repairDate), TextOrNull(in.reason),
                           cost ? cost->toParameter() : QVariant(), TextOrNull(in.description),
                           TextOrNull(in.applicant), TextOrNull(in.remark), TextOrNull(in.department)});
    });
    if (result.outcome() == WriteResult::Outcome::Refused)
        return result;
    if (!result.stored)
        return WriteResult::failed(WriteFailureMessage(db, WithReason(failed, db),
                                                       AssetToCheck(in.assetNumber)),
                                   WriteResult::Tone::Warning);
    result.message = QStringLiteral("维修信息保存成功。");
    return result;
}
