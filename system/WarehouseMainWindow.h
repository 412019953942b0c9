#pragma once

#include "platform/runtime/WindowRuntime.h"

// The main window of the warehouse edition.
class WarehouseMainWindow : public WindowBase {
    Q_OBJECT
public:
    WarehouseMainWindow();

protected:
    void onCreate() override;
    void onFirstActivate() override;
    bool onMayClose() override;
    void onDestroy() override;
};
