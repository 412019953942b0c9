#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_GoodsFlowWindow.h"

// 流动明细: the movements of one goods item in a period (hand-over goodsId,
// periodStart, periodEnd), as the report Reports/mx.grf in a viewer.
class GoodsFlowWindow : public WindowBase {
    Q_OBJECT
public:
    GoodsFlowWindow();

    ReportObject& report() { return m_report; }

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitGoodsFlowColumns();
    void layoutControls();

    Ui::GoodsFlowWindow ui;
    ReportObject m_report;
    ReportViewerObject m_viewer;
    ButtonPainter m_painter;
    QString m_period;
    bool m_fitting = false;
};
