#pragma once

#include "assets/DepreciationData.h"
#include "core/widgets/ButtonPainter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_DepreciationWindow.h"

// 固定资产折旧: the depreciation of the assets (the view 折旧查询, with the
// figures ReadDepreciationRows adds) in the report viewer, from the layout
// the user saved (Reports/Zhejiu2.grf) or the standard one
// (Reports/Zhejiu.grf); filtered by registration and entry date, using
// departments and asset categories; previewed, exported, and its visible
// columns chosen and saved. A template that cannot be read is said on the
// status bar; without any, 打印, 导出 and 设置可视列 say why in a message box.
class DepreciationWindow : public WindowBase {
    Q_OBJECT
public:
    DepreciationWindow();

    ReportObject& report() { return m_report; }
    // The statement the list was last read with (empty before the first 查询
    // when the layout had no query).
    const BoundQuery& listQuery() const { return m_query; }

    // The ticked filters as the controls hold them.
    DepreciationFilter currentFilter() const;

    // Cbutton_查询: lists the rows the filters let through; a failed query
    // is shown with the database's reason.
    void RunDepreciationQuery();
    // Cbutton_设置可视列: the column choice, saved as Reports/Zhejiu2.grf
    // without a query or a connection (never without a template).
    void SaveDepreciationLayout();

    // What the tree picker hands back: the ticked numbers (each in single
    // quotes, joined by ",") and their names.
    void TakePickedDepartments(const QStringList& texts);
    void TakePickedCategories(const QStringList& texts);

protected:
    void onCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDepreciationReport();
    // Reads the rows of listQuery() with their figures into the report and
    // shows them (none without a statement); false (after saying why) when
    // the statement failed.
    bool listRows();
    void exportList();
    void layoutControls();
    // Says why there is no template when there is none; true then.
    bool sayNoTemplate();

    Ui::DepreciationWindow ui;
    ReportObject m_report;
    ReportViewerObject m_viewer;
    BoundQuery m_query;
    // The message for a window without a template; empty when it has one.
    QString m_noTemplate;
    ButtonPainter m_painter;
};
