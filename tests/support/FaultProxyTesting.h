#pragma once
// What the tests of a network that fails mid-write share: a fault proxy in
// front of the test's PostgreSQL server, the test database's connection
// string through it, and short server waits so that a silent peer is found
// in seconds.
//
//     FaultProxyTesting net(scratch());         // proxy on the loopback
//     ConnectionObject desk;
//     desk.open(net.connectionString());
//     net.proxy().failNextCommit(PgFaultProxy::CommitFault::DropAfterCommit);
//
// or, for a program test whose gConnection goes through the proxy:
//
//     class SaveTest : public ThroughFaultProxy<ProgramConnectionTest> {};
//     TEST_F(SaveTest, X) { proxy().failNextCommit(...); RunDocumentSave(...); }

#include "support/PgFaultProxy.h"
#include "support/TestDatabase.h"

#include "core/Globals.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataLayer.h"
#include "platform/data/SqlDialect.h"

#include <memory>

// Waits short enough for a test: keepalives after a second, a dead peer
// found in about three, a new session tried for half a second, a running
// transaction asked about for half a second.
inline ServerWaits ShortServerWaits()
{
    ServerWaits w;
    w.connectTimeoutS = 2;  // libpq's least
    w.keepaliveIdleS = 1;
    w.keepaliveIntervalS = 1;
    w.keepaliveCount = 2;
    w.userTimeoutMs = 1000;
    w.reconnectWithinMs = 500;
    w.outcomeWaitMs = 500;
    return w;
}

// The rows the tests of a lost write move money between: the table 账
// (ID, 余额) with two accounts of 100 each. False with db's error when it
// cannot be made.
inline bool makeTwoAccounts(ConnectionObject& db)
{
    const SqlDialect& d = db.dialect();
    return db.execute(QStringLiteral("CREATE TABLE 账 (ID %1, 余额 %2)")
                          .arg(d.columnType(ColType::Identity), d.columnType(ColType::Money)))
        && db.execute(QStringLiteral("INSERT INTO 账 (余额) VALUES (100), (100)"));
}

// Adds amount to the balance of account id: true when it changed that row.
inline bool credit(ConnectionObject& c, int id, int amount)
{
    qint64 n = 0;
    return c.execute(QStringLiteral("UPDATE 账 SET 余额 = 余额 + ? WHERE ID = ?"), {amount, id}, &n) && n == 1;
}

class FaultProxyTesting {
public:
    // In front of the test's server, or of the server named ("host,port":
    // a pooler in front of it).
    explicit FaultProxyTesting(const ScratchDatabase& scratch,
                               PgFaultProxy::Network network = PgFaultProxy::Network::Loopback,
                               const QString& inFrontOf = QString())
        : m_scratch(scratch), m_waits(CurrentServerWaits())
    {
        SetServerWaits(ShortServerWaits());
        const ConnectionSettings s = ConnectionSettings::parse(
            inFrontOf.isEmpty() ? scratch.connectionString() : scratch.connectionStringThrough(inFrontOf));
        m_proxy = std::make_unique<PgFaultProxy>(s.host(), s.port() > 0 ? s.port() : 5432, network);
    }
    ~FaultProxyTesting()
    {
        m_proxy.reset();
        SetServerWaits(m_waits);
    }
    FaultProxyTesting(const FaultProxyTesting&) = delete;
    FaultProxyTesting& operator=(const FaultProxyTesting&) = delete;

    PgFaultProxy& proxy() { return *m_proxy; }

    // The server as the program's connection file names it.
    QString server() const { return QStringLiteral("%1,%2").arg(m_proxy->host()).arg(m_proxy->port()); }
    // The test database's connection string, through the proxy.
    QString connectionString() const { return m_scratch.connectionStringThrough(server()); }
    // A connection of the calling thread through the proxy.
    ConnectionObject openDesk() const
    {
        ConnectionObject c;
        c.open(connectionString());
        return c;
    }

private:
    const ScratchDatabase& m_scratch;
    ServerWaits m_waits;
    std::unique_ptr<PgFaultProxy> m_proxy;
};

// The fixture Base (a test on the test's database) with the program's
// connection, gConnection, opened through a fault proxy after Base's set-up
// and closed before its tear-down. Skipped on the embedded database, which
// loses no reply.
template <class Base>
class ThroughFaultProxy : public Base {
protected:
    void SetUp() override
    {
        if (!TestUsesPostgres())
            GTEST_SKIP() << "the embedded database loses no reply";
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        m_net = std::make_unique<FaultProxyTesting>(this->scratch());
        ASSERT_TRUE(m_net->proxy().isUp()) << m_net->proxy().error().toStdString();
        gConnection = m_net->openDesk();
        ASSERT_TRUE(gConnection.isOpen()) << gConnection.firstErrorText().toStdString();
    }
    void TearDown() override
    {
        gConnection = ConnectionObject();
        m_net.reset();
        Base::TearDown();
    }

    PgFaultProxy& proxy() { return m_net->proxy(); }

    // Runs write on gConnection with the reply to its COMMIT lost after the
    // server committed, while the server cannot be asked what became of it;
    // then lets the desk take a new session. What write returned.
    template <class Write>
    auto withCommitReplyLost(const Write& write)
    {
        proxy().setRefusingSessions(true);
        proxy().failNextCommit(PgFaultProxy::CommitFault::DropAfterCommit);
        auto result = write(gConnection);
        proxy().setRefusingSessions(false);
        proxy().endSessions();
        EXPECT_TRUE(gConnection.execute(QStringLiteral("SELECT 1"))) << gConnection.firstErrorText().toStdString();
        return result;
    }

private:
    std::unique_ptr<FaultProxyTesting> m_net;
};
