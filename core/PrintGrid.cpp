#include "core/PrintGrid.h"

#include "core/Globals.h"
#include "platform/text/Paths.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/WindowRuntime.h"

namespace {

ReportBox headerBox(const QString& text, double top, double width, double height, double point, bool bold)
{
    ReportBox b;
    b.text = text;
    b.top = top;
    b.width = width;
    b.height = height;
    b.font.point = point;
    b.font.bold = bold;
    return b;
}

QString exportPath(const QString& baseName)
{
    return ProgramDir() + QStringLiteral("/") + baseName + QStringLiteral(".xls");
}

}  // namespace

void FeedReportFromGrid(ReportObject& report, const GridObject& grid, bool selectedOnly)
{
    report.clearRecords();
    const QList<int> cols = grid.printColumns();
    QList<int> rows;
    if (selectedOnly) {
        rows = grid.selectedRowList();
    } else {
        for (int r = 1; r < grid.rows(); ++r)
            rows.append(r);
    }
    for (int r : rows) {
        // A hidden row is not on show (an accessory marked for deletion, a
        // filtered row), so it is not printed either.
        if (grid.rowHidden(r))
            continue;
        QVariantMap values;
        for (int c : cols)
            values.insert(grid.textMatrix(0, c), grid.textMatrix(r, c));
        report.appendRecord(values);
    }
}

void BuildGridReport(ReportObject& report, const GridObject& grid, const QString& title, const QString& subtitle,
                     bool selectedOnly, const QString& preparedBy)
{
    report.clear();
    report.setTitle(title);
    report.setOrientation(QPageLayout::Portrait);
    report.insertDetailGrid();
    ReportDetail& detail = report.definition().detail;
    detail.borders = true;
    detail.font.point = 10;
    detail.titleRepeat = true;
    detail.fitText = true;
    detail.fitToWidth = true;

    report.insertReportHeader(1.59, true);
    ReportBox titleBox = headerBox(title, 0, 5, 1.2, 18, true);
    titleBox.centerHorizontally = true;
    titleBox.alignment = Qt::AlignCenter;
    report.addHeaderBox(titleBox);
    report.addHeaderBox(headerBox(QStringLiteral("制表人:") + preparedBy, 1.01, 5, 0.61, 10, false));
    ReportBox sub = headerBox(subtitle, 1.01, 5, 0.61, 10, false);
    sub.centerHorizontally = true;
    sub.alignment = Qt::AlignCenter;
    report.addHeaderBox(sub);
    ReportBox date = headerBox(QStringLiteral("制作日期:") + Now().date().toString(QStringLiteral("yyyy-MM-dd")),
                               1.01, 3.6, 0.61, 10, false);
    date.left = 12.41;
    report.addHeaderBox(date);

    for (int c : grid.printColumns()) {
        const QString h = grid.textMatrix(0, c);
        report.addField(h, ReportFieldType::Text);
        ReportColumn& column = report.addColumn(h, h, h, ReportObject::pixelsToUnit(grid.colWidth(c) / 15));
        column.titleAlignment = Qt::AlignCenter;
        column.titleBackColor = QColor(192, 192, 192);
        column.alignment = Qt::AlignCenter;
        column.canGrow = true;
    }
    FeedReportFromGrid(report, grid, selectedOnly);
}

void PrintGrid(GridObject& grid, const QString& title, const QString& subtitle, bool selectedOnly, bool preview)
{
    ReportObject& report = gPrintReport;
    BuildGridReport(report, grid, title, subtitle, selectedOnly, gCurrentUser.Employee.name);
    if (preview)
        report.printPreview(true);
    else
        report.exportDirect(ReportExportType::Excel, exportPath(title), true, true);
}

void PrintReportFile(GridObject& grid, const QString& templatePath, const ReportFileParameters& parameters,
                     std::optional<bool> preview)
{
    gPrintReport.clear();
    ReportObject& report = gPrintReport;
    if (!report.loadFromFile(templatePath)) {
        Runtime::instance().message(QStringLiteral("无法载入报表模板：") + templatePath + QStringLiteral("\n") +
                                    report.lastError());
        return;
    }
    for (int i = 0; i < int(parameters.size()); ++i)
        if (parameters[size_t(i)])
            report.setParameter(QStringLiteral("参数%1").arg(i + 1), *parameters[size_t(i)]);
    report.definition().detail.fitText = true;
    report.definition().detail.fitToWidth = true;
    // The grid's rows are the report's rows: a query the template carries
    // is not run (the grid already shows what the caller means to print).
    report.definition().detail.query.clear();
    FeedReportFromGrid(report, grid, false);

    // Every caller asks for the preview; left out, the report goes to Excel.
    if (preview.value_or(false))
        report.printPreview(true);
    else
        report.exportDirect(ReportExportType::Excel, exportPath(parameters[0].value_or(QString())), true, true);
}
