#pragma once
// The SQL of the asset card: loading an asset, saving it with its backups.

#include "assets/AssetFiles.h"
#include "assets/AssetRowGone.h"
#include "core/DataAccess.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QDate>
#include <QList>
#include <QString>

class GridObject;
class SqlDialect;

// The company at the top of the chain of a company or department number; a
// company gives itself, a number found in neither table itself. Failed,
// with the reason, when the query fails.
Lookup<QString> FindTopCompany(ConnectionObject& db, const QString& number);

// 固定资产.状态 of an asset no write may change any more (cleared, deleted)
// is above this; 0 awaiting review and 1 in use are still on the books.
inline constexpr int kLastStateInUse = 1;

// The asset's 状态 read inside the caller's transaction with its row locked
// until the transaction ends, so that what a write checks cannot change
// before it commits: found; none when there is no such asset; failed, with
// the reason, when the read failed.
Lookup<int> LockAssetState(ConnectionObject& db, const QString& asset);

// What to check of an asset when a write's outcome is unknown
// (WriteFailureMessage): "固定资产 GDZC2026000001".
inline QString AssetToCheck(const QString& asset) { return QStringLiteral("固定资产 ") + asset; }

// Why a write is refused for an asset no longer in use (its state above
// kLastStateInUse), for the action named (转移, 维修, 修改, ...):
// "固定资产 GDZC2026000001 已清理,不能转移！".
QString AssetNotInUseMessage(const QString& asset, int state, const QString& action);

// Inside a write's transaction: the asset's row locked (LockAssetState) and
// the asset still in use. Passed; refused when the row is gone
// (AssetRowGoneMessage of failed, what the write says when it cannot be
// done) or the asset is no longer in use (AssetNotInUseMessage of action);
// failed, with the reason, when the read failed.
Check HoldAssetInUse(ConnectionObject& db, const QString& asset, const QString& action, const QString& failed);

// An asset write in a transaction of its own, as CommitWrittenWork runs it
// (afresh after a clash with another desk): work does its statements on
// this try's result and returns true when all of them went through, false
// to give up, refused through the result or failed. A failure is worded
// when its try ends (WordFailure) as failure says: work points it at the
// words of the step that failed, and each try starts from the words given.
// Saved once committed; a BEGIN or COMMIT that failed is worded by the words
// given. Nothing is said: the caller shows the result.
template <class Result = WriteResult, class Work>
Result CommitAssetWrite(ConnectionObject& db, FailureWording& failure, const Work& work)
{
    const FailureWording given = failure;
    Result result;
    const bool ownWords = CommitWrittenWork(db, result, [&] {
        failure = given;
        Result tried;
        tried.written = work(tried);
        if (tried.outcome() == WriteResult::Outcome::Failed)
            WordFailure(db, failure, tried);
        return tried;
    });
    if (!ownWords) {
        result = Result();
        WordFailure(db, given, result);
    }
    return result;
}

// One asset as its windows show it (the card, the movement, loan, return,
// deletion and repair windows), each taking the fields it shows: every field
// as text ("" for NULL), figures by their digits (StoredFigureText), dates
// as "yyyy-MM-dd".
struct AssetRecord {
    QString number;
    QString goodsNumber;  // of the goods item found: "" when it is gone
    QString goodsName;    // the asset's name
    QString model;
    QString unit;
    QString quantity;
    QString unitPrice;
    QString total;
    QString supplier;
    QString userNumber;
    QString userName;
    QString usageState;
    QString source;
    QString departmentNumber;  // 使用部门编号 as stored
    QString departmentName;    // a department's name only
    // Who keeps the asset: the department, or else the company, its number
    // holds ("" for neither).
    QString keeperNumber;
    QString keeperName;
    QString storagePlace;
    QString residualValue;
    QString depreciationMethod;
    QString serviceLife;
    QString warrantyDate;
    QString productionDate;
    QString bookingDate;
    QString remark;
};

// Reads the asset of that number: found, none when there is no such asset,
// or failed with the database's reason.
Lookup<AssetRecord> ReadAsset(ConnectionObject& db, const QString& number);

// The joins that name, in a list of the rows of table (a table with a
// 资产编号), each row's asset (固定资产) and the asset's goods item
// (商品信息, whose 名称 is the asset's name); a row whose asset is gone
// stays in the list.
QString AssetOfRowJoin(const QString& table);

// A new asset number: "GDZC" + the year + a six-digit tail, not yet used in
// 固定资产. Failed, with the reason, when it could not be drawn.
Lookup<QString> DrawAssetNumber(ConnectionObject& db, const QDate& today);

// What a card save writes into the asset row, as the card holds it: texts as
// typed, numbers and dates as typed text (empty for none), the depreciation
// method as an index (-1 for none).
struct AssetCardInput {
    QString assetNumber;
    QString company;
    QString registrar;
    QString goodsNumber;
    QString model;
    QString supplier;
    QString productionDate;
    QString quantity;
    QString unitPrice;
    QString total;
    QString department;
    QString storagePlace;
    QString user;
    QString usageState;
    QString source;
    QString bookingDate;
    QString serviceLife;
    QString residualValue;
    QString remark;
    QString warrantyDate;
    int depreciationMethod = -1;
};

// Said when the quantity is empty, no number or not above 0 at the four
// places the row keeps.
inline const QString kNoAssetQuantityMessage = QStringLiteral("请设定固定资产的数量！！");
// Whether the typed quantity is a number above 0 at the four places kept.
bool AssetQuantityGiven(const QString& typed);

// The asset windows' words for a figure they cannot store, as read
// (ReadTypedFigure, ReadGridFigure) from the text: label +
// "不是有效的数字：" + the text for one that is no number, the words of a
// figure past the engine's largest for one too large; "" when it can be
// stored (or is empty).
QString AssetFigureRefusal(const QString& label, const TypedFigure& figure, const QString& text,
                           const SqlDialect& dialect);
// The same for a typed text.
QString AssetFigureRefusal(const QString& label, const QString& typed, const SqlDialect& dialect);

// Why the text typed into a number field of the card (a member of
// AssetCardInput: quantity, unitPrice, total, serviceLife, residualValue)
// cannot be stored, in the words StoreAssetCard refuses it with (after its
// heading); empty when it can, or when the text is empty. The card says
// the same when the field is left. The engine's dialect names its largest
// figure.
QString AssetCardFieldRefusal(QString AssetCardInput::*field, const QString& typed, const SqlDialect& dialect);

// Whether every typed number and date can be stored; false with the field
// and the value that cannot in *error. Empty ones are stored as NULL.
bool CheckAssetCardInput(const AssetCardInput& input, const SqlDialect& dialect, QString* error);

// The years a booking date may have, and the longest life. Assets are
// booked within living memory and the next lifetimes, and none lasts a
// century (the longest-lived class, buildings, is written off over 20 to 50
// years); a year like 0500 or a life of 2000 years is a slip of the
// keyboard, which would otherwise depreciate an asset over centuries.
inline const QDate kFirstBookingDay{1900, 1, 1};
inline const QDate kLastBookingDay{2100, 12, 31};
inline constexpr int kLongestLife = 100;

// Why a typed booking date or life is refused (StoreAssetCard refuses the
// save with it), or empty; a text that is no date or number is left to
// CheckAssetCardInput.
QString OutOfRangeCardField(const AssetCardInput& input);

// The heading of a card save's failure, and the words it is refused with
// when its asset row is gone (another desk deleted it meanwhile).
inline const QString kAssetCardSaveFailed = QStringLiteral("固定资产保存失败！错误信息:\r\n");
inline const QString kAssetCardGoneMessage = AssetRowGoneMessage(kAssetCardSaveFailed);

// Inside the caller's transaction, the asset row of a new asset. False when
// a typed number or date cannot be stored (CheckAssetCardInput: result is
// then refused, under kAssetCardSaveFailed, warning icon) or the statement
// failed, for example for a number already used.
bool InsertAssetRow(ConnectionObject& db, const AssetCardInput& input, WriteResult& result);
// Rewrites the asset row of input.assetNumber (its number, manufacturer and
// state stay), inside the caller's transaction. False as InsertAssetRow,
// or when the row is gone: result is then refused (kAssetCardGoneMessage).
bool UpdateAssetRow(ConnectionObject& db, const AssetCardInput& input, WriteResult& result);

// Copies the asset row as it stands into 资产修改备份 under the reference;
// false when it failed, or when the row is gone: result is then refused
// (kAssetCardGoneMessage).
bool BackupAssetRow(ConnectionObject& db, const QString& asset, const QString& reference, WriteResult& result);
// Copies the asset's accessories into 附属修改备份 under the reference (an
// asset without accessories copies none).
bool BackupAccessoryRows(ConnectionObject& db, const QString& asset, const QString& reference);

// A whole card save: the asset row as the card holds it (its company is
// found by the save), with what its tabs hold waiting.
struct AssetCardSave {
    AssetCardInput asset;
    bool existing = false;  // rewrite the asset (with backups) rather than add it
    QList<PendingPictureRecord> pictures;
    QList<PendingDocument> documents;       // their files are read by the save
    const GridObject* accessories = nullptr;  // the marked rows are written; none: nothing
    const GridObject* customItems = nullptr;
};

// What a card save did: stored, or the message to show (after the notice of
// a picture or document stored twice, when there is one); stored, the
// message is the confirmation.
struct AssetCardSaveResult : WriteResult {
    QString backupReference;  // the 备案号 of the copies of an existing asset
};

// Stores the card. First what the card holds is checked, in this order, and
// a refusal written nothing: a new asset's number must be given and not be
// taken, the goods, a quantity above zero and the department given, every
// number and date storable (CheckAssetCardInput); the company is the top of
// the department's chain, and the documents' files are read. Then one
// transaction: the goods item, storage place, usage state and source the
// card names are held against their delete (one gone refuses the save with
// its name); for an existing asset, its row is locked and must still be
// in use (HoldAssetInUse: a row gone altogether is refused in
// kAssetCardGoneMessage), and, as AddNumberedRow adds a row, a reference
// is drawn under which its row and accessories are copied into 资产修改备份
// and 附属修改备份 before it is rewritten; a new asset is added. Then the
// pictures, accessories, documents and custom items, whose savers refuse
// the save as they say. Any failure or refusal leaves nothing of the save;
// a clash with another desk runs it again. Nothing is shown: the caller
// shows the result.
AssetCardSaveResult StoreAssetCard(ConnectionObject& db, AssetCardSave save);
