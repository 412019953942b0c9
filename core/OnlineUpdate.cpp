#include "core/OnlineUpdate.h"

#include "core/TextHelpers.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Md5Digest.h"
#include "platform/text/Paths.h"
#include "platform/text/XmlFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Installed defaults; an installation names its own servers through the
// settings (README).
const QString kDefaultPrimary = QStringLiteral("https://update1.warebook.example/update/dcwh/");
const QString kDefaultFallback = QStringLiteral("https://update2.warebook.example/update/dcwh/");

// How often a waiting transfer looks at the stop flag and its clocks.
constexpr int kPollMs = 50;
// What the transfer takes from its connection at once.
constexpr qint64 kReadBlock = 64 * 1024;
// A chunk's size line (hexadecimal digits and perhaps an extension).
constexpr qint64 kChunkLineMaxBytes = 4096;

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

// A number of decimal digits that fits; -1 for anything else.
qint64 decimalNumber(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (const char c : text)
        if (c < '0' || c > '9')
            return -1;
    return text.toLongLong();
}

// One request and its answer, on a connection of its own that is closed
// when the exchange ends, whichever way. Everything the server sends is
// read in blocks and held to a bound: the status line and headers to
// kUpdateHeadMaxBytes, the body to maxBytes, a chunk's size line to
// kChunkLineMaxBytes; and every wait to a clock.
class HttpExchange {
public:
    enum class Outcome { Done, Redirect, Failed };

    HttpExchange(const QUrl& url, QIODevice& target, const DownloadProgress& progress, const std::atomic<bool>* stop,
                 qint64 maxBytes, const QDeadlineTimer& deadline)
        : m_url(url), m_target(target), m_progress(progress), m_stop(stop), m_maxBytes(maxBytes),
          m_deadline(deadline)
    {
    }

    Outcome run();
    // The address a redirect names, as it stands in the answer.
    QUrl location() const { return m_location; }

private:
    enum class Stage { Connecting, Head, Body, Ended };
    enum class BodyKind { Length, Chunked, UntilClose };
    enum class ChunkStage { SizeLine, Data, DataEnd, Trailer };

    void sendRequest();
    void receive();
    void closedByPeer();
    void checkClocks();
    void takeHead();
    bool answerHead(const QByteArray& head);
    void takeBody(const char* data, qint64 size);
    void takeChunked(const char* data, qint64 size);
    // Appends up to the end of a line to m_line; true when the line ended.
    bool takeLine(const char* data, qint64 size, qint64& at);
    bool write(const char* data, qint64 size);
    void end(Outcome outcome);

    const QUrl m_url;
    QIODevice& m_target;
    const DownloadProgress& m_progress;
    const std::atomic<bool>* m_stop;
    const qint64 m_maxBytes;
    const QDeadlineTimer m_deadline;
    // Plain http never touches TLS.
    std::unique_ptr<QTcpSocket> m_socket;
    QEventLoop m_loop;
    Stage m_stage = Stage::Connecting;
    Outcome m_outcome = Outcome::Failed;
    QDeadlineTimer m_idle{UpdateTimes().idleMs};
    QDeadlineTimer m_headDeadline{QDeadlineTimer::Forever};
    QByteArray m_head;
    qint64 m_headSearchFrom = 0;
    qint64 m_headBytes = 0;  // of every head taken, interim answers included
    QUrl m_location;
    BodyKind m_bodyKind = BodyKind::UntilClose;
    qint64 m_length = -1;
    qint64 m_total = 0;
    QElapsedTimer m_clock;
    ChunkStage m_chunkStage = ChunkStage::SizeLine;
    qint64 m_chunkLeft = 0;
    QByteArray m_line;
};

HttpExchange::Outcome HttpExchange::run()
{
    const bool secure = m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QSslSocket* tls = nullptr;
    if (secure) {
        tls = new QSslSocket;
        m_socket.reset(tls);
        QObject::connect(tls, &QSslSocket::encrypted, &m_loop, [this] { sendRequest(); });
    } else {
        m_socket = std::make_unique<QTcpSocket>();
        QObject::connect(m_socket.get(), &QTcpSocket::connected, &m_loop, [this] { sendRequest(); });
    }
    m_socket->setReadBufferSize(kReadBlock);
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, &m_loop, [this] { receive(); });
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &m_loop, [this] { closedByPeer(); });
    QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, &m_loop, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            closedByPeer();
        else
            end(Outcome::Failed);
    });
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &m_loop, [this] { checkClocks(); });
    poll.start();
    const quint16 port = quint16(m_url.port(secure ? 443 : 80));
    if (tls)
        tls->connectToHostEncrypted(m_url.host(), port);
    else
        m_socket->connectToHost(m_url.host(), port);
    if (m_stage != Stage::Ended)
        m_loop.exec();
    poll.stop();
    m_socket->abort();
    return m_outcome;
}

void HttpExchange::sendRequest()
{
    if (m_stage != Stage::Connecting)
        return;
    QByteArray path = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (m_url.hasQuery())
        path += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());
    // One request a connection; nothing compressed, so that the bytes
    // written are the bytes the list's digest is of.
    m_socket->write("GET " + path + " HTTP/1.1\r\nHost: " + host
                   + "\r\nUser-Agent: Warebook-Update\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                     "Accept-Encoding: identity\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n"
                     "Connection: close\r\n\r\n");
    m_stage = Stage::Head;
    m_headDeadline.setRemainingTime(UpdateTimes().headMs);
}

void HttpExchange::checkClocks()
{
    if ((m_stop && m_stop->load()) || m_deadline.hasExpired() || m_idle.hasExpired()
        || (m_stage == Stage::Head && m_headDeadline.hasExpired()))
        end(Outcome::Failed);
}

void HttpExchange::receive()
{
    while (m_stage == Stage::Head || m_stage == Stage::Body) {
        const QByteArray block = m_socket->read(kReadBlock);
        if (block.isEmpty())
            return;
        m_idle.setRemainingTime(UpdateTimes().idleMs);
        if (m_stage == Stage::Head) {
            m_head += block;
            takeHead();
        } else {
            takeBody(block.constData(), block.size());
        }
    }
}

void HttpExchange::closedByPeer()
{
    receive();  // what came before the close
    if (m_stage == Stage::Body && m_bodyKind == BodyKind::UntilClose)
        end(Outcome::Done);
    else
        end(Outcome::Failed);
}

void HttpExchange::takeHead()
{
    while (m_stage == Stage::Head) {
        // The head ends at the first empty line (CRLF or a bare LF).
        const qsizetype bare = m_head.indexOf("\n\n", m_headSearchFrom);
        const qsizetype crlf = m_head.indexOf("\n\r\n", m_headSearchFrom);
        qsizetype end = -1;
        if (bare >= 0 && (crlf < 0 || bare < crlf))
            end = bare + 2;
        else if (crlf >= 0)
            end = crlf + 3;
        else
            m_headSearchFrom = std::max<qsizetype>(0, m_head.size() - 2);
        if (end < 0) {
            if (m_headBytes + m_head.size() > kUpdateHeadMaxBytes)
                this->end(Outcome::Failed);
            return;
        }
        m_headBytes += end;
        if (m_headBytes > kUpdateHeadMaxBytes) {
            this->end(Outcome::Failed);
            return;
        }
        const QByteArray head = m_head.left(end);
        const QByteArray rest = m_head.mid(end);
        m_head.clear();
        m_headSearchFrom = 0;
        if (!answerHead(head))
            return;
        if (m_stage == Stage::Head)
            m_head = rest;  // an interim answer; the real one follows
        else if (m_stage == Stage::Body && !rest.isEmpty())
            takeBody(rest.constData(), rest.size());
    }
}

bool HttpExchange::answerHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray status = lines.first().trimmed();
    // "HTTP/1.x 200 reason"
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' '
        || (status.size() > 12 && status[12] != ' ')) {
        end(Outcome::Failed);
        return false;
    }
    const qint64 code = decimalNumber(status.mid(9, 3));
    if (code < 100) {
        end(Outcome::Failed);
        return false;
    }
    if (code < 200)
        return true;  // 100 Continue and the like: the answer is still to come

    QByteArray location;
    QList<QByteArray> codings;
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.trimmed().isEmpty() || line.startsWith(' ') || line.startsWith('\t'))
            continue;  // the end, or an old-style continuation of a field of no concern here
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            end(Outcome::Failed);
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qint64 n = decimalNumber(value);
            if (n < 0 || (length >= 0 && n != length)) {
                end(Outcome::Failed);
                return false;
            }
            length = n;
        } else if (name == "transfer-encoding") {
            for (const QByteArray& coding : value.split(','))
                if (!coding.trimmed().isEmpty())
                    codings << coding.trimmed().toLower();
        } else if (name == "location") {
            location = value;
        }
    }

    if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
        m_location = QUrl::fromEncoded(location, QUrl::TolerantMode);
        end(location.isEmpty() || !m_location.isValid() ? Outcome::Failed : Outcome::Redirect);
        return false;
    }
    // Only the whole file is the file; and only a body that can be read
    // as it was sent.
    if (code != 200 || (!codings.isEmpty() && codings != QList<QByteArray>{"chunked"})) {
        end(Outcome::Failed);
        return false;
    }
    if (!codings.isEmpty()) {
        m_bodyKind = BodyKind::Chunked;
    } else if (length >= 0) {
        // A server that announces more than the cap is not read at all.
        if (length > m_maxBytes) {
            end(Outcome::Failed);
            return false;
        }
        m_bodyKind = BodyKind::Length;
        m_length = length;
    }
    m_stage = Stage::Body;
    m_clock.start();
    if (m_bodyKind == BodyKind::Length && m_length == 0)
        end(Outcome::Done);
    return m_stage == Stage::Body;
}

bool HttpExchange::write(const char* data, qint64 size)
{
    if (size == 0)
        return true;
    if (m_total + size > m_maxBytes || m_target.write(data, size) != size) {
        end(Outcome::Failed);
        return false;
    }
    m_total += size;
    if (m_progress)
        m_progress(std::max<qint64>(0, m_length), m_total, std::max<qint64>(1, m_clock.elapsed()));
    return true;
}

void HttpExchange::takeBody(const char* data, qint64 size)
{
    switch (m_bodyKind) {
    case BodyKind::Length:
        // Anything past the announced length is not the file's.
        if (write(data, std::min(size, m_length - m_total)) && m_total == m_length)
            end(Outcome::Done);
        break;
    case BodyKind::UntilClose:
        write(data, size);
        break;
    case BodyKind::Chunked:
        takeChunked(data, size);
        break;
    }
}

bool HttpExchange::takeLine(const char* data, qint64 size, qint64& at)
{
    const char* start = data + at;
    const void* newline = std::memchr(start, '\n', size_t(size - at));
    const qint64 take = newline ? static_cast<const char*>(newline) - start + 1 : size - at;
    m_line.append(start, take);
    at += take;
    return newline != nullptr;
}

void HttpExchange::takeChunked(const char* data, qint64 size)
{
    qint64 at = 0;
    while (at < size && m_stage == Stage::Body) {
        switch (m_chunkStage) {
        case ChunkStage::SizeLine: {
            const bool whole = takeLine(data, size, at);
            if (m_line.size() > kChunkLineMaxBytes) {
                end(Outcome::Failed);
                return;
            }
            if (!whole)
                return;
            QByteArray digits = m_line.trimmed();
            const qsizetype extension = digits.indexOf(';');
            if (extension >= 0)
                digits = digits.left(extension).trimmed();
            m_line.clear();
            bool ok = digits.size() <= 15;
            const qint64 chunk = ok ? digits.toLongLong(&ok, 16) : 0;
            if (!ok || chunk < 0) {
                end(Outcome::Failed);
                return;
            }
            m_chunkLeft = chunk;
            m_chunkStage = chunk == 0 ? ChunkStage::Trailer : ChunkStage::Data;
            break;
        }
        case ChunkStage::Data: {
            const qint64 n = std::min(size - at, m_chunkLeft);
            if (!write(data + at, n))
                return;
            at += n;
            m_chunkLeft -= n;
            if (m_chunkLeft == 0)
                m_chunkStage = ChunkStage::DataEnd;
            break;
        }
        case ChunkStage::DataEnd:
        case ChunkStage::Trailer: {
            const qsizetype before = m_line.size();
            const bool whole = takeLine(data, size, at);
            // Trailer fields count against the head's bound.
            m_headBytes += m_line.size() - before;
            if (m_line.size() > kChunkLineMaxBytes || m_headBytes > kUpdateHeadMaxBytes) {
                end(Outcome::Failed);
                return;
            }
            if (!whole)
                return;
            const bool empty = m_line.trimmed().isEmpty();
            m_line.clear();
            if (m_chunkStage == ChunkStage::DataEnd) {
                if (!empty) {
                    end(Outcome::Failed);
                    return;
                }
                m_chunkStage = ChunkStage::SizeLine;
            } else if (empty) {
                end(Outcome::Done);
            }
            break;
        }
        }
    }
}

void HttpExchange::end(Outcome outcome)
{
    if (m_stage == Stage::Ended)
        return;
    m_stage = Stage::Ended;
    m_outcome = outcome;
    m_socket->abort();
    m_loop.quit();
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

UpdateTransferTimes& UpdateTimes()
{
    static UpdateTransferTimes times;
    return times;
}

qint64 UpdateFileDeadlineMs(qint64 maxBytes)
{
    const UpdateTransferTimes& t = UpdateTimes();
    return t.fileMs + std::max<qint64>(0, maxBytes) / std::max<qint64>(1, t.fileBytesPerSecond) * 1000;
}

int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress,
                 const std::atomic<bool>* stop, qint64 maxBytes, qint64 deadlineMs)
{
    if (!UpdateAddressAllowed(address))
        return -1;
    // One clock for the whole chain of redirects.
    const QDeadlineTimer deadline(deadlineMs < 0 ? UpdateFileDeadlineMs(maxBytes) : deadlineMs);
    QUrl url(address, QUrl::StrictMode);
    for (int redirects = 0;; ++redirects) {
        HttpExchange exchange(url, target, progress, stop, maxBytes, deadline);
        switch (exchange.run()) {
        case HttpExchange::Outcome::Done:
            return 0;
        case HttpExchange::Outcome::Failed:
            return -1;
        case HttpExchange::Outcome::Redirect:
            break;
        }
        // Every address of a redirect chain stays on the server first asked.
        const QUrl next = url.resolved(exchange.location()).adjusted(QUrl::RemoveFragment);
        if (redirects == kUpdateMaxRedirects
            || !UpdateRedirectAllowed(url.toString(QUrl::FullyEncoded), next.toString(QUrl::FullyEncoded)))
            return -1;
        url = next;
    }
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
    QString text;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.read(kUpdateListMaxBytes + 1);
        if (bytes.size() > kUpdateListMaxBytes)
            return false;
        text = DecodeXmlBytes(bytes);
    }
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
    const auto number = [](QStringView value, bool* ok) {
        const double v = value.trimmed().toDouble(ok);
        *ok = *ok && std::isfinite(v) && v >= 0;
        return v;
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
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return false;
            if (fed == text.size()) {
                if (rootEnded)
                    break;  // the reader cannot know that no more is to come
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
        if (++depth > kXmlDepthLimit)
            return false;
        const QStringView name = reader.name();
        if (depth == 2 && name == QLatin1String("version") && !sawVersion) {
            sawVersion = inVersion = true;
        } else if (depth == 2 && name == QLatin1String("Files") && !sawFiles) {
            sawFiles = inFiles = true;
        } else if (depth == 3 && inVersion && name == QLatin1String("ver") && !sawVer) {
            sawVer = inVer = true;
        } else if (depth == 3 && inFiles) {
            if (parsed.files.size() == kUpdateListMaxFiles)
                return false;
            const QXmlStreamAttributes a = reader.attributes();
            UpdateFileEntry entry;
            entry.name = a.value(QStringLiteral("Name")).toString();
            entry.url = sharedText(a.value(QStringLiteral("url")));
            entry.md5 = a.value(QStringLiteral("MD5")).trimmed().toString();
            entry.flag = sharedText(a.value(QStringLiteral("Flag")).trimmed());
            bool isNumber = false;
            const double version = number(a.value(QStringLiteral("ver")), &isNumber);
            entry.version = isNumber ? version : 0;
            const QStringView size = a.value(QStringLiteral("Size")).trimmed();
            if (!size.isEmpty()) {
                const qint64 bytes = size.toLongLong(&isNumber);
                // A size that is no number holds the file to nothing.
                entry.size = isNumber && bytes >= 0 ? bytes : 0;
            }
            parsed.files << entry;
        }
    }
    if (!sawVer)
        return false;
    for (const QString& part : ToHalfWidth(versionText).split(QLatin1Char(','))) {
        const QString v = part.trimmed();
        if (v.isEmpty())
            continue;
        bool ok = false;
        number(v, &ok);
        if (!ok)
            return false;  // a damaged list: no version goes below 0
        parsed.versions << v;
    }
    if (parsed.versions.isEmpty())
        return false;
    list = std::move(parsed);
    return true;
}

double ReadLocalVersion(const QString& directory)
{
    QFile file(directory + QStringLiteral("/ver.up"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const double v = QString::fromLatin1(file.read(256)).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v >= 0 ? v : 0;
}

bool WriteLocalVersion(const QString& directory, const QString& version, QString* error)
{
    bool ok = false;
    const double value = version.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) {
        if (error)
            *error = QStringLiteral("版本号不是有效的数：") + version;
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
