/*
 * Fills a window's asset boxes from one AssetRecord, skipping every box the window lacks.
 * LoadAssetIntoBoxes reads the asset on gConnection, reports a failed read, and fills the boxes
 * only when a row was found.
 */
#include "assets/AssetBoxes.h"

#include "assets/AssetForm.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"

namespace {

// The null check is what lets windows with fewer boxes share ShowAssetInBoxes.
void setText(QLineEdit* box, const QString& text)
{
    if (box)
        box->setText(text);
}

// Chooses the item carrying that number; none when no item does (a list
// of one item must not claim a value the asset does not hold).
void chooseByCode(QComboBox* combo, const QString& code)
{
    if (!combo)
        return;
    bool ok = false;
    // A code that is not an integer, such as an empty text or "A1", clears the choice exactly as
    // an unmatched number does.
    const qint64 number = code.toLongLong(&ok);
    if (!ok || !SelectComboItemByData(combo, number))
        combo->setCurrentIndex(-1);
}

}  // namespace

void ShowAssetInBoxes(const AssetBoxes& b, const AssetRecord& asset)
{
    setText(b.number, asset.number);
    if (b.tagsGoods)
        SetBoxValue(b.name, asset.goodsNumber, asset.goodsName);
    else
        setText(b.name, asset.goodsName);
    setText(b.model, asset.model);
    setText(b.unit, asset.unit);
    setText(b.unitPrice, asset.unitPrice);
    setText(b.quantity, asset.quantity);
    setText(b.total, asset.total);
    setText(b.productionDate, asset.productionDate);
    setText(b.warrantyDate, asset.warrantyDate);
    setText(b.bookingDate, asset.bookingDate);
    SetBoxValue(b.person, asset.userNumber, asset.userName);
    // Keeper fields fall back to the company when no department matches; department fields stay
    // empty then.
    if (b.showsKeeper)
        SetBoxValue(b.department, asset.keeperNumber, asset.keeperName);
    else
        SetBoxValue(b.department, asset.departmentNumber, asset.departmentName);
    chooseByCode(b.usage, asset.usageState);
    chooseByCode(b.place, asset.storagePlace);
    chooseByCode(b.source, asset.source);
    if (QComboBox* supplier = b.supplier) {
        // The edit text is set first. A box that cannot be typed in is then rebuilt with the
        // supplier as its only item, or with no items when the supplier is empty.
        supplier->setEditText(asset.supplier);
        if (!supplier->isEditable()) {
            supplier->clear();
            if (!asset.supplier.isEmpty())
                supplier->addItem(asset.supplier);
        }
    }
}

Lookup<AssetRecord> LoadAssetIntoBoxes(const AssetBoxes& boxes, const QString& number)
{
    const Lookup<AssetRecord> asset = ReadAsset(gConnection, number);
    // A row that is not found shows no message and leaves the boxes unchanged; the caller tells
    // this apart through the returned Lookup.
    if (asset.isFailed())
        ShowQueryError(asset.words());
    if (asset.isFound())
        ShowAssetInBoxes(boxes, asset.value());
    return asset;
}
