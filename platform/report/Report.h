#pragma once
// The report engine: a report built in code or loaded from a template,
// given parameters and rows, then previewed, printed or exported (PDF,
// Excel .xlsx).
//
// Rows come from the caller (appendRecord) or from a statement run on the
// program's own connection (setConnection + the template's query or
// setQuery). A report never holds a connection string.
//
// ReportObject is a handle: copies share one report.

#include "platform/data/DataLayer.h"
#include "platform/report/ReportDefinition.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QPainter;
class QPagedPaintDevice;

// Export kinds of exportDirect.
enum class ReportExportType { Excel = 1, Pdf = 2 };

class ReportObject {
public:
    ReportObject();
    ~ReportObject();
    ReportObject(const ReportObject&);
    ReportObject& operator=(const ReportObject&);

    // Empties the report: layout, parameters, rows, query and connection.
    void clear();
    bool sameInstance(const ReportObject& other) const;

    // ----- layout
    ReportDefinition& definition();
    const ReportDefinition& definition() const;
    void setDefinition(const ReportDefinition& definition);

    QString title() const;
    void setTitle(const QString& title);
    void setOrientation(QPageLayout::Orientation orientation);
    void setMargins(const QMarginsF& centimetres);

    // Inserts the detail grid (no columns yet).
    void insertDetailGrid();
    // Inserts the report header.
    void insertReportHeader(double height, bool repeatOnPage);
    ReportBox& addHeaderBox(const ReportBox& box);
    void addField(const QString& name, ReportFieldType type = ReportFieldType::Text, const QString& format = {});
    // A detail column; the detail grid is inserted when it was not.
    ReportColumn& addColumn(const QString& name, const QString& title, const QString& field, double width);
    static double pixelsToUnit(double pixels) { return ReportPixelsToUnit(pixels); }

    // ----- template file
    // False when the file cannot be read, is larger than a template can be
    // or is no template (lastError() says why in the user's words); the
    // report is then empty (as after clear(), parameters included).
    bool loadFromFile(const QString& path);
    // Writes the layout (never rows or a connection). Every file the report
    // writes is written whole or not at all: on failure the earlier file of
    // that name is as it was, and lastError() says why.
    bool saveToFile(const QString& path) const;
    QString lastError() const;

    // ----- parameters
    bool hasParameter(const QString& name) const;
    // Sets the parameter's value; false, and nothing set, when the report
    // has no parameter of that name.
    bool setParameter(const QString& name, const QString& value);
    QString parameter(const QString& name) const;
    // Adds a parameter (reports built in code).
    void addParameter(const QString& name, const QString& value = {});

    // ----- rows
    void setConnection(const ConnectionObject& connection);
    // Replaces the template's statement: "?" placeholders take params in order.
    void setQuery(const QString& sql, const QVariantList& params = {});
    QString query() const;

    // Rows fed by the caller. appendRecord returns the new record's index.
    int appendRecord(const QVariantMap& values = {});
    void setRecordValue(int record, const QString& field, const QVariant& value);
    void clearRecords();

    // Runs the statement (when there is one) and makes the rows the report
    // shows: the fed rows, or the statement's rows when a statement is set.
    // False when the statement fails (lastError()); the report then has no
    // rows. Preview, print and export call it.
    bool process();
    int recordCount() const;
    QVariant recordValue(int record, const QString& field) const;
    // The fields of the rows: the layout's fields, else the statement's columns.
    QStringList fieldNames() const;
    // A cell as the report shows it (the column's or field's format applied).
    QString cellText(int record, const ReportColumn& column) const;
    // A box's text with "[#name#]" replaced (memo boxes), record -1: none.
    QString boxText(const ReportBox& box, int record) const;
    // The summary row's text of a column ("" when it has none).
    QString summaryText(const ReportColumn& column) const;
    // Called at the end of every process(), also of one that failed (then
    // lastError() says why and there are no rows), so that whoever waits for
    // the rows always hears the end.
    void setProcessEndHandler(std::function<void()> handler);

    // ----- output
    // Renders every page on a paged device (printer, PDF writer), using the
    // report's page size, orientation and margins. False when the device
    // cannot be painted on.
    bool render(QPagedPaintDevice* device);
    int pageCount();  // after process(), the number of pages render() makes

    // Shows the print preview (ReportPreviewWindow, a window of the window
    // runtime); modal returns when it closes. A handler set with
    // SetPreviewHandler is called in its place (tests).
    void printPreview(bool modal = true);
    using PreviewHandler = std::function<void(ReportObject&)>;
    // Null restores the preview window. Returns the previous handler.
    static PreviewHandler SetPreviewHandler(PreviewHandler handler);

    bool exportPdf(const QString& fileName);
    // Writes an .xlsx workbook; the file name's extension becomes .xlsx.
    bool exportXlsx(const QString& fileName);
    // The export of a program call: Excel goes to the .xlsx of the same stem.
    // There is no options dialog (showOptionsDialog is accepted and has no
    // effect). A failure is shown in a message box (the file not saved, why,
    // and that the earlier file is as it was); when openWhenDone the written
    // file is opened with its program, or, when none opens it, the user is
    // told where it is (all through the window runtime's services).
    bool exportDirect(ReportExportType type, const QString& fileName, bool showOptionsDialog, bool openWhenDone);
    // The file exportDirect last wrote.
    QString lastExportFile() const;

    // The file name exportDirect writes for a given name and type.
    static QString exportFileName(const QString& fileName, ReportExportType type);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

// A template file is read whole up to this size; a larger one is refused
// (ReportTooLargeMessage). The templates read are kept parsed up to
// kReportCacheBytes, each costing ReportCacheCost of its text's size.
inline constexpr qint64 kReportMaxTemplateBytes = 4 * 1024 * 1024;
inline constexpr qint64 kReportCacheBytes = 8 * 1024 * 1024;
qint64 ReportCacheCost(qint64 textBytes);
QString ReportTooLargeMessage(qint64 bytes);
// What the templates kept by this thread cost now.
qint64 ReportTemplateCacheBytes();
// The memory their texts hold (their buffers' capacity, not their size).
qint64 ReportTemplateCacheTextCapacity();

// A value as text under a report format: number patterns ("0.00",
// "#,##0.##", "0#.##"), date patterns ("yyyy-MM-dd") or none (numbers in
// their shortest form with at most 13 significant digits).
QString ReportFormatValue(const QVariant& value, ReportFieldType type, const QString& format);

// A statement with ":name" parameters turned into "?" placeholders; the
// names in order of appearance go to names. Quotes and comments are skipped,
// and "::" (a cast) is no parameter.
QString ReportBindNamedParameters(const QString& sql, QStringList* names);
