#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/report/Report.h"
#include "platform/runtime/WindowRuntime.h"
#include "plugins/detail/DetailData.h"

#include "ui_DetailWindow.h"

// 入库明细 / 出库明细: the lines of processed stock documents of a period
// and warehouse, printed or exported to Excel as a list report. Works on the
// connection and user the host lends for the call (DetailPlugin.h).
class DetailWindow : public WindowBase {
    Q_OBJECT
public:
    explicit DetailWindow(DetailVariant variant);

protected:
    void onCreate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunDetailQuery();
    void FormatDetailGrid();
    void PrintDetail();
    void ExportDetail();
    // The list report of the grid under the report title and the period of
    // the last query.
    void BuildDetailReport();
    void layoutControls();

    Ui::DetailWindow ui;
    DetailTexts m_texts;
    DetailVariant m_variant;
    GridObject m_grid;
    RecordsetObject m_recordset;
    ReportObject m_report;
    ButtonPainter m_painter;
    // The period of the last query, as it went into the statement.
    QString m_start;
    QString m_end;
};

// The stock-in detail of Velquin.
class ReceiptDetailWindow : public DetailWindow {
public:
    ReceiptDetailWindow() : DetailWindow(DetailVariant::Receipt) {}
};

// The stock-out detail of Dastrow.
class IssueDetailWindow : public DetailWindow {
public:
    IssueDetailWindow() : DetailWindow(DetailVariant::Issue) {}
};
