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
    Ui::AssetMainWindow ui;
};

// Asks before the fixed-asset edition ends; the window itself never just
// closes (false in every case).
bool ConfirmExitAssetEdition();
