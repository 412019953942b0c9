#pragma once

#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_VisibleColumnsWindow.h"

#include <optional>

// Which columns the asset list shows (menu 设置可视列): one row per list
// column but 状态, ticked when it is shown. 确定 shows and hides the list's
// columns at once and, with 保存设置, keeps the choice in config.dat for
// every later listing. The list grid is the one its opener gave
// (OpenAssetListSettings); opened by its name alone it lists no columns.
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
    std::optional<GridObject> m_list;
    Ui::VisibleColumnsWindow ui;
};
