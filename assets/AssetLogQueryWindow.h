#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetLogQueryWindow.h"

// Asks for the period, the kind and the company of an asset log, then shows
// it in AssetLogWindow (requeried when it is open) and closes. The kind the
// opener handed over is preselected.
class AssetLogQueryWindow : public WindowBase {
    Q_OBJECT
public:
    AssetLogQueryWindow();

    // Button_查询.
    void runQuery();
    // Preselects the kind (1 to 6; none otherwise), as the opener's menu
    // item asks also of a dialog already open.
    void selectLogKind(int kind);

protected:
    void onCreate() override;

private:
    Ui::AssetLogQueryWindow ui;
};
