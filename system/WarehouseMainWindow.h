#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_WarehouseMainWindow.h"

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

private:
    Ui::WarehouseMainWindow ui;
};

// The may-close question of the warehouse edition: on Yes the exit is
// logged and the program ends (true: the window may close).
bool ConfirmWarehouseExit();
// Menu 系统管理 > 重新登录: logged, a new copy starts, this one ends.
void Relogin();
