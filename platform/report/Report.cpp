/*
 * Implements ReportObject on a shared Impl: the layout, parameters, fed rows or query settings,
 * and the rows process() makes. Every cell, memo box and summary goes through Impl::value, then
 * ReportFormatValue; totals use ReportShownNumber, so they add the figures as printed. Template
 * files are read within a size limit and kept parsed in a per-thread cache keyed by absolute path,
 * checked against the file's bytes. Output paints through ReportPaint on a paged device, and PDF
 * and Excel files are written whole by the file writers.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportImpl.h"
#include "platform/report/ReportPreview.h"
#include "platform/text/Decimal.h"
#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/NumberText.h"
#include "platform/text/Paths.h"
#include "platform/runtime/WindowRuntime.h"

#include <QBuffer>
#include <QCache>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include <cmath>

namespace {

ReportObject::PreviewHandler& previewHandler()
{
    // One handler serves the whole process; while it is empty, printPreview opens its own window.
    static ReportObject::PreviewHandler handler;
    return handler;
}


// The templates last read (ReportObject::loadFromFile), by file name.
struct ParsedTemplate {
    // The file's bytes as they were read; a cached definition is reused only when a new read is
    // byte-for-byte equal.
    QByteArray text;
    ReportDefinition def;
};
QCache<QString, ParsedTemplate>& templateCache()
{
    // Each thread has its own cache, bounded to kReportCacheBytes of cost; QCache deletes the
    // entries it evicts.
    thread_local QCache<QString, ParsedTemplate> cache(kReportCacheBytes);
    return cache;
}

QString shortestNumber(double v)
{
    return NumberToText(v);
}

}  // namespace

bool ReportIsNumberType(ReportFieldType t)
{
    return t == ReportFieldType::Integer || t == ReportFieldType::Float || t == ReportFieldType::Currency;
}

// "0.00", "#,##0.##", "0#.##", with literal text before or after.
bool ReportIsNumberFormat(const QString& f)
{
    // Counts digit placeholders and rejects any letter. For example "#,##0.00" has five
    // placeholders and is a number format, "yyyy" stops at its first letter, and "" has no
    // placeholder, so it is not one.
    int digits = 0;
    for (QChar c : f) {
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            ++digits;
        else if (c.isLetter())
            return false;  // y, M, d, H ...: a date pattern
    }
    return digits > 0;
}

QDateTime ReportParseDateTime(const QString& text, QString* pattern)
{
    // The text is trimmed and the patterns are tried in this order; the first that parses wins and
    // its pattern is reported.
    static const char* const patterns[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm",
                                           "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"};
    const QString t = text.trimmed();
    for (const char* p : patterns) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(p));
        if (dt.isValid()) {
            if (pattern)
                *pattern = QString::fromLatin1(p);
            return dt;
        }
    }
    return QDateTime();
}

QString ReportFormatValue(const QVariant& value, ReportFieldType type, const QString& format)
{
    // An invalid or null value prints as empty text, which is also how record -1 prints.
    if (!value.isValid() || value.isNull())
        return QString();
    const int id = value.typeId();
    // Besides real date and time values, a DateTime field with a format takes this branch, so a
    // text value is parsed as a date.
    if (id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime
        || (type == ReportFieldType::DateTime && !format.isEmpty())) {
        QDateTime dt;
        if (id == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (id == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (id == QMetaType::QTime)
            return value.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
        else
            dt = ReportParseDateTime(value.toString());
        // Text that no date pattern reads is shown as it stands.
        if (!dt.isValid())
            return value.toString();
        if (!format.isEmpty())
            return dt.toString(format);
        // Without a format, midnight is taken as a plain date and the time is left off.
        if (id == QMetaType::QDate || dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (IsNumericVariant(value) || (ReportIsNumberType(type) && !format.isEmpty())) {
        // Values other than doubles go through Decimal, so text such as a NUMERIC keeps digits a
        // double would lose. When FormatDecimal returns a null string, the double path below
        // handles the value.
        if (!format.isEmpty() && ReportIsNumberFormat(format) && id != QMetaType::Double && id != QMetaType::Float) {
            // Whole numbers and decimal texts exactly: a NUMERIC handed over
            // as text keeps cents a double cannot hold.
            if (const std::optional<Decimal> d = Decimal::fromVariant(value)) {
                const QString text = FormatDecimal(*d, format);
                if (!text.isNull())
                    return text;
            }
        }
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        if (!format.isEmpty() && ReportIsNumberFormat(format))
            return FormatNumber(v, format);  // as the grid shows it
        // The double v is not used here: a 64-bit value such as 9007199254740993 would become …992
        // as a double, while toString keeps every digit.
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong)
            return value.toString();
        // Text in a number field with a non-number format is returned as it stands.
        return IsNumericVariant(value) ? shortestNumber(v) : value.toString();
    }
    if (id == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

QString ReportColumnFormat(const ReportDefinition& def, const ReportColumn& column)
{
    // The column's own format takes precedence over its field's; a column whose field is not in
    // the layout has no format.
    if (!column.format.isEmpty())
        return column.format;
    const int fi = def.fieldIndex(column.field);
    return fi < 0 ? QString() : def.detail.fields[fi].format;
}

std::optional<Decimal> ReportShownNumber(const QVariant& value, ReportFieldType type, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int id = value.typeId();
    // Dates, times and booleans are never numbers for a total, even when they print as digits.
    if (id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime || id == QMetaType::Bool)
        return std::nullopt;
    // A format applies to numbers and to the values of number fields (as
    // ReportFormatValue applies it).
    if (!format.isEmpty() && ReportIsNumberFormat(format) && (IsNumericVariant(value) || ReportIsNumberType(type))) {
        if (const std::optional<Decimal> d = Decimal::fromVariant(value))
            return ShownDecimal(*d, format);
        return std::nullopt;
    }
    // Without a number format a cell shows its number's shortest form or
    // its text as it stands: that is the figure.
    return Decimal::fromText(ReportFormatValue(value, type, format));
}

QString ReportBindNamedParameters(const QString& sql, QStringList* names)
{
    // Copies the statement one character at a time, passing quoted text and comments through
    // unchanged. For example "a = :id AND b = ':x' AND c::int" gives "a = ? AND b = ':x' AND
    // c::int" and names ["id"].
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote character is an escaped quote and stays inside the string; a
                    // quote left open runs to the end of the text.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment is copied up to its newline, and the newline itself is copied by the
            // next pass.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // Both colons are copied together, so the second one cannot start a parameter name.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out += QStringLiteral("::");
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            // A name has to start with a non-digit, so ":1" and a lone ":" fall through and are
            // copied as text.
            if (j > i + 1 && !sql[i + 1].isDigit()) {
                if (names)
                    names->append(sql.mid(i + 1, j - i - 1));
                out += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

namespace {

// A value of the report's own statement. A NUMERIC with more than fifteen
// significant digits, which its double may not hold as written (the cents
// of an amount from 1e11 on), comes as its exact decimal text: the report
// formats, totals and exports a number field's text by its digits.
QVariant queryValue(const RowStore& rows, int record, int column)
{
    // Only NUMERIC cells beyond what a double holds become exact text; every other cell comes from
    // rows.value.
    if (const char* p = rows.cellAt(record, column); p && rows.numericBeyondDouble(p)) {
        if (const std::optional<Decimal> exact = rows.numericOf(p))
            return exact->toText();
    }
    return rows.value(record, column);
}

}  // namespace

QVariant ReportObject::Impl::value(int record, const QString& field) const
{
    // An index outside the rows gives an invalid value. An exact name match is tried before the
    // case-insensitive scan, and the scan takes the first column that matches.
    if (fromQuery()) {
        if (record < 0 || record >= queryRows->rowCount())
            return QVariant();
        auto it = queryColumnIndex.constFind(field);
        if (it != queryColumnIndex.constEnd())
            return queryValue(*queryRows, record, *it);
        // PostgreSQL folds unquoted names to lower case.
        for (int i = 0; i < queryColumns.size(); ++i)
            if (queryColumns[i].compare(field, Qt::CaseInsensitive) == 0)
                return queryValue(*queryRows, record, i);
        return QVariant();
    }
    const QList<QVariantMap>& rs = currentRows();
    if (record < 0 || record >= rs.size())
        return QVariant();
    const QVariantMap& row = rs[record];
    auto it = row.constFind(field);
    if (it != row.constEnd())
        return *it;
    // Column names may come back in another letter case (PostgreSQL folds
    // unquoted names to lower case).
    for (auto i = row.constBegin(); i != row.constEnd(); ++i)
        if (i.key().compare(field, Qt::CaseInsensitive) == 0)
            return i.value();
    return QVariant();
}

// Copies share this Impl, so a change made through any copy, clear() included, is seen by all of
// them.
ReportObject::ReportObject() : d(std::make_shared<Impl>()) {}
ReportObject::~ReportObject() = default;
ReportObject::ReportObject(const ReportObject&) = default;
ReportObject& ReportObject::operator=(const ReportObject&) = default;

void ReportObject::clear()
{
    *d = Impl();
}

bool ReportObject::sameInstance(const ReportObject& other) const
{
    // True only for copies of one report; two reports with equal contents still compare false.
    return d == other.d;
}

ReportDefinition& ReportObject::definition()
{
    return d->def;
}

const ReportDefinition& ReportObject::definition() const
{
    return d->def;
}

void ReportObject::setDefinition(const ReportDefinition& definition)
{
    d->def = definition;
}

QString ReportObject::title() const
{
    return d->def.title;
}

void ReportObject::setTitle(const QString& title)
{
    d->def.title = title;
}

void ReportObject::setOrientation(QPageLayout::Orientation orientation)
{
    d->def.orientation = orientation;
}

void ReportObject::setMargins(const QMarginsF& centimetres)
{
    d->def.margins = centimetres;
}

void ReportObject::insertDetailGrid()
{
    d->def.detail.present = true;
}

void ReportObject::insertReportHeader(double height, bool repeatOnPage)
{
    d->def.header.height = height;
    d->def.header.repeatOnPage = repeatOnPage;
}

ReportBox& ReportObject::addHeaderBox(const ReportBox& box)
{
    d->def.header.boxes.append(box);
    // The reference points into the list and is valid only until the list grows again.
    return d->def.header.boxes.last();
}

void ReportObject::addField(const QString& name, ReportFieldType type, const QString& format)
{
    d->def.detail.present = true;
    d->def.detail.fields.append({name, type, format});
}

ReportColumn& ReportObject::addColumn(const QString& name, const QString& title, const QString& field, double width)
{
    d->def.detail.present = true;
    ReportColumn c;
    c.name = name;
    c.title = title;
    c.field = field;
    c.width = width;
    d->def.detail.columns.append(c);
    return d->def.detail.columns.last();
}

bool ReportObject::loadFromFile(const QString& path)
{
    // Clearing first means any failure below leaves an empty report, as the header promises.
    clear();
    // Read as the program's other files are: a regular file only (a FIFO
    // would hold the window until something wrote into it), within its
    // limit, into a buffer of exactly its size.
    const QString fileName = QFileInfo(NormalizePath(path)).absoluteFilePath();
    QByteArray text;
    QString unread;
    switch (ReadFileWithin(fileName, kReportMaxTemplateBytes, &text, &unread, FileKind::RegularOnly)) {
    case FileReadResult::Read:
        break;
    case FileReadResult::TooLarge:
        // The size in the message comes from a fresh query of the file, not from bytes that were
        // read.
        d->lastError = ReportTooLargeMessage(QFileInfo(fileName).size());
        return false;
    case FileReadResult::Unreadable:
    case FileReadResult::NotRegular:
        d->lastError = unread;
        return false;
    }
    // The templates last read, kept with their text: a window that prints
    // the same template again skips parsing it when the file still holds
    // the same bytes. The cache is bounded by what it holds (the text and
    // the parsed form, about twice the text again), the least recently used
    // going first; a template larger than the whole bound is not kept.
    auto& parsed = templateCache();
    if (const ParsedTemplate* known = parsed.object(fileName); known && known->text == text) {
        // On a hit the definition is copied, so editing this report leaves the cached form
        // unchanged.
        d->def = known->def;
        return true;
    }
    ReportDefinition def;
    QString why;
    if (!ReportDefinition::fromFileText(text, &def, &why)) {
        // A failed parse drops any entry kept under this name, so stale contents cannot be served.
        parsed.remove(fileName);
        d->lastError = why;
        return false;
    }
    // def is copied here before it is moved into the cache entry below, so this order is required.
    d->def = def;
    // QCache refuses an entry whose cost exceeds its bound and deletes it. For example a 3 MiB
    // template costs 9 MiB, above the 8 MiB bound, and is not kept, even though it is under the 4
    // MiB file limit.
    parsed.insert(fileName, new ParsedTemplate{text, std::move(def)}, qsizetype(ReportCacheCost(text.size())));
    return true;
}

qint64 ReportCacheCost(qint64 textBytes)
{
    // The text plus about twice its size for the parsed form, so a 1 MiB template costs 3 MiB and
    // two such templates fit in the bound.
    return 3 * textBytes;
}

qint64 ReportTemplateCacheBytes()
{
    return templateCache().totalCost();
}

qint64 ReportTemplateCacheTextCapacity()
{
    qint64 bytes = 0;
    auto& cache = templateCache();
    for (const QString& key : cache.keys())
        if (const ParsedTemplate* t = cache.object(key))
            bytes += t->text.capacity();
    return bytes;
}

QString ReportTooLargeMessage(qint64 bytes)
{
    return QStringLiteral("报表模板文件太大(%1，最多 %2)")
        .arg(SizeText(bytes, SizeUnit::Bytes), SizeText(kReportMaxTemplateBytes, SizeUnit::Bytes));
}

bool ReportObject::saveToFile(const QString& path) const
{
    // The method is const, but lastError lives in the shared Impl, so it can still record why a
    // write failed.
    return WriteFileWhole(NormalizePath(path), d->def.toFileText(), &d->lastError);
}

QString ReportObject::lastError() const
{
    return d->lastError;
}

bool ReportObject::hasParameter(const QString& name) const
{
    return d->def.parameterIndex(name) >= 0;
}

bool ReportObject::setParameter(const QString& name, const QString& value)
{
    const int i = d->def.parameterIndex(name);
    if (i < 0)
        return false;
    d->def.parameters[i].value = value;
    return true;
}

QString ReportObject::parameter(const QString& name) const
{
    const int i = d->def.parameterIndex(name);
    return i < 0 ? QString() : d->def.parameters[i].value;
}

void ReportObject::addParameter(const QString& name, const QString& value)
{
    const int i = d->def.parameterIndex(name);
    // An existing name is updated in place, so a name is never added twice.
    if (i >= 0)
        d->def.parameters[i].value = value;
    else
        d->def.parameters.append({name, value});
}

void ReportObject::setConnection(const ConnectionObject& connection)
{
    ReportSetConnection(*d, connection);
}

void ReportObject::setQuery(const QString& sql, const QVariantList& params)
{
    // Any statement set here, even an empty one, replaces the template's, and processed is cleared
    // so the next export runs it again.
    d->codeQuerySet = true;
    d->codeQuery = sql;
    d->codeParams = params;
    d->processed = false;
}

QString ReportObject::query() const
{
    return d->codeQuerySet ? d->codeQuery : d->def.detail.query;
}

int ReportObject::appendRecord(const QVariantMap& values)
{
    d->fed.append(values);
    d->processed = false;
    // The index of the row just appended, one less than the new count.
    return int(d->fed.size()) - 1;
}

void ReportObject::setRecordValue(int record, const QString& field, const QVariant& value)
{
    // An index out of range is ignored without any error.
    if (record < 0 || record >= d->fed.size())
        return;
    d->fed[record].insert(field, value);
    d->processed = false;
}

void ReportObject::clearRecords()
{
    d->fed.clear();
    d->processed = false;
}

bool ReportObject::process()
{
    d->lastError.clear();
    d->clearRows();
    // Only a statement that is not blank after trimming counts, so whitespace alone leaves the
    // report on its fed rows.
    const bool hasQuery = d->codeQuerySet || !d->def.detail.query.trimmed().isEmpty();
    if (hasQuery) {
        QString sql;
        QVariantList params;
        if (d->codeQuerySet) {
            sql = d->codeQuery;
            params = d->codeParams;
        } else {
            QStringList names;
            // Named parameters are bound in the order they appear. A name the report lacks binds a
            // null value, and every other value is passed as its text.
            sql = ReportBindNamedParameters(d->def.detail.query, &names);
            for (const QString& n : names) {
                const int i = d->def.parameterIndex(n);
                params.append(i < 0 ? QVariant() : QVariant(d->def.parameters[i].value));
            }
        }
        // Set before the statement runs, so a failed run also counts as processed and exportPdf or
        // exportXlsx will not retry it.
        d->processed = true;
        bool ok = false;
        if (!d->connection)
            d->lastError = QStringLiteral("the report has no connection for its query");
        else
            ok = ReportRunQuery(*d, sql, params);
        if (!ok) {
            d->clearRows();
            // A window waiting for the rows closes on this event, whatever came.
            if (d->processEnd)
                d->processEnd();
            return false;
        }
    } else {
        // The fed rows are copied, so later changes to fed affect the report only after another
        // process().
        d->rows = d->fed;
        d->processed = true;
    }
    if (d->processEnd)
        d->processEnd();
    return true;
}

int ReportObject::recordCount() const
{
    return d->rowCount();
}

QVariant ReportObject::recordValue(int record, const QString& field) const
{
    return d->value(record, field);
}

QStringList ReportObject::fieldNames() const
{
    QStringList names;
    for (const ReportField& f : d->def.detail.fields)
        names.append(f.name);
    // The layout's fields come first. After a query they are followed by its columns, otherwise by
    // every key of the current rows in first-seen order.
    if (!names.isEmpty())
        return names;
    if (d->processed && !d->queryColumns.isEmpty())
        return d->queryColumns;
    for (const QVariantMap& row : d->currentRows())
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            if (!names.contains(it.key()))
                names.append(it.key());
    return names;
}

QString ReportObject::cellText(int record, const ReportColumn& column) const
{
    const int fi = d->def.fieldIndex(column.field);
    // A column whose field is not in the layout is formatted as text.
    const ReportFieldType type = fi < 0 ? ReportFieldType::Text : d->def.detail.fields[fi].type;
    return ReportFormatValue(d->value(record, column.field), type, ReportColumnFormat(d->def, column));
}

QString ReportObject::boxText(const ReportBox& box, int record) const
{
    if (!box.memo)
        return box.text;
    // Non-greedy, so "[#a#] and [#b#]" yields the two names a and b, not one name covering both.
    static const QRegularExpression re(QStringLiteral("\\[#(.+?)#\\]"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(box.text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += box.text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        const int pi = d->def.parameterIndex(name);
        // A parameter takes precedence over a field of the same name; a field with no value for
        // this record prints as empty text.
        if (pi >= 0) {
            out += d->def.parameters[pi].value;
        } else {
            const int fi = d->def.fieldIndex(name);
            const ReportFieldType type = fi < 0 ? ReportFieldType::Text : d->def.detail.fields[fi].type;
            const QString format = fi < 0 ? QString() : d->def.detail.fields[fi].format;
            out += ReportFormatValue(d->value(record, name), type, format);
        }
        last = m.capturedEnd();
    }
    out += box.text.mid(last);
    return out;
}

QString ReportObject::summaryText(const ReportColumn& column) const
{
    if (column.summary == ReportSummary::None)
        return QString();
    const int n = recordCount();
    // Count counts every record, including rows with no number in this column.
    if (column.summary == ReportSummary::Count)
        return QString::number(n);
    const int fi = d->def.fieldIndex(column.field);
    const ReportFieldType type = fi < 0 ? ReportFieldType::Text : d->def.detail.fields[fi].type;
    const QString format = ReportColumnFormat(d->def, column);
    // The figures as the rows show them, added exactly: a total is the sum
    // of the printed rows, whatever their amounts hold beyond what is shown.
    Decimal sum;
    qint64 counted = 0;
    for (int r = 0; r < n; ++r) {
        // Only cells that show a number are added and counted, so blank or text cells do not pull
        // an average down.
        if (const std::optional<Decimal> x = ReportShownNumber(d->value(r, column.field), type, format)) {
            sum += *x;
            ++counted;
        }
    }
    // Any summary kind other than Count and Average gives the exact sum.
    const int places = ReportIsNumberFormat(format) ? NumberFormatPlaces(format, sum.isNegative()) : -1;
    if (column.summary == ReportSummary::Average) {
        // Without a number format an average shows as a number's shortest
        // text of 13 digits, no figure in fen: a double gives that.
        if (places < 0)
            return shortestNumber(counted ? sum.toDouble() / double(counted) : 0.0);
        // One digit more than shown, cut: the format then rounds as it
        // would the exact quotient.
        sum = sum.dividedBy(counted ? counted : 1, places + 1);
    }
    if (places < 0)
        return sum.toText();
    return FormatDecimal(sum, format);
}

void ReportObject::setProcessEndHandler(std::function<void()> handler)
{
    d->processEnd = std::move(handler);
}

QPageLayout ReportPageLayout(const ReportDefinition& def)
{
    // Margins are the report's own business: the device paints the whole sheet.
    return QPageLayout(QPageSize(def.pageSize), def.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

bool ReportObject::render(QPagedPaintDevice* device)
{
    if (!device)
        return false;
    // Full-page mode puts a printer's origin at the sheet's corner, to match the zero margins.
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setFullPage(true);
    // The layout has to be set before begin(), because the painter takes the page size when it
    // starts.
    device->setPageLayout(ReportPageLayout(d->def));
    QPainter painter;
    if (!painter.begin(device)) {
        d->lastError = QStringLiteral("cannot paint on the output device");
        return false;
    }
    ReportPaint(*this, &painter, device);
    return painter.end();
}

int ReportObject::pageCount()
{
    // With a null painter and device ReportPaint only lays out the pages and returns how many it
    // made.
    return ReportPaint(*this, nullptr, nullptr);
}

ReportObject::PreviewHandler ReportObject::SetPreviewHandler(PreviewHandler handler)
{
    PreviewHandler old = previewHandler();
    previewHandler() = std::move(handler);
    return old;
}

void ReportObject::printPreview(bool modal)
{
    // A failed read shows a message, but the preview still opens, with no rows.
    if (!process())
        Runtime::instance().message(QStringLiteral("报表数据读取失败：") + d->lastError, MB_ICONWARNING);
    if (previewHandler()) {
        previewHandler()(*this);
        return;
    }
    // The window keeps the report alive until it closes.
    auto* window = new ReportPreviewWindow(*this);
    // A modal window is created before it runs and returns when it closes, while a modeless one is
    // only opened.
    if (modal) {
        window->create();
        Runtime::instance().runModal(window);
    } else {
        Runtime::instance().openWindow(window);
    }
}

bool ReportObject::exportPdf(const QString& fileName)
{
    // Runs the report only when it has not run, so rows already processed are exported as they
    // stand.
    if (!d->processed)
        process();
    // QPdfWriter says nothing when a write fails: the document is made in
    // memory and written whole by the file writer, which checks every write.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setTitle(d->def.title);
        writer.setCreator(QStringLiteral("Warebook"));
        if (!render(&writer))
            return false;
    }
    return WriteFileWhole(NormalizePath(fileName), pdf.data(), &d->lastError);
}

bool ReportObject::exportXlsx(const QString& fileName)
{
    if (!d->processed)
        process();
    QString why;
    // The name passes through exportFileName, so any extension becomes .xlsx.
    if (!ReportWriteXlsx(*this, exportFileName(fileName, ReportExportType::Excel), &why)) {
        d->lastError = why;
        return false;
    }
    return true;
}

QString ReportObject::exportFileName(const QString& fileName, ReportExportType type)
{
    // For example, with Excel "sales.xls" and "sales.pdf" both give "sales.xlsx", while
    // "sales.csv" becomes "sales.csv.xlsx", since only known extensions are removed.
    QString path = NormalizePath(fileName);
    const QString wanted = type == ReportExportType::Excel ? QStringLiteral(".xlsx") : QStringLiteral(".pdf");
    if (path.endsWith(wanted, Qt::CaseInsensitive))
        return path;
    static const char* const known[] = {".xlsx", ".xls", ".pdf"};
    for (const char* ext : known)
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            path.chop(qsizetype(qstrlen(ext)));
            break;
        }
    return path + wanted;
}

bool ReportObject::exportDirect(ReportExportType type, const QString& fileName, bool showOptionsDialog,
                                bool openWhenDone)
{
    Q_UNUSED(showOptionsDialog);
    const QString out = exportFileName(fileName, type);
    // Unlike exportPdf and exportXlsx, this always runs the report again before writing.
    if (!process()) {
        Runtime::instance().message(QStringLiteral("报表数据读取失败：") + d->lastError, MB_ICONWARNING);
        return false;
    }
    // out already ends in .xlsx for Excel, so passing it through exportFileName inside exportXlsx
    // leaves it unchanged.
    const bool ok = type == ReportExportType::Excel ? exportXlsx(out) : exportPdf(out);
    if (!ok) {
        Runtime::instance().message(FileNotSavedMessage(out, d->lastError), MB_ICONWARNING);
        return false;
    }
    // Recorded only after a successful write, so a failure keeps the previous file name.
    d->lastExportFile = out;
    if (openWhenDone)
        Runtime::instance().openWrittenFile(out);
    return true;
}

QString ReportObject::lastExportFile() const
{
    return d->lastExportFile;
}
