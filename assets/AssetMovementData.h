#pragma once
// The SQL of the asset movement windows: the summary loader of the delete
// and repair windows, the transfer, the clearing, the deletion and the
// repair. Every value is bound; empty texts are stored as NULL. Each write
// runs in one transaction of its own, which first locks the asset's row and
// reads its state again: what the window showed when it opened is no
// evidence. A failed write is rolled back before the caller hears of it,
// so the caller speaks only after the transaction has ended; one that met
// another desk's transaction is run again.

#include "platform/data/DataLayer.h"

#include <QDate>
#include <QString>

// One asset as the delete and repair windows show it: the using
// department's name is a department's or else a company's; dates as
// "yyyy-MM-dd".
struct AssetSummaryRecord {
    QString goodsNumber;
    QString name;
    QString model;
    QString department;
    QString departmentNumber;
    QString bookingDate;
    QString warrantyDate;
};

// Reads the asset of that number. False when the query failed
// (firstErrorText()); *found tells whether the asset exists.
bool LoadAssetSummaryRecord(ConnectionObject& db, const QString& number, AssetSummaryRecord* record, bool* found);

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

enum class TransferOutcome {
    Done,
    NothingPicked,  // no department, person or place: nothing written
    NotInUse,       // cleared or deleted meanwhile, or the place picked is gone: refused (refusal)
    LogFailed,      // the 转移日志 row could not be written
    UpdateFailed,   // the asset could not be changed (or is gone)
    CommitFailed,   // the commit did not hold (or the transaction would not start)
};
struct TransferResult {
    TransferOutcome outcome = TransferOutcome::CommitFailed;
    QString refusal;  // with NotInUse: why, to be shown
};

// Moves the asset in one transaction: a 转移日志 row, then the asset row.
// With neither a department nor a person picked the asset keeps its
// department and user; with a person but no department it keeps its
// department; without a place it keeps its place. A new department brings
// the company at the top of its chain into 公司编号. The log's 现… columns
// record what the asset then holds (the kept values' names where nothing
// new was picked). The reason of a failure is in firstErrorText().
// Only an asset still in use (状态 0 or 1) is moved.
TransferResult TransferAsset(ConnectionObject& db, const AssetTransferInput& input);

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

enum class MovementOutcome {
    Done,
    Refused,       // no longer in use, or lent and not yet returned: refusal says which
    StateFailed,   // no such asset, or a statement on it failed
    LogFailed,     // the log row could not be written
    CommitFailed,  // the commit did not hold
};
struct MovementResult {
    MovementOutcome outcome = MovementOutcome::CommitFailed;
    QString refusal;  // with Refused: why, to be shown
};

// Sets the asset's 状态 to 3 and writes its 清理日志 row, with the system
// log line logLine, in one transaction. The asset must still be in use
// (状态 0 or 1) and have no loan not yet returned. A system log line that
// cannot be written does not stop the clearing: its text goes to
// *systemLogError, to be shown after the transaction.
MovementResult ClearAssetRow(ConnectionObject& db, const AssetClearingInput& input, const QString& logLine,
                             QString* systemLogError);

// Sets the asset's 状态 to 2 and writes its 删除日志 row in one
// transaction, on the same conditions as the clearing.
MovementResult DeleteAssetRow(ConnectionObject& db, const QString& assetNumber, const QString& assetName,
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

// Whether the typed repair cost can be stored: empty or a number.
bool RepairCostIsValid(const QString& typed);

// Writes the 维修信息 row of an asset still in use (状态 0 or 1). Refused
// when the cost is no number or the asset is gone or no longer in use
// (nothing written; refusal says why); StateFailed when the asset's row
// could not be read, LogFailed when the insert failed (firstErrorText()).
MovementResult InsertAssetRepair(ConnectionObject& db, const AssetRepairInput& input);
