#include "core/OnlineUpdate.h"

#include "core/TextHelpers.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileWriter.h"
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
#include <QTimer>
#include <QUrl>

#include <cmath>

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

bool UpdateAddressAllowed(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && qEnvironmentVariable("WAREBOOK_UPDATE_ALLOW_HTTP") == QLatin1String("1");
}

bool UpdateRedirectAllowed(const QString& from, const QString& to)
{
    if (!UpdateAddressAllowed(to))
        return false;
    const QUrl a(from, QUrl::StrictMode);
    const QUrl b(to, QUrl::StrictMode);
    const auto defaultPort = [](const QUrl& u) { return u.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress,
                 const std::atomic<bool>* stop, qint64 maxBytes)
{
    if (!UpdateAddressAllowed(address))
        return -1;
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address, QUrl::StrictMode)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Each redirect is looked at below; certificate checks stay as Qt has
    // them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kUpdateMaxRedirects);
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
    // Every address of a redirect chain stays on the server first asked.
    QUrl current = request.url();
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        const QUrl next = current.resolved(to);
        if (!UpdateRedirectAllowed(current.toString(), next.toString())) {
            abortOnce();
            return;
        }
        current = next;
        emit reply->redirectAllowed();
    });
    // A server that announces more than the cap is not read at all.
    const auto tooLong = [&](qint64 more) {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        return (known && statusOk() && length > maxBytes) || total + more > maxBytes;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (failed) {
            reply->readAll();
            return;
        }
        if (!statusOk()) {
            // An error page is not the file; Qt ends such a reply itself.
            failed = true;
            reply->readAll();
            return;
        }
        if (!clock.isValid())
            clock.start();
        const QByteArray chunk = reply->readAll();
        if (tooLong(chunk.size()) || target.write(chunk) != chunk.size()) {
            abortOnce();
            return;
        }
        total += chunk.size();
        if (progress) {
            bool known = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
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
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    if (!failed && reply->error() == QNetworkReply::NoError && statusOk()) {
        // What is left after the last readyRead.
        const QByteArray rest = reply->readAll();
        if (tooLong(rest.size()) || target.write(rest) != rest.size())
            failed = true;
    } else {
        failed = true;
    }
    delete reply;
    return failed ? -1 : 0;
}

QString UpdateList::highestVersion() const
{
    QString best;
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
    list = UpdateList();
    QDomDocument doc;
    if (!LoadXmlFile(path, doc))
        return false;
    const QDomElement root = doc.documentElement();
    const QDomElement ver = XmlChildAt(XmlChildAt(root, QStringLiteral("version")), QStringLiteral("ver"));
    if (ver.isNull())
        return false;
    for (const QString& part : ToHalfWidth(ver.text()).split(QLatin1Char(','))) {
        const QString v = part.trimmed();
        if (v.isEmpty())
            continue;
        bool ok = false;
        const double value = v.toDouble(&ok);
        if (!ok || !std::isfinite(value))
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
        bool isNumber = false;
        const double version = e.attribute(QStringLiteral("ver")).trimmed().toDouble(&isNumber);
        entry.version = isNumber && std::isfinite(version) ? version : 0;
        const QString size = e.attribute(QStringLiteral("Size")).trimmed();
        if (!size.isEmpty()) {
            const qint64 bytes = size.toLongLong(&isNumber);
            // A size that is no number holds the file to nothing.
            entry.size = isNumber && bytes >= 0 ? bytes : 0;
        }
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
    const double v = QString::fromLatin1(file.read(256)).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool WriteLocalVersion(const QString& directory, const QString& version, QString* error)
{
    bool ok = false;
    const double value = version.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        if (error)
            *error = QStringLiteral("版本号不是有限的数：") + version;
        return false;
    }
    if (QFileInfo::exists(directory + QStringLiteral("/ver.up")) && value < ReadLocalVersion(directory))
        return true;  // never down
    return WriteFileWhole(directory + QStringLiteral("/ver.up"), version.trimmed().toLatin1(), error);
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

QString UpdateFileAddress(const QString& base, const QString& url, const QString& name)
{
    QString address = withTrailingSlash(base);
    for (const QString& part : url.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        address += QString::fromLatin1(QUrl::toPercentEncoding(part)) + QLatin1Char('/');
    return address + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool InstallUpdateFile(const QString& address, const QString& target, const QString& md5,
                       const DownloadProgress& progress, const std::atomic<bool>* stop, qint64 maxBytes)
{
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
        if (HttpDownload(address, file, progress, stop, maxBytes) != 0)
            return false;
        file.close();
        if (file.error() != QFileDevice::NoError)
            return false;
        return Md5Digest().digestOfFile(temporary).compare(md5, Qt::CaseInsensitive) == 0;
    });
    if (!placed)
        for (auto f = made.crbegin(); f != made.crend(); ++f)
            QDir().rmdir(*f);
    return placed;
}
