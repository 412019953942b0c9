/*
 * The repair window on the summary base. It takes the asset number from the hand-over and sets up
 * its controls only if the base left it open. Saving collects the boxes into an AssetRepairInput
 * and writes it with InsertAssetRepair. The system log line is written only after a successful
 * save.
 */
#include "assets/AssetRepairWindow.h"

#include "assets/AssetCardData.h"
#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMovementData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "masterdata/Pickers.h"

WB_REGISTER_WINDOW(AssetRepairWindow);

AssetRepairWindow::AssetRepairWindow() : AssetSummaryWindow(QStringLiteral("AssetRepairWindow"))
{
    setupSummaryForm(ui);
    setAssetNumber(handOver<AssetHandOver>().assetNumber);
}

void AssetRepairWindow::onCreate()
{
    AssetSummaryWindow::onCreate();
    // The base closes the window when no asset number was handed over; nothing else is wired then.
    if (isClosed())
        return;
    ui.日期框1->setDate(Runtime::instance().today());
    connect(ui.Button_保存, &QPushButton::clicked, this, &AssetRepairWindow::saveAssetRepair);
    // The same refusal check InsertAssetRepair applies runs when the box is left, so a bad cost is
    // shown before saving.
    RefuseFigureAtEntry(ui.Edit_修理费用,
                        [](const QString& typed) { return RepairCostRefusal(typed, gConnection.dialect()); });
    connect(ui.Button_选择人员, &QPushButton::clicked, this, [this] {
        OpenStaffPicker(
            StaffPickEmployee, [this](const QStringList& texts) { SetPickedPerson(ui.Edit_申请人, nullptr, texts); },
            this);
    });
}

void AssetRepairWindow::onDestroy()
{
    Runtime::instance().handOver<AssetHandOver>().assetNumber.clear();
}

void AssetRepairWindow::saveAssetRepair()
{
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("是否确定本次维修信息？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    AssetRepairInput in;
    in.assetNumber = assetNumber();
    in.repairDate = ui.日期框1->date();
    in.reason = ui.Edit_修理原因->text();
    in.cost = ui.Edit_修理费用->text();
    in.description = ui.Edit_修理描述->toPlainText();
    // The applicant and department go in as the tag numbers, which are empty when nothing was
    // picked.
    in.applicant = ControlTag(ui.Edit_申请人);
    in.remark = ui.Edit_备注->text();
    in.department = ControlTag(ui.Edit_使用部门);
    const WriteResult result = InsertAssetRepair(gConnection, in);
    // On failure the message is shown and the window stays open for a correction; no system log
    // line is written.
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // The system log line comes before the confirmation, and the window closes after the
    // confirmation is shown.
    WriteSystemLog(QStringLiteral("维修固定资产:") + ui.Edit_资产名称->text());
    ShowWriteResult(result);
    close();
}
