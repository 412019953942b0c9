#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_FlowCenterWindow.h"

// The list of named flows: add, modify and delete them.
class FlowCenterWindow : public WindowBase {
    Q_OBJECT
public:
    FlowCenterWindow();

    GridObject& grid() { return m_grid; }

    void AddFlow();
    void ModifyFlow();
    void DeleteFlows();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    // Reads the list again (after every change a flow window may have made).
    void reload();

    Ui::FlowCenterWindow ui;
    ButtonPainter m_painter;
    RecordsetObject m_list;
    GridObject m_grid;
};
