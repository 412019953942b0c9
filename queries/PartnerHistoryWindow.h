#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_PartnerHistoryWindow.h"

// 与[partner]来往明细: the processed purchases or sales (hand-over
// partnerHistoryMode) with one partner (partnerCode, partnerName) in a
// period (periodStart, periodEnd); any of them opens in its review window.
class PartnerHistoryWindow : public WindowBase {
    Q_OBJECT
public:
    PartnerHistoryWindow();

    GridObject& grid() { return m_grid; }

protected:
    void onCreate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormatPartnerHistoryGrid();
    void OpenPartnerHistoryDocument();
    void exportList();
    void layoutControls();

    Ui::PartnerHistoryWindow ui;
    GridObject m_grid;
    RecordsetObject m_recordset;
    ButtonPainter m_painter;
};
