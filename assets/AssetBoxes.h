#pragma once
// The boxes of one asset that its windows share (the card, the movement,
// loan and return windows, the deletion and repair windows), found in a
// window's compiled form by their names, and the one routine that fills
// them from the asset as read (ReadAsset). What a window shows besides (the
// card's remark, life and residual value; the loan of a return) it fills
// itself.

#include "assets/AssetCardData.h"

#include <QComboBox>
#include <QLineEdit>

// The boxes a window has (null where it has none). Boxes that show a
// person, a department or the goods item keep its name as their text and
// its number in their tag (assets/AssetForm.h).
struct AssetBoxes {
    QLineEdit* number = nullptr;          // Edit_资产编号
    QLineEdit* name = nullptr;            // Edit_资产名称 (tag: the goods number, tagsGoods)
    QLineEdit* model = nullptr;           // Edit_规格
    QLineEdit* unit = nullptr;            // Edit_单位
    QLineEdit* quantity = nullptr;        // Edit_数量
    QLineEdit* unitPrice = nullptr;       // Edit_单价
    QLineEdit* total = nullptr;           // Edit_资产总值
    QLineEdit* productionDate = nullptr;  // Edit_生产日期
    QLineEdit* warrantyDate = nullptr;    // Edit_过保日期, or Edit_过期日期
    QLineEdit* bookingDate = nullptr;     // Edit_入账日期
    QComboBox* supplier = nullptr;        // CB_供应商 (its text)
    // The asset's user and department: Edit_使用人员 / Edit_使用部门, or
    // Edit_借出人员 / Edit_借出部门 in the loan and return windows.
    QLineEdit* person = nullptr;
    QLineEdit* department = nullptr;
    QComboBox* usage = nullptr;   // CB_使用情况, by the number its items carry
    QComboBox* place = nullptr;   // CB_存放地点, the same
    QComboBox* source = nullptr;  // CB_来源, the same
    // The department box shows who keeps the asset, a department or else a
    // company (AssetRecord::keeperName); otherwise a department's name only,
    // so that an asset kept by a company shows none.
    bool showsKeeper = false;
    // The name box keeps the goods number in its tag, for a window that
    // reads it back (the card, the movement windows).
    bool tagsGoods = true;
};

// Finds the boxes in a window's compiled form (after its setupUi).
template <class Ui>
AssetBoxes AssetBoxesOf(Ui& ui)
{
    AssetBoxes b;
    b.number = ui.Edit_资产编号;
    b.name = ui.Edit_资产名称;
    b.model = ui.Edit_规格;
    if constexpr (requires { ui.Edit_资产总值; }) {
        // The card and the movement windows: the asset's figures too.
        b.unit = ui.Edit_单位;
        b.quantity = ui.Edit_数量;
        b.unitPrice = ui.Edit_单价;
        b.total = ui.Edit_资产总值;
        b.productionDate = ui.Edit_生产日期;
        b.warrantyDate = ui.Edit_过保日期;
        b.supplier = ui.CB_供应商;
    } else {
        // The deletion and repair windows.
        b.warrantyDate = ui.Edit_过期日期;
    }
    if constexpr (requires { ui.Edit_借出人员; }) {
        b.person = ui.Edit_借出人员;
        b.department = ui.Edit_借出部门;
    } else {
        b.department = ui.Edit_使用部门;
        if constexpr (requires { ui.Edit_使用人员; })
            b.person = ui.Edit_使用人员;
    }
    // The combo boxes only some windows have; the booking date the card and
    // the deletion and repair windows show.
    if constexpr (requires { ui.CB_使用情况; })
        b.usage = ui.CB_使用情况;
    if constexpr (requires { ui.CB_存放地点; })
        b.place = ui.CB_存放地点;
    if constexpr (requires { ui.CB_来源; })
        b.source = ui.CB_来源;
    if constexpr (requires { ui.Edit_入账日期; })
        b.bookingDate = ui.Edit_入账日期;
    return b;
}

// Fills the boxes there are with the asset. The total comes after the price
// and the quantity, so that the stored total replaces one a window computes
// from them. A combo box chooses the item carrying the asset's number (none
// when no item does); a supplier box that cannot be typed in shows the
// supplier as its one item.
void ShowAssetInBoxes(const AssetBoxes& boxes, const AssetRecord& asset);

// Reads the asset of that number (ReadAsset) and, found, fills the boxes
// with it; a look-up that fails is shown (ShowQueryError), the boxes left
// as they are. What was read, for what the window shows besides.
Lookup<AssetRecord> LoadAssetIntoBoxes(const AssetBoxes& boxes, const QString& number);
