// The update's HTTP transport against a server on the loopback interface
// run by the test: answers as HTTP/1.1 allows them (chunks with leading
// zeros among them) are read as sent, and every failure is told as the
// network's or as the server's: an endless header, a chunk size that is no
// number, an answer past its cap, a redirect not followed.

#include "core/OnlineUpdate.h"
#include "core/UpdateTransport.h"
#include "support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Kind = UpdateFailure::Kind;

// Plain http allowed, and the usual waits again at the end.
class UpdateTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("WAREBOOK_UPDATE_ALLOW_HTTP", "1");
        ASSERT_TRUE(server.start());
    }
    void TearDown() override
    {
        qunsetenv("WAREBOOK_UPDATE_ALLOW_HTTP");
        UpdateTimes() = m_saved;
    }

    // Fetches the path of the server into a buffer of its own.
    int fetch(const QString& path, UpdateFailure& failure, qint64 maxBytes = kUpdateFileMaxBytes,
              QByteArray* body = nullptr, const std::atomic<bool>* stop = nullptr)
    {
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const int result = HttpDownload(server.base(path), target, {}, stop, maxBytes, -1, &failure);
        if (body)
            *body = target.data();
        return result;
    }
    void answerRaw(const QString& path, const QByteArray& raw)
    {
        Answer a;
        a.raw = raw;
        server.answer(path, a);
    }

    LoopbackServer server;

private:
    const UpdateTransferTimes m_saved = UpdateTimes();
};

// Answers as HTTP/1.1 allows them are read as sent; damaged ones fail, as the
// server's fault when it answered and as the network's when the answer was
// cut off.
TEST_F(UpdateTransportTest, AnswersAreReadAsTheirHeadersSay)
{
    const struct {
        const char* what;
        QByteArray raw;
        QByteArray body;  // what was written, when it succeeds
        Kind kind;        // None: it succeeds
        const char* reason;
    } cases[] = {
        {"chunks, with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\nA\r\n, chunked!\r\n0\r\n"
         "Digest: x\r\n\r\n",
         "hello, chunked!", Kind::None, ""},
        // "0005" is 5, and twenty zeros before "a" are still 10.
        {"chunk sizes with leading zeros",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0005\r\nhello\r\n00000000000000000000a\r\n, chunked!\r\n"
         "0000\r\n\r\n",
         "hello, chunked!", Kind::None, ""},
        {"lines ended by a bare LF", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", "abc", Kind::None, ""},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok",
         Kind::None, ""},
        {"no length: until the close", "HTTP/1.0 200 OK\r\n\r\nto the end", "to the end", Kind::None, ""},
        {"more than the length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokay", "ok", Kind::None, ""},
        {"a chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", "", Kind::BadAnswer,
         "分块的长度“zz”无效"},
        {"a chunk size with a sign", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n0\r\n\r\n", "",
         Kind::BadAnswer, "分块的长度“+5”无效"},
        {"a chunk size of -0", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-0\r\n\r\n", "", Kind::BadAnswer,
         "分块的长度“-0”无效"},
        {"a chunk size written as 0x", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n", "",
         Kind::BadAnswer, "分块的长度“0x5”无效"},
        {"a chunk size past 60 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\nhello\r\n0\r\n\r\n", "",
         Kind::BadAnswer, "分块的长度“1000000000000000”无效"},
        {"an empty chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\nhello\r\n0\r\n\r\n", "",
         Kind::BadAnswer, "分块的长度“”无效"},
        {"a chunk size line without end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(5000, '0'), "", Kind::BadAnswer,
         "分块的长度行没有结束"},
        {"chunks cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "", Kind::Network, ""},
        {"a chunk longer than it said",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n", "", Kind::BadAnswer,
         "分块比它的长度长"},
        {"a compressed body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", "",
         Kind::BadAnswer, "回答的传输编码不受支持"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "", Kind::BadAnswer,
         "回答的长度无效"},
        {"less than the length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", "", Kind::Network, ""},
        {"a head cut off", "HTTP/1.1 200 OK\r\nContent-Len", "", Kind::Network, ""},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "", Kind::BadAnswer, "回答不是 HTTP"},
        // A server of another kind says a line and closes: it answered.
        {"an SSH banner, then the close", "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n", "", Kind::BadAnswer,
         "回答不是 HTTP"},
        {"a greeting without its line's end, then the close", "220 mail.example ESMTP", "", Kind::BadAnswer,
         "回答不是 HTTP"},
        {"a first line that is no status line, then the close", "HTTP/1.1 OK\r\n", "", Kind::BadAnswer,
         "回答不是 HTTP"},
        {"a status line cut off", "HTTP/1.1 20", "", Kind::Network, ""},
        {"a head line without a colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\nabc", "", Kind::BadAnswer,
         "回答的头部有一行无效"},
        {"a status other than 200", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", "", Kind::BadAnswer,
         "HTTP 状态 404"},
        {"a part of the file", "HTTP/1.1 206 Partial\r\nContent-Length: 3\r\n\r\nabc", "", Kind::BadAnswer, "HTTP 状态 206"},
        {"a redirect nowhere", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", "", Kind::BadAnswer,
         "转向没有有效的地址"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answerRaw(QStringLiteral("/x"), c.raw);
        UpdateFailure failure;
        QByteArray body;
        const int result = fetch(QStringLiteral("/x"), failure, kUpdateFileMaxBytes, &body);
        EXPECT_EQ(result, c.kind == Kind::None ? 0 : -1);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.reason, QString::fromUtf8(c.reason));
        if (result == 0) {
            EXPECT_EQ(body, c.body);
        }
    }
    EXPECT_TRUE(server.allClosed());
}

// An endless header is the server's fault, whether it passes the headers'
// bound or their clock; a server that says nothing at all is the network's.
// The headers' clock runs from their first byte, so a server slow to begin
// (a busy machine) is not taken for one that says nothing.
TEST_F(UpdateTransportTest, AnEndlessHeaderIsTheServersFault)
{
    UpdateTimes().headMs = 300;
    for (const int ms : {0, 5}) {
        SCOPED_TRACE(ms);
        Answer endless;
        endless.endlessHeaderMs = ms;
        server.answer(QStringLiteral("/x"), endless);
        UpdateFailure failure;
        EXPECT_EQ(fetch(QStringLiteral("/x"), failure), -1);
        EXPECT_EQ(failure.kind, Kind::BadAnswer);
        EXPECT_EQ(failure.reason, QStringLiteral("回答的头部没有结束"));
    }
    EXPECT_TRUE(server.allClosed());

    QBuffer target;
    target.open(QIODevice::WriteOnly);
    UpdateFailure failure;
    // One that begins its endless header only after the headers' time, as
    // a busy machine's server may: it was taken for one that said nothing.
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&late, &QTcpServer::pendingConnectionAvailable, [&late] {
        while (QTcpSocket* socket = late.nextPendingConnection())
            QTimer::singleShot(2 * UpdateTimes().headMs, socket, [socket] {
                socket->write("HTTP/1.1 200 OK\r\nX-Big: ");
                auto* more = new QTimer(socket);
                QObject::connect(more, &QTimer::timeout, socket, [socket] {
                    if (socket->state() == QAbstractSocket::ConnectedState)
                        socket->write("A");
                });
                more->start(5);
            });
    });
    EXPECT_EQ(HttpDownload(QStringLiteral("http://127.0.0.1:%1/x").arg(late.serverPort()), target, {}, nullptr,
                           kUpdateFileMaxBytes, -1, &failure),
              -1);
    EXPECT_EQ(failure.kind, Kind::BadAnswer);
    EXPECT_EQ(failure.reason, QStringLiteral("回答的头部没有结束"));

    // A server of another kind that says its banner and waits for ours is
    // told by its banner, not by the headers' clock.
    QTcpServer banner;
    ASSERT_TRUE(banner.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&banner, &QTcpServer::pendingConnectionAvailable, [&banner] {
        while (QTcpSocket* socket = banner.nextPendingConnection())
            socket->write("SSH-2.0-OpenSSH_9.2\r\n");
    });
    EXPECT_EQ(HttpDownload(QStringLiteral("http://127.0.0.1:%1/x").arg(banner.serverPort()), target, {}, nullptr,
                           kUpdateFileMaxBytes, -1, &failure),
              -1);
    EXPECT_EQ(failure.kind, Kind::BadAnswer);
    EXPECT_EQ(failure.reason, QStringLiteral("回答不是 HTTP"));

    // A server that takes the request and never answers: nothing arrives.
    UpdateTimes().idleMs = 300;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    EXPECT_EQ(HttpDownload(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()), target, {}, nullptr,
                           kUpdateFileMaxBytes, -1, &failure),
              -1);
    EXPECT_EQ(failure.kind, Kind::Network);
}

// A list past its cap is the server's fault, its length announced or not.
TEST_F(UpdateTransportTest, AnAnswerPastItsCapIsTheServersFault)
{
    constexpr qint64 kCap = 64 * 1024;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with its length" : "without a length");
        server.answer(QStringLiteral("/UpdateList.xml"), Answer{200, QByteArray(kCap + 1, ' '), announced});
        UpdateFailure failure;
        QByteArray body;
        EXPECT_EQ(fetch(QStringLiteral("/UpdateList.xml"), failure, kCap, &body), -1);
        EXPECT_EQ(failure.kind, Kind::BadAnswer);
        EXPECT_EQ(failure.reason, QStringLiteral("回答长于 64 KB"));
        EXPECT_LE(body.size(), kCap);
    }
    // Exactly the cap is whole.
    server.answer(QStringLiteral("/UpdateList.xml"), Answer{200, QByteArray(kCap, ' '), false});
    UpdateFailure failure;
    EXPECT_EQ(fetch(QStringLiteral("/UpdateList.xml"), failure, kCap), 0);
    EXPECT_EQ(failure.kind, Kind::None);
}

TEST_F(UpdateTransportTest, RedirectsNotFollowedAreTheServersFault)
{
    LoopbackServer other;
    ASSERT_TRUE(other.start());
    // Six hops: one more than is followed.
    for (int i = 0; i < 6; ++i)
        server.answer(QStringLiteral("/hop%1").arg(i),
                      Answer{302, "", true, false, QStringLiteral("/hop%1").arg(i + 1).toLatin1()});
    server.answer(QStringLiteral("/hop6"), Answer{200, "there"});
    server.answer(QStringLiteral("/away"), Answer{302, "", true, false, other.base().toLatin1() + "x"});
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/hop0", "转向超过 5 次"},
        {"/away", "转向了另一台服务器"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        UpdateFailure failure;
        EXPECT_EQ(fetch(QString::fromLatin1(c.path), failure), -1);
        EXPECT_EQ(failure.kind, Kind::BadAnswer);
        EXPECT_EQ(failure.reason, QString::fromUtf8(c.reason));
    }
    EXPECT_TRUE(other.requested.isEmpty());
    UpdateFailure failure;
    EXPECT_EQ(fetch(QStringLiteral("/hop1"), failure), 0);  // five hops
}

// What is not the server's: no server, an address this installation may not
// ask, the caller's stop, and a target that cannot be written.
TEST_F(UpdateTransportTest, FailuresThatAreNotTheServersAreToldApart)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    UpdateFailure failure;
    EXPECT_EQ(HttpDownload(QStringLiteral("http://127.0.0.1:%1/x").arg(port), target, {}, nullptr, kUpdateFileMaxBytes,
                           -1, &failure),
              -1);
    EXPECT_EQ(failure.kind, Kind::Network);

    qunsetenv("WAREBOOK_UPDATE_ALLOW_HTTP");
    server.answer(QStringLiteral("/x"), Answer{200, "x"});
    EXPECT_EQ(fetch(QStringLiteral("/x"), failure), -1);
    EXPECT_EQ(failure.kind, Kind::Network);
    EXPECT_TRUE(server.requested.isEmpty());
    qputenv("WAREBOOK_UPDATE_ALLOW_HTTP", "1");

    // Half the body, then the caller stops.
    server.answer(QStringLiteral("/held"), Answer{200, QByteArray(1000, 'h'), true, true});
    const std::atomic<bool> stop{true};
    EXPECT_EQ(fetch(QStringLiteral("/held"), failure, kUpdateFileMaxBytes, nullptr, &stop), -1);
    EXPECT_EQ(failure.kind, Kind::Stopped);
    server.release();

    // A disk that takes nothing.
    class FullDisk : public QIODevice {
    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64) override { return -1; }
    } full;
    full.open(QIODevice::WriteOnly);
    EXPECT_EQ(HttpDownload(server.base(QStringLiteral("/x")), full, {}, nullptr, kUpdateFileMaxBytes, -1, &failure), -1);
    EXPECT_EQ(failure.kind, Kind::Local);
    EXPECT_TRUE(server.allClosed());
}

TEST(UpdateTransport, ARedirectStaysOnTheSchemeHostAndPort)
{
    qunsetenv("WAREBOOK_UPDATE_ALLOW_HTTP");
    const QString from = QStringLiteral("https://update.example/update/dcwh/UpdateList.xml");
    const struct {
        const char* to;
        bool allowed;
    } cases[] = {
        {"https://update.example/other/UpdateList.xml", true},
        {"https://UPDATE.example:443/x", true},
        {"https://update.example:8443/x", false},
        {"https://mirror.example/update/dcwh/UpdateList.xml", false},
        {"http://update.example/update/dcwh/UpdateList.xml", false},
        {"ftp://update.example/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateRedirectAllowed(from, QString::fromLatin1(c.to)), c.allowed) << c.to;
}

TEST(UpdateTransport, PlainHttpOnlyWhenAllowed)
{
    qunsetenv("WAREBOOK_UPDATE_ALLOW_HTTP");
    EXPECT_TRUE(UpdateAddressAllowed(QStringLiteral("https://update.example/update/dcwh/UpdateList.xml")));
    EXPECT_FALSE(UpdateAddressAllowed(QStringLiteral("http://127.0.0.1:8080/update/dcwh/UpdateList.xml")));
    EXPECT_FALSE(UpdateAddressAllowed(QStringLiteral("ftp://update.example/UpdateList.xml")));
    EXPECT_FALSE(UpdateAddressAllowed(QStringLiteral("file:///etc/passwd")));
    qputenv("WAREBOOK_UPDATE_ALLOW_HTTP", "1");
    EXPECT_TRUE(UpdateAddressAllowed(QStringLiteral("http://127.0.0.1:8080/update/dcwh/UpdateList.xml")));
    qunsetenv("WAREBOOK_UPDATE_ALLOW_HTTP");
    EXPECT_TRUE(PrimaryUpdateAddress().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(PrimaryUpdateAddress().endsWith(QStringLiteral("/update/dcwh/")));
    EXPECT_TRUE(FallbackUpdateAddress().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(FallbackUpdateAddress().endsWith(QStringLiteral("/update/dcwh/")));
}

TEST(UpdateTransport, CertificatesAreChecked)
{
    // A self-signed certificate for 127.0.0.1, made for this test only.
    const QString fixtures = QStringLiteral(WB_SOURCE_DIR "/tests/core/fixtures/");
    QFile certFile(fixtures + QStringLiteral("loopback-cert.pem"));
    QFile keyFile(fixtures + QStringLiteral("loopback-key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    ASSERT_FALSE(cert.isNull());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(cert);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    LoopbackServer server(&tls);
    ASSERT_TRUE(server.start());
    server.answer(QStringLiteral("/update/dcwh/UpdateList.xml"), Answer{200, "the list"});
    const QString address = server.base() + QStringLiteral("UpdateList.xml");

    QBuffer untrusted;
    untrusted.open(QIODevice::WriteOnly);
    UpdateFailure failure;
    EXPECT_EQ(HttpDownload(address, untrusted, {}, nullptr, kUpdateFileMaxBytes, -1, &failure), -1);
    EXPECT_EQ(failure.kind, Kind::Network);  // no answer was had
    EXPECT_TRUE(untrusted.data().isEmpty());
    EXPECT_TRUE(server.requested.isEmpty());

    // The same server, once its certificate is trusted, answers: the refusal
    // above was the certificate check.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    QBuffer trusted;
    trusted.open(QIODevice::WriteOnly);
    EXPECT_EQ(HttpDownload(address, trusted), 0);
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_EQ(trusted.data(), "the list");
}

}  // namespace
