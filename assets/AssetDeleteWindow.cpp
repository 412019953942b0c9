/*
 * Deletes one asset. DeleteAsset asks, writes the deletion through DeleteAssetRow and reports it,
 * and the window's delete button runs it with the current user as operator and the remark as
 * reason. When the deletion is stored, the callback drops the asset's row from the list and sets
 * result 1; deleteClicked then writes the system log and closes the window.
 */
#include "assets/AssetDeleteWindow.h"

#include "assets/AssetCardData.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMainWindow.h"
#include "assets/AssetMovementData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/WriteResult.h"

WB_REGISTER_WINDOW(AssetDeleteWindow);

std::optional<int> DeleteAsset(const QString& assetNumber, const QString& assetName, const QString& operatorName,
                               const QString& reason, const std::function<void(int)>& done)
{
    Runtime& rt = Runtime::instance();
    if (rt.message(QStringLiteral("将删除固定资产:") + assetName + QStringLiteral(",是否继续?"),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return std::nullopt;
    const WriteResult deletion = DeleteAssetRow(gConnection, assetNumber, assetName, operatorName, reason);
    // Spoken only now that the transaction has ended.
    ShowWriteResult(deletion);
    // done runs after the message, so it sees the same outcome the user was just told.
    const int result = deletion.stored ? 1 : 0;
    if (done)
        done(result);
    return result;
}

AssetDeleteWindow::AssetDeleteWindow() : AssetSummaryWindow(QStringLiteral("AssetDeleteWindow"))
{
    setupSummaryForm(ui);
    setAssetNumber(handOver<AssetHandOver>().assetNumber);
    m_assetName = handOver<AssetHandOver>().assetName;
}

void AssetDeleteWindow::onCreate()
{
    AssetSummaryWindow::onCreate();
    // The base's onCreate may already have closed the window; nothing more is set up then.
    if (isClosed())
        return;
    // The applicant shown is the current user, the same name that goes to DeleteAsset as operator.
    ui.Edit_申请人->setText(gCurrentUser.Employee.name);
    connect(ui.Button_删除, &QPushButton::clicked, this, &AssetDeleteWindow::deleteClicked);
}

void AssetDeleteWindow::deleteClicked()
{
    const QString number = assetNumber();
    const std::optional<int> outcome =
        DeleteAsset(number, m_assetName, gCurrentUser.Employee.name, ui.Edit_备注->toPlainText(), [this, number](int result) {
            // A failed write leaves the list and the window's result untouched.
            if (result != 1)
                return;
            RemoveAssetListRow(number);
            setResult(1);
        });
    // Both a No (nullopt) and a failed write (0) compare unequal to 1, so the window stays open
    // and no log is written.
    if (outcome != 1)
        return;
    WriteSystemLog(QStringLiteral("删除固定资产:") + ui.Edit_资产名称->text());
    close();
}
