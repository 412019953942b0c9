#pragma once

#include "assets/AssetMovementShell.h"

#include "ui_AssetRepairWindow.h"

// Records one repair of an asset in 维修信息; the asset itself does not
// change. The asset comes from the opener's hand-over (assetNumber).
class AssetRepairWindow : public AssetSummaryWindow {
    Q_OBJECT
public:
    AssetRepairWindow();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void saveAssetRepair();

    Ui::AssetRepairWindow ui;
};
