#pragma once
// The report viewer: shows a report's rows inside a window, as a list with
// the report's visible columns, and lets the user sort them, choose the
// visible columns and open a row. Printing and export stay with the report.
//
// ReportViewerObject is a handle: copies share one viewer.

#include "platform/report/Report.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class ReportViewerObject {
public:
    ReportViewerObject();
    ~ReportViewerObject();
    ReportViewerObject(const ReportViewerObject&);
    ReportViewerObject& operator=(const ReportViewerObject&);

    // ----- hosting
    // Creates the viewer as a child of parent at the rectangle; its widget,
    // or null without a parent.
    QWidget* create(QWidget* parent, int left, int top, int width, int height);
    void move(int left, int top, int width, int height);
    // 1 shows the viewer, anything else hides it.
    void show(int how);
    QWidget* window() const;

    // ----- the report shown
    void setReport(const ReportObject& report);
    // Processes the report (runs its query) and shows the rows.
    void start();
    // Runs the report's query again and shows the new rows.
    void refresh();
    // Shows the rows again without running the query.
    void quickRefresh();
    // Column widths to fit their titles and texts, no wider than
    // AutoSizeWidthCap (platform/grid/AutoSize.h) unless the title is.
    void resizeColumnToFitText();
    // Lets the user tick the visible columns; true when confirmed. Shown
    // through the handler set with SetColumnDialogHandler when there is one.
    bool showColumnVisibleDialog();
    // Writes the viewer's column order, widths and visibility back into the
    // report's columns.
    void postColumnLayout();

    // The row under the cursor (a report record), -1 when none.
    int currentRecord() const;
    // A field of the current row.
    QVariant currentValue(const QString& field) const;
    void setCurrentRecord(int record);

    // A double-click on a row.
    void setContentCellDblClickHandler(std::function<void()> handler);

    // ----- appearance
    void setSelectionColors(const QColor& back, const QColor& fore);
    void setBackgroundColor(const QColor& color);
    // Sorting by a click on a column title.
    void setResortable(bool on);
    // Moving columns by dragging their titles.
    void setColumnMove(bool on);

    // The column choice: (title, visible) in report order; the handler edits
    // the list and returns true to confirm.
    using ColumnDialogHandler = std::function<bool(QList<QPair<QString, bool>>& columns)>;
    static ColumnDialogHandler SetColumnDialogHandler(ColumnDialogHandler handler);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
