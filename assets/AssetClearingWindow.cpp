/*
 * Takes one fixed asset off the register and prints its clearing voucher on the shared movement
 * form. The constructor takes the asset's number and name from the hand-over, onCreate wires the
 * two buttons and the person picker, and onDestroy empties those hand-over fields again.
 * clearAsset checks the two required fields, asks the user, writes the clearing through
 * ClearAssetRow and, only when it was stored, drops the asset's row from the list, sets result 1
 * and closes.
 */
#include "assets/AssetClearingWindow.h"

#include "assets/AssetCardData.h"
#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMainWindow.h"
#include "assets/AssetMovementData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/WriteResult.h"

WB_REGISTER_WINDOW(AssetClearingWindow);

AssetClearingWindow::AssetClearingWindow() : AssetMovementWindow(QStringLiteral("AssetClearingWindow"))
{
    // 使用部门 names the company when a whole company uses the asset, as the
    // deletion window does.
    setupMovementForm(ui, true);
    setAssetNumber(handOver<AssetHandOver>().assetNumber);
    m_assetName = handOver<AssetHandOver>().assetName;
}

void AssetClearingWindow::onCreate()
{
    AssetMovementWindow::onCreate();
    // No method is preselected, so the check in clearAsset makes the user pick or type one before
    // anything is written.
    ui.CB_清理方式->setCurrentIndex(-1);
    ui.Trm_清理日期->setDate(Runtime::instance().today());
    connect(ui.Button_清理, &QPushButton::clicked, this, &AssetClearingWindow::clearAsset);
    connect(ui.Button_打印凭证, &QPushButton::clicked, this, &AssetClearingWindow::printClearingVoucher);
    wirePersonPicker(ui.Button_选择人员, ui.Edit_清理人员);
}

void AssetClearingWindow::onDestroy()
{
    AssetMovementWindow::onDestroy();
    // Emptied so that a later opener does not find this asset's number and name still handed over.
    AssetHandOver& handOver = Runtime::instance().handOver<AssetHandOver>();
    handOver.assetNumber.clear();
    handOver.assetName.clear();
}

void AssetClearingWindow::clearAsset()
{
    Runtime& rt = Runtime::instance();
    // The fields are checked in this order; only the first empty one is reported, and nothing is
    // written.
    if (ui.Edit_清理人员->text().isEmpty()) {
        rt.message(QStringLiteral("请选择清理人员!"));
        return;
    }
    if (ui.CB_清理方式->currentText().isEmpty()) {
        rt.message(QStringLiteral("请选择/输入清理方式!"));
        return;
    }
    if (rt.message(QStringLiteral("将清理固定资产:") + m_assetName + QStringLiteral(",是否继续?"),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    AssetClearingInput in;
    in.assetNumber = assetNumber();
    in.assetName = m_assetName;
    in.operatorName = gCurrentUser.Employee.name;
    in.operationDate = ui.Trm_清理日期->date();
    in.method = ui.CB_清理方式->currentText();
    in.reason = ui.Edit_备注->toPlainText();
    in.clearedBy = ui.Edit_清理人员->text();
    // The log text takes the name shown in Edit_资产名称, while the clearing row gets the hand-over
    // name in in.assetName.
    const WriteResult result =
        ClearAssetRow(gConnection, in, QStringLiteral("清理固定资产:") + ui.Edit_资产名称->text());
    // Spoken only now that the transaction has ended.
    ShowWriteResult(result);
    if (!result.stored)
        return;
    // Reached only after a stored write; a refused or failed one keeps the window open with its
    // result unset.
    RemoveAssetListRow(in.assetNumber);
    setResult(1);
    close();
}

void AssetClearingWindow::printClearingVoucher()
{
    // The keys are the voucher template's field names; the date goes in as yyyy-MM-dd text and the
    // remark serves as the clearing reason.
    PreviewMovementVoucher(m_voucher, QStringLiteral("清理凭证.grf"),
                           {{QStringLiteral("资产编号"), assetNumber()},
                            {QStringLiteral("资产名称"), m_assetName},
                            {QStringLiteral("清理人员"), ui.Edit_清理人员->text()},
                            {QStringLiteral("清理方式"), ui.CB_清理方式->currentText()},
                            {QStringLiteral("清理日期"), ui.Trm_清理日期->date().toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("清理原因"), ui.Edit_备注->toPlainText()},
                            {QStringLiteral("操作人员"), gCurrentUser.Employee.name},
                            {QStringLiteral("单位名称"), gCurrentUser.Company.name}});
}
