/*
 * Builds paths under the program directory and shortens file names to a UTF-8 byte budget.
 * ProgramDir picks WAREBOOK_HOME, then the executable's folder, then the current directory, and
 * ProgramPath joins a "\" or "/" relative path onto it. utf8Bytes sizes one character (a surrogate
 * pair as 4 bytes), nameBytes sums those sizes, and CutToNameBytes stops before the character that
 * would overflow.
 */
#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramDir()
{
    const QString home = qEnvironmentVariable("WAREBOOK_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    // applicationDirPath needs an application object; without one the current directory is used.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString NormalizePath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ProgramPath(const QString& relative)
{
    QString rel = NormalizePath(relative);
    // Leading slashes are stripped, because QDir::filePath returns an absolute name unchanged and
    // would drop the program directory.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return QDir(ProgramDir()).filePath(rel);
}

namespace {

// The bytes of one character in UTF-8, and how many UTF-16 units it takes
// at position i.
qsizetype utf8Bytes(const QString& text, qsizetype i, qsizetype* units)
{
    const char16_t c = text[i].unicode();
    *units = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return 4;
    }
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

qsizetype nameBytes(const QString& text)
{
    qsizetype bytes = 0;
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        bytes += utf8Bytes(text, i, &units);
    return bytes;
}

}  // namespace

QString CutToNameBytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        qsizetype units = 1;
        const qsizetype more = utf8Bytes(text, end, &units);
        if (bytes + more > maxBytes)
            break;
        bytes += more;
        end += units;
    }
    return text.left(end);
}

QString FitFileName(const QString& name, qsizetype maxBytes)
{
    if (nameBytes(name) <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // With dot > 0, a name that starts with its only dot, such as ".profile", is all stem.
    QString extension = dot > 0 ? name.mid(dot) : QString();
    // With maxBytes 10, ".pdf" (4 bytes) is kept, since 8 <= 10, and the stem is cut to 6 bytes.
    if (nameBytes(extension) * 2 > maxBytes)
        extension.clear();
    const QString stem = name.left(name.size() - extension.size());
    return CutToNameBytes(stem, maxBytes - nameBytes(extension)) + extension;
}
