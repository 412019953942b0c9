/*
 * Runs one poll loop on its own thread that relays each accepted desk connection to the PostgreSQL
 * server over a fresh socket. Both byte streams are cut into whole protocol messages, so that the
 * single armed fault can fire on the matching statement or on the server's reply to it. The public
 * methods run on the caller's thread and touch State's shared fields only under its mutex. Those
 * that need the loop to act also write a byte into the wake pipe so that poll returns. Sessions,
 * stranded descriptors and their buffers are used by the loop thread only, or by the destructor
 * after the join.
 */
#include "support/PgFaultProxy.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using CommitFault = PgFaultProxy::CommitFault;

// Request codes of the packets before the startup packet (no type byte).
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;
constexpr quint32 kCancelRequest = 80877102;
// No message of a test comes near this; a longer one ends the session.
constexpr quint32 kLongestMessage = 256u << 20;

const QString kNamespacePrefix = QStringLiteral("wbfp");

// Reads four bytes as an unsigned network-order integer; the unsigned char cast keeps bytes above
// 127 from sign-extending, e.g. bytes 00 00 01 2C give 300.
quint32 bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// Adds O_NONBLOCK to the descriptor's existing flags rather than replacing them, so reads and
// sends return EAGAIN instead of holding up the one thread that serves every session.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Must be called right after the failing call, before anything else can change errno.
QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A message with a type byte (every one after the startup packet, both
// ways) at `at` of in: whole (its type and size, type byte included), not
// all there yet, or of an impossible length.
enum class Frame { Whole, Partial, Bad };

// The length field counts itself but not the type byte, so a whole message spans length + 1 bytes;
// e.g. a ReadyForQuery 'Z' with length 5 takes 6 bytes. Fewer than 5 bytes left means even the
// header is incomplete.
Frame typedMessageAt(const QByteArray& in, qsizetype at, char* type, qsizetype* size)
{
    if (in.size() - at < 5)
        return Frame::Partial;
    const quint32 length = bigEndian32(in.constData() + at + 1);
    // Checked before the size test, so a corrupt header ends the session instead of waiting for
    // bytes that will never come; a length below 4 cannot even hold its own field.
    if (length < 4 || length > kLongestMessage)
        return Frame::Bad;
    if (in.size() - at < qsizetype(length) + 1)
        return Frame::Partial;
    *type = in.at(at);
    *size = qsizetype(length) + 1;
    return Frame::Whole;
}

// The SQL of a simple query ('Q') or a parse ('P') message is a COMMIT, or
// (when start is not empty) begins with start, compared in capitals.
bool isArmedStatement(char type, const QByteArray& message, const QByteArray& start)
{
    // Skips the type byte and the four length bytes.
    qsizetype at = 5;
    if (type == 'P') {  // the statement's name first
        const qsizetype end = message.indexOf('\0', at);
        if (end < 0)
            return false;
        at = end + 1;
    } else if (type != 'Q') {
        return false;
    }
    // A missing terminator takes the rest of the message as the SQL.
    const qsizetype end = message.indexOf('\0', at);
    QByteArray sql = message.mid(at, end < 0 ? -1 : end - at).trimmed().toUpper();
    // Trailing semicolons and the blanks between them are dropped, so "commit ; ;" becomes
    // "COMMIT".
    while (sql.endsWith(';'))
        sql = sql.chopped(1).trimmed();
    // A given start is matched as a prefix only and no COMMIT test applies then, so start "insert"
    // arms on "INSERT INTO t ...".
    if (!start.isEmpty())
        return sql.startsWith(start.toUpper());
    // COMMIT PREPARED is excluded, while other statements beginning with COMMIT, such as COMMIT
    // AND CHAIN, still match.
    return sql == "END" || (sql.startsWith("COMMIT") && !sql.startsWith("COMMIT PREPARED"));
}

// Runs the `ip` tool; false with its words in *why.
bool runIp(const QStringList& arguments, QString* why = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ip"), arguments);
    // Waits at most ten seconds; a timeout, a crash and a non-zero exit all count as failure, and
    // the reason joins the tool's stderr with QProcess's error string.
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && why)
        *why = QStringLiteral("ip %1: %2")
                   .arg(arguments.join(QLatin1Char(' ')),
                        QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString());
    return ok;
}

// Namespaces of proxies whose process is gone (a test killed half-way).
void removeOrphanNamespaces()
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
    if (!p.waitForFinished(10000))
        return;
    // The namespace name is the first space-separated word of each listed line.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QString name = QString::fromLatin1(line.split(' ').value(0));
        if (!name.startsWith(kNamespacePrefix))
            continue;
        bool ok = false;
        const int pid = name.mid(kNamespacePrefix.size()).section(QLatin1Char('_'), 0, 0).toInt(&ok);
        // Signal 0 only probes; the namespace is deleted only on ESRCH, so one whose process
        // exists but cannot be signalled stays. A probe name such as the prefix plus "1234_probe"
        // also parses to its pid.
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            runIp({QStringLiteral("netns"), QStringLiteral("del"), name});
    }
}

// One desk's session: the desk's connection and the proxy's own to the
// server, with what each side sent that is not yet a whole message, and
// what is still to be written to each.
struct Session {
    // -1 marks a side already closed; the loop drops the session once both sides are -1.
    int client = -1;
    int server = -1;
    // Bytes read but not yet cut into whole messages; parsing consumes them from the front.
    QByteArray fromClient, fromServer;
    // Bytes waiting for the socket to take them; a non-empty buffer makes the loop also poll that
    // side for POLLOUT.
    QByteArray toClient, toServer;
    bool started = false;  // past the packets without a type byte
    // The COMMIT went on to the server with this fault waiting for its reply.
    CommitFault waiting = CommitFault::None;
    bool silenced = false;  // the reply vanished with the link: nothing more is passed on
};

}  // namespace

// Shared between the owning PgFaultProxy and the loop thread; the fields up to loop are guarded by
// mutex, and changed is signalled whenever faultsDone or endedRounds grows.
struct PgFaultProxy::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    QString error;
    QString host;
    int port = 0;
    bool up = false;
    bool stopping = false;
    // Cleared by takeFault as it fires, so each arming fires at most once across all sessions.
    CommitFault armed = CommitFault::None;
    QByteArray armedStatement;  // the start of the statement armed; empty: COMMIT
    int faultsDone = 0;
    bool refusing = false;
    QByteArray serverVersion;  // shown to the desks in place of the server's; empty: the server's
    bool endAll = false;
    int endedRounds = 0;  // how often the loop has ended every session

    // The server address copied from getaddrinfo's first result; every session connects to it.
    sockaddr_storage server{};
    socklen_t serverLength = 0;
    int listener = -1;
    // Self-pipe: [0] is polled and drained by the loop, [1] is written by other threads to break
    // poll.
    int wake[2] = {-1, -1};
    std::thread loop;

    // A network of its own: the namespace and the device inside it.
    QString netns;
    QString device;

    // Used by the loop thread only.
    std::vector<Session> sessions;
    // Server sockets kept by StrandBeforeCommit; the loop only reads and discards from them until
    // the server closes or endSessions runs.
    std::vector<int> stranded;

    // Keeps the first error only, so error() reports the earliest failure.
    void fail(const QString& why)
    {
        std::lock_guard lock(mutex);
        if (error.isEmpty())
            error = why;
    }

    // The link of the network of its own up or down; false with error().
    bool setLink(bool up)
    {
        // This reason stands when no namespace exists; otherwise runIp overwrites it with the
        // tool's failure.
        QString why = QStringLiteral("the proxy has no network of its own");
        if (!netns.isEmpty()
            && runIp({QStringLiteral("-n"), netns, QStringLiteral("link"), QStringLiteral("set"), device,
                      up ? QStringLiteral("up") : QStringLiteral("down")},
                     &why))
            return true;
        fail(why);
        return false;
    }

    bool makeOwnNetwork(QString* listenOn);
    bool listen(const QString& host, int wantedPort);
    void run();
    void accept();
    void readClient(Session& s);
    void readServer(Session& s);
    void flush(Session& s);
    // A message of the server as the desk is to see it (the version it
    // announces replaced when asked).
    QByteArray shownToDesk(char type, const QByteArray& message) const;
    void close(Session& s, bool keepServer = false);
    // Takes the armed fault (once) when message is the statement it waits for.
    CommitFault takeFault(char type, const QByteArray& message)
    {
        std::lock_guard lock(mutex);
        if (armed == CommitFault::None || !isArmedStatement(type, message, armedStatement))
            return CommitFault::None;
        // Disarms and returns the fault in one step under the lock, so two sessions cannot both
        // take it.
        return std::exchange(armed, CommitFault::None);
    }
    void countFault()
    {
        std::lock_guard lock(mutex);
        ++faultsDone;
        // Wakes waitForFaults.
        changed.notify_all();
    }
};

bool PgFaultProxy::State::makeOwnNetwork(QString* listenOn)
{
    removeOrphanNamespaces();
    // The counter keeps names apart among proxies of one process; the pid keeps them apart across
    // processes.
    static std::atomic<int> counter{0};
    const int n = counter++;
    const int pid = int(::getpid());
    netns = QStringLiteral("%1%2_%3").arg(kNamespacePrefix).arg(pid).arg(n);
    const QString outside = QStringLiteral("wf%1o%2").arg(pid).arg(n);
    device = QStringLiteral("wf%1i%2").arg(pid).arg(n);
    // A /30 of 198.18.0.0/15 (kept for network tests) for this process and
    // proxy.
    const quint32 block = (quint32(pid % 8192) * 4 + quint32(n % 4)) * 4;
    const quint32 base = (198u << 24) | (18u << 16);
    const auto address = [&](quint32 last) {
        const quint32 a = base + block + last;
        return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
    };
    const QString ns = netns;
    const QString net = QStringLiteral("/30");
    // The namespace must exist before the veth peer named device is placed in it; the outside end
    // stays in the system's namespace.
    const QStringList steps[] = {
        {QStringLiteral("netns"), QStringLiteral("add"), ns},
        {QStringLiteral("link"), QStringLiteral("add"), outside, QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), device, QStringLiteral("netns"), ns},
        {QStringLiteral("addr"), QStringLiteral("add"), address(1) + net, QStringLiteral("dev"), outside},
        {QStringLiteral("link"), QStringLiteral("set"), outside, QStringLiteral("up")},
        {QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"), address(2) + net,
         QStringLiteral("dev"), device},
        {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), device, QStringLiteral("up")},
    };
    QString why;
    // all_of stops at the first failed step, leaving why with that step's error; what was already
    // made stays until the destructor deletes the namespace.
    const bool made = std::all_of(std::begin(steps), std::end(steps), [&](const QStringList& step) {
        return runIp(step, &why);
    });
    if (!made) {
        fail(why);
        return false;
    }
    // While the link is down a desk's new session fails in a tenth of a
    // second (its address is not found) instead of after three.
    for (const auto& [name, value] : {std::pair{"mcast_solicit", "1"}, std::pair{"ucast_solicit", "1"},
                                      std::pair{"retrans_time_ms", "100"}}) {
        // Each write is best-effort; a failed open leaves the kernel's setting as it was.
        QFile f(QStringLiteral("/proc/sys/net/ipv4/neigh/%1/%2").arg(outside, QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(value);
    }
    *listenOn = address(2);
    return true;
}

bool PgFaultProxy::State::listen(const QString& listenHost, int wantedPort)
{
    // On a network of its own the listening socket is made inside the
    // namespace, by a thread that joins it for the purpose: a socket stays
    // in the namespace it was made in.
    const auto makeListener = [&]() -> int {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            fail(systemError("socket"));
            return -1;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(wantedPort));
        // Only dotted IPv4 text is accepted here, no host names.
        if (::inet_pton(AF_INET, listenHost.toLatin1().constData(), &a.sin_addr) != 1) {
            fail(QStringLiteral("not an IPv4 address: ") + listenHost);
            ::close(fd);
            return -1;
        }
        // Port 0 lets the kernel pick a free port; it is read back below.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
            fail(systemError("bind"));
            ::close(fd);
            return -1;
        }
        return fd;
    };
    if (netns.isEmpty()) {
        listener = makeListener();
    } else {
        // setns changes the namespace of the calling thread only, so a throwaway thread joins it
        // while the caller's thread stays outside.
        std::thread inside([&] {
            const int ns = ::open(QFile::encodeName(QStringLiteral("/var/run/netns/") + netns).constData(),
                                  O_RDONLY | O_CLOEXEC);
            if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
                fail(systemError("setns"));
                if (ns >= 0)
                    ::close(ns);
                return;
            }
            ::close(ns);
            listener = makeListener();
        });
        // The join also makes the thread's write of listener visible here before it is tested.
        inside.join();
    }
    if (listener < 0)
        return false;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    host = listenHost;
    port = ntohs(bound.sin_port);
    // Non-blocking, so accept() below can loop until EAGAIN.
    setNonBlocking(listener);
    return true;
}

void PgFaultProxy::State::run()
{
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        // Layout of fds: [0] the wake pipe, [1] the listener, then two entries per session
        // (client, server), then one per stranded descriptor; every index below depends on this
        // order.
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({listener, POLLIN, 0});
        for (const Session& s : sessions) {
            // A closed side has fd -1, which poll ignores.
            fds.push_back({s.client, short(POLLIN | (s.toClient.isEmpty() ? 0 : POLLOUT)), 0});
            fds.push_back({s.server, short(POLLIN | (s.toServer.isEmpty() ? 0 : POLLOUT)), 0});
        }
        for (const int fd : stranded)
            fds.push_back({fd, POLLIN, 0});
        // Any poll error other than EINTR ends the loop thread.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
            return;
        {
            std::lock_guard lock(mutex);
            // Checked after every wakeup, so the destructor's wake byte ends the loop before
            // anything else is done.
            if (stopping)
                return;
        }
        if (fds[0].revents) {
            char drain[64];
            // The pipe is non-blocking, so this drains every pending byte and stops at EAGAIN.
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN)
            accept();
        // Sessions and stranded descriptors as they were polled; accept()
        // only appends.
        size_t at = 2;
        // Sessions are counted from the polled entries, not sessions.size(), because accept() may
        // have appended sessions with no entries this round; e.g. 9 entries with one stranded fd
        // give (9-2-1)/2 = 3.
        const size_t polled = (fds.size() - 2 - stranded.size()) / 2;
        for (size_t i = 0; i < polled; ++i, at += 2) {
            Session& s = sessions[i];
            // POLLHUP and POLLERR also lead to a read, so readInto sees the end or the error and
            // the session gets closed.
            if (s.client >= 0 && (fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                readClient(s);
            if (s.server >= 0 && (fds[at + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                readServer(s);
            // Every live session is flushed each round, so bytes held back by EAGAIN go out once
            // the socket can take them.
            if (s.client >= 0)
                flush(s);
        }
        // A stranded socket that reports end or error is closed and marked -1 rather than removed,
        // so i keeps matching this round's entries; sockets stranded during this round were
        // appended after them.
        for (size_t i = 0; at < fds.size(); ++i, ++at) {
            if (fds[at].revents) {
                char discard[4096];
                if (::read(fds[at].fd, discard, sizeof discard) <= 0) {
                    ::close(fds[at].fd);
                    stranded[i] = -1;
                }
            }
        }
        bool endNow = false;
        {
            std::lock_guard lock(mutex);
            // Consumed under the lock, so one endSessions request ends sessions in exactly one
            // round.
            endNow = std::exchange(endAll, false);
        }
        // Closing sets every descriptor to -1, so the erases below drop all sessions; the
        // endedRounds increment then releases endSessions.
        if (endNow) {
            for (Session& s : sessions)
                close(s);
            for (int& fd : stranded)
                if (fd >= 0)
                    ::close(std::exchange(fd, -1));
            std::lock_guard lock(mutex);
            ++endedRounds;
            changed.notify_all();
        }
        // Compaction comes only after all index-based work of the round.
        stranded.erase(std::remove(stranded.begin(), stranded.end(), -1), stranded.end());
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                      [](const Session& s) { return s.client < 0 && s.server < 0; }),
                       sessions.end());
    }
}

void PgFaultProxy::State::accept()
{
    for (;;) {
        // Loops until the non-blocking listener has no pending connection left, or any error.
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        bool refuse = false;
        {
            std::lock_guard lock(mutex);
            refuse = refusing;
        }
        // When refusing, no server socket is made, so the desk's connection is accepted and closed
        // at once.
        const int upstream = refuse ? -1 : ::socket(server.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The server socket is still blocking here, so the loop thread waits for connect; a
        // failure just drops the desk's connection.
        if (upstream < 0 || ::connect(upstream, reinterpret_cast<const sockaddr*>(&server), serverLength) != 0) {
            if (upstream >= 0)
                ::close(upstream);
            ::close(client);
            continue;
        }
        // TCP_NODELAY sends each small protocol message at once instead of holding it back to
        // batch.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setNonBlocking(client);
        setNonBlocking(upstream);
        Session s;
        s.client = client;
        s.server = upstream;
        sessions.push_back(std::move(s));
    }
}

// Reads what the socket has; false when it is closed or broken.
static bool readInto(int fd, QByteArray* into)
{
    char buffer[65536];
    // Reads until EAGAIN: true means the socket is still open. End of stream or any other error
    // returns false after whatever came before it was kept.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into->append(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void PgFaultProxy::State::readClient(Session& s)
{
    // A false here is acted on only after the messages already read are forwarded.
    const bool open = readInto(s.client, &s.fromClient);
    qsizetype at = 0;
    const QByteArray& in = s.fromClient;
    // close() sets client to -1, which ends the loop.
    while (s.client >= 0) {
        const qsizetype left = in.size() - at;
        if (!s.started) {
            // The untyped packets start with a 4-byte length that counts itself, then a 4-byte
            // code, so 8 bytes is the least.
            if (left < 8)
                break;
            const quint32 length = bigEndian32(in.constData() + at);
            // A length outside 8 to 10000 is not taken as a startup-phase packet and ends the
            // session.
            if (length < 8 || length > 10000) {
                close(s);
                return;
            }
            if (left < qsizetype(length))
                break;
            const quint32 code = bigEndian32(in.constData() + at + 4);
            // Answering 'N' makes the desk go on unencrypted over the same connection; the request
            // itself never reaches the server.
            if (code == kSslRequest || code == kGssRequest) {
                s.toClient += 'N';  // no encryption: the messages stay readable
            } else {
                s.toServer += in.mid(at, length);
                // Typed messages follow a startup packet; a CancelRequest is passed on but leaves
                // started false.
                s.started = code != kCancelRequest;
            }
            at += length;
            continue;
        }
        char type = 0;
        qsizetype size = 0;
        const Frame frame = typedMessageAt(in, at, &type, &size);
        if (frame == Frame::Partial)
            break;
        if (frame == Frame::Bad) {
            close(s);
            return;
        }
        const QByteArray message = in.mid(at, size);
        at += size;
        // A silenced session still consumes its input, so the buffer stays trimmed, but forwards
        // nothing.
        if (s.silenced)
            continue;
        // While a fault waits in this session no further statement of it can take the armed fault.
        if (s.waiting == CommitFault::None) {
            switch (takeFault(type, message)) {
            case CommitFault::None: break;
            // The message is never queued; both sockets close, so the server sees the session end
            // inside its transaction.
            case CommitFault::DropBeforeCommit:
                countFault();
                close(s);
                return;
            // close with keepServer first sends what was queued before this message, then parks
            // the server socket among the stranded ones.
            case CommitFault::StrandBeforeCommit:
                countFault();
                close(s, true);
                return;
            // After-commit faults let the statement through and act in readServer once the reply
            // is complete.
            case CommitFault::DropAfterCommit: s.waiting = CommitFault::DropAfterCommit; break;
            case CommitFault::SilentAfterCommit: s.waiting = CommitFault::SilentAfterCommit; break;
            }
        }
        s.toServer += message;
    }
    // After a close the buffers no longer matter.
    if (s.client < 0)
        return;
    // The consumed prefix is removed only now, keeping at valid during the loop; a partial message
    // stays at the front.
    s.fromClient.remove(0, at);
    flush(s);
    // A desk that closed its side still gets its last whole messages sent on before both sides
    // close.
    if (!open && s.client >= 0)
        close(s);
}

void PgFaultProxy::State::readServer(Session& s)
{
    const bool open = readInto(s.server, &s.fromServer);
    qsizetype at = 0;
    const QByteArray& in = s.fromServer;
    while (s.server >= 0) {
        char type = 0;
        qsizetype size = 0;
        const Frame frame = typedMessageAt(in, at, &type, &size);
        if (frame == Frame::Partial)
            break;
        if (frame == Frame::Bad) {
            close(s);
            return;
        }
        const qsizetype start = at;
        at += size;
        if (s.silenced)
            continue;
        if (s.waiting == CommitFault::None) {
            // Passes the message on, with the announced version put in when it is the
            // server_version parameter.
            s.toClient += shownToDesk(type, in.mid(start, at - start));
            continue;
        }
        // The reply to the COMMIT is held back; once the server is ready
        // for the next query the COMMIT is done.
        if (type != 'Z')
            continue;
        // ReadyForQuery ('Z') ends the reply, so the fault counts as done only once the server has
        // finished the statement.
        countFault();
        // The held reply is dropped with the sockets, so the desk never learns the outcome.
        if (s.waiting == CommitFault::DropAfterCommit) {
            close(s);
            return;
        }
        // The session keeps its sockets but passes nothing more; a failed setLink is recorded in
        // error() and the session is silenced anyway.
        setLink(false);
        s.silenced = true;
    }
    if (s.server < 0)
        return;
    s.fromServer.remove(0, at);
    if (!open) {
        flush(s);  // the server's last words, then the desk's connection closes too
        if (s.server >= 0)
            close(s);
    }
}

QByteArray PgFaultProxy::State::shownToDesk(char type, const QByteArray& message) const
{
    // The explicit length 15 keeps the terminating zero in the name, so a parameter whose name
    // only begins with server_version does not match.
    static const QByteArray kName("server_version\0", 15);
    // Byte 5 is where the parameter name starts, past the type byte and the length.
    if (type != 'S' || !message.mid(5).startsWith(kName))
        return message;
    QByteArray version;
    {
        std::lock_guard lock(mutex);
        version = serverVersion;
    }
    if (version.isEmpty())
        return message;
    const QByteArray body = kName + version + '\0';
    QByteArray out(1, 'S');
    // The length counts its own four bytes and the body but not the type byte; e.g. version "9.6"
    // gives a body of 15+3+1 = 19 bytes and length 23.
    const quint32 length = quint32(body.size() + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((length >> shift) & 0xFF);
    return out + body;
}

void PgFaultProxy::State::flush(Session& s)
{
    const auto write = [this, &s](int fd, QByteArray* out) {
        while (!out->isEmpty()) {
            // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of SIGPIPE, which then
            // closes the session.
            const ssize_t n = ::send(fd, out->constData(), size_t(out->size()), MSG_NOSIGNAL);
            if (n > 0) {
                out->remove(0, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // What is left stays queued and goes out on a later round.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // The server side is written first, so a close here also skips the desk's write, since
            // client is -1 by then.
            close(s);
            return;
        }
    };
    if (s.server >= 0)
        write(s.server, &s.toServer);
    if (s.client >= 0)
        write(s.client, &s.toClient);
}

void PgFaultProxy::State::close(Session& s, bool keepServer)
{
    // The desk's side always goes; keepServer moves the server socket to stranded instead of
    // closing it.
    if (s.client >= 0)
        ::close(std::exchange(s.client, -1));
    if (s.server < 0)
        return;
    if (keepServer)
        flush(s);  // what the server was sent before stays sent
    // flush can itself close the server socket on a send error, so it is tested again.
    if (s.server < 0)
        return;
    if (keepServer)
        stranded.push_back(std::exchange(s.server, -1));
    else
        ::close(std::exchange(s.server, -1));
}

PgFaultProxy::PgFaultProxy(const QString& serverHost, int serverPort, Network network, const QString& listenHost,
                           int listenPort)
    : d(std::make_shared<State>())
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first address found is used.
    if (::getaddrinfo(serverHost.toUtf8().constData(), QByteArray::number(serverPort).constData(), &hints, &found)
            != 0
        || !found) {
        d->error = QStringLiteral("cannot resolve the server %1").arg(serverHost);
        return;
    }
    std::memcpy(&d->server, found->ai_addr, found->ai_addrlen);
    d->serverLength = found->ai_addrlen;
    ::freeaddrinfo(found);

    QString listenOn = listenHost;
    // With a network of its own the listenHost argument is replaced by the namespace's inside
    // address.
    if (network == Network::Own) {
        const QString why = ownNetworkUnavailable();
        if (!why.isEmpty()) {
            d->error = why;
            return;
        }
        if (!d->makeOwnNetwork(&listenOn))
            return;
    }
    if (!d->listen(listenOn, listenPort))
        return;
    // Any failure up to here leaves up false, no loop thread and error() set.
    if (::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        d->error = systemError("pipe");
        return;
    }
    d->up = true;
    // The thread holds a raw State pointer; the destructor joins it before d can go.
    d->loop = std::thread([state = d.get()] { state->run(); });
}

PgFaultProxy::~PgFaultProxy()
{
    if (d->loop.joinable()) {
        {
            std::lock_guard lock(d->mutex);
            // Set under the lock before the wake byte, so the loop sees it as soon as poll
            // returns.
            d->stopping = true;
        }
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(d->wake[1], &c, 1);
        d->loop.join();
    }
    // After the join only this thread touches sessions, so closing them cannot race the loop.
    for (Session& s : d->sessions)
        d->close(s);
    for (const int fd : d->stranded)
        ::close(fd);
    for (const int fd : {d->listener, d->wake[0], d->wake[1]})
        if (fd >= 0)
            ::close(fd);
    // The devices go with the namespace.
    if (!d->netns.isEmpty())
        runIp({QStringLiteral("netns"), QStringLiteral("del"), d->netns});
}

// up is written before the loop thread starts and never changes afterwards.
bool PgFaultProxy::isUp() const { return d->up; }

QString PgFaultProxy::error() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

QString PgFaultProxy::host() const { return d->host; }
int PgFaultProxy::port() const { return d->port; }

void PgFaultProxy::failNextCommit(CommitFault fault)
{
    failNextStatement(fault, QByteArray());
}

// Arming replaces any fault still armed; it matches only messages that arrive later.
void PgFaultProxy::failNextStatement(CommitFault fault, const QByteArray& start)
{
    std::lock_guard lock(d->mutex);
    d->armed = fault;
    d->armedStatement = start;
}

int PgFaultProxy::faultsDone() const
{
    std::lock_guard lock(d->mutex);
    return d->faultsDone;
}

bool PgFaultProxy::waitForFaults(int n, int ms) const
{
    std::unique_lock lock(d->mutex);
    // With a predicate wait_for returns its value, so false means the time ran out with fewer than
    // n faults.
    return d->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return d->faultsDone >= n; });
}

void PgFaultProxy::endSessions()
{
    // Without a loop nothing would consume endAll, so the call returns at once.
    if (!d->loop.joinable())
        return;
    std::unique_lock lock(d->mutex);
    // endedRounds grows only after the loop has taken endAll, so passing the value seen now means
    // a round closed the sessions open at this call.
    const int round = d->endedRounds;
    d->endAll = true;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(d->wake[1], &c, 1);
    // Waits without a time limit; the lock is released while waiting so the loop can take it.
    d->changed.wait(lock, [&] { return d->endedRounds > round; });
}

void PgFaultProxy::announceServerVersion(const QByteArray& version)
{
    std::lock_guard lock(d->mutex);
    d->serverVersion = version;
}

void PgFaultProxy::setRefusingSessions(bool refusing)
{
    std::lock_guard lock(d->mutex);
    d->refusing = refusing;
}

bool PgFaultProxy::goSilent() { return d->setLink(false); }

bool PgFaultProxy::speakAgain() { return d->setLink(true); }

QString PgFaultProxy::ownNetworkUnavailable()
{
    // Making namespaces and veth devices needs root.
    if (::geteuid() != 0)
        return QStringLiteral("it needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("the ip tool (iproute2) is not installed");
    // The probe runs once per process; its result, empty or the reason, is cached for every later
    // call.
    static const QString probe = [] {
        const QString name = QStringLiteral("%1%2_probe").arg(kNamespacePrefix).arg(::getpid());
        QString why;
        if (!runIp({QStringLiteral("netns"), QStringLiteral("add"), name}, &why))
            return why;
        runIp({QStringLiteral("netns"), QStringLiteral("del"), name});
        return QString();
    }();
    return probe;
}

bool PgFaultProxy::faultFromName(const QString& name, CommitFault* fault)
{
    static const struct {
        const char* name;
        CommitFault fault;
    } kNames[] = {{"pass", CommitFault::None},
                  {"drop-after-commit", CommitFault::DropAfterCommit},
                  {"drop-before-commit", CommitFault::DropBeforeCommit},
                  {"strand-before-commit", CommitFault::StrandBeforeCommit},
                  {"silent-after-commit", CommitFault::SilentAfterCommit}};
    // Names are compared exactly, letter case included; *fault is left alone when none matches.
    for (const auto& n : kNames)
        if (name == QLatin1String(n.name)) {
            *fault = n.fault;
            return true;
        }
    return false;
}
