// Excel export of a report: the header texts, the column titles, the rows
// and the summary row on one worksheet, written with libxlsxwriter.

#include "platform/report/ReportImpl.h"
#include "platform/text/FileWriter.h"
#include "platform/text/NumberText.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRectF>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

namespace {

QString sheetName(const QString& title)
{
    QString name;
    for (QChar c : title)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            name += c;
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        name.remove(QLatin1Char('\''));
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

uint8_t horizontal(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (a & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

// An Excel number format for a report pattern when Excel shows it alike
// (fixed decimals); otherwise the general format.
QByteArray excelNumberFormat(const QString& pattern)
{
    if (pattern.isEmpty())
        return QByteArray();
    for (QChar c : pattern)
        if (!QStringLiteral("0#,.").contains(c))
            return QByteArray();
    const int dot = int(pattern.indexOf(QLatin1Char('.')));
    const QString frac = dot < 0 ? QString() : pattern.mid(dot + 1);
    if (frac.contains(QLatin1Char('#')))
        return QByteArray();
    const bool grouping = pattern.contains(QLatin1Char(','));
    QByteArray f = grouping ? "#,##0" : "0";
    if (!frac.isEmpty())
        f += "." + QByteArray(frac.size(), '0');
    return f;
}

// An Excel format that shows a date as the report's pattern does
// ("yyyy-MM-dd" gives "yyyy-mm-dd", "yyyy年M月d日" gives yyyy"年"m"月"d"日");
// empty where Excel cannot show it alike (names of days and months, AM/PM,
// fractions of seconds, quoted text, a minute with no hour or second beside
// it, which Excel reads as a month).
QByteArray excelDateFormat(const QString& pattern)
{
    QString out;
    const int n = int(pattern.size());
    const bool hasClock = pattern.contains(QLatin1Char('H')) || pattern.contains(QLatin1Char('h'))
                          || pattern.contains(QLatin1Char('s'));
    for (int i = 0; i < n;) {
        const QChar c = pattern[i];
        int run = 1;
        while (i + run < n && pattern[i + run] == c)
            ++run;
        const char16_t u = c.unicode();
        if (u == u'y') {
            if (run != 2 && run != 4)
                return QByteArray();
            out += QString(run, QLatin1Char('y'));
        } else if (u == u'M' || u == u'd' || u == u'H' || u == u'h' || u == u'm' || u == u's') {
            if (run > 2 || (u == u'm' && !hasClock))
                return QByteArray();
            const QChar to = u == u'M' ? QLatin1Char('m') : u == u'H' ? QLatin1Char('h') : c;
            out += QString(run, to);
        } else if ((u < 0x80 && c.isLetter()) || u == u'\'' || u == u'"' || u == u'\\') {
            return QByteArray();  // another field of Qt's (z, a, t ...) or quoted text
        } else if (QStringLiteral("-/: .").contains(c)) {
            out += QString(run, c);
        } else {
            out += QLatin1Char('"') + QString(run, c) + QLatin1Char('"');
        }
        i += run;
    }
    return out.toUtf8();
}

class Writer {
public:
    Writer(const ReportObject& report, lxw_workbook* wb, lxw_worksheet* ws)
        : r(report), def(report.definition()), wb(wb), ws(ws)
    {
        for (int i = 0; i < def.detail.columns.size(); ++i)
            if (def.detail.columns[i].visible)
                cols.push_back(i);
    }

    void write()
    {
        const bool table = def.detail.present && !def.detail.cards && !cols.empty();
        if (!table)
            useFieldColumns();
        setColumnWidths();
        writeSection(def.header, 0);
        if (table)
            writeTable();
        else
            writeFieldTable();
        writeSection(def.footer, 0);
    }

private:
    const ReportObject& r;
    const ReportDefinition& def;
    lxw_workbook* wb;
    lxw_worksheet* ws;
    std::vector<int> cols;
    QStringList fieldCols;  // used when the report has no table
    std::vector<double> widths;  // cm
    lxw_row_t row = 0;
    QMap<QString, lxw_format*> formats;

    int columnCount() const { return int(widths.size()); }

    void useFieldColumns()
    {
        fieldCols = r.fieldNames();
    }

    void setColumnWidths()
    {
        if (fieldCols.isEmpty()) {
            for (int i : cols)
                widths.push_back(def.detail.columns[i].width);
        } else {
            for (int i = 0; i < fieldCols.size(); ++i)
                widths.push_back(3.0);
        }
        if (widths.empty())
            widths.push_back(16.0);
        for (int c = 0; c < columnCount(); ++c)
            // An Excel width unit is about one digit, some 0.19 cm.
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, widths[size_t(c)] / 0.19), nullptr);
    }

    lxw_format* format(const QString& key, const std::function<void(lxw_format*)>& setup)
    {
        auto it = formats.find(key);
        if (it != formats.end())
            return *it;
        lxw_format* f = workbook_add_format(wb);
        setup(f);
        formats.insert(key, f);
        return f;
    }

    lxw_format* boxFormat(const ReportBox& b)
    {
        const QString key = QStringLiteral("box:%1:%2:%3").arg(b.font.point).arg(b.font.bold).arg(int(b.alignment));
        return format(key, [&](lxw_format* f) {
            format_set_font_size(f, b.font.point);
            if (b.font.bold)
                format_set_bold(f);
            format_set_align(f, b.centerHorizontally ? uint8_t(LXW_ALIGN_CENTER) : horizontal(b.alignment));
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        });
    }

    lxw_format* cellFormat(Qt::Alignment a, bool title, const QByteArray& numFormat = {})
    {
        const QString key = QStringLiteral("cell:%1:%2:%3").arg(int(a)).arg(title).arg(QString::fromLatin1(numFormat));
        const QColor back = QColor(192, 192, 192);
        return format(key, [&](lxw_format* f) {
            format_set_font_size(f, def.detail.font.point);
            format_set_border(f, def.detail.borders ? LXW_BORDER_THIN : LXW_BORDER_NONE);
            format_set_align(f, horizontal(a));
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_text_wrap(f);
            if (title)
                format_set_bg_color(f, lxw_color_t(back.rgb() & 0xFFFFFF));
            if (!numFormat.isEmpty())
                format_set_num_format(f, numFormat.constData());
        });
    }

    // The worksheet column under a point of the printable width (cm).
    int columnAt(double x) const
    {
        double left = 0;
        for (int c = 0; c < columnCount(); ++c) {
            left += widths[size_t(c)];
            if (x < left)
                return c;
        }
        return columnCount() - 1;
    }

    // Boxes at about the same height make one worksheet row each.
    void writeSection(const ReportSection& s, int record)
    {
        if (s.boxes.isEmpty())
            return;
        const int rec = r.recordCount() > 0 ? record : -1;
        QList<ReportBox> boxes = s.boxes;
        std::stable_sort(boxes.begin(), boxes.end(), [](const ReportBox& a, const ReportBox& b) { return a.top < b.top - 0.2; });
        double printable = 0;
        for (double w : widths)
            printable += w;
        const double pageWidth =
            QPageLayout(QPageSize(def.pageSize), def.orientation, QMarginsF()).fullRect(QPageLayout::Millimeter).width() / 10.0
            - def.margins.left() - def.margins.right();
        const double scale = pageWidth > 0 ? printable / pageWidth : 1.0;

        int i = 0;
        while (i < boxes.size()) {
            int j = i + 1;
            while (j < boxes.size() && boxes[j].top < boxes[i].top + 0.2)
                ++j;
            double maxPoint = 10;
            for (int k = i; k < j; ++k)
                maxPoint = std::max(maxPoint, boxes[k].font.point);
            worksheet_set_row(ws, row, maxPoint * 1.6, nullptr);
            if (j - i == 1 && (boxes[i].centerHorizontally || columnCount() == 1)) {
                const ReportBox& b = boxes[i];
                const QByteArray text = r.boxText(b, rec).toUtf8();
                if (columnCount() > 1)
                    worksheet_merge_range(ws, row, 0, row, lxw_col_t(columnCount() - 1), text.constData(), boxFormat(b));
                else
                    worksheet_write_string(ws, row, 0, text.constData(), boxFormat(b));
            } else {
                QMap<int, QPair<QString, const ReportBox*>> cells;
                for (int k = i; k < j; ++k) {
                    const ReportBox& b = boxes[k];
                    double x;
                    if (b.centerHorizontally)
                        x = printable / 2;
                    else if (b.alignment & Qt::AlignRight)
                        x = (b.left + b.width) * scale - 0.01;
                    else
                        x = b.left * scale;
                    const int c = columnAt(std::max(0.0, x));
                    auto& cell = cells[c];
                    const QString text = r.boxText(b, rec);
                    cell.first = cell.first.isEmpty() ? text : cell.first + QStringLiteral("  ") + text;
                    if (!cell.second)
                        cell.second = &b;
                }
                for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
                    worksheet_write_string(ws, row, lxw_col_t(it.key()), it.value().first.toUtf8().constData(),
                                           boxFormat(*it.value().second));
            }
            ++row;
            i = j;
        }
    }

    // A date shown as the report shows it; false when the value is no date
    // Excel can hold (before 1900) or show alike.
    bool writeDate(const QVariant& value, const QString& pattern, const ReportColumn& c, lxw_col_t col)
    {
        const int id = value.typeId();
        QDateTime dt;
        QString shown = pattern;
        if (id == QMetaType::QDate || id == QMetaType::QDateTime) {
            dt = id == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
            if (shown.isEmpty())  // as the report shows it
                shown = dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
        } else {
            // A text without a pattern shows as it stands: in the form it was read in.
            dt = ReportParseDateTime(value.toString(), shown.isEmpty() ? &shown : nullptr);
        }
        if (!dt.isValid() || dt.date().year() < 1900)
            return false;
        const QByteArray excel = excelDateFormat(shown);
        if (excel.isEmpty())
            return false;
        const QTime t = dt.time();
        lxw_datetime when = {dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(),
                             t.second() + t.msec() / 1000.0};
        worksheet_write_datetime(ws, row, col, &when, cellFormat(c.alignment, false, excel));
        return true;
    }

    void writeCell(int record, const ReportColumn& c, lxw_col_t col)
    {
        const int fi = def.fieldIndex(c.field);
        const ReportFieldType type = fi < 0 ? ReportFieldType::Text : def.detail.fields[fi].type;
        const QString text = r.cellText(record, c);
        if (!text.isEmpty()) {
            const QString pattern = ReportColumnFormat(def, c);
            const QVariant value = r.recordValue(record, c.field);
            // Numbers and dates go as such, so that a spreadsheet can add
            // and compare them; a value the report shows as a date or a
            // number, whatever the field's type, is one.
            const int id = value.typeId();
            if ((type == ReportFieldType::DateTime || id == QMetaType::QDate || id == QMetaType::QDateTime)
                && writeDate(value, pattern, c, col))
                return;
            // The figure as shown, so that the sheet's own sums agree with
            // the report's. A workbook's number cell is a double by the
            // file's format: a figure goes there only when the double holds
            // it as shown, and one it cannot hold (cents above some 2e13)
            // stays the report's text.
            if (ReportIsNumberType(type) || IsNumericVariant(value)) {
                const std::optional<Decimal> shown = ReportShownNumber(value, type, pattern);
                if (shown && shown->fitsDouble()) {
                    worksheet_write_number(ws, row, col, shown->toDouble(),
                                           cellFormat(c.alignment, false, excelNumberFormat(pattern)));
                    return;
                }
            }
        }
        worksheet_write_string(ws, row, col, text.toUtf8().constData(), cellFormat(c.alignment, false));
    }

    void writeTable()
    {
        for (size_t k = 0; k < cols.size(); ++k) {
            const ReportColumn& c = def.detail.columns[cols[k]];
            worksheet_write_string(ws, row, lxw_col_t(k), c.title.toUtf8().constData(), cellFormat(c.titleAlignment, true));
        }
        ++row;
        const int n = r.recordCount();
        for (int rec = 0; rec < n; ++rec, ++row)
            for (size_t k = 0; k < cols.size(); ++k)
                writeCell(rec, def.detail.columns[cols[k]], lxw_col_t(k));

        bool any = false;
        for (int i : cols)
            any = any || def.detail.columns[i].summary != ReportSummary::None;
        if (!any)
            return;
        bool captionPlaced = def.detail.summaryCaption.isEmpty();
        for (size_t k = 0; k < cols.size(); ++k) {
            const ReportColumn& c = def.detail.columns[cols[k]];
            QString text;
            if (c.summary == ReportSummary::None && !captionPlaced) {
                text = def.detail.summaryCaption;
                captionPlaced = true;
            } else {
                text = r.summaryText(c);
                // A sum, a count or an average is a number, when a double
                // holds it as printed.
                const std::optional<Decimal> v = Decimal::fromText(text);
                if (c.summary != ReportSummary::None && v && v->fitsDouble()) {
                    const QByteArray numFormat =
                        c.summary == ReportSummary::Count ? QByteArray() : excelNumberFormat(ReportColumnFormat(def, c));
                    worksheet_write_number(ws, row, lxw_col_t(k), v->toDouble(), cellFormat(c.alignment, false, numFormat));
                    continue;
                }
            }
            worksheet_write_string(ws, row, lxw_col_t(k), text.toUtf8().constData(), cellFormat(c.alignment, false));
        }
        ++row;
    }

    void writeFieldTable()
    {
        if (fieldCols.isEmpty())
            return;
        for (int k = 0; k < fieldCols.size(); ++k)
            worksheet_write_string(ws, row, lxw_col_t(k), fieldCols[k].toUtf8().constData(),
                                   cellFormat(Qt::AlignCenter, true));
        ++row;
        const int n = r.recordCount();
        for (int rec = 0; rec < n; ++rec, ++row)
            for (int k = 0; k < fieldCols.size(); ++k) {
                ReportColumn c;
                c.field = fieldCols[k];
                c.alignment = Qt::AlignLeft | Qt::AlignVCenter;
                writeCell(rec, c, lxw_col_t(k));
            }
    }
};

// libxlsxwriter tells a failed system call only by its own code; errno
// then holds the system's reason (a full disk, no right).
QString workbookError(lxw_error err, int errorNumber)
{
    switch (err) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_CLOSE:
        if (errorNumber != 0)
            return FileErrorReason(errorNumber);
        break;
    default:
        break;
    }
    return QString::fromUtf8(lxw_strerror(err));
}

}  // namespace

bool ReportWriteXlsx(const ReportObject& report, const QString& fileName, QString* error)
{
    // The library writes the file by its name and reports a failed write
    // only when the workbook is closed: it writes a temporary file, which
    // takes the target's place only when the whole workbook was written.
    return ProduceFileWhole(
        fileName,
        [&report](const QString& temporaryPath, QString* why) {
            const QByteArray path = QFile::encodeName(temporaryPath);
            lxw_workbook* wb = workbook_new(path.constData());
            if (!wb) {
                *why = QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
                return false;
            }
            const QByteArray name = sheetName(report.title()).toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
            if (!ws)
                ws = workbook_add_worksheet(wb, nullptr);
            Writer(report, wb, ws).write();
            errno = 0;
            const lxw_error err = workbook_close(wb);
            if (err != LXW_NO_ERROR) {
                *why = workbookError(err, errno);
                return false;
            }
            return true;
        },
        error);
}
