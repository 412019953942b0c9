/*
 * Moves one asset to a new department, user or storage place. The constructor takes the asset
 * number from the hand-over. saveAssetTransfer gathers the old and new values into one input for
 * TransferAsset. On success the main asset list is refreshed and the change is logged. onDestroy
 * clears the hand-over's asset number.
 */
#include "assets/AssetTransferWindow.h"

#include "assets/AssetCardData.h"
#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMainWindow.h"
#include "assets/AssetMovementData.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/WriteResult.h"

WB_REGISTER_WINDOW(AssetTransferWindow);

namespace {

// The number the chosen item carries, as text; empty without a chosen item.
QString chosenCode(const QComboBox* combo)
{
    // currentIndex is -1 when nothing is chosen, which is how onFirstActivate leaves the new
    // place. In that case the save sends an empty code and an empty name.
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

QString chosenText(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentText();
}

}  // namespace

AssetTransferWindow::AssetTransferWindow() : AssetMovementWindow(QStringLiteral("AssetTransferWindow"))
{
    setupMovementForm(ui);
    setAssetNumber(handOver<AssetHandOver>().assetNumber);
}

void AssetTransferWindow::onCreate()
{
    AssetMovementWindow::onCreate();
    ui.日期框1->setDate(Runtime::instance().today());
    connect(ui.Button_保存, &QPushButton::clicked, this, &AssetTransferWindow::saveAssetTransfer);
    wirePersonPicker(ui.Button_选择人员, ui.Edit_转交人员, ui.Edit_转入部门);
    wireDepartmentPicker(ui.Button_选择部门1, ui.Edit_转入部门, ui.Edit_转交人员);
}

void AssetTransferWindow::onFirstActivate()
{
    // No new place is chosen until the user chooses one.
    FillComboFromTable(ui.CB_转入地点, QStringLiteral("仓库信息"), false);
    ui.CB_转入地点->setCurrentIndex(-1);
    AssetMovementWindow::onFirstActivate();
}

void AssetTransferWindow::onDestroy()
{
    AssetMovementWindow::onDestroy();
    Runtime::instance().handOver<AssetHandOver>().assetNumber.clear();
}

void AssetTransferWindow::saveAssetTransfer()
{
    AssetTransferInput in;
    in.assetNumber = assetNumber();
    // The new department and user go by their control tags, while the name fields below carry the
    // text the boxes show.
    in.newDepartment = ControlTag(ui.Edit_转入部门);
    in.newUser = ControlTag(ui.Edit_转交人员);
    in.newPlace = chosenCode(ui.CB_转入地点);
    in.oldUserName = ui.Edit_使用人员->text();
    in.newUserName = ui.Edit_转交人员->text();
    in.oldPlaceName = chosenText(ui.CB_存放地点);
    in.newPlaceName = chosenText(ui.CB_转入地点);
    in.oldDepartmentName = ui.Edit_使用部门->text();
    in.newDepartmentName = ui.Edit_转入部门->text();
    in.usage = chosenText(ui.CB_使用情况);
    in.operatorName = gCurrentUser.Employee.name;
    in.remark = ui.Edit_备注->toPlainText();

    const WriteResult result = TransferAsset(gConnection, in);
    // A refused or failed transfer leaves the window open and the asset list untouched.
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // The flag is raised before RefreshAssetList so the refresh sees it.
    gAssetListKeepPlace = 1;
    RefreshAssetList();
    WriteSystemLog(QStringLiteral("转移固定资产:") + ui.Edit_资产名称->text());
    ShowWriteResult(result);
    close();
}
