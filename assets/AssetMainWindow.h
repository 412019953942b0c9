#pragma once

#include "platform/runtime/WindowRuntime.h"

// The main window of the fixed-asset edition.
class AssetMainWindow : public WindowBase {
    Q_OBJECT
public:
    AssetMainWindow();

protected:
    void onCreate() override;
    void onFirstActivate() override;
    bool onMayClose() override;
};

// Asks before the fixed-asset edition ends; the window itself never just
// closes (false in every case).
bool ConfirmExitAssetEdition();
