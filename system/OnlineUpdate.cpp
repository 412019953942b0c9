/*
 * Downloads and installs update files over HTTP(S), and keeps the settings the update window
 * reads. StartOnlineUpdate stores the caller's texts, directory and server bases in the shared
 * record, then opens the update window modally. ParseUpdateList reads the server's version list
 * and file entries. UpdateFolder and UpdateFileAddress turn an entry's url into a local folder and
 * a download address. InstallUpdateFile downloads into a temporary file beside the target, checks
 * its MD5 and renames it over the target. The local version is kept in ver.up in the directory.
 */
#include "system/OnlineUpdate.h"

#include "core/TextHelpers.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/Md5Digest.h"
#include "platform/text/Paths.h"
#include "platform/text/XmlFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Installed defaults; an installation names its own servers through the
// settings (README).
const QString kDefaultPrimary = QStringLiteral("https://update1.warebook.example/update/dcwh/");
const QString kDefaultFallback = QStringLiteral("https://update2.warebook.example/update/dcwh/");

// A transfer that receives nothing for this long is given up.
constexpr int kTransferTimeoutMs = 30000;
// How often a waiting transfer looks at the stop flag.
constexpr int kStopPollMs = 50;

QString withTrailingSlash(const QString& address)
{
    // An empty address stays empty, so an unset server is never turned into "/"; an address ending
    // in "update" becomes "update/".
    if (address.isEmpty() || address.endsWith(QLatin1Char('/')))
        return address;
    return address + QLatin1Char('/');
}

QString addressSetting(const char* variable, const QString& fallback)
{
    // A set variable wins even when it is empty after trimming. The result is not checked here;
    // UpdateAddressAllowed checks it before any download.
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable).trimmed();
    return fallback;
}

bool isInside(const QString& path, const QString& root)
{
    // The added slash keeps out a sibling with the same prefix: root /a/b admits /a/b/c but not
    // /a/bc.
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

std::filesystem::path fsPath(const QString& path)
{
    // The local file-name encoding gives the byte path that std::filesystem is built from.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

UpdaterSettingsRecord& UpdaterSettings()
{
    // There is one record for the whole process; StartOnlineUpdate fills it before the window
    // opens, and the window reads it.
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
    // The bases are trimmed and made to end in a slash, so file paths can be appended to them
    // directly.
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

bool UpdateAddressAllowed(const QString& address)
{
    // StrictMode makes a malformed address invalid rather than repairing it, and an address
    // without a host is refused.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http is allowed only when WAREBOOK_UPDATE_ALLOW_HTTP is exactly "1"; every other
    // scheme is refused.
    return scheme == QLatin1String("http") && qEnvironmentVariable("WAREBOOK_UPDATE_ALLOW_HTTP") == QLatin1String("1");
}

int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress,
                 const std::atomic<bool>* stop)
{
    if (!UpdateAddressAllowed(address))
        return -1;
    // The manager, the reply and the loop all live on this stack frame. The call blocks in a local
    // event loop until the reply finishes, then returns 0 on success and -1 otherwise.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address, QUrl::StrictMode)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Never from https down to http; certificate checks stay as Qt has them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // With a transfer timeout, the reply ends when no data arrives for that long, and the check
    // after the loop then sees its error.
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accept-Language", "zh-cn");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Warebook-Update"));

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 total = 0;
    bool failed = false;
    bool aborted = false;
    // Marks the failure and aborts at most once, because abort ends the reply and the stop poll
    // may fire again before the loop returns.
    const auto abortOnce = [&] {
        failed = true;
        if (!aborted) {
            aborted = true;
            reply->abort();
        }
    };
    const auto statusOk = [reply] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (failed) {
            reply->readAll();
            return;
        }
        // Only status 200 counts; the body of any other response is read and thrown away, never
        // written to target.
        if (!statusOk()) {
            // An error page is not the file; Qt ends such a reply itself.
            failed = true;
            reply->readAll();
            return;
        }
        if (!clock.isValid())
            clock.start();
        const QByteArray chunk = reply->readAll();
        // A short write, such as on a full disk, aborts the transfer rather than reporting a
        // truncated file as whole.
        if (target.write(chunk) != chunk.size()) {
            abortOnce();
            return;
        }
        total += chunk.size();
        if (progress) {
            bool known = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            // The length is 0 when the server sends none. The elapsed time is at least 1 ms, so a
            // progress handler dividing by it never divides by zero.
            progress(known ? length : 0, total, std::max<qint64>(1, clock.elapsed()));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(kStopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop && stop->load())
            abortOnce();
    });
    poll.start();
    // The loop is entered only while the reply is unfinished, since a reply already finished would
    // never emit finished into it.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    // Success also needs no network error and status 200 at the end. Anything else gives -1 and
    // leaves whatever was already written in target.
    if (!failed && reply->error() == QNetworkReply::NoError && statusOk()) {
        // What is left after the last readyRead.
        const QByteArray rest = reply->readAll();
        if (target.write(rest) != rest.size())
            failed = true;
    } else {
        failed = true;
    }
    // The reply is deleted here, before the manager that made it goes out of scope.
    delete reply;
    return failed ? -1 : 0;
}

QString UpdateList::highestVersion() const
{
    QString best;
    // Versions compare as numbers, not as text: of "1.9" and "1.10" the first wins, because 1.9 >
    // 1.1. On a tie the earlier one stays, and an empty list gives an empty string.
    double bestValue = 0;
    for (const QString& v : versions) {
        const double value = v.toDouble();
        if (best.isEmpty() || value > bestValue) {
            best = v;
            bestValue = value;
        }
    }
    return best;
}

bool ParseUpdateList(const QString& path, UpdateList& list)
{
    // The list is reset first, but on false it may still hold the versions read before the one
    // that failed.
    list = UpdateList();
    QDomDocument doc;
    if (!LoadXmlFile(path, doc))
        return false;
    const QDomElement root = doc.documentElement();
    const QDomElement ver = XmlChildAt(XmlChildAt(root, QStringLiteral("version")), QStringLiteral("ver"));
    if (ver.isNull())
        return false;
    // Full-width characters are folded first, so full-width commas and digits split and parse.
    // Empty parts are skipped, but a single non-number refuses the whole list.
    for (const QString& part : ToHalfWidth(ver.text()).split(QLatin1Char(','))) {
        const QString v = part.trimmed();
        if (v.isEmpty())
            continue;
        bool ok = false;
        v.toDouble(&ok);
        if (!ok)
            return false;
        list.versions << v;
    }
    if (list.versions.isEmpty())
        return false;
    const QDomElement files = XmlChildAt(root, QStringLiteral("Files"));
    for (QDomElement e = files.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        UpdateFileEntry entry;
        entry.name = e.attribute(QStringLiteral("Name"));
        entry.url = e.attribute(QStringLiteral("url"));
        entry.md5 = e.attribute(QStringLiteral("MD5")).trimmed();
        entry.flag = e.attribute(QStringLiteral("Flag")).trimmed();
        // A missing or unreadable ver attribute gives 0; the entries are not checked here.
        entry.version = e.attribute(QStringLiteral("ver")).trimmed().toDouble();
        list.files << entry;
    }
    return true;
}

double ReadLocalVersion(const QString& directory)
{
    QFile file(directory + QStringLiteral("/ver.up"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    // At most 256 bytes are read; a missing, unparsable or infinite value counts as version 0.
    const double v = QString::fromLatin1(file.read(256)).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool WriteLocalVersion(const QString& directory, const QString& version)
{
    // QSaveFile writes to a separate file and replaces ver.up only on commit, so a failed write
    // leaves the old version in place.
    QSaveFile file(directory + QStringLiteral("/ver.up"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(version.toLatin1());
    return file.commit();
}

bool IsPlainFileName(const QString& name)
{
    // Accepts a single name part only: no separators, drive colon or control characters, and
    // neither "." nor "..". For example, "a.dll" passes and "..\x" fails.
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
    // A part made only of spaces is refused too.
    for (const QString& part : parts)
        if (!IsPlainFileName(part) || part.trimmed().isEmpty())
            return QString();
    const QString cleanRoot = QDir::cleanPath(root);
    const QString folder = QDir::cleanPath(cleanRoot + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // The joined and cleaned path is checked again against the cleaned root.
    if (!isInside(folder, cleanRoot))
        return QString();
    // The part that exists already must not lead elsewhere through a link.
    const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
    QString existing = folder;
    // Walks up to the deepest part that already exists. For example, with root R and only R/a
    // existing, R/a/b/c stops at R/a.
    while (!QFileInfo::exists(existing) && isInside(existing, cleanRoot) && existing != cleanRoot)
        existing = QFileInfo(existing).path();
    const QString realExisting = QFileInfo(existing).canonicalFilePath();
    // Canonical paths resolve links, so an existing part that leads outside the root is refused;
    // an empty canonical path means the part could not be resolved.
    if (realRoot.isEmpty() || realExisting.isEmpty() || !isInside(realExisting, realRoot))
        return QString();
    // A file standing where the folder should be is refused; a folder that does not exist yet is
    // returned for the caller to create.
    if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

QString UpdateFileAddress(const QString& base, const QString& url, const QString& name)
{
    QString address = withTrailingSlash(base);
    // Each folder part and the name are percent-encoded separately, so spaces and reserved
    // characters cannot change the address's structure. For example, base B, url \Bin and name "a
    // b.dll" give B/Bin/a%20b.dll.
    for (const QString& part : url.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        address += QString::fromLatin1(QUrl::toPercentEncoding(part)) + QLatin1Char('/');
    return address + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool CreateDirectoryPath(const QString& path)
{
    // mkpath creates every missing level and returns true when the path already exists.
    return QDir().mkpath(path);
}

bool InstallUpdateFile(const QString& address, const QString& target, const QString& md5,
                       const DownloadProgress& progress, const std::atomic<bool>* stop)
{
    const QFileInfo info(target);
    // Beside the target, so that the rename below stays on one file system
    // and swaps the file at once.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // QTemporaryFile replaces the XXXXXX with a unique suffix and removes the file when it goes
    // out of scope, unless auto-removal is turned off below.
    if (!temp.open())
        return false;
    if (HttpDownload(address, temp, progress, stop) != 0 || !temp.flush())
        return false;
    Md5Digest digest;
    // The digests are compared ignoring case; on a mismatch the target is left untouched and the
    // temporary file is removed.
    if (digest.digestOfFile(temp.fileName()).compare(md5, Qt::CaseInsensitive) != 0)
        return false;
    // A file being replaced keeps its permissions; a new file gets owner read-write and read for
    // group and others.
    const QFileDevice::Permissions permissions = info.exists()
        ? QFile::permissions(target)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!temp.setPermissions(permissions))
        return false;
    // The file is closed before the rename, so its handle is released before it replaces the
    // target.
    temp.close();
    std::error_code error;
    // std::filesystem::rename replaces an existing target, and the error_code form reports a
    // failure instead of throwing.
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(target), error);
    if (error)
        return false;
    // Auto-removal is turned off only after the rename succeeds, because the temporary file's name
    // now belongs to the target.
    temp.setAutoRemove(false);
    return true;
}
