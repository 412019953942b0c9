#pragma once
// 物品汇总: the goods moved by the documents a list handed over, one row per
// goods item and document kind, with its total and an Excel export. A
// snapshot: the documents are read once, when the window is made.

#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_GoodsSummaryWindow.h"

class QLabel;

class GoodsSummaryWindow : public WindowBase {
    Q_OBJECT
public:
    GoodsSummaryWindow();

    GridObject& grid() { return m_grid; }
    // The status bar's 总金额 pane.
    QString totalText() const;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void afterDataRefresh();

    Ui::GoodsSummaryWindow ui;
    ButtonPainter m_painter;
    GridObject m_grid;
    RecordsetObject m_summary;
    QLabel* m_totalPane = nullptr;
};
