#include "core/OnlineUpdate.h"

#include "core/TextHelpers.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Md5Digest.h"
#include "platform/text/Paths.h"
#include "platform/text/XmlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <unistd.h>

namespace {

// Installed defaults; an installation names its own servers through the
// settings (README).
const QString kDefaultPrimary = QStringLiteral("https://update1.warebook.example/update/dcwh/");
const QString kDefaultFallback = QStringLiteral("https://update2.warebook.example/update/dcwh/");

QString withTrailingSlash(const QString& address)
{
    if (address.isEmpty() || address.endsWith(QLatin1Char('/')))
        return address;
    return address + QLatin1Char('/');
}

QString addressSetting(const char* variable, const QString& fallback)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable).trimmed();
    return fallback;
}

bool isInside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

UpdaterSettingsRecord& UpdaterSettings()
{
    static UpdaterSettingsRecord record;
    return record;
}

void StartOnlineUpdate(const QString& callerText, const QString& productName, const QString& directory,
                       const QString& primaryBase, const QString& fallbackBase)
{
    UpdaterSettingsRecord& s = UpdaterSettings();
    s.callerText = callerText;
    s.productName = productName;
    s.directory = directory;
    s.primaryBase = withTrailingSlash(primaryBase.trimmed());
    s.fallbackBase = withTrailingSlash(fallbackBase.trimmed());
    Runtime::instance().openModal(QStringLiteral("OnlineUpdateWindow"));
}

QString PrimaryUpdateAddress()
{
    return addressSetting("WAREBOOK_UPDATE_PRIMARY", kDefaultPrimary);
}

QString FallbackUpdateAddress()
{
    return addressSetting("WAREBOOK_UPDATE_FALLBACK", kDefaultFallback);
}

QString NormalUpdateVersion(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QStringView whole = QStringView(text).left(point < 0 ? text.size() : point);
    QStringView decimals = point < 0 ? QStringView() : QStringView(text).mid(point + 1);
    const auto digitsOnly = [](QStringView part) {
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return !part.isEmpty();
    };
    if (!digitsOnly(whole) || (point >= 0 && !digitsOnly(decimals)))
        return QString();
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    while (!decimals.isEmpty() && decimals.back() == QLatin1Char('0'))
        decimals.chop(1);
    if (decimals.size() > kUpdateVersionDecimals || whole.size() > kUpdateVersionIntegerDigits)
        return QString();
    return decimals.isEmpty() ? whole.toString() : whole.toString() + QLatin1Char('.') + decimals.toString();
}

Decimal UpdateVersionValue(const QString& normal)
{
    return Decimal::fromText(normal).value_or(Decimal());
}

QString UpdateList::highestVersion() const
{
    QString best;
    Decimal bestValue;
    for (const QString& v : versions) {
        const Decimal value = UpdateVersionValue(v);
        if (best.isEmpty() || value > bestValue) {
            best = v;
            bestValue = value;
        }
    }
    return best;
}

bool ListHasNewerVersion(const UpdateList& list, const Decimal& local)
{
    for (const QString& v : list.versions)
        if (local.isZero() || UpdateVersionValue(v) > local)
            return true;
    return false;
}

namespace {

// The update list's text, decoded (GBK or UTF-8, as its declaration says);
// false, with why, when the file cannot be read or is past its limit.
bool readListText(const QString& path, QString* text, QString* why)
{
    QByteArray bytes;
    switch (ReadFileWithin(path, kUpdateListMaxBytes, &bytes, nullptr, FileKind::RegularOnly)) {
    case FileReadResult::Read:
        break;
    case FileReadResult::Unreadable:
    case FileReadResult::NotRegular:
        *why = QStringLiteral("更新列表无法读取");
        return false;
    case FileReadResult::TooLarge:
        *why = QStringLiteral("更新列表长于 %1").arg(SizeText(kUpdateListMaxBytes));
        return false;
    }
    *text = DecodeXmlBytes(bytes);
    return true;
}

// The text handed to the XML reader a piece at a time: given the whole
// text at once it would keep two more copies of it.
class PieceFeed {
public:
    explicit PieceFeed(const QString& text) : m_text(text) {}

    // Gives the reader the next piece; false when all of it was given.
    bool feed(QXmlStreamReader& reader)
    {
        if (m_fed == m_text.size())
            return false;
        qsizetype piece = std::min(kPiece, m_text.size() - m_fed);
        if (m_text[m_fed + piece - 1].isHighSurrogate() && m_fed + piece < m_text.size())
            --piece;  // a character is not cut in two
        reader.addData(m_text.mid(m_fed, piece));
        m_fed += piece;
        return true;
    }

private:
    static constexpr qsizetype kPiece = 64 * 1024;
    const QString& m_text;
    qsizetype m_fed = 0;
};

// The url and Flag of one entry are mostly those of the one before: they
// share one copy.
class SharedTexts {
public:
    QString text(QStringView value)
    {
        const QString text = value.toString();
        const auto found = m_seen.constFind(text);
        if (found != m_seen.cend())
            return *found;
        if (m_seen.size() < 4096)
            m_seen.insert(text);
        return text;
    }

private:
    QSet<QString> m_seen;
};

// One entry of Files, from its element's attributes; false, with why (when
// given), when its ver is missing or no version: counted as 0, its file was
// never offered, and the check that found nothing to fetch moved ver.up
// past it for good.
bool readFileEntry(const QXmlStreamAttributes& a, SharedTexts& shared, UpdateFileEntry* entry, QString* why)
{
    entry->name = a.value(QStringLiteral("Name")).toString();
    const QString listed = a.value(QStringLiteral("ver")).trimmed().toString();
    const QString version = NormalUpdateVersion(listed);
    if (version.isEmpty()) {
        const QString name = UpdateShownText(entry->name);
        if (why && listed.isEmpty())
            *why = QStringLiteral("文件“%1”没有版本号").arg(name);
        else if (why)
            *why = QStringLiteral("文件“%1”的版本号“%2”无效").arg(name, UpdateShownText(listed));
        return false;
    }
    entry->version = UpdateVersionValue(version);
    entry->url = shared.text(a.value(QStringLiteral("url")));
    entry->md5 = a.value(QStringLiteral("MD5")).trimmed().toString();
    entry->flag = shared.text(a.value(QStringLiteral("Flag")).trimmed());
    bool isNumber = false;
    const QStringView size = a.value(QStringLiteral("Size")).trimmed();
    if (!size.isEmpty()) {
        const qint64 bytes = size.toLongLong(&isNumber);
        // A size that is no number holds the file to nothing.
        entry->size = isNumber && bytes >= 0 ? bytes : 0;
    }
    return true;
}

// One pass over the list's elements, without a document tree: the root
// (any name) holds version, whose ver gives the versions, and Files, whose
// children (any name) are the entries. Only the first version, ver and
// Files count.
class ListWalk {
public:
    // Walks the text through, gathering the entries into files; false, with
    // why, when it is no well-formed XML, is nested deeper than
    // kXmlDepthLimit or names more than kUpdateListMaxFiles files. An entry
    // whose version is none is left out, and badEntry() says why.
    bool run(const QString& text, QList<UpdateFileEntry>* files, QString* why)
    {
        m_files = files;
        // An entry is an element: room for as many as the text can hold, so
        // that the list is not copied as it grows.
        files->reserve(std::min<qsizetype>(text.count(QLatin1Char('<')), kUpdateListMaxFiles));
        const QString notXml = QStringLiteral("更新列表不是有效的 XML");
        PieceFeed feed(text);
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Invalid:
                if (m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                    *why = notXml;
                    return false;
                }
                if (feed.feed(m_reader))
                    continue;
                // The reader cannot know that no more is to come.
                if (m_rootEnded)
                    return true;
                *why = notXml;
                return false;
            case QXmlStreamReader::EndDocument:
                return true;
            case QXmlStreamReader::Characters:
                if (m_inVer)
                    m_versionText += m_reader.text();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::StartElement:
                if (!startElement(why))
                    return false;
                break;
            default:
                break;
            }
        }
    }

    // Whether the list has a ver, and its text.
    bool sawVer() const { return m_sawVer; }
    const QString& versionText() const { return m_versionText; }
    // Why the first entry whose version is none is (empty when none is).
    const QString& badEntry() const { return m_badEntry; }

private:
    bool startElement(QString* why)
    {
        if (++m_depth > kXmlDepthLimit) {
            *why = QStringLiteral("更新列表的层次多于 %1 层").arg(kXmlDepthLimit);
            return false;
        }
        const QStringView name = m_reader.name();
        if (m_depth == 2 && name == QLatin1String("version") && !m_sawVersion) {
            m_sawVersion = m_inVersion = true;
        } else if (m_depth == 2 && name == QLatin1String("Files") && !m_sawFiles) {
            m_sawFiles = m_inFiles = true;
        } else if (m_depth == 3 && m_inVersion && name == QLatin1String("ver") && !m_sawVer) {
            m_sawVer = m_inVer = true;
        } else if (m_depth == 3 && m_inFiles) {
            if (m_files->size() == kUpdateListMaxFiles) {
                *why = QStringLiteral("更新列表列出的文件多于 %1 个").arg(kUpdateListMaxFiles);
                return false;
            }
            UpdateFileEntry entry;
            if (readFileEntry(m_reader.attributes(), m_shared, &entry, m_badEntry.isEmpty() ? &m_badEntry : nullptr))
                *m_files << std::move(entry);
        }
        return true;
    }

    void endElement()
    {
        if (--m_depth == 2)
            m_inVer = false;
        else if (m_depth == 1)
            m_inVersion = m_inFiles = false;
        m_rootEnded = m_depth == 0;
    }

    // Kept as long as the walk, until the list is handed over: freed before
    // that, it left the heap such that a list read after another took
    // twice the time, its memory given anew page by page.
    QXmlStreamReader m_reader;
    QList<UpdateFileEntry>* m_files = nullptr;
    SharedTexts m_shared;
    QString m_versionText;
    QString m_badEntry;
    int m_depth = 0;
    bool m_sawVersion = false, m_sawVer = false, m_sawFiles = false;
    bool m_inVersion = false, m_inVer = false, m_inFiles = false;
    bool m_rootEnded = false;
};

// The versions a ver text lists (separated by commas, full-width ones
// too), in their normal form; false, with why, when there is no ver, it
// lists none, or one of them is no version.
bool readVersions(bool sawVer, const QString& versionText, QStringList* versions, QString* why)
{
    const QString noVersion = QStringLiteral("更新列表没有版本号");
    if (!sawVer) {
        *why = noVersion;
        return false;
    }
    for (const QString& part : ToHalfWidth(versionText).split(QLatin1Char(','))) {
        const QString listed = part.trimmed();
        if (listed.isEmpty())
            continue;
        // One impossible version would hold back every later update, once
        // written to ver.up: the list is damaged.
        const QString v = NormalUpdateVersion(listed);
        if (v.isEmpty()) {
            *why = QStringLiteral("版本号“%1”无效").arg(UpdateShownText(listed));
            return false;
        }
        *versions << v;
    }
    if (versions->isEmpty()) {
        *why = noVersion;
        return false;
    }
    return true;
}

}  // namespace

bool ParseUpdateList(const QString& path, UpdateList& list, QString* reason)
{
    list = UpdateList();
    QString ignored;
    QString* why = reason ? reason : &ignored;
    why->clear();
    QString text;
    if (!readListText(path, &text, why))
        return false;
    UpdateList parsed;
    ListWalk walk;
    if (!walk.run(text, &parsed.files, why) || !readVersions(walk.sawVer(), walk.versionText(), &parsed.versions, why))
        return false;
    // The list's own versions first, then its entries'.
    if (!walk.badEntry().isEmpty()) {
        *why = walk.badEntry();
        return false;
    }
    list = std::move(parsed);
    return true;
}

Decimal ReadLocalVersion(const QString& directory)
{
    QByteArray bytes;
    if (ReadFileWithin(directory + QStringLiteral("/ver.up"), kVerUpMaxBytes, &bytes, nullptr, FileKind::RegularOnly)
        != FileReadResult::Read)
        return Decimal();
    // A number as an older program wrote it, but no groups ("1,5" is none).
    const QString text = QString::fromLatin1(bytes).trimmed();
    const std::optional<Decimal> v = text.contains(QLatin1Char(',')) ? std::nullopt : Decimal::fromText(text);
    static const Decimal limit =
        *Decimal::fromText(QLatin1Char('1') + QString(kUpdateVersionIntegerDigits, QLatin1Char('0')));
    return v && !v->isNegative() && *v < limit ? *v : Decimal();
}

bool WriteLocalVersion(const QString& directory, const QString& version, QString* error)
{
    const QString normal = NormalUpdateVersion(version.trimmed());
    if (normal.isEmpty()) {
        if (error)
            *error = QStringLiteral("版本号“%1”无效").arg(UpdateShownText(version));
        return false;
    }
    // Never down; a ver.up that holds no version reads as 0 and is replaced.
    if (QFileInfo::exists(directory + QStringLiteral("/ver.up"))
        && UpdateVersionValue(normal) < ReadLocalVersion(directory))
        return true;
    return WriteFileWhole(directory + QStringLiteral("/ver.up"), normal.toLatin1(), error);
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

QString UpdateFolder(const QString& root, const QString& url)
{
    // Relative to the root: nothing, or folder names after one leading
    // backslash; never two (a network path), a drive or a forward slash.
    if (!url.isEmpty() && !url.startsWith(QLatin1Char('\\')))
        return QString();
    if (url.startsWith(QLatin1String("\\\\")))
        return QString();
    const QStringList parts = url.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (!IsPlainFileName(part) || part.trimmed().isEmpty())
            return QString();
    const QString cleanRoot = QDir::cleanPath(root);
    const QString folder = QDir::cleanPath(cleanRoot + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    if (!isInside(folder, cleanRoot))
        return QString();
    // The part that exists already must not lead elsewhere through a link.
    const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
    QString existing = folder;
    while (!QFileInfo::exists(existing) && isInside(existing, cleanRoot) && existing != cleanRoot)
        existing = QFileInfo(existing).path();
    const QString realExisting = QFileInfo(existing).canonicalFilePath();
    if (realRoot.isEmpty() || realExisting.isEmpty() || !isInside(realExisting, realRoot))
        return QString();
    if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

QString UnwritableUpdateFolder(const QString& folder, int* errorNumber)
{
    // A folder still to be made is made in the nearest one that exists.
    QString existing = QDir::cleanPath(folder);
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    int error = 0;
    if (!QFileInfo(existing).isDir())
        error = ENOTDIR;
    else if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0)
        error = errno;
    if (errorNumber)
        *errorNumber = error;
    return error == 0 ? QString() : existing;
}

QString UpdateFileAddress(const QString& base, const QString& url, const QString& name)
{
    QString address = withTrailingSlash(base);
    for (const QString& part : url.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        address += QString::fromLatin1(QUrl::toPercentEncoding(part)) + QLatin1Char('/');
    return address + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool InstallUpdateFile(const QString& address, const QString& target, const QString& md5,
                       const DownloadProgress& progress, const std::atomic<bool>* stop, qint64 maxBytes,
                       UpdateFailure* failure)
{
    UpdateFailure ignored;
    UpdateFailure& why = failure ? *failure : ignored;
    why = UpdateFailure();
    // The folders the file needs are made now, deepest last, and go again
    // when it is not placed.
    QStringList made;
    for (QString folder = QFileInfo(target).absolutePath(); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath())
        made.prepend(folder);
    for (qsizetype i = 0; i < made.size(); ++i)
        if (!QDir().mkdir(made[i])) {
            made.resize(i);
            break;
        }
    const bool placed = ProduceFileWhole(target, [&](const QString& temporary, QString*) {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        if (HttpDownload(address, file, progress, stop, maxBytes, -1, &why) != 0)
            return false;
        file.close();
        if (file.error() != QFileDevice::NoError)
            return false;
        if (Md5Digest().digestOfFile(temporary).compare(md5, Qt::CaseInsensitive) != 0) {
            why = {UpdateFailure::Kind::BadAnswer, QStringLiteral("下载的文件与更新列表的 MD5 不符")};
            return false;
        }
        return true;
    });
    if (!placed) {
        if (why.kind == UpdateFailure::Kind::None)
            why.kind = UpdateFailure::Kind::Local;  // not written or not placed here
        for (auto f = made.crbegin(); f != made.crend(); ++f)
            QDir().rmdir(*f);
    }
    return placed;
}
