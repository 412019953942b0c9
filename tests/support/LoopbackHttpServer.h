#pragma once
// An HTTP/1.1 server on the loopback interface for the update's tests: it
// answers each path with a canned answer (normal, without a length, held
// half-way, a redirect, an endless header, or raw bytes as they stand) and
// tells which connections the client left open.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <utility>
#include <vector>

// One answer of the server.
struct Answer {
    int status = 200;
    QByteArray body;
    bool contentLength = true;
    bool hold = false;  // send half the body, the rest on release()
    QByteArray location{};  // a redirect's target (with a 3xx status)
    // After the status line, a header line that never ends ("X-Big: AAAA..."):
    // 0 sends it as fast as it is taken, a number one byte each so many ms.
    int endlessHeaderMs = -1;
    QByteArray raw{};  // when set, the whole answer as it is sent
};

// An HTTP/1.1 server on 127.0.0.1 that answers each path with its Answer
// (404 for any other) and closes the connection after the body.
class LoopbackServer : public QObject {
public:
    // Plain HTTP, or HTTPS with the test's own certificate when tls is set.
    explicit LoopbackServer(const QSslConfiguration* tls = nullptr)
    {
        if (tls) {
            auto* server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server = server;
            m_scheme = QStringLiteral("https");
        } else {
            m_server = new QTcpServer(this);
        }
    }
    bool start()
    {
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                m_sockets << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        return m_server->listen(QHostAddress::LocalHost, 0);
    }
    // Connections the client has not closed yet.
    int openConnections() const
    {
        int open = 0;
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            open += socket && socket->state() != QAbstractSocket::UnconnectedState;
        return open;
    }
    // True once the client has closed every connection it opened: nothing
    // of a transfer is left running. The wait ends with the closes; only a
    // connection left open reaches its bound, which a busy machine does not.
    bool allClosed() { return QTest::qWaitFor([this] { return openConnections() == 0; }, 60000); }
    QString base(const QString& folder = QStringLiteral("/update/dcwh/")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_server->serverPort()).arg(folder);
    }
    void answer(const QString& path, const Answer& a) { m_answers[path] = a; }
    void release()
    {
        for (const auto& [socket, rest] : m_held)
            if (socket) {
                socket->write(rest);
                socket->disconnectFromHost();
            }
        m_held.clear();
    }
    bool holding() const { return !m_held.empty(); }
    QStringList requested;

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QUrl::fromPercentEncoding(requestLine[1]) : QString();
        requested << path;
        const Answer a = m_answers.value(path, Answer{404, "<html>not found</html>"});
        if (!a.raw.isEmpty()) {
            socket->write(a.raw);
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n"
                          "Content-Type: application/octet-stream\r\n";
        if (a.contentLength)
            head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        if (!a.location.isEmpty())
            head += "Location: " + a.location + "\r\n";
        if (a.endlessHeaderMs >= 0) {
            socket->write(head + "X-Big: ");
            endlessHeader(socket, a.endlessHeaderMs);
            return;
        }
        socket->write(head + "\r\n");
        if (a.hold) {
            const qsizetype half = a.body.size() / 2;
            socket->write(a.body.left(half));
            m_held.push_back({QPointer<QTcpSocket>(socket), a.body.mid(half)});
            return;
        }
        socket->write(a.body);
        socket->disconnectFromHost();
    }

    void endlessHeader(QTcpSocket* socket, int ms)
    {
        if (ms > 0) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write("A"); });
            timer->start(ms);
            return;
        }
        // Always some of it waiting in the connection, never all of it.
        const auto more = [socket] {
            if (socket->bytesToWrite() < 256 * 1024)
                socket->write(QByteArray(64 * 1024, 'A'));
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer* m_server = nullptr;
    QList<QPointer<QTcpSocket>> m_sockets;
    QString m_scheme = QStringLiteral("http");
    QMap<QString, Answer> m_answers;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};
