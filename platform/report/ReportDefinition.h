#pragma once
// The layout of a report: page, title, text boxes, fields, detail columns,
// summary row, card layout and query. A report built in code fills it member
// by member; a template file (.grf, see Reports/README.md) is its JSON form.
//
// Lengths are centimetres, font sizes points.

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

// Field types (the numbers the program gives when it adds a field).
enum class ReportFieldType { Text = 1, Integer = 2, Float = 3, Currency = 4, Boolean = 5, DateTime = 6 };

struct ReportFont {
    double point = 10;
    bool bold = false;
};

// A text box of a section. A memo box replaces "[#name#]" by the value of
// the parameter, or else the field, of that name; a static box shows its text
// as it stands.
struct ReportBox {
    QString name;
    bool memo = false;
    QString text;
    double left = 0;
    double top = 0;
    double width = 5;
    double height = 0.61;
    bool centerHorizontally = false;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct ReportSection {
    double height = 0;
    bool repeatOnPage = false;  // header: on every page, not only the first
    QList<ReportBox> boxes;
};

struct ReportField {
    QString name;
    ReportFieldType type = ReportFieldType::Text;
    QString format;  // used by columns that give none
};

// Summary kinds of a column in the summary row.
enum class ReportSummary { None, Sum, Count, Average };

struct ReportColumn {
    QString name;
    QString title;
    QString field;
    double width = 2;
    Qt::Alignment alignment = Qt::AlignCenter;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    QColor titleBackColor = QColor(192, 192, 192);
    QString format;
    bool visible = true;
    bool canGrow = true;  // long texts wrap and the row grows
    ReportSummary summary = ReportSummary::None;
};

struct ReportParameter {
    QString name;
    QString value;  // the template's default
};

struct ReportDetail {
    bool present = false;     // a detail grid was inserted
    ReportFont font;
    bool borders = true;      // outer frame and inner lines
    bool titleRepeat = true;  // column titles on every page
    bool fitToWidth = false;  // columns scaled to the printable width
    bool fitText = false;     // texts that cannot grow shrink to their column
    double rowHeight = 0.58;
    QList<ReportField> fields;
    QList<ReportColumn> columns;
    QString summaryCaption;   // shown in the first column of the summary row
    // Card layout: the boxes are laid out once per record (memo boxes take
    // that record's fields) in blocks of cardHeight, in place of the table.
    bool cards = false;
    double cardHeight = 0;
    QList<ReportBox> cardBoxes;
    // The rows: a statement run on the program's connection. ":name" stands
    // for the report parameter of that name, bound as a value.
    QString query;
};

struct ReportDefinition {
    QString title;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(2.5, 2.5, 2.5, 2.5);  // left, top, right, bottom
    QList<ReportParameter> parameters;
    ReportSection header;
    ReportSection footer;
    ReportDetail detail;

    int parameterIndex(const QString& name) const;
    int fieldIndex(const QString& name) const;
    int columnIndex(const QString& name) const;

    // The template file form.
    QJsonObject toJson() const;
    // False (with the reason, in the user's words) when the object is no
    // report template or one of its sizes is not sane.
    static bool fromJson(const QJsonObject& json, ReportDefinition* out, QString* error = nullptr);
    QByteArray toFileText() const;
    static bool fromFileText(const QByteArray& text, ReportDefinition* out, QString* error = nullptr);
};

// The page sizes a template can name, and the name of each (A4 for any
// other).
QList<QPageSize::PageSizeId> ReportPageSizes();
QString ReportPageSizeName(QPageSize::PageSizeId id);

// The sizes a layout may hold: lengths (margins, heights, places and widths)
// from 0 to more than any page measures, font sizes above 0 and up to a
// poster's. A template with another size is refused when it is read, and
// the designer refuses one where it is typed.
inline constexpr double kReportMaxLength = 100;     // centimetres
inline constexpr double kReportMaxFontPoint = 200;  // points
bool ReportLengthIsSane(double centimetres);
bool ReportFontPointIsSane(double point);
// The first size of the layout that is not sane, named with its place and
// value ("列“金额”的宽度 1e+09 不合理…"); empty when all are.
QString ReportSizeFault(const ReportDefinition& def);

// How many of each thing a template may hold. The templates we ship hold at
// most 18 columns, 21 fields, 8 parameters and 45 text boxes; no page shows
// 1,000 columns (an A3 page across is 42 cm, a column at least a few
// millimetres), and 10,000 boxes would cover every square centimetre of
// several A3 pages. So the bounds are far above any real template, and a
// file past them (which the 4 MB file limit alone allows by the hundred
// thousand) is damaged: it is refused when it is read, with the count and
// the bound (ReportCountFault), by the engine, the designer and the
// preview alike. The designer adds no more than these either.
inline constexpr int kReportMaxColumns = 1000;
inline constexpr int kReportMaxFields = 1000;
inline constexpr int kReportMaxParameters = 1000;
inline constexpr int kReportMaxBoxes = 10000;  // header, footer and card together
// The text boxes of the header, the footer and the card together.
qsizetype ReportBoxCount(const ReportDefinition& def);
// The first count of a layout past its bound, in the user's words
// ("报表模板的列太多(1001 列，最多 1000 列)"); empty when none is.
QString ReportCountFault(qsizetype columns, qsizetype fields, qsizetype parameters, qsizetype boxes);

// Grid widths are pixels; reports measure in centimetres (96 pixels an inch).
double ReportPixelsToUnit(double pixels);
double ReportUnitToPixels(double centimetres);
