#pragma once

#include "assets/AssetMovementShell.h"

#include "ui_AssetTransferWindow.h"

// Moves one asset to another department, user or storage place. The asset
// comes from the opener's hand-over (assetNumber).
class AssetTransferWindow : public AssetMovementWindow {
    Q_OBJECT
public:
    AssetTransferWindow();

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;

private:
    void saveAssetTransfer();

    Ui::AssetTransferWindow ui;
};
