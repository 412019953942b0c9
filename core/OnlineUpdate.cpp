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

bool ParseUpdateList(const QString& path, UpdateList& list, QString* reason)
{
    list = UpdateList();
    QString ignored;
    QString& why = reason ? *reason : ignored;
    why.clear();
    QString text;
    {
        QByteArray bytes;
        switch (ReadFileWithin(path, kUpdateListMaxBytes, &bytes, nullptr, FileKind::RegularOnly)) {
        case FileReadResult::Read:
            break;
        case FileReadResult::Unreadable:
            why = QStringLiteral("更新列表无法读取");
            return false;
        case FileReadResult::TooLarge:
            why = QStringLiteral("更新列表长于 %1 MB").arg(kUpdateListMaxBytes / (1024 * 1024));
            return false;
        }
        text = DecodeXmlBytes(bytes);
    }
    const QString notXml = QStringLiteral("更新列表不是有效的 XML");
    // Walked once: the root (any name) holds version/ver and Files, whose
    // children (any name) are the entries.
    UpdateList parsed;
    QString versionText;
    bool sawVersion = false, sawVer = false, sawFiles = false;
    bool inVersion = false, inFiles = false;
    // The url and Flag of one entry are mostly those of the one before:
    // they share one copy.
    QSet<QString> shared;
    const auto sharedText = [&shared](QStringView value) {
        const QString text = value.toString();
        const auto found = shared.constFind(text);
        if (found != shared.cend())
            return *found;
        if (shared.size() < 4096)
            shared.insert(text);
        return text;
    };
    // An entry is an element: room for as many as the text can hold, so
    // that the list is not copied as it grows.
    parsed.files.reserve(std::min<qsizetype>(text.count(QLatin1Char('<')), kUpdateListMaxFiles));
    // The reader is fed a piece at a time: given the whole text at once it
    // would keep two more copies of it.
    constexpr qsizetype kPiece = 64 * 1024;
    qsizetype fed = 0;
    QXmlStreamReader reader;
    bool inVer = false, rootEnded = false;
    int depth = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                why = notXml;
                return false;
            }
            if (fed == text.size()) {
                if (rootEnded)
                    break;  // the reader cannot know that no more is to come
                why = notXml;
                return false;
            }
            qsizetype piece = std::min(kPiece, text.size() - fed);
            if (text[fed + piece - 1].isHighSurrogate() && fed + piece < text.size())
                --piece;  // a character is not cut in two
            reader.addData(text.mid(fed, piece));
            fed += piece;
            continue;
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::Characters && inVer) {
            versionText += reader.text();
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (--depth == 2)
                inVer = false;
            else if (depth == 1)
                inVersion = inFiles = false;
            rootEnded = depth == 0;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > kXmlDepthLimit) {
            why = QStringLiteral("更新列表的层次多于 %1 层").arg(kXmlDepthLimit);
            return false;
        }
        const QStringView name = reader.name();
        if (depth == 2 && name == QLatin1String("version") && !sawVersion) {
            sawVersion = inVersion = true;
        } else if (depth == 2 && name == QLatin1String("Files") && !sawFiles) {
            sawFiles = inFiles = true;
        } else if (depth == 3 && inVersion && name == QLatin1String("ver") && !sawVer) {
            sawVer = inVer = true;
        } else if (depth == 3 && inFiles) {
            if (parsed.files.size() == kUpdateListMaxFiles) {
                why = QStringLiteral("更新列表列出的文件多于 %1 个").arg(kUpdateListMaxFiles);
                return false;
            }
            const QXmlStreamAttributes a = reader.attributes();
            UpdateFileEntry entry;
            entry.name = a.value(QStringLiteral("Name")).toString();
            entry.url = sharedText(a.value(QStringLiteral("url")));
            entry.md5 = a.value(QStringLiteral("MD5")).trimmed().toString();
            entry.flag = sharedText(a.value(QStringLiteral("Flag")).trimmed());
            // A version that is none is never newer.
            entry.version =
                UpdateVersionValue(NormalUpdateVersion(a.value(QStringLiteral("ver")).trimmed().toString()));
            bool isNumber = false;
            const QStringView size = a.value(QStringLiteral("Size")).trimmed();
            if (!size.isEmpty()) {
                const qint64 bytes = size.toLongLong(&isNumber);
                // A size that is no number holds the file to nothing.
                entry.size = isNumber && bytes >= 0 ? bytes : 0;
            }
            parsed.files << entry;
        }
    }
    const QString noVersion = QStringLiteral("更新列表没有版本号");
    if (!sawVer) {
        why = noVersion;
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
            why = QStringLiteral("版本号“%1”无效").arg(UpdateShownText(listed));
            return false;
        }
        parsed.versions << v;
    }
    if (parsed.versions.isEmpty()) {
        why = noVersion;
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
