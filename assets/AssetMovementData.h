#pragma once
// The writes of the asset movement windows: the transfer, the clearing, the
// deletion and the repair (the windows read their asset with ReadAsset,
// assets/AssetCardData.h). Every value is bound; empty texts are stored as
// NULL. Each write runs in one transaction of its own, which first locks
// the asset's row and reads its state again: what the window showed when it
// opened is no evidence; an asset row the change then finds gone is a
// refusal, in the words of a row gone (AssetRowGoneMessage of what the
// write says when it fails). A failed write is rolled back before the
// caller hears of it, so the caller speaks only after the transaction has
// ended; one that met another desk's transaction is run again.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QString>

class SqlDialect;

// A transfer as the window holds it: the numbers picked (empty: none) and
// the texts shown, which the transfer log records.
struct AssetTransferInput {
    QString assetNumber;
    QString newDepartment;  // the department or company picked ("" none)
    QString newUser;        // the employee picked ("" none)
    QString newPlace;       // the storage place picked ("" none)
    QString oldUserName;
    QString newUserName;
    QString oldPlaceName;
    QString newPlaceName;
    QString oldDepartmentName;
    QString newDepartmentName;
    QString usage;
    QString operatorName;
    QString remark;
};

// Moves the asset in one transaction: a 转移日志 row, then the asset row.
// With neither a department nor a person picked the asset keeps its
// department and user; with a person but no department it keeps its
// department; without a place it keeps its place; with nothing picked
// nothing is written (refused). A new department brings the company at the
// top of its chain into 公司编号. The log's 现… columns record what the
// asset then holds (the kept values' names where nothing new was picked).
// Only an asset still in use (状态 0 or 1) is moved, and only to a place
// that is still there. Not stored, the message names the step that failed;
// stored, it is the confirmation.
WriteResult TransferAsset(ConnectionObject& db, const AssetTransferInput& input);

// A clearing as the window holds it.
struct AssetClearingInput {
    QString assetNumber;
    QString assetName;
    QString operatorName;
    QDate operationDate;  // the date box
    QString method;       // 清理方式, as chosen or typed
    QString reason;
    QString clearedBy;    // the clearing person's name
};

// Sets the asset's 状态 to 3 and writes its 清理日志 row, with the system
// log line logLine, in one transaction. The asset must still be in use
// (状态 0 or 1) and have no loan not yet returned (refused, saying which).
// A system log line that cannot be written does not stop the clearing: its
// text is the result's logError. Stored, there is no message.
WriteResult ClearAssetRow(ConnectionObject& db, const AssetClearingInput& input, const QString& logLine);

// Sets the asset's 状态 to 2 and writes its 删除日志 row in one
// transaction, on the same conditions as the clearing.
WriteResult DeleteAssetRow(ConnectionObject& db, const QString& assetNumber, const QString& assetName,
                           const QString& operatorName, const QString& reason);

// A repair as the window holds it.
struct AssetRepairInput {
    QString assetNumber;
    QDate repairDate;
    QString reason;
    QString cost;  // as typed: empty for none
    QString description;
    QString applicant;  // the employee number ("" none)
    QString remark;
    QString department;  // the asset's using department (or company) number
};

// Why the typed repair cost cannot be stored (no number, or past the
// engine's largest figure), in the words InsertAssetRepair gives after
// "保存失败！"; empty when it can (an empty text stores NULL). The repair
// window says the same when the box is left.
QString RepairCostRefusal(const QString& typed, const SqlDialect& dialect);

// Writes the 维修信息 row of an asset still in use (状态 0 or 1), in one
// transaction, the cost at its four places. Refused when the cost cannot
// be stored (RepairCostRefusal) or the asset is gone or no longer in use
// (nothing written). Not stored, the message is
// "保存失败！" with the reason; stored, it is the confirmation.
WriteResult InsertAssetRepair(ConnectionObject& db, const AssetRepairInput& input);
