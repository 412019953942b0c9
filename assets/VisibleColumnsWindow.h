#pragma once

#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_VisibleColumnsWindow.h"

// Which columns the asset list shows (menu 设置可视列): one row per list
// column but 状态, ticked when it is shown. 确定 shows and hides the list's
// columns at once and, with 保存设置, keeps the choice in config.dat for
// every later listing.
class VisibleColumnsWindow : public WindowBase {
    Q_OBJECT
public:
    VisibleColumnsWindow();

    GridObject& columnsGrid() { return m_grid; }

protected:
    void onCreate() override;

private:
    void confirm();

    GridObject m_grid;
    Ui::VisibleColumnsWindow ui;
};
