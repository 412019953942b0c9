#pragma once

#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/runtime/WindowRuntime.h"
#include "queries/StockStatusData.h"

#include "ui_StockStatusWindow.h"

class QTreeWidgetItem;

// The stock on hand, one row a batch, in the warehouses the user may see:
// listed by the report viewer from the template Reports/Stock_I.grf,
// narrowed by a goods category or a typed search, printed, and the way to
// the goods flow of a row, the stocktake and the transfer.
class StockStatusWindow : public WindowBase {
    Q_OBJECT
public:
    StockStatusWindow();

    ReportObject& report() { return m_report; }
    ReportViewerObject& viewer() { return m_viewer; }

    // A tool-bar button, by its caption.
    void toolbarClicked(const QString& caption);

protected:
    void onCreate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createViewer();
    // Lists the rows of the query; with showWait the please-wait window is
    // put up while they are read (it closes when the rows are read, or the
    // query failed). A failed query is shown with its reason.
    void list(const BoundQuery& query, bool showWait);
    void categoryChosen(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void searchChanged(const QString& text);
    void showGoodsFlow();
    void printList();
    void chooseColumns();
    void layoutControls();

    Ui::StockStatusWindow ui;
    ReportObject m_report;
    ReportViewerObject m_viewer;
    bool m_ownLayout = false;  // the template was missing: columns made from the rows
};
