#pragma once
// Printing a grid: a list report built from the grid's visible columns and
// rows, and a report template fed with the grid's rows. Both keep the last
// print in gPrintReport (core/Globals.h) until the next print. And the one
// way every window tells a report template that cannot be read.

#include "platform/grid/GridObject.h"
#include "platform/report/Report.h"

#include <QString>

#include <array>
#include <optional>

#include "core/Globals.h"

// Builds the list report of the grid: the title, "制表人:" with the current
// user, the subtitle (e.g. a date range), "制作日期:" with today, one column
// per visible non-fixed grid column, one row per data row (or per selected
// row, in selection order). Preview true: the print preview; otherwise an
// Excel export to <program dir>/<title>.xlsx, opened when written.
void PrintGrid(GridObject& grid, const QString& title, const QString& subtitle = QString(),
               bool selectedOnly = false, bool preview = false);

// The list report of PrintGrid built into the given report (emptied first),
// with preparedBy after "制表人:"; neither shown nor exported.
void BuildGridReport(ReportObject& report, const GridObject& grid, const QString& title, const QString& subtitle,
                     bool selectedOnly, const QString& preparedBy);

// Fills the report's rows from the grid: for every data row (or selected
// row) that is not hidden, each visible non-fixed column's text as the grid
// shows it (its format applied) into the field named by the column's header.
void FeedReportFromGrid(ReportObject& report, const GridObject& grid, bool selectedOnly);

// Prints a report template with the grid's rows: the given parameters set
// "参数1" .. "参数5" (those left out keep the template's defaults). With a
// preview argument the print preview; without one an Excel export to
// <program dir>/<参数1>.xlsx, opened when written. The grid's rows always
// feed the report: a query in the template is left unrun. A template that
// cannot be read is named in a message box and nothing is printed.
using ReportFileParameters = std::array<std::optional<QString>, 5>;
void PrintReportFile(GridObject& grid, const QString& templatePath, const ReportFileParameters& parameters,
                     std::optional<bool> preview = std::nullopt);

// A report template that cannot be read (missing, damaged, too large, no
// regular file), told in the same words everywhere. Where a print needs it,
// in a message box: "无法载入报表模板：<path>", a line break, the reason.
QString ReportTemplateNotLoadedMessage(const QString& path, const QString& reason);
// Where a list window goes on without it, on its status bar:
// "报表模板读取失败：<path> <reason>".
QString ReportTemplateUnreadStatus(const QString& path, const QString& reason);
// Reads the template at path into report; false after the message box
// above when it cannot be read.
bool LoadReportTemplate(ReportObject& report, const QString& path);
