#include "assets/AssetMovementData.h"

#include "assets/AssetCardData.h"
#include "assets/AssetLoanData.h"
#include "core/DataAccess.h"
#include "core/TypedFigures.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"

#include <QStringList>
#include <QVariantList>

#include <optional>

namespace {

QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// What a clearing and a deletion say when they fail.
const QString kClearingFailed = QStringLiteral("资产清理出错了!");
const QString kDeletionFailed = QStringLiteral("资产删除出错了!");

// The words of a movement's step that failed (WordFailure): the step's
// own, without the reason.
FailureWording stepFailure(const QString& asset, const QString& failed)
{
    return {.failed = failed, .toCheck = AssetToCheck(asset), .withReason = false};
}

// Inside a clearing's or deletion's transaction: the asset locked, still in
// use and lent to no one. Passed; refused (failed: what the action says
// when it fails, the asset gone refused in the words of a row gone; a loan
// not returned named); failed when a read failed.
Check mayTakeOffTheBooks(ConnectionObject& db, const QString& asset, const QString& action, const QString& failed)
{
    const Check inUse = HoldAssetInUse(db, asset, action, failed);
    if (!inUse.hasPassed())
        return inUse;
    const Lookup<QStringList> loans = OpenLoansOf(db, asset);
    if (!loans.isFound())
        return Check::carried(loans);
    if (!loans.value().isEmpty())
        return Check::refused(QStringLiteral("固定资产 %1 还有借出未归还:%2,不能%3！")
                                  .arg(asset, loans.value().join(QStringLiteral("、")), action));
    return Check::passed();
}

// How an asset is taken off the books: its new 状态, the action and what
// it says when it fails, and the log row it leaves (with the words of its
// failure).
struct OffTheBooks {
    int state;
    QString action;
    QString failed;
    QString logSql;
    QVariantList logValues;
    QString logFailed;
};

// Clears or deletes the asset in one transaction of its own, as
// CommitAssetWrite runs it: the asset checked (mayTakeOffTheBooks), its
// 状态 set, its log row written, then (when one is given) the system log
// line, which does not stop the change when it fails (it runs under a
// savepoint; its text is the result's logError). A failure is the log
// row's or else the action's.
WriteResult takeOffTheBooks(ConnectionObject& db, const QString& asset, const OffTheBooks& how,
                            const std::optional<QString>& logLine = std::nullopt)
{
    FailureWording failure = stepFailure(asset, how.failed);
    return CommitAssetWrite(db, failure, [&](WriteResult& work) {
        if (!work.heed(mayTakeOffTheBooks(db, asset, how.action, how.failed)))
            return false;
        if (!ChangeOneRow(db, QStringLiteral("UPDATE 固定资产 SET 状态 = ? WHERE 资产编号 = ? AND COALESCE(状态, 0) <= 1"),
                          {how.state, asset}, work, AssetRowGoneMessage(how.failed)))
            return false;
        if (!db.execute(how.logSql, how.logValues)) {
            failure = stepFailure(asset, how.logFailed);
            return false;
        }
        if (logLine)
            WriteSystemLog(db, *logLine, &work.logError);
        return true;
    });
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
    // What fails outside the steps below is the commit.
    FailureWording failure = stepFailure(in.assetNumber, QStringLiteral("固定资产转移出错,请与管理员联系！"));
    const auto failAt = [&](const QString& step) {
        failure = stepFailure(in.assetNumber, step);
        return false;
    };
    WriteResult result = CommitAssetWrite(db, failure, [&](WriteResult& work) {
        // A cleared or deleted asset stays where it was; one gone
        // altogether cannot be changed.
        if (!work.heed(HoldAssetInUse(db, in.assetNumber, QStringLiteral("转移"), updateFailed)))
            return failAt(updateFailed);
        if (!db.execute(QStringLiteral("INSERT INTO 转移日志 (资产编号, 原使用人, 接收人员, 原存放地点, 现存放地点, 原使用部门, "
                                       "现使用部门, 使用情况, 操作人员, 操作时间, 备注) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, GETDATE(), ?)"),
                        logValues))
            return failAt(QStringLiteral("保存转移日志出错！"));

        QStringList sets;
        QVariantList values;
        if (departmentPicked) {
            // The company follows the department, as on the asset card.
            const Lookup<QString> company = FindTopCompany(db, in.newDepartment);
            if (!work.heed(company))
                return failAt(updateFailed);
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
            if (!work.heed(HoldMasterRows(db, MasterRow::Warehouse, {in.newPlace}, {in.newPlaceName})))
                return failAt(updateFailed);
            sets << QStringLiteral("存放地点编号 = ?");
            values << in.newPlace;
        }
        values << in.assetNumber;
        if (!ChangeOneRow(db,
                          QStringLiteral("UPDATE 固定资产 SET ") + sets.join(QStringLiteral(", ")) +
                              QStringLiteral(" WHERE 资产编号 = ?"),
                          values, work, AssetRowGoneMessage(updateFailed)))
            return failAt(updateFailed);
        return true;
    });
    if (result.stored)
        result.message = QStringLiteral("固定资产转移成功！");
    return result;
}

WriteResult ClearAssetRow(ConnectionObject& db, const AssetClearingInput& in, const QString& logLine)
{
    return takeOffTheBooks(db, in.assetNumber,
                           {3, QStringLiteral("清理"), kClearingFailed,
                            QStringLiteral("INSERT INTO 清理日志 (资产编号, 资产名称, 操作人员, 操作日期, 清理日期, 清理方式, "
                                           "清理原因, 清理人员) VALUES (?, ?, ?, ?, GETDATE(), ?, ?, ?)"),
                            {TextOrNull(in.assetNumber), TextOrNull(in.assetName), TextOrNull(in.operatorName),
                             dateOrNull(in.operationDate), TextOrNull(in.method), TextOrNull(in.reason),
                             TextOrNull(in.clearedBy)},
                            QStringLiteral("写清理日志出错了!")},
                           logLine);
}

WriteResult DeleteAssetRow(ConnectionObject& db, const QString& assetNumber, const QString& assetName,
                           const QString& operatorName, const QString& reason)
{
    return takeOffTheBooks(db, assetNumber,
                           {2, QStringLiteral("删除"), kDeletionFailed,
                            QStringLiteral("INSERT INTO 删除日志 (资产编号, 资产名称, 操作人员, 删除日期, 删除原因) "
                                           "VALUES (?, ?, ?, GETDATE(), ?)"),
                            {TextOrNull(assetNumber), TextOrNull(assetName), TextOrNull(operatorName),
                             TextOrNull(reason)},
                            QStringLiteral("写删除日志出错了!")});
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
    FailureWording failure{.failed = failed + QStringLiteral("\r\n"), .toCheck = AssetToCheck(in.assetNumber),
                           .tone = WriteResult::Tone::Warning};
    WriteResult result = CommitAssetWrite(db, failure, [&](WriteResult& work) {
        const Lookup<int> state = LockAssetState(db, in.assetNumber);
        if (state.isNone())
            return work.refuse(AssetRowGoneMessage(failed), WriteResult::Tone::Warning);
        if (!work.heed(state))
            return false;
        if (state.value() > kLastStateInUse)
            return work.refuse(
                WithReason(failed, AssetNotInUseMessage(in.assetNumber, state.value(), QStringLiteral("维修"))),
                WriteResult::Tone::Warning);
        return db.execute(QStringLiteral("INSERT INTO 维修信息 (资产编号, 修理日期, 修理原因, 修理费用, 修理描述, 申请人, 备注, "
                                         "登记时间, 部门编号) VALUES (?, ?, ?, ?, ?, ?, ?, GETDATE(), ?)"),
                          {TextOrNull(in.assetNumber), dateOrNull(in.repairDate), TextOrNull(in.reason),
                           cost ? cost->toParameter() : QVariant(), TextOrNull(in.description),
                           TextOrNull(in.applicant), TextOrNull(in.remark), TextOrNull(in.department)});
    });
    if (result.stored)
        result.message = QStringLiteral("维修信息保存成功。");
    return result;
}
