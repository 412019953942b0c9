/*
 * Reads and writes the program's XML settings file and the ini file that remembers the last
 * document date. Reads are lenient: a missing file or element leaves the caller's default in
 * place. Writes go through LoadConfigDocument, which starts a fresh Config root when the file
 * cannot be loaded, and then through SaveConfigDocument. That call skips a write whose bytes match
 * the file, and first moves a file it cannot read aside under a free .bad name. The login-name
 * helpers only change a document held in memory, and the caller saves it.
 */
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

#include <fcntl.h>

namespace {

const QString kRootName = QStringLiteral("Config");
const QString kDateSection = QStringLiteral("time");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// An empty nodePath gives the key alone; ("Config/Color", "FontColor") gives
// "Config/Color/FontColor".
QString fullPath(const QString& nodePath, const QString& key)
{
    return nodePath.isEmpty() ? key : nodePath + QLatin1Char('/') + key;
}

// Trimmed first, so " 255 " reads as 255; an empty or non-integer text such as "0xFF" gives 0.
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

// Holds only an empty root element and is used whenever a file cannot be loaded or has no root.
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
    // Only the first child named key is used, so duplicates under the root keep their old texts.
    if (nodePath.isEmpty()) {
        QDomElement root = doc.documentElement();
        target = root.firstChildElement(key);
        if (target.isNull())
            target = root.appendChild(doc.createElement(key)).toElement();
    } else {
        // When the full path is not there, it is walked part by part from its first part, which
        // must already resolve. Each missing named part is appended as a last child, so
        // "Config/Color/FontColor" in a file holding only Config adds Color, then FontColor.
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
                    // A part starting with '@' is resolved by XmlChildAt and cannot be created, so
                    // the write fails without saving anything.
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
    // A missing key reads back as today's text. A file with Default but no Today still restores,
    // and one without Default sets the box to today.
    const QString today = FormatDateTime(QDateTime(), false, kDateFormat);
    const QString path = showtimePath();
    const QString remembered = ReadIniString(path, kDateSection, QStringLiteral("Default"), today);
    const QString writtenOn = ReadIniString(path, kDateSection, QStringLiteral("Today"), today);
    // A null dateBox returns here, after both reads.
    if (writtenOn != today || !dateBox)
        return;
    // A remembered text that does not parse as yyyy-MM-dd leaves the box unchanged.
    const QDate date = QDate::fromString(remembered, kDateFormat);
    if (date.isValid())
        dateBox->setDate(date);
}

bool SaveLastDocDate(const QDateTime& date)
{
    const QString path = showtimePath();
    QString why;
    // Both keys go in one call, so the Today stamp always belongs to the Default written with it.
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
    // A file that loads but has no root element is treated like an unreadable one.
    if (!LoadXmlFile(path, doc, kConfigFileMaxBytes) || doc.documentElement().isNull())
        doc = newConfigDocument();
    return doc;
}

QString DamagedConfigPath(const QString& path, int number)
{
    QString kept = path + QStringLiteral(".bad");
    if (number > 1)
        kept += QLatin1Char('.') + QString::number(number);
    return kept;
}

namespace {

// Renames from to to unless something is there already; the error number
// (EEXIST when taken), or 0.
int renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // With RENAME_NOREPLACE the kernel refuses an existing target in the same step as the rename.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag is not supported here, so only these fall back; every other
    // error, EEXIST included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot promise it: looked at first.
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink())
        return EEXIST;
    return std::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// Moves a damaged file aside under the first free name of DamagedConfigPath;
// that name, or an empty text with the reason in *error.
QString keepDamaged(const QString& path, QString* error)
{
    // Starts as EEXIST, so the message below still has a reason if the loop never runs.
    int failed = EEXIST;
    for (int number = 1; number <= kDamagedConfigCopies; ++number) {
        const QString kept = DamagedConfigPath(path, number);
        failed = renameWithoutReplacing(path, kept);
        if (failed == 0)
            return kept;
        // Only a taken name moves on to the next number; any other error would repeat for every
        // name, so the loop stops.
        if (failed != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("原文件已损坏，且无法另存为") + QDir::toNativeSeparators(DamagedConfigPath(path)) +
                 QStringLiteral("：") + FileErrorReason(failed);
    return QString();
}

}  // namespace

bool SaveConfigDocument(const QDomDocument& doc, const QString& path, QString* error)
{
    const QByteArray bytes = XmlFileBytes(doc);
    // Only a file can be damaged (also a link to a device or a FIFO); a
    // folder in its place fails the write.
    const QFileInfo present(path);
    // A directory is not treated as damaged; WriteFileWhole then fails on it.
    if (present.exists() && !present.isDir()) {
        QDomDocument onDisk;
        if (LoadXmlFile(path, onDisk, kConfigFileMaxBytes)) {
            // The same settings are not written again: a program directory
            // the user may not write is no fault while nothing changes.
            if (XmlFileBytes(onDisk) == bytes)
                return true;
        } else {
            // Reached when the file is present but cannot be read as XML within
            // kConfigFileMaxBytes. If it cannot be moved aside, nothing is written and *error
            // holds the reason.
            const QString kept = keepDamaged(path, error);
            if (kept.isEmpty())
                return false;
            Runtime::instance().message(QStringLiteral("设置文件") + QDir::toNativeSeparators(path) +
                                            QStringLiteral("已损坏，原文件已另存为") +
                                            QDir::toNativeSeparators(kept) +
                                            QStringLiteral("，程序将新建设置文件。"),
                                        MB_ICONWARNING);
        }
    }
    return WriteFileWhole(path, bytes, error);
}

QStringList ConfigChildTexts(const QDomDocument& doc, const QString& nodePath)
{
    QStringList texts;
    // With no element at nodePath the parent is null, its firstChildElement is null too, and the
    // list comes back empty.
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
    // A document with no root gets a Config root here.
    if (root.isNull())
        root = doc.appendChild(doc.createElement(kRootName)).toElement();
    QDomElement users = root.firstChildElement(QStringLiteral("User"));
    if (users.isNull())
        users = root.appendChild(doc.createElement(QStringLiteral("User"))).toElement();

    for (QDomElement e = users.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Only the first match is removed; the break keeps the loop from stepping off a removed
        // node.
        if (e.text() == name) {
            users.removeChild(e);
            break;
        }
    }
    // The entry is always named Name, whatever name the removed child had.
    QDomElement entry = doc.createElement(QStringLiteral("Name"));
    SetXmlElementText(entry, name);
    users.appendChild(entry);
}
