#pragma once
// A connection pooler of the test's own (PgBouncer) in front of the test's
// PostgreSQL server, for the tests of a site that puts one between its desks
// and the server. It pools by session (pool_mode = session) unless told
// otherwise (PgPooler::Setup) and keeps PgBouncer's defaults for the rest;
// the test's login may give it commands on its console (RECONNECT, PAUSE);
// it listens on 127.0.0.1 on a free port,
// passes every database to the server, and lets in the test's login as the
// server's loopback does (auth_type = trust, the login named in its auth
// file). PgBouncer refuses to run as root: under root it runs as the user of
// the test's cluster (the owner of WAREBOOK_TEST_PG_DIR's data, else
// PG_CLUSTER_USER, else postgres), as scripts/pg-cluster.sh runs the server.
// It ends with the object.
//
//     SKIP_WITHOUT_POOLER();
//     PgPooler pooler(scratch());
//     ASSERT_TRUE(pooler.isUp()) << pooler.error().toStdString();
//     ConnectionObject desk;
//     desk.open(scratch().connectionStringThrough(pooler.server()));

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/types.h>

class ScratchDatabase;
struct pg_result;
using PGresult = pg_result;

class PgPooler {
public:
    // What a site may set differently from PgBouncer's defaults.
    struct Setup {
        // session, transaction or statement.
        QString poolMode = QStringLiteral("session");
        // The server sessions of a database and login (0: the default, 20).
        int poolSize = 0;
        // How long a desk's statement may wait for a server session before
        // the pooler ends the desk's session (s; 0: the default, 120).
        int queueWaitS = 0;
        // The server it passes the desks to ("host,port"; empty: the test's
        // server), such as a fault proxy in front of it.
        QString server;
    };

    // In front of the server of scratch (PostgreSQL), for its login.
    explicit PgPooler(const ScratchDatabase& scratch);
    PgPooler(const ScratchDatabase& scratch, const Setup& setup);
    ~PgPooler();
    PgPooler(const PgPooler&) = delete;
    PgPooler& operator=(const PgPooler&) = delete;

    bool isUp() const { return m_pid > 0 && m_error.isEmpty(); }
    // Why it is not up, with what PgBouncer said.
    QString error() const { return m_error; }
    // Where the desks connect, as the program's connection file names a
    // server ("127.0.0.1,PORT").
    QString server() const;
    int port() const { return m_port; }

    // Gives the pooler a command on its console (RECONNECT: every server
    // session is closed as soon as it is free, and the next ones are new);
    // false with error.
    bool command(const QString& command, QString* error) const;
    // How many desks' statements wait in its queue for a server session
    // now (SHOW POOLS: cl_waiting); -1 when it cannot say.
    int waitingDesks() const;

    // Empty when a pooler can be started here, else why not (PgBouncer is
    // not installed).
    static QString unavailable();

    struct Output;

private:
    bool start(const QString& program, const QString& user, QString* said);
    // command, with read (when given) handed its rows.
    bool console(const QString& command, QString* error, const std::function<void(PGresult*)>& read) const;
    void stop();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_login;
    pid_t m_pid = 0;
    int m_port = 0;
    QString m_error;
    std::shared_ptr<Output> m_output;
};

#define SKIP_WITHOUT_POOLER()                                                           \
    do {                                                                                \
        if (!TestUsesPostgres())                                                        \
            GTEST_SKIP() << "a connection pooler stands in front of a server";          \
        const QString why = PgPooler::unavailable();                                    \
        if (!why.isEmpty())                                                             \
            GTEST_SKIP() << "no connection pooler can be started: " << why.toStdString(); \
    } while (false)
