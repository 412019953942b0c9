#pragma once
// Inside of the report engine, shared by its source files.

#include "platform/report/Report.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

struct ReportObject::Impl {
    ReportDefinition def;
    QString lastError;

    // Where the rows come from.
    std::shared_ptr<ConnectionObject> connection;  // null: none given
    bool codeQuerySet = false;
    QString codeQuery;
    QVariantList codeParams;
    QList<QVariantMap> fed;

    // The rows of the last process().
    bool processed = false;
    QList<QVariantMap> rows;
    QStringList queryColumns;

    std::function<void()> processEnd;
    QString lastExportFile;

    const QList<QVariantMap>& currentRows() const { return processed ? rows : fed; }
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

bool ReportWriteXlsx(const ReportObject& report, const QString& fileName, QString* error);
