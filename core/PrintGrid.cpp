#include "core/PrintGrid.h"

#include "core/Globals.h"
#include "platform/text/Paths.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/NumberText.h"

#include <QDateTime>

#include <cmath>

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

// The rows a print shows: every data row or the selected ones (in selection
// order), less the hidden ones (an accessory marked for deletion, a filtered
// row: not on show, so not printed either).
QList<int> printRows(const GridObject& grid, bool selectedOnly)
{
    QList<int> rows;
    if (selectedOnly) {
        rows = grid.selectedRowList();
    } else {
        for (int r = 1; r < grid.rows(); ++r)
            rows.append(r);
    }
    rows.removeIf([&](int r) { return grid.rowHidden(r); });
    return rows;
}

bool isNumberType(GridDataType t)
{
    return t == flexDTShort || t == flexDTLong || t == flexDTSingle || t == flexDTDouble || t == flexDTCurrency;
}

// A date as the database keeps it ("yyyy-MM-dd HH:mm:ss") or a day
// ("yyyy-MM-dd"), read digit by digit: a long list has many.
bool isDateText(const QString& text)
{
    const qsizetype n = text.size();
    if (n != 10 && n != 19)
        return false;
    int parts[6] = {};
    int part = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16) {
            if (u != (i < 10 ? u'-' : i == 10 ? u' ' : u':'))
                return false;
            ++part;
        } else if (u >= u'0' && u <= u'9') {
            parts[part] = parts[part] * 10 + (u - u'0');
        } else {
            return false;
        }
    }
    return QDate::isValid(parts[0], parts[1], parts[2]) && QTime::isValid(parts[3], parts[4], parts[5]);
}

// The field type of a printed column, so that an export hands numbers and
// dates to a spreadsheet as such (it can then add them up). A column is of
// numbers when each of its printed cells holds a number: a number read from
// the database, or, in a column the window declares numeric (a number format
// or data type), a text that reads as one; and at least one is there. A
// column is of dates when each holds a date, or a date text as the database
// keeps it. Codes stay text: the database hands them over as text.
ReportFieldType printFieldType(const GridObject& grid, int col, const QList<int>& rows)
{
    if (grid.colDataType(col) == flexDTBoolean)  // check boxes: -1 and 0
        return ReportFieldType::Text;
    const bool declaredNumeric = isNumberType(grid.colDataType(col)) || !grid.colFormat(col).isEmpty();
    bool numbers = true, dates = true, any = false;
    for (int r : rows) {
        const QVariant v = grid.value(r, col);
        const int id = v.typeId();
        const bool isDate = id == QMetaType::QDate || id == QMetaType::QDateTime;
        if (!isDate && !IsNumericVariant(v) && (v.isNull() || v.toString().isEmpty()))
            continue;
        any = true;
        if (numbers && !IsNumericVariant(v)) {
            bool ok = false;
            const double d = declaredNumeric && !isDate ? v.toString().toDouble(&ok) : 0;
            numbers = ok && std::isfinite(d);
        }
        if (dates && !isDate)
            dates = id == QMetaType::QString && isDateText(v.toString());
        if (!numbers && !dates)
            return ReportFieldType::Text;
    }
    if (!any)
        return ReportFieldType::Text;
    return numbers ? ReportFieldType::Float : dates ? ReportFieldType::DateTime : ReportFieldType::Text;
}

// A cell as the grid shows it, its column's format applied, so that a
// printed figure is the one on the screen (10.005 under "0.00" prints
// 10.01); a check box as its value (-1 or 0), which the grid draws.
QString printedText(const GridObject& grid, int row, int col)
{
    return grid.colDataType(col) == flexDTBoolean ? grid.textMatrix(row, col) : grid.textDisplay(row, col);
}

void feedRows(ReportObject& report, const GridObject& grid, const QList<int>& rows)
{
    report.clearRecords();
    const QList<int> cols = grid.printColumns();
    for (int r : rows) {
        QVariantMap values;
        for (int c : cols)
            values.insert(grid.textMatrix(0, c), printedText(grid, r, c));
        report.appendRecord(values);
    }
}

}  // namespace

void FeedReportFromGrid(ReportObject& report, const GridObject& grid, bool selectedOnly)
{
    feedRows(report, grid, printRows(grid, selectedOnly));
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

    const QList<int> rows = printRows(grid, selectedOnly);
    for (int c : grid.printColumns()) {
        const QString h = grid.textMatrix(0, c);
        // The cells' texts are fed as the grid shows them; the type only
        // tells the export what they are.
        report.addField(h, printFieldType(grid, c, rows));
        ReportColumn& column = report.addColumn(h, h, h, ReportObject::pixelsToUnit(grid.colWidth(c) / 15));
        column.titleAlignment = Qt::AlignCenter;
        column.titleBackColor = QColor(192, 192, 192);
        column.alignment = Qt::AlignCenter;
        column.canGrow = true;
    }
    feedRows(report, grid, rows);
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
    if (!LoadReportTemplate(report, templatePath))
        return;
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

QString ReportTemplateNotLoadedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("无法载入报表模板：") + path + QStringLiteral("\n") + reason;
}

QString ReportTemplateUnreadStatus(const QString& path, const QString& reason)
{
    return QStringLiteral("报表模板读取失败：") + path + QStringLiteral(" ") + reason;
}

bool LoadReportTemplate(ReportObject& report, const QString& path)
{
    if (report.loadFromFile(path))
        return true;
    Runtime::instance().message(ReportTemplateNotLoadedMessage(path, report.lastError()));
    return false;
}
