#pragma once
// Inside of the report engine, shared by its source files.

#include "platform/data/RowStore.h"
#include "platform/report/Report.h"
#include "platform/text/Decimal.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

struct ReportObject::Impl {
    ReportDefinition def;
    QString lastError;

    // Where the rows come from.
    std::shared_ptr<ConnectionObject> connection;  // null: none given
    bool codeQuerySet = false;
    QString codeQuery;
    QVariantList codeParams;
    QList<QVariantMap> fed;

    // The rows of the last process(): the fed rows copied, or the
    // statement's rows kept as the recordset read them (a list of 100,000
    // rows is then not copied value by value into maps).
    bool processed = false;
    QList<QVariantMap> rows;
    std::shared_ptr<const RowStore> queryRows;
    QStringList queryColumns;
    QHash<QString, int> queryColumnIndex;

    std::function<void()> processEnd;
    QString lastExportFile;

    const QList<QVariantMap>& currentRows() const { return processed ? rows : fed; }
    bool fromQuery() const { return processed && queryRows; }
    int rowCount() const { return fromQuery() ? queryRows->rowCount() : int(currentRows().size()); }
    void clearRows()
    {
        rows.clear();
        queryRows.reset();
        queryColumns.clear();
        queryColumnIndex.clear();
    }
    QVariant value(int record, const QString& field) const;
};

// Runs a statement on the report's connection into impl.rows and
// impl.queryColumns. False (impl.lastError set) on failure.
bool ReportRunQuery(ReportObject::Impl& impl, const QString& sql, const QVariantList& params);
void ReportSetConnection(ReportObject::Impl& impl, const ConnectionObject& connection);

// Page layout of a report in points, for the device that renders it.
QPageLayout ReportPageLayout(const ReportDefinition& def);
// Lays out and paints every page; painter == nullptr only counts the pages.
int ReportPaint(const ReportObject& report, QPainter* painter, QPagedPaintDevice* device);

// Writes the workbook whole or not at all (the earlier file kept); false
// with the reason in *error.
bool ReportWriteXlsx(const ReportObject& report, const QString& fileName, QString* error);

// A date and time written as text ("yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd" and
// a few like them); invalid when the text is none. pattern: the form read.
QDateTime ReportParseDateTime(const QString& text, QString* pattern = nullptr);

// The display format of a column: its own, else its field's.
QString ReportColumnFormat(const ReportDefinition& def, const ReportColumn& column);
// Integer, float and currency fields hold numbers.
bool ReportIsNumberType(ReportFieldType type);
// A number format ("0.00", "#,##0.##", "¥#,##0.00"), not a date pattern.
bool ReportIsNumberFormat(const QString& format);
// The figure a cell shows, as an exact number: the value rounded to the
// places its number format shows; without a format, the number its text
// shows. None for an empty cell, a date or a text that is no number.
std::optional<Decimal> ReportShownNumber(const QVariant& value, ReportFieldType type, const QString& format);
