#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramDir()
{
    const QString home = qEnvironmentVariable("WAREBOOK_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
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
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return QDir(ProgramDir()).filePath(rel);
}
