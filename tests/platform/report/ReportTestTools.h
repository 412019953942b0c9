#pragma once
// Reads back what the report engine wrote: the text of a PDF (pdftotext of
// poppler-utils) and the strings of an .xlsx workbook (unzip).

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>

// The text of a PDF, pages first..last (0: from the first / to the last).
inline QString PdfText(const QString& file, int first = 0, int last = 0)
{
    QStringList args;
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << QStringLiteral("-layout") << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of a PDF page as pdftotext reads it: a run of text without a
// space, on one line, and its box in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of a PDF (pdftotext -bbox), every page.
inline QList<PdfWord> PdfWords(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QList<PdfWord> words;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return words;
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({text, QRectF(topLeft, bottomRight)});
    }
    return words;
}

// The words that are the given text whole.
inline QList<PdfWord> PdfWordsOf(const QList<PdfWord>& words, const QString& text)
{
    QList<PdfWord> found;
    for (const PdfWord& w : words)
        if (w.text == text)
            found.append(w);
    return found;
}

// The page count of a PDF (pdfinfo).
inline int PdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// One member of a zip file (an .xlsx workbook) as text.
inline QString ZipMember(const QString& file, const QString& member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<unzip failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The shared strings and the first sheet of a workbook.
inline QString XlsxText(const QString& file)
{
    return ZipMember(file, QStringLiteral("xl/sharedStrings.xml")) + ZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml"));
}

// A cell of a workbook's first sheet as a spreadsheet reads it: a number
// (with its number format) or a text.
struct XlsxCell {
    bool number = false;
    QString value;      // the number as written, or the text
    QString numFormat;  // "" for the general format
};

// The cells of the first sheet by reference ("B4").
inline QMap<QString, XlsxCell> XlsxCells(const QString& file)
{
    QStringList strings;
    QXmlStreamReader sst(ZipMember(file, QStringLiteral("xl/sharedStrings.xml")));
    while (!sst.atEnd())
        if (sst.readNext() == QXmlStreamReader::StartElement && sst.name() == QLatin1String("si"))
            strings << sst.readElementText(QXmlStreamReader::IncludeChildElements);

    // Number formats by style index; the built-in ones a writer uses.
    QMap<int, QString> formats = {{1, QStringLiteral("0")}, {2, QStringLiteral("0.00")}, {3, QStringLiteral("#,##0")},
                                  {4, QStringLiteral("#,##0.00")}};
    QList<QString> styleFormats;
    QXmlStreamReader styles(ZipMember(file, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        const auto token = styles.readNext();
        if (token == QXmlStreamReader::StartElement && styles.name() == QLatin1String("numFmt"))
            formats.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(),
                           styles.attributes().value(QLatin1String("formatCode")).toString());
        else if (styles.name() == QLatin1String("cellXfs"))
            inCellXfs = token == QXmlStreamReader::StartElement;
        else if (inCellXfs && token == QXmlStreamReader::StartElement && styles.name() == QLatin1String("xf"))
            styleFormats << formats.value(styles.attributes().value(QLatin1String("numFmtId")).toInt());
    }

    QMap<QString, XlsxCell> cells;
    QXmlStreamReader sheet(ZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement || sheet.name() != QLatin1String("c"))
            continue;
        const QString ref = sheet.attributes().value(QLatin1String("r")).toString();
        const QString type = sheet.attributes().value(QLatin1String("t")).toString();
        XlsxCell cell;
        cell.numFormat = styleFormats.value(sheet.attributes().value(QLatin1String("s")).toInt());
        while (sheet.readNextStartElement())
            if (sheet.name() == QLatin1String("v"))
                cell.value = sheet.readElementText();
            else
                sheet.skipCurrentElement();
        cell.number = type.isEmpty() || type == QLatin1String("n");
        if (type == QLatin1String("s"))
            cell.value = strings.value(cell.value.toInt());
        cells.insert(ref, cell);
    }
    return cells;
}

// ----- templates that cannot be read

// The test template (fixtures/receipt.grf).
inline QByteArray ReceiptTemplateText()
{
    QFile f(QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The test template with one change made to its JSON object.
inline QByteArray ReceiptTemplateWith(const std::function<void(QJsonObject&)>& change)
{
    QJsonObject root = QJsonDocument::fromJson(ReceiptTemplateText()).object();
    change(root);
    return QJsonDocument(root).toJson();
}

// A member of an object member of a JSON object, or of an element of an
// array member, set to a value: Set(root, {"detail", "columns", 0, "width"}, -5).
inline void SetJsonPath(QJsonValueRef at, const QVariantList& path, const QJsonValue& value)
{
    if (path.isEmpty()) {
        at = value;
        return;
    }
    const QVariant key = path.first();
    const QVariantList rest = path.mid(1);
    if (key.typeId() == QMetaType::Int) {
        QJsonArray a = at.toArray();
        SetJsonPath(a[key.toInt()], rest, value);
        at = a;
    } else {
        QJsonObject o = at.toObject();
        SetJsonPath(o[key.toString()], rest, value);
        at = o;
    }
}

inline QByteArray ReceiptTemplateWithValue(const QVariantList& path, const QJsonValue& value)
{
    return ReceiptTemplateWith([&](QJsonObject& root) {
        const QString first = path.first().toString();
        SetJsonPath(root[first], path.mid(1), value);
    });
}

// The reason a JSON parse of the text gives, as the engine names it.
inline QString JsonFaultOf(const QByteArray& text)
{
    QJsonParseError e;
    QJsonDocument::fromJson(text, &e);
    return QStringLiteral("%1(位置 %2)").arg(e.errorString()).arg(e.offset);
}

// An array of n copies of one object.
inline QJsonArray ManyOf(int n, const QJsonObject& one)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(one);
    return list;
}

// Templates that cannot be read and the reason the engine gives for each.
struct DamagedTemplate {
    const char* what;
    QByteArray text;
    QString reason;
};

inline QList<DamagedTemplate> DamagedTemplates()
{
    const QByteArray whole = ReceiptTemplateText();
    const QByteArray truncated = whole.left(whole.indexOf("收货单"));  // inside the title's text
    const QByteArray invalid = "{\"format\": \"warebook-report\", \"title\": 收货单}";
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    const QByteArray notTemplate = "{\"title\": \"x\"}";
    return {
        {"truncated", truncated, JsonFaultOf(truncated)},
        {"invalid", invalid, JsonFaultOf(invalid)},
        {"empty", QByteArray(), QStringLiteral("文件是空的")},
        {"5,000 deep", deep, JsonFaultOf(deep)},
        {"no template", notTemplate, QStringLiteral("不是报表模板")},
        {"negative column width", ReceiptTemplateWithValue({"detail", "columns", 0, "width"}, -5),
         QStringLiteral("列“编号”的宽度 -5 不合理，应在 0 到 100 厘米之间")},
        {"column width 1e9", ReceiptTemplateWithValue({"detail", "columns", 1, "width"}, 1e9),
         QStringLiteral("列“名称”的宽度 1e+09 不合理，应在 0 到 100 厘米之间")},
        {"font 1e6", ReceiptTemplateWithValue({"header", "boxes", 0, "font", "point"}, 1e6),
         QStringLiteral("报表头第 1 个文字框的字号 1e+06 不合理，应大于 0 且不超过 200 磅")},
        {"negative margin", ReceiptTemplateWithValue({"page", "margins", "left"}, -1),
         QStringLiteral("左页边距 -1 不合理，应在 0 到 100 厘米之间")},
        {"row height 1e9", ReceiptTemplateWithValue({"detail", "rowHeight"}, 1e9),
         QStringLiteral("最小行高 1e+09 不合理，应在 0 到 100 厘米之间")},
        {"16,000 columns", ReceiptTemplateWithValue({"detail", "columns"}, ManyOf(16000, {{"field", "f"}})),
         QStringLiteral("报表模板的列太多(16000 列，最多 1000 列)")},
        {"20,000 boxes", ReceiptTemplateWithValue({"header", "boxes"}, ManyOf(20000, {{"text", "x"}})),
         QStringLiteral("报表模板的文字框太多(20002 个，最多 10000 个)")},
    };
}
