#pragma once
// A proxy between the program and a PostgreSQL server, for the tests of a
// network that fails in the middle of a write. It forwards every session to
// the server, reading the messages of both directions, and on command:
//
//   - DropAfterCommit: the server gets the next COMMIT and commits; its
//     reply reaches the proxy and goes no further: the proxy closes the
//     desk's connection (and its own to the server) instead;
//   - DropBeforeCommit: the next COMMIT goes no further; both connections
//     are closed, and the server rolls the transaction back;
//   - StrandBeforeCommit: as DropBeforeCommit, but the server's session is
//     kept open, its transaction still running, as when the server has not
//     yet noticed that the desk is gone (until endSessions());
//   - SilentAfterCommit (on a network of its own): the server commits, and
//     the reply vanishes with the link, which goes down as the reply comes;
//   - goes silent (on a network of its own): the link goes down and packets
//     of both directions vanish, as with a pulled cable; only the sessions'
//     keepalives and timeouts find that out;
//   - refuses new sessions (accepts each and closes it at once).
//
// A network of its own is a network namespace joined to the system's by a
// veth pair: the proxy listens inside it, so that taking the link down
// makes packets vanish rather than be answered by a kernel. Making one needs
// root and the `ip` tool; ownNetworkUnavailable() says why it cannot be had.
// The namespace goes with the proxy; ones left behind by a test that was
// killed are removed by the next proxy that makes one.
//
// SSL is refused to the desk (the proxy answers the request itself), so that
// the messages can be read.

#include <QByteArray>
#include <QString>

#include <memory>

class PgFaultProxy {
public:
    enum class Network { Loopback, Own };
    enum class CommitFault { None, DropAfterCommit, DropBeforeCommit, StrandBeforeCommit, SilentAfterCommit };

    // Listens on listenHost:listenPort (0: a free port; on a network of its
    // own on the namespace's address instead) and forwards to
    // serverHost:serverPort.
    PgFaultProxy(const QString& serverHost, int serverPort, Network network = Network::Loopback,
                 const QString& listenHost = QStringLiteral("127.0.0.1"), int listenPort = 0);
    ~PgFaultProxy();
    PgFaultProxy(const PgFaultProxy&) = delete;
    PgFaultProxy& operator=(const PgFaultProxy&) = delete;

    bool isUp() const;
    QString error() const;
    // Where the desks connect.
    QString host() const;
    int port() const;

    // The next COMMIT of any session meets the fault (once); None disarms.
    void failNextCommit(CommitFault fault);
    // The same for the next statement that begins with start (in any
    // letter case) in place of the COMMIT: a statement outside a
    // transaction commits as it ends, and its reply can go the same ways.
    void failNextStatement(CommitFault fault, const QByteArray& start);
    // How many COMMITs met their fault so far.
    int faultsDone() const;
    // Waits up to ms for faultsDone() to reach n.
    bool waitForFaults(int n, int ms) const;
    // Ends every session it forwards, and the server sessions
    // StrandBeforeCommit kept, as a server does once it finds the desks
    // gone (a link that was down leaves sessions the server still holds);
    // returns once they are closed.
    void endSessions();
    // While true, every new session is closed as soon as it comes.
    void setRefusingSessions(bool refusing);
    // New sessions are told the server is of this version (its
    // server_version), as an older server would say; empty: the truth.
    void announceServerVersion(const QByteArray& version);
    // The link down or up again (a network of its own only; false with
    // error() otherwise).
    bool goSilent();
    bool speakAgain();

    // Empty when a network of its own can be made here, else why not.
    static QString ownNetworkUnavailable();

    // The fault of a name the standalone tool reads ("pass",
    // "drop-after-commit", "drop-before-commit", "strand-before-commit",
    // "silent-after-commit"); false for any other name.
    static bool faultFromName(const QString& name, CommitFault* fault);

    struct State;

private:
    std::shared_ptr<State> d;
};

#define SKIP_WITHOUT_OWN_NETWORK()                                                                \
    do {                                                                                          \
        const QString why = PgFaultProxy::ownNetworkUnavailable();                                \
        if (!why.isEmpty())                                                                       \
            GTEST_SKIP() << "no network namespace can be made here: " << why.toStdString();      \
    } while (false)
