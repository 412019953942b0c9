#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetMainWindow.h"

// The main window of the fixed-asset edition.
class AssetMainWindow : public WindowBase {
    Q_OBJECT
public:
    AssetMainWindow();

protected:
    void onCreate() override;
    void onFirstActivate() override;
    bool onMayClose() override;

private:
    friend void RefreshAssetList();
    void refreshAssetList();

    Ui::AssetMainWindow ui;
};

// Asks before the fixed-asset edition ends; the window itself never just
// closes (false in every case).
bool ConfirmExitAssetEdition();

// Re-reads the asset list of the open asset main window for the node
// selected in its asset tree, or for the node of the refresh before when
// gAssetListKeepPlace is 1 (which it resets to 0). Nothing when the window
// is not open.
void RefreshAssetList();
