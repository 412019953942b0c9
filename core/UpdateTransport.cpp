#include "core/UpdateTransport.h"

#include "platform/text/FileReader.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// How often a waiting transfer looks at the stop flag and its clocks.
constexpr int kPollMs = 50;
// What the transfer takes from its connection at once.
constexpr qint64 kReadBlock = 64 * 1024;
// A chunk's size line (hexadecimal digits and perhaps an extension).
constexpr qint64 kChunkLineMaxBytes = 4096;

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

// A chunk's size: hexadecimal digits only, as many leading zeros as the
// server likes; -1 for anything else (a sign, "0x", a value past 60 bits).
qint64 chunkSize(const QByteArray& text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == '0')
        ++first;
    if (text.isEmpty() || text.size() - first > 15)
        return -1;
    qint64 value = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The status code of an HTTP/1.x status line ("HTTP/1.1 200 OK"); -1 when
// the line is none.
qint64 statusCode(const QByteArray& line)
{
    const QByteArray status = line.trimmed();
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' '
        || (status.size() > 12 && status[12] != ' '))
        return -1;
    const qint64 code = decimalNumber(status.mid(9, 3));
    return code < 100 ? -1 : code;
}

// Whether the start of an answer may still be an HTTP answer: its first
// line, when whole, is a status line, and so far begins as one. A server
// of another kind (an SSH banner) is told by its first bytes, whether it
// then waits or closes.
bool mayBeHttp(const QByteArray& start)
{
    const qsizetype newline = start.indexOf('\n');
    if (newline >= 0)
        return statusCode(start.left(newline)) >= 0;
    qsizetype from = 0;
    while (from < start.size() && std::isspace(static_cast<unsigned char>(start[from])))
        ++from;
    static const QByteArray kStart = "HTTP/1.";
    const QByteArray seen = start.mid(from, kStart.size());
    return kStart.startsWith(seen);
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
    // Why it failed.
    const UpdateFailure& failure() const { return m_failure; }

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
    void fail(UpdateFailure::Kind kind, const QString& reason = QString());
    void badAnswer(const QString& reason) { fail(UpdateFailure::Kind::BadAnswer, reason); }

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
    UpdateFailure m_failure;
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
            fail(UpdateFailure::Kind::Network);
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
}

void HttpExchange::checkClocks()
{
    if (m_stop && m_stop->load()) {
        fail(UpdateFailure::Kind::Stopped);
    } else if (m_stage == Stage::Head && m_headDeadline.hasExpired()) {
        // It answers, but its headers go on and on.
        badAnswer(QStringLiteral("回答的头部没有结束"));
    } else if (m_deadline.hasExpired() || m_idle.hasExpired()) {
        fail(UpdateFailure::Kind::Network);
    }
}

void HttpExchange::receive()
{
    while (m_stage == Stage::Head || m_stage == Stage::Body) {
        const QByteArray block = m_socket->read(kReadBlock);
        if (block.isEmpty())
            return;
        m_idle.setRemainingTime(UpdateTimes().idleMs);
        if (m_stage == Stage::Head) {
            // The headers' clock runs from their first byte: until then the
            // server has said nothing, and the wait is the idle clock's.
            if (m_headDeadline.isForever())
                m_headDeadline.setRemainingTime(UpdateTimes().headMs);
            m_head += block;
            takeHead();
        } else {
            takeBody(block.constData(), block.size());
        }
    }
}

void HttpExchange::closedByPeer()
{
    receive();  // what came before the close: an answer of another kind is the server's
    if (m_stage == Stage::Body && m_bodyKind == BodyKind::UntilClose)
        end(Outcome::Done);
    else
        fail(UpdateFailure::Kind::Network);  // an HTTP answer cut off, or none at all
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
            if (!mayBeHttp(m_head))
                badAnswer(QStringLiteral("回答不是 HTTP"));
            else if (m_headBytes + m_head.size() > kUpdateHeadMaxBytes)
                badAnswer(QStringLiteral("回答的头部没有结束"));
            return;
        }
        m_headBytes += end;
        if (m_headBytes > kUpdateHeadMaxBytes) {
            badAnswer(QStringLiteral("回答的头部长于 %1").arg(SizeText(kUpdateHeadMaxBytes)));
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
    const qint64 code = statusCode(lines.first());
    if (code < 0) {
        badAnswer(QStringLiteral("回答不是 HTTP"));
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
            badAnswer(QStringLiteral("回答的头部有一行无效"));
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qint64 n = decimalNumber(value);
            if (n < 0 || (length >= 0 && n != length)) {
                badAnswer(QStringLiteral("回答的长度无效"));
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
        if (location.isEmpty() || !m_location.isValid())
            badAnswer(QStringLiteral("转向没有有效的地址"));
        else
            end(Outcome::Redirect);
        return false;
    }
    // Only the whole file is the file; and only a body that can be read
    // as it was sent.
    if (code != 200) {
        badAnswer(QStringLiteral("HTTP 状态 %1").arg(code));
        return false;
    }
    if (!codings.isEmpty() && codings != QList<QByteArray>{"chunked"}) {
        badAnswer(QStringLiteral("回答的传输编码不受支持"));
        return false;
    }
    if (!codings.isEmpty()) {
        m_bodyKind = BodyKind::Chunked;
    } else if (length >= 0) {
        // A server that announces more than the cap is not read at all.
        if (length > m_maxBytes) {
            badAnswer(QStringLiteral("回答长于 %1").arg(SizeText(m_maxBytes)));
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
    if (m_total + size > m_maxBytes) {
        badAnswer(QStringLiteral("回答长于 %1").arg(SizeText(m_maxBytes)));
        return false;
    }
    if (m_target.write(data, size) != size) {
        fail(UpdateFailure::Kind::Local);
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
                badAnswer(QStringLiteral("分块的长度行没有结束"));
                return;
            }
            if (!whole)
                return;
            QByteArray digits = m_line.trimmed();
            const qsizetype extension = digits.indexOf(';');
            if (extension >= 0)
                digits = digits.left(extension).trimmed();
            m_line.clear();
            const qint64 chunk = chunkSize(digits);
            if (chunk < 0) {
                const QString shown = UpdateShownText(QString::fromLatin1(digits));
                badAnswer(QStringLiteral("分块的长度“%1”无效").arg(shown));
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
                badAnswer(QStringLiteral("回答的尾部没有结束"));
                return;
            }
            if (!whole)
                return;
            const bool empty = m_line.trimmed().isEmpty();
            m_line.clear();
            if (m_chunkStage == ChunkStage::DataEnd) {
                if (!empty) {
                    badAnswer(QStringLiteral("分块比它的长度长"));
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

void HttpExchange::fail(UpdateFailure::Kind kind, const QString& reason)
{
    if (m_stage == Stage::Ended)
        return;
    m_failure = {kind, reason};
    end(Outcome::Failed);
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

QString UpdateShownText(const QString& text)
{
    constexpr qsizetype kShown = 16;
    QString shown;
    for (const QChar c : QStringView(text).left(kShown))
        shown += c.isPrint() ? c : QLatin1Char('?');
    return text.size() > kShown ? shown + QStringLiteral("…") : shown;
}

int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress,
                 const std::atomic<bool>* stop, qint64 maxBytes, qint64 deadlineMs, UpdateFailure* failure)
{
    UpdateFailure ignored;
    UpdateFailure& why = failure ? *failure : ignored;
    why = UpdateFailure();
    if (!UpdateAddressAllowed(address)) {
        why.kind = UpdateFailure::Kind::Network;  // this installation may not ask there
        return -1;
    }
    // One clock for the whole chain of redirects.
    const QDeadlineTimer deadline(deadlineMs < 0 ? UpdateFileDeadlineMs(maxBytes) : deadlineMs);
    QUrl url(address, QUrl::StrictMode);
    for (int redirects = 0;; ++redirects) {
        HttpExchange exchange(url, target, progress, stop, maxBytes, deadline);
        switch (exchange.run()) {
        case HttpExchange::Outcome::Done:
            return 0;
        case HttpExchange::Outcome::Failed:
            why = exchange.failure();
            return -1;
        case HttpExchange::Outcome::Redirect:
            break;
        }
        if (redirects == kUpdateMaxRedirects) {
            why = {UpdateFailure::Kind::BadAnswer, QStringLiteral("转向超过 %1 次").arg(kUpdateMaxRedirects)};
            return -1;
        }
        // Every address of a redirect chain stays on the server first asked.
        const QUrl next = url.resolved(exchange.location()).adjusted(QUrl::RemoveFragment);
        if (!UpdateRedirectAllowed(url.toString(QUrl::FullyEncoded), next.toString(QUrl::FullyEncoded))) {
            why = {UpdateFailure::Kind::BadAnswer, QStringLiteral("转向了另一台服务器")};
            return -1;
        }
        url = next;
    }
}
