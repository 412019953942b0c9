#include "assets/AssetMovementData.h"

#include "assets/AssetCardData.h"
#include "assets/AssetLoanData.h"
#include "core/DataAccess.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace {

QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// Runs the statement; false unless it changed exactly one row (the
// reason then in the connection).
bool changeOneRow(ConnectionObject& db, const QString& sql, const QVariantList& values, const QString& asset)
{
    return ChangeOneAssetRow(db, sql, values, QStringLiteral("资产编号为 %1 的固定资产不存在或已不在册").arg(asset));
}

// The condition of an asset still on the books (not cleared or deleted).
const QString kOnTheBooks = QStringLiteral(" AND COALESCE(状态, 0) <= 1");

// Inside a clearing's or deletion's transaction: locks the asset and
// checks that it is still in use and lent to no one. False with the
// refusal in *result, or with StateFailed when a read failed.
bool mayTakeOffTheBooks(ConnectionObject& db, const QString& asset, const QString& action, MovementResult* result)
{
    const std::optional<int> state = LockAssetState(db, asset);
    if (!state || *state == kNoSuchAsset) {
        if (state)
            db.setErrorText(QStringLiteral("资产编号为 %1 的固定资产不存在").arg(asset));
        result->outcome = MovementOutcome::StateFailed;
        return false;
    }
    if (*state > kLastStateInUse) {
        result->outcome = MovementOutcome::Refused;
        result->refusal = AssetNotInUseMessage(asset, *state, action);
        return false;
    }
    const std::optional<QStringList> loans = OpenLoansOf(db, asset);
    if (!loans) {
        result->outcome = MovementOutcome::StateFailed;
        return false;
    }
    if (!loans->isEmpty()) {
        result->outcome = MovementOutcome::Refused;
        result->refusal = QStringLiteral("固定资产 %1 还有借出未归还:%2,不能%3！")
                              .arg(asset, loans->join(QStringLiteral("、")), action);
        return false;
    }
    return true;
}

}  // namespace

bool LoadAssetSummaryRecord(ConnectionObject& db, const QString& number, AssetSummaryRecord* record, bool* found)
{
    *found = false;
    const SqlDialect& dialect = db.dialect();
    const QString sql =
        QStringLiteral("SELECT 固定资产.物品编号, 商品信息.名称 AS 资产名称, 固定资产.资产规格 AS 资产规格, "
                       "COALESCE(部门信息.名称, 公司信息.名称) AS 使用部门, "
                       "COALESCE(部门信息.编号, 公司信息.编号) AS 使用部门编号, %1 AS 入账日期, %2 AS 过保日期 "
                       "FROM 固定资产 "
                       "LEFT JOIN 部门信息 ON 固定资产.使用部门编号 = 部门信息.编号 "
                       "LEFT JOIN 公司信息 ON 固定资产.使用部门编号 = 公司信息.编号 "
                       "LEFT JOIN 商品信息 ON 固定资产.物品编号 = 商品信息.编号 "
                       "WHERE 固定资产.资产编号 = ?")
            .arg(dialect.dateText(QStringLiteral("固定资产.入帐日期")),
                 dialect.dateText(QStringLiteral("固定资产.过保日期")));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(sql, {number}))
        return false;
    if (!rs.hasRow())
        return true;
    *found = true;
    record->goodsNumber = rs.text(0);
    record->name = rs.text(1);
    record->model = rs.text(2);
    record->department = rs.text(3);
    record->departmentNumber = rs.text(4);
    record->bookingDate = rs.text(5);
    record->warrantyDate = rs.text(6);
    return true;
}

TransferResult TransferAsset(ConnectionObject& db, const AssetTransferInput& in)
{
    TransferResult result;
    const bool departmentPicked = !in.newDepartment.isEmpty();
    const bool personPicked = !in.newUser.isEmpty();
    const bool placePicked = !in.newPlace.isEmpty();
    if (!departmentPicked && !personPicked && !placePicked) {
        result.outcome = TransferOutcome::NothingPicked;
        return result;
    }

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
    const auto failed = [&result](TransferOutcome outcome) {
        result.outcome = outcome;
        return false;
    };
    const bool moved = RunInTransaction(db, [&] {
        result = TransferResult();
        // A cleared or deleted asset stays where it was; one gone
        // altogether cannot be changed.
        const std::optional<int> state = LockAssetState(db, in.assetNumber);
        if (!state)
            return failed(TransferOutcome::UpdateFailed);
        if (*state == kNoSuchAsset) {
            db.setErrorText(QStringLiteral("资产编号为 %1 的固定资产不存在").arg(in.assetNumber));
            return failed(TransferOutcome::UpdateFailed);
        }
        if (*state > kLastStateInUse) {
            result.refusal = AssetNotInUseMessage(in.assetNumber, *state, QStringLiteral("转移"));
            return failed(TransferOutcome::NotInUse);
        }
        if (!db.execute(QStringLiteral("INSERT INTO 转移日志 (资产编号, 原使用人, 接收人员, 原存放地点, 现存放地点, 原使用部门, "
                                       "现使用部门, 使用情况, 操作人员, 操作时间, 备注) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, GETDATE(), ?)"),
                        logValues))
            return failed(TransferOutcome::LogFailed);

        QStringList sets;
        QVariantList values;
        if (departmentPicked) {
            // The company follows the department, as on the asset card.
            bool ok = true;
            const QString company = FindTopCompany(db, in.newDepartment, &ok);
            if (!ok)
                return failed(TransferOutcome::UpdateFailed);
            sets << QStringLiteral("使用部门编号 = ?") << QStringLiteral("公司编号 = ?");
            values << in.newDepartment << TextOrNull(company);
        }
        // A department picked without a person leaves the asset without a user.
        if (departmentPicked || personPicked) {
            sets << QStringLiteral("使用人编号 = ?");
            values << TextOrNull(in.newUser);
        }
        if (placePicked) {
            // Held against its delete on another desk; one gone is refused.
            const std::optional<QString> gone = HoldMasterRows(db, MasterRow::Warehouse, {in.newPlace}, {in.newPlaceName});
            if (!gone)
                return failed(TransferOutcome::UpdateFailed);
            if (!gone->isEmpty()) {
                result.refusal = *gone;
                return failed(TransferOutcome::NotInUse);
            }
            sets << QStringLiteral("存放地点编号 = ?");
            values << in.newPlace;
        }
        values << in.assetNumber;
        if (!changeOneRow(db,
                          QStringLiteral("UPDATE 固定资产 SET ") + sets.join(QStringLiteral(", ")) +
                              QStringLiteral(" WHERE 资产编号 = ?"),
                          values, in.assetNumber))
            return failed(TransferOutcome::UpdateFailed);
        // What fails from here on is the commit.
        return true;
    });
    if (moved)
        result.outcome = TransferOutcome::Done;
    return result;
}

MovementResult ClearAssetRow(ConnectionObject& db, const AssetClearingInput& in, const QString& logLine,
                             QString* systemLogError)
{
    MovementResult result;
    const bool cleared = RunInTransaction(db, [&] {
        result = MovementResult();
        systemLogError->clear();
        if (!mayTakeOffTheBooks(db, in.assetNumber, QStringLiteral("清理"), &result))
            return false;
        if (!changeOneRow(db, QStringLiteral("UPDATE 固定资产 SET 状态 = 3 WHERE 资产编号 = ?") + kOnTheBooks,
                          {in.assetNumber}, in.assetNumber)) {
            result.outcome = MovementOutcome::StateFailed;
            return false;
        }
        if (!db.execute(QStringLiteral("INSERT INTO 清理日志 (资产编号, 资产名称, 操作人员, 操作日期, 清理日期, 清理方式, "
                                       "清理原因, 清理人员) VALUES (?, ?, ?, ?, GETDATE(), ?, ?, ?)"),
                        {TextOrNull(in.assetNumber), TextOrNull(in.assetName), TextOrNull(in.operatorName),
                         dateOrNull(in.operationDate), TextOrNull(in.method), TextOrNull(in.reason),
                         TextOrNull(in.clearedBy)})) {
            result.outcome = MovementOutcome::LogFailed;
            return false;
        }
        // A log line that fails does not undo the clearing (it runs under a
        // savepoint); its text is shown once the transaction has ended.
        WriteSystemLog(logLine, systemLogError);
        return true;
    });
    if (cleared)
        result.outcome = MovementOutcome::Done;
    return result;
}

MovementResult DeleteAssetRow(ConnectionObject& db, const QString& assetNumber, const QString& assetName,
                              const QString& operatorName, const QString& reason)
{
    MovementResult result;
    const bool deleted = RunInTransaction(db, [&] {
        result = MovementResult();
        if (!mayTakeOffTheBooks(db, assetNumber, QStringLiteral("删除"), &result))
            return false;
        if (!changeOneRow(db, QStringLiteral("UPDATE 固定资产 SET 状态 = 2 WHERE 资产编号 = ?") + kOnTheBooks,
                          {assetNumber}, assetNumber)) {
            result.outcome = MovementOutcome::StateFailed;
            return false;
        }
        if (!db.execute(QStringLiteral("INSERT INTO 删除日志 (资产编号, 资产名称, 操作人员, 删除日期, 删除原因) "
                                       "VALUES (?, ?, ?, GETDATE(), ?)"),
                        {TextOrNull(assetNumber), TextOrNull(assetName), TextOrNull(operatorName),
                         TextOrNull(reason)})) {
            result.outcome = MovementOutcome::LogFailed;
            return false;
        }
        return true;
    });
    if (deleted)
        result.outcome = MovementOutcome::Done;
    return result;
}

bool RepairCostIsValid(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

MovementResult InsertAssetRepair(ConnectionObject& db, const AssetRepairInput& in)
{
    MovementResult result;
    if (!RepairCostIsValid(in.cost)) {
        result.outcome = MovementOutcome::Refused;
        result.refusal = QStringLiteral("修理费用不是有效的数字：") + in.cost;
        return result;
    }
    const QString cost = in.cost.trimmed();
    const bool saved = RunInTransaction(db, [&] {
        result = MovementResult();
        const std::optional<int> state = LockAssetState(db, in.assetNumber);
        if (!state) {
            result.outcome = MovementOutcome::StateFailed;
            return false;
        }
        if (*state == kNoSuchAsset || *state > kLastStateInUse) {
            result.outcome = MovementOutcome::Refused;
            result.refusal = AssetNotInUseMessage(in.assetNumber, *state, QStringLiteral("维修"));
            return false;
        }
        if (!db.execute(QStringLiteral("INSERT INTO 维修信息 (资产编号, 修理日期, 修理原因, 修理费用, 修理描述, 申请人, 备注, "
                                       "登记时间, 部门编号) VALUES (?, ?, ?, ?, ?, ?, ?, GETDATE(), ?)"),
                        {TextOrNull(in.assetNumber), dateOrNull(in.repairDate), TextOrNull(in.reason),
                         cost.isEmpty() ? QVariant() : QVariant(cost.toDouble()), TextOrNull(in.description),
                         TextOrNull(in.applicant), TextOrNull(in.remark), TextOrNull(in.department)})) {
            result.outcome = MovementOutcome::LogFailed;
            return false;
        }
        return true;
    });
    if (saved)
        result.outcome = MovementOutcome::Done;
    return result;
}
