#pragma once
// Reads back what the report engine wrote: the text of a PDF (pdftotext of
// poppler-utils) and the strings of an .xlsx workbook (unzip).

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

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
