#pragma once
// Reads back what the report engine wrote: the text of a PDF (pdftotext of
// poppler-utils) and the strings of an .xlsx workbook (unzip).

#include <QProcess>
#include <QString>
#include <QStringList>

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
