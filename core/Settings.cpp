#include "core/Settings.h"

#include "core/TextHelpers.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileWriter.h"
#include "platform/text/IniFile.h"
#include "platform/text/Paths.h"
#include "platform/text/XmlFile.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace {

const QString kRootName = QStringLiteral("Config");
const QString kDateSection = QStringLiteral("time");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString fullPath(const QString& nodePath, const QString& key)
{
    return nodePath.isEmpty() ? key : nodePath + QLatin1Char('/') + key;
}

int colorFromText(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString showtimePath()
{
    return ProgramPath(QStringLiteral("\\showtime.ini"));
}

QDomDocument newConfigDocument()
{
    QDomDocument doc;
    doc.appendChild(doc.createElement(kRootName));
    return doc;
}

} // namespace

void ReadConfigValue(const QString& filePath, const QString& nodePath, const QString& key,
                     QString& value)
{
    QDomDocument doc;
    if (!LoadXmlFile(filePath, doc, kConfigFileMaxBytes))
        return;
    const QDomElement e = XmlElementAt(doc, fullPath(nodePath, key));
    if (e.isNull())
        return;
    const QString text = e.text();
    if (!text.isEmpty())
        value = text;
}

bool WriteConfigValue(const QString& filePath, const QString& nodePath, const QString& key,
                      const QString& value, QString* error)
{
    QDomDocument doc = LoadConfigDocument(filePath);
    QDomElement target;
    if (nodePath.isEmpty()) {
        QDomElement root = doc.documentElement();
        target = root.firstChildElement(key);
        if (target.isNull())
            target = root.appendChild(doc.createElement(key)).toElement();
    } else {
        target = XmlElementAt(doc, fullPath(nodePath, key));
        if (target.isNull()) {
            const QStringList parts = fullPath(nodePath, key).split(QLatin1Char('/'));
            QDomElement at = XmlElementAt(doc, parts.first());
            if (at.isNull()) {
                if (error)
                    *error = QStringLiteral("设置路径不在根元素下：") + nodePath;
                return false;
            }
            for (qsizetype i = 1; i < parts.size(); ++i) {
                QDomElement next = XmlChildAt(at, parts[i]);
                if (next.isNull()) {
                    if (parts[i].startsWith(QLatin1Char('@'))) {
                        if (error)
                            *error = QStringLiteral("设置路径中的位置不存在：") + nodePath;
                        return false;
                    }
                    next = at.appendChild(doc.createElement(parts[i])).toElement();
                }
                at = next;
            }
            target = at;
        }
    }
    SetXmlElementText(target, value);
    return SaveConfigDocument(doc, filePath, error);
}

GridColorRecord LoadGridColorsFrom(const QString& configPath)
{
    const QString node = QStringLiteral("Config/Color");
    QString font = QStringLiteral("255");
    QString back = QStringLiteral("16709118");
    QString alternate = QStringLiteral("16772829");
    QString selection = QStringLiteral("11337727");
    ReadConfigValue(configPath, node, QStringLiteral("FontColor"), font);
    ReadConfigValue(configPath, node, QStringLiteral("BackColor"), back);
    ReadConfigValue(configPath, node, QStringLiteral("BackColorAlternate"), alternate);
    ReadConfigValue(configPath, node, QStringLiteral("BackColorSel"), selection);

    GridColorRecord r;
    r.FontColor = colorFromText(font);
    r.BackColor = colorFromText(back);
    r.BackColorAlternate = colorFromText(alternate);
    r.BackColorSel = colorFromText(selection);
    return r;
}

void LoadGridColors()
{
    gGridColors = LoadGridColorsFrom(ProgramPath(QStringLiteral("\\config.dat")));
}

void LoadLastDocDate(QDateTimeEdit* dateBox)
{
    const QString today = FormatDateTime(QDateTime(), false, kDateFormat);
    const QString path = showtimePath();
    const QString remembered = ReadIniString(path, kDateSection, QStringLiteral("Default"), today);
    const QString writtenOn = ReadIniString(path, kDateSection, QStringLiteral("Today"), today);
    if (writtenOn != today || !dateBox)
        return;
    const QDate date = QDate::fromString(remembered, kDateFormat);
    if (date.isValid())
        dateBox->setDate(date);
}

bool SaveLastDocDate(const QDateTime& date)
{
    const QString path = showtimePath();
    QString why;
    if (WriteIniStrings(path, kDateSection,
                        {{QStringLiteral("Default"), FormatDateTime(date, true, kDateFormat)},
                         {QStringLiteral("Today"), FormatDateTime(QDateTime(), false, kDateFormat)}},
                        &why))
        return true;
    Runtime::instance().message(FileNotSavedMessage(path, why), MB_ICONWARNING);
    return false;
}

QDomDocument LoadConfigDocument(const QString& path)
{
    QDomDocument doc;
    if (!LoadXmlFile(path, doc, kConfigFileMaxBytes) || doc.documentElement().isNull())
        doc = newConfigDocument();
    return doc;
}

QString DamagedConfigPath(const QString& path)
{
    return path + QStringLiteral(".bad");
}

bool SaveConfigDocument(const QDomDocument& doc, const QString& path, QString* error)
{
    QDomDocument present;
    // Only a file can be damaged; a folder in its place fails the write.
    if (QFileInfo(path).isFile() && !LoadXmlFile(path, present, kConfigFileMaxBytes)) {
        const QString kept = DamagedConfigPath(path);
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0) {
            if (error)
                *error = QStringLiteral("原文件已损坏，且无法另存为") + QDir::toNativeSeparators(kept) +
                         QStringLiteral("：") + FileErrorReason(errno);
            return false;
        }
        Runtime::instance().message(QStringLiteral("设置文件") + QDir::toNativeSeparators(path) +
                                        QStringLiteral("已损坏，原文件已另存为") + QDir::toNativeSeparators(kept) +
                                        QStringLiteral("，程序将新建设置文件。"),
                                    MB_ICONWARNING);
    }
    return SaveXmlFile(path, doc, error);
}

QStringList ConfigChildTexts(const QDomDocument& doc, const QString& nodePath)
{
    QStringList texts;
    const QDomElement parent = XmlElementAt(doc, nodePath);
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        texts << e.text();
    return texts;
}

QString ConfigDocumentValue(const QDomDocument& doc, const QString& nodePath)
{
    return XmlElementAt(doc, nodePath).text();
}

QStringList RememberedLoginNames(const QDomDocument& doc)
{
    return ConfigChildTexts(doc, QStringLiteral("@1/User"));
}

void RememberLoginName(QDomDocument& doc, const QString& name)
{
    QDomElement root = doc.documentElement();
    if (root.isNull())
        root = doc.appendChild(doc.createElement(kRootName)).toElement();
    QDomElement users = root.firstChildElement(QStringLiteral("User"));
    if (users.isNull())
        users = root.appendChild(doc.createElement(QStringLiteral("User"))).toElement();

    for (QDomElement e = users.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.text() == name) {
            users.removeChild(e);
            break;
        }
    }
    QDomElement entry = doc.createElement(QStringLiteral("Name"));
    SetXmlElementText(entry, name);
    users.appendChild(entry);
}
