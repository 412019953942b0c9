#include "assets/AssetCardData.h"

#include "assets/AssetItems.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

namespace {

// An empty text is stored as NULL.
QVariant textValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

struct TypedField {
    const char* label;
    QString AssetCardInput::*member;
    bool date;
};

const TypedField kTypedFields[] = {
    {"生产日期", &AssetCardInput::productionDate, true}, {"数量", &AssetCardInput::quantity, false},
    {"单价", &AssetCardInput::unitPrice, false},         {"总值", &AssetCardInput::total, false},
    {"入账日期", &AssetCardInput::bookingDate, true},    {"使用年限", &AssetCardInput::serviceLife, false},
    {"净残值", &AssetCardInput::residualValue, false},   {"过保日期", &AssetCardInput::warrantyDate, true},
};

// Why a typed life is past the longest, or empty.
QString lifeOutOfRange(const QString& typed)
{
    const std::optional<Decimal> life = Decimal::fromTyped(typed);
    if (life && (life->isNegative() || *life > Decimal::fromUnits(kLongestLife, 0)))
        return QStringLiteral("使用年限须在0至%1年之间：%2").arg(kLongestLife).arg(typed);
    return QString();
}

QVariant date(const QString& typed)
{
    return TypedDateValue(typed).value_or(QVariant());
}

// The values both the insert and the update write, in this order, checked
// values as they are bound (numbers at the four places the row keeps, NULL
// when empty); false when a typed value cannot be stored, result refused
// as the card save refuses it before its transaction.
bool rowValues(const SqlDialect& dialect, const AssetCardInput& in, QVariantList* values, WriteResult& result)
{
    QString error;
    if (!CheckAssetCardInput(in, dialect, &error))
        return result.refuse(kAssetCardSaveFailed + error, WriteResult::Tone::Warning);
    *values = {textValue(in.company),
               textValue(in.registrar),
               textValue(in.goodsNumber),
               textValue(in.model),
               textValue(in.supplier),
               date(in.productionDate),
               TypedMoneyParameter(in.quantity),
               TypedMoneyParameter(in.unitPrice),
               TypedMoneyParameter(in.total),
               textValue(in.department),
               textValue(in.storagePlace),
               textValue(in.user),
               textValue(in.usageState),
               textValue(in.source),
               date(in.bookingDate),
               TypedMoneyParameter(in.serviceLife),
               TypedMoneyParameter(in.residualValue),
               textValue(in.remark),
               date(in.warrantyDate),
               in.depreciationMethod};
    return true;
}

// Inside the save's transaction: holds the goods item, storage place,
// usage state and source the card names. Passed when all are there;
// refused, naming the first one gone; failed when a look-up failed.
Check holdCardReferences(ConnectionObject& db, const AssetCardInput& in)
{
    const struct {
        MasterRow kind;
        const QString& code;
    } named[] = {{MasterRow::Goods, in.goodsNumber},
                 {MasterRow::Warehouse, in.storagePlace},
                 {MasterRow::UsageState, in.usageState},
                 {MasterRow::AssetSource, in.source}};
    for (const auto& n : named) {
        const Check gone = HoldMasterRows(db, n.kind, {n.code});
        if (!gone.hasPassed())
            return gone;
    }
    return Check::passed();
}

// The goods item of the asset (固定资产) a statement reads: its name is the
// asset's name.
const QString kGoodsOfAsset = QStringLiteral("LEFT JOIN 商品信息 ON 商品信息.编号 = 固定资产.物品编号");

}  // namespace

Lookup<int> LockAssetState(ConnectionObject& db, const QString& asset)
{
    return LookUpRow(db,
                     QStringLiteral("SELECT COALESCE(状态, 0) AS 状态 FROM 固定资产 WHERE 资产编号 = ?") +
                         db.dialect().forUpdate(),
                     {asset}, [](RecordsetObject& rs) { return rs.value(0).toInt(); });
}

QString AssetNotInUseMessage(const QString& asset, int state, const QString& action)
{
    const QString standing = state == 3   ? QStringLiteral("已清理")
                             : state == 2 ? QStringLiteral("已删除")
                                          : QStringLiteral("已不在册");
    return QStringLiteral("固定资产 %1 %2,不能%3！").arg(asset, standing, action);
}

Check HoldAssetInUse(ConnectionObject& db, const QString& asset, const QString& action, const QString& failed)
{
    const Lookup<int> state = LockAssetState(db, asset);
    if (state.isNone())
        return Check::refused(AssetRowGoneMessage(failed));
    if (!state.isFound())
        return Check::carried(state);
    if (state.value() > kLastStateInUse)
        return Check::refused(AssetNotInUseMessage(asset, state.value(), action));
    return Check::passed();
}

Lookup<QString> FindTopCompany(ConnectionObject& db, const QString& number)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(OrganisationTreeSql()))
        return Lookup<QString>::failedOn(db);
    // The first row of each number counts.
    QHash<QString, QString> parentOf;
    for (const QVariantList& row : rs.rows()) {
        const QString code = VariantToText(row.value(1));
        if (!parentOf.contains(code))
            parentOf.insert(code, VariantToText(row.value(3)));
    }
    QString current = number;
    QSet<QString> seen;
    while (parentOf.contains(current)) {
        const QString parent = parentOf.value(current);
        if (parent == QLatin1String("0"))
            return Lookup<QString>::found(current);
        // A chain that leads back into itself has no company on top.
        seen.insert(current);
        if (seen.contains(parent))
            return Lookup<QString>::found(current);
        current = parent;
    }
    return Lookup<QString>::found(current);
}

Lookup<AssetRecord> ReadAsset(ConnectionObject& db, const QString& number)
{
    const SqlDialect& dialect = db.dialect();
    // The columns in the order of AssetRecord's fields.
    const QString sql =
        QStringLiteral(
            "SELECT 固定资产.资产编号, 商品信息.编号 AS 物品编号, 商品信息.名称 AS 物品名称, 固定资产.资产规格 AS 规格, "
            "商品信息.单位, 固定资产.资产数量, 固定资产.资产单价, 固定资产.资产总价, 固定资产.供应商, "
            "使用人员.编号 AS 使用人编号, 使用人员.名称 AS 使用人名称, 固定资产.使用情况编号, "
            "固定资产.资产来源 AS 资产来源编号, 固定资产.使用部门编号, 部门信息.名称 AS 使用部门名称, "
            "COALESCE(部门信息.编号, 公司信息.编号) AS 保管编号, COALESCE(部门信息.名称, 公司信息.名称) AS 保管名称, "
            "固定资产.存放地点编号, 固定资产.净残值, 固定资产.折旧方式, 固定资产.预计使用年限, %1 AS 过保日期, "
            "%2 AS 生产日期, %3 AS 入账日期, 固定资产.备注 "
            "FROM 固定资产 "
            "LEFT JOIN 部门信息 ON 固定资产.使用部门编号 = 部门信息.编号 "
            "LEFT JOIN 公司信息 ON 固定资产.使用部门编号 = 公司信息.编号 ")
            .arg(dialect.dateText(QStringLiteral("固定资产.过保日期")),
                 dialect.dateText(QStringLiteral("固定资产.出厂日期")),
                 dialect.dateText(QStringLiteral("固定资产.入帐日期")))
        + kGoodsOfAsset
        + QStringLiteral(" LEFT JOIN 员工信息 AS 使用人员 ON 固定资产.使用人编号 = 使用人员.编号 "
                         "WHERE 固定资产.资产编号 = ?");
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(sql, {number}))
        return Lookup<AssetRecord>::failedOn(db);
    if (!rs.hasRow())
        return Lookup<AssetRecord>::none();
    // Column by column (a braced list is read left to right); figures by
    // their digits, as the row keeps them: what the card shows is what it
    // stores again.
    int column = 0;
    const auto text = [&] { return rs.text(column++); };
    const auto figure = [&] { return StoredFigureText(rs, column++); };
    return Lookup<AssetRecord>::found(
        {.number = text(), .goodsNumber = text(), .goodsName = text(), .model = text(), .unit = text(),
         .quantity = figure(), .unitPrice = figure(), .total = figure(), .supplier = text(), .userNumber = text(),
         .userName = text(), .usageState = text(), .source = text(), .departmentNumber = text(),
         .departmentName = text(), .keeperNumber = text(), .keeperName = text(), .storagePlace = text(),
         .residualValue = figure(), .depreciationMethod = text(), .serviceLife = figure(), .warrantyDate = text(),
         .productionDate = text(), .bookingDate = text(), .remark = text()});
}

QString AssetOfRowJoin(const QString& table)
{
    return QStringLiteral("LEFT JOIN 固定资产 ON 固定资产.资产编号 = ") + table + QStringLiteral(".资产编号 ") + kGoodsOfAsset;
}

Lookup<QString> DrawAssetNumber(ConnectionObject& db, const QDate& today)
{
    return MakeNewNumber(db, QStringLiteral("固定资产编号"), QStringLiteral("GDZC") + today.toString(QStringLiteral("yyyy")),
                         6, true, QStringLiteral("固定资产"), true, QStringLiteral("资产编号"));
}

bool AssetQuantityGiven(const QString& typed)
{
    return TypedMoneyOrZero(typed) > Decimal();
}

namespace {

// What the row cannot take of a typed field; with the card's own rules
// also a quantity not above 0 and a life past the longest.
QString fieldRefusal(const TypedField& field, const QString& typed, const SqlDialect& dialect, bool withRules)
{
    if (typed.trimmed().isEmpty())
        return QString();
    const QString label = QString::fromUtf8(field.label);
    if (field.date)
        return TypedDateValue(typed) ? QString() : label + QStringLiteral("不是有效的日期：") + typed;
    if (withRules && field.member == &AssetCardInput::quantity && !AssetQuantityGiven(typed))
        return kNoAssetQuantityMessage;
    if (QString refusal = AssetFigureRefusal(label, typed, dialect); !refusal.isEmpty())
        return refusal;
    return withRules && field.member == &AssetCardInput::serviceLife ? lifeOutOfRange(typed) : QString();
}

}  // namespace

QString AssetFigureRefusal(const QString& label, const TypedFigure& figure, const QString& text,
                           const SqlDialect& dialect)
{
    switch (figure.fault) {
    case TypedFigure::NoNumber:
        return label + QStringLiteral("不是有效的数字：") + text;
    case TypedFigure::TooLarge:
        return FigureTooLargeMessage(label, text, dialect);
    case TypedFigure::None:
        break;
    }
    return QString();
}

QString AssetFigureRefusal(const QString& label, const QString& typed, const SqlDialect& dialect)
{
    return AssetFigureRefusal(label, ReadTypedFigure(typed, dialect), typed, dialect);
}

QString AssetCardFieldRefusal(QString AssetCardInput::*field, const QString& typed, const SqlDialect& dialect)
{
    for (const TypedField& f : kTypedFields)
        if (f.member == field)
            return fieldRefusal(f, typed, dialect, true);
    return QString();
}

bool CheckAssetCardInput(const AssetCardInput& input, const SqlDialect& dialect, QString* error)
{
    for (const TypedField& field : kTypedFields) {
        const QString refusal = fieldRefusal(field, input.*field.member, dialect, false);
        if (!refusal.isEmpty()) {
            *error = refusal;
            return false;
        }
    }
    return true;
}

QString OutOfRangeCardField(const AssetCardInput& in)
{
    const std::optional<QVariant> booked = TypedDateValue(in.bookingDate);
    if (booked && !booked->isNull() && (booked->toDate() < kFirstBookingDay || booked->toDate() > kLastBookingDay))
        return QStringLiteral("入账日期须在%1至%2之间：%3")
            .arg(kFirstBookingDay.toString(Qt::ISODate), kLastBookingDay.toString(Qt::ISODate), in.bookingDate);
    return lifeOutOfRange(in.serviceLife);
}

bool InsertAssetRow(ConnectionObject& db, const AssetCardInput& input, WriteResult& result)
{
    QVariantList values;
    if (!rowValues(db.dialect(), input, &values, result))
        return false;
    values.prepend(input.assetNumber);
    return db.execute(QStringLiteral("INSERT INTO 固定资产 (资产编号, 公司编号, 登记人员编号, 物品编号, 资产规格, 供应商, "
                                     "出厂日期, 资产数量, 资产单价, 资产总价, 使用部门编号, 存放地点编号, 使用人编号, "
                                     "使用情况编号, 资产来源, 入帐日期, 预计使用年限, 净残值, 备注, 过保日期, 折旧方式, "
                                     "登记日期, 操作时间) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "GETDATE(), GETDATE())"),
                      values);
}

bool UpdateAssetRow(ConnectionObject& db, const AssetCardInput& input, WriteResult& result)
{
    QVariantList values;
    if (!rowValues(db.dialect(), input, &values, result))
        return false;
    values.append(input.assetNumber);
    return ChangeOneRow(db,
                        QStringLiteral("UPDATE 固定资产 SET 公司编号 = ?, 登记人员编号 = ?, 物品编号 = ?, 资产规格 = ?, "
                                       "供应商 = ?, 出厂日期 = ?, 资产数量 = ?, 资产单价 = ?, 资产总价 = ?, 使用部门编号 = ?, "
                                       "存放地点编号 = ?, 使用人编号 = ?, 使用情况编号 = ?, 资产来源 = ?, 入帐日期 = ?, "
                                       "预计使用年限 = ?, 净残值 = ?, 备注 = ?, 过保日期 = ?, 折旧方式 = ?, "
                                       "登记日期 = GETDATE(), 操作时间 = GETDATE(), 最后修改时间 = GETDATE() "
                                       "WHERE 资产编号 = ?"),
                        values, result, kAssetCardGoneMessage);
}

bool BackupAssetRow(ConnectionObject& db, const QString& asset, const QString& reference, WriteResult& result)
{
    // 最后修改时间 of the copy is the time it was taken: the modification
    // log selects the copies by it.
    return ChangeOneRow(
        db,
        QStringLiteral("INSERT INTO 资产修改备份 (登记日期, 登记人员编号, 资产编号, 物品编号, 资产规格, 生产厂家, 供应商, "
                       "出厂日期, 资产数量, 资产单价, 资产总价, 使用部门编号, 存放地点编号, 使用人编号, 使用情况编号, "
                       "资产来源, 入帐日期, 过保日期, 操作时间, 预计使用年限, 折旧方式, 净残值, 备注, 备案号, 最后修改时间) "
                       "SELECT 登记日期, 登记人员编号, 资产编号, 物品编号, 资产规格, 生产厂家, 供应商, 出厂日期, 资产数量, "
                       "资产单价, 资产总价, 使用部门编号, 存放地点编号, 使用人编号, 使用情况编号, 资产来源, 入帐日期, "
                       "过保日期, 操作时间, 预计使用年限, 折旧方式, 净残值, 备注, ?, GETDATE() "
                       "FROM 固定资产 WHERE 资产编号 = ?"),
        {reference, asset}, result, kAssetCardGoneMessage);
}

bool BackupAccessoryRows(ConnectionObject& db, const QString& asset, const QString& reference)
{
    return db.execute(QStringLiteral("INSERT INTO 附属修改备份 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, "
                                     "过保日期, 备案号) "
                                     "SELECT 编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, 过保日期, ? "
                                     "FROM 附属设备 WHERE 主资产编号 = ?"),
                      {reference, asset});
}

namespace {

// The references ("BAH" + eight digits) tying the backup copies of one
// change.
const NumberSeries kBackupReferences{QStringLiteral("备案号"), QStringLiteral("BAH"), 8, QStringLiteral("资产修改备份"),
                                     QStringLiteral("备案号")};

// The words a card save's step gives when it fails (WordFailure): its
// heading, with or without the reason, and its icon.
FailureWording cardFailure(const QString& asset, const QString& failed, bool withReason, WriteResult::Tone tone)
{
    return {.failed = failed, .toCheck = AssetToCheck(asset), .tone = tone, .withReason = withReason};
}

// Inside a card save's transaction, after the asset row: the pictures,
// accessories, documents and custom items the card holds. False at the
// saver that gave up: refused through result as the saver refused, or
// failed, *failure then the saver's words with the reason.
bool storeCardItems(ConnectionObject& db, const AssetCardSave& save, WriteResult& result, FailureWording* failure)
{
    const QString& asset = save.asset.assetNumber;
    const auto failed = [&](const QString& heading) {
        *failure = cardFailure(asset, heading, true, WriteResult::Tone::Warning);
        return false;
    };
    if (!SaveAssetPictures(db, asset, save.pictures, result))
        return failed(kPicturesSaveFailed);
    if (save.accessories && !SaveAssetAccessories(db, asset, *save.accessories, result))
        return failed(kAccessoriesSaveFailed);
    if (!SaveAssetDocuments(db, asset, save.documents, result))
        return failed(kDocumentsSaveFailed);
    if (save.customItems && !SaveAssetCustomData(db, asset, *save.customItems, result))
        return failed(kCustomItemsSaveFailed);
    return true;
}

}  // namespace

AssetCardSaveResult StoreAssetCard(ConnectionObject& db, AssetCardSave save)
{
    const QString& saveFailed = kAssetCardSaveFailed;
    const auto refuse = [](const QString& message, WriteResult::Tone tone = WriteResult::Tone::Warning) {
        AssetCardSaveResult refused;
        refused.refuse(message, tone);
        return refused;
    };
    const auto lookUpFailed = [](const QString& reason) {
        AssetCardSaveResult failed;
        failed.message = QueryErrorMessage(reason);
        return failed;
    };
    AssetCardInput& in = save.asset;
    const QString& asset = in.assetNumber;
    if (const QString outOfRange = OutOfRangeCardField(in); !outOfRange.isEmpty())
        return refuse(saveFailed + outOfRange, WriteResult::Tone::Information);
    if (!save.existing) {
        if (asset.isEmpty())
            return refuse(QStringLiteral("请设定固定资产的编号！！"));
        const Lookup<bool> taken = ValueExists(db, QStringLiteral("固定资产"), QStringLiteral("资产编号"), asset);
        if (!taken.isFound())
            return lookUpFailed(taken.words());
        if (taken.value())
            return refuse(QStringLiteral("已经存使用该编号的固定资产,请重新设定!"), WriteResult::Tone::Information);
    }
    if (in.goodsNumber.isEmpty())
        return refuse(QStringLiteral("请先选择固定资产！！"));
    if (!AssetQuantityGiven(in.quantity))
        return refuse(kNoAssetQuantityMessage);
    if (in.department.isEmpty())
        return refuse(QStringLiteral("请设定管理部门！！"));
    // What the row cannot take is refused before anything is written.
    QString error;
    if (!CheckAssetCardInput(in, db.dialect(), &error))
        return refuse(saveFailed + error);
    const Lookup<QString> company = FindTopCompany(db, in.department);
    if (!company.isFound())
        return lookUpFailed(company.words());
    in.company = company.value();
    // The files are read before the transaction holds its locks.
    if (!save.documents.isEmpty() && !ReadPendingDocumentFiles(save.documents, &error))
        return refuse(error);

    // How the step that failed words it; a commit that fails is reported as
    // the asset's failure.
    const FailureWording assetFailed = cardFailure(asset, saveFailed, true, WriteResult::Tone::Warning);
    FailureWording failure = assetFailed;
    // What the card names is held against a delete on another desk.
    const auto holdReferences = [&](WriteResult& result) { return result.heed(holdCardReferences(db, in)); };
    AssetCardSaveResult result;
    if (save.existing) {
        const AddResult added = AddNumberedRow(
            db, kBackupReferences,
            [&](const QString& reference, WriteResult& work) {
                // The copies hold the asset and its accessories as they were.
                if (!BackupAssetRow(db, asset, reference, work))
                    return false;
                failure = cardFailure(asset, QStringLiteral("附属备份出错!请联系管理员!"), false,
                                      WriteResult::Tone::Information);
                if (!BackupAccessoryRows(db, asset, reference))
                    return false;
                failure = assetFailed;
                return UpdateAssetRow(db, in, work) && storeCardItems(db, save, work, &failure);
            },
            failure,
            [&](WriteResult& work) {
                failure = assetFailed;
                // What the card showed is no evidence: the asset may have
                // been cleared, deleted or taken away since.
                if (!holdReferences(work) || !work.heed(HoldAssetInUse(db, asset, QStringLiteral("修改"), saveFailed)))
                    return false;
                // A reference that cannot be drawn, or a copy that fails,
                // is the backup's failure.
                failure = cardFailure(asset, QStringLiteral("主资产备份出错!请联系管理员!"), false,
                                      WriteResult::Tone::Information);
                return true;
            });
        static_cast<WriteResult&>(result) = added;
        result.backupReference = added.code;
    } else {
        result = CommitAssetWrite<AssetCardSaveResult>(db, failure, [&](WriteResult& work) {
            return holdReferences(work) && InsertAssetRow(db, in, work) && storeCardItems(db, save, work, &failure);
        });
    }
    if (result.stored) {
        result.message = QStringLiteral("固定资产保存成功。");
        result.tone = WriteResult::Tone::Information;
    }
    return result;
}
