/*
 * Starts a PgBouncer process of the test's own in front of the scratch database's server, and
 * stops it with the object. The constructor writes an auth file and an ini into a temporary
 * folder, then calls start, which forks and execs PgBouncer with its output on a pipe. An Output
 * reader thread collects that output and wakes start once the "listening on" line for the chosen
 * port appears or the pipe ends; a port already taken makes the constructor try another. command
 * and waitingDesks reach the pooler through console, a libpq connection to its admin database on
 * the same port. stop kills and reaps the process before it joins the reader.
 */
#include "support/PgPooler.h"

#include "support/TestDatabase.h"

#include "platform/data/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString pgbouncerProgram()
{
    // The PATH is searched first, then the sbin folders, which a non-root PATH often leaves out;
    // the result is empty when neither has the program.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("pgbouncer"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

// The user PgBouncer runs as under root: the test cluster's.
QString clusterUser()
{
    const QString dir = qEnvironmentVariable("WAREBOOK_TEST_PG_DIR");
    if (!dir.isEmpty()) {
        // The owner is empty when the folder cannot be looked up, and then the environment
        // decides.
        const QString owner = QFileInfo(dir + QStringLiteral("/data")).owner();
        if (!owner.isEmpty())
            return owner;
    }
    return qEnvironmentVariable("PG_CLUSTER_USER", QStringLiteral("postgres"));
}

// A port of the loopback that nothing listens on at this moment.
int freePort()
{
    // Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. The
    // socket is closed again so that PgBouncer can bind the port. The result is 0 when any step
    // fails.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    // Returns false when the file cannot be opened or written, or when its permissions cannot be
    // set.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        return false;
    f.close();
    // Mode 0644 is used because under root PgBouncer runs as another user, who must still read the
    // ini and the auth file.
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);
}

}  // namespace

// What PgBouncer writes (its log), read on a thread of its own so that it
// never waits on a full pipe; the tail is kept for the error.
struct PgPooler::Output {
    std::mutex mutex;
    std::condition_variable changed;
    // The last part of the output; it is searched for the ready line and given as the reason when
    // PgBouncer does not start.
    QByteArray tail;
    // listening and ended are the two states start waits on. Each changes only under mutex, and
    // each change notifies changed.
    bool listening = false;
    bool ended = false;
    std::thread reader;

    // Reads until end of file or an error, then closes fd. The ready text is searched in the whole
    // tail after each chunk, so a line split across two reads is still found.
    void read(int fd, const QByteArray& ready)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than taken as the end.
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard lock(mutex);
            // End of file comes once every copy of the pipe's write end is closed, as when
            // PgBouncer exits.
            if (n <= 0) {
                ended = true;
                changed.notify_all();
                break;
            }
            tail.append(buffer, n);
            if (!listening && tail.contains(ready)) {
                listening = true;
                changed.notify_all();
            }
            // The tail is cut only once it passes 16384 bytes, down to its last 8192, so it stays
            // bounded without trimming on every chunk: at 16500 bytes it drops to 8192.
            if (tail.size() > 16384)
                tail = tail.right(8192);
        }
        ::close(fd);
    }
};

QString PgPooler::unavailable()
{
    // Empty when the program was found.
    return pgbouncerProgram().isEmpty() ? QStringLiteral("pgbouncer is not installed (the package pgbouncer)")
                                        : QString();
}

PgPooler::PgPooler(const ScratchDatabase& scratch) : PgPooler(scratch, Setup()) {}

// On any failure m_error is set and m_pid stays 0, so isUp is false; the destructor still calls
// stop.
PgPooler::PgPooler(const ScratchDatabase& scratch, const Setup& setup)
{
    const QString program = pgbouncerProgram();
    if (program.isEmpty()) {
        m_error = unavailable();
        return;
    }
    // Under root, PgBouncer is told with -u to switch to the cluster's user.
    const bool root = ::geteuid() == 0;
    const QString user = root ? clusterUser() : QString();
    // Under root its user must read its files: TMPDIR may lie in a home it
    // cannot enter (/root), /tmp never does.
    m_dir = std::make_unique<QTemporaryDir>((root ? QStringLiteral("/tmp") : QDir::tempPath())
                                            + QStringLiteral("/wb-pgbouncer-XXXXXX"));
    // The folder gets mode 0755 so that the other user can enter it and read the files inside.
    if (!m_dir->isValid()
        || !QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                     | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                     | QFileDevice::ExeOther)) {
        m_error = QStringLiteral("cannot make the pooler's folder");
        return;
    }
    // Only the host and port of the chosen server are used; a port of 0 or less falls back to
    // 5432.
    const ConnectionSettings s = ConnectionSettings::parse(
        setup.server.isEmpty() ? scratch.connectionString() : scratch.connectionStringThrough(setup.server));
    // m_login stays unescaped for admin_users and the console. The copy gets each double quote
    // doubled for the quoted auth file, so a"b becomes "a""b". The password field is left empty
    // because auth_type is trust.
    m_login = scratch.login();
    QString login = scratch.login();
    login.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QString users = m_dir->filePath(QStringLiteral("userlist.txt"));
    if (!writeFile(users, QStringLiteral("\"%1\" \"\"\n").arg(login))) {
        m_error = QStringLiteral("cannot write %1").arg(users);
        return;
    }
    // A port found free can be taken by another before PgBouncer binds it:
    // then another.
    QString said;
    // Up to five ports are tried. Only a failure whose output says "in use" is retried; any other
    // failure ends the loop with PgBouncer's words.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        // The pooling asked for, the defaults otherwise; no Unix socket
        // (its default folder is shared by every pooler of the machine).
        const QString ini = m_dir->filePath(QStringLiteral("pgbouncer.ini"));
        // The ini is rewritten on each attempt with the new listen port, and "*" passes every
        // database name to the one server.
        QString config = QStringLiteral("[databases]\n"
                                        "* = host=%1 port=%2\n"
                                        "\n"
                                        "[pgbouncer]\n"
                                        "listen_addr = 127.0.0.1\n"
                                        "listen_port = %3\n"
                                        "unix_socket_dir =\n"
                                        "auth_type = trust\n"
                                        "auth_file = %4\n"
                                        "admin_users = %5\n"
                                        "pool_mode = %6\n")
                             .arg(s.host())
                             .arg(s.port() > 0 ? s.port() : 5432)
                             .arg(m_port)
                             .arg(users, m_login, setup.poolMode);
        // These settings are written only when positive, so 0 leaves PgBouncer's own default.
        if (setup.poolSize > 0)
            config += QStringLiteral("default_pool_size = %1\n").arg(setup.poolSize);
        if (setup.queueWaitS > 0)
            config += QStringLiteral("query_wait_timeout = %1\n").arg(setup.queueWaitS);
        // m_port is 0 when freePort failed, which also ends the constructor here.
        if (m_port <= 0 || !writeFile(ini, config)) {
            m_error = QStringLiteral("cannot write %1").arg(ini);
            return;
        }
        // On success m_error stays empty and m_pid holds the process, which is what isUp checks.
        if (start(program, user, &said))
            return;
        if (!said.contains(QLatin1String("in use")))
            break;
    }
    m_error = QStringLiteral("pgbouncer did not start: ") + said;
}

PgPooler::~PgPooler() { stop(); }

QString PgPooler::server() const { return QStringLiteral("127.0.0.1,%1").arg(m_port); }

// With an empty read, console runs the command without looking at its rows.
bool PgPooler::command(const QString& command, QString* error) const { return console(command, error, {}); }

int PgPooler::waitingDesks() const
{
    int waiting = 0;
    QString why;
    // Sums cl_waiting over the rows, one per pool: rows with 2 and 1 give 3. A missing column
    // leaves the sum at 0; only a failed connection or command gives -1.
    const bool ok = console(QStringLiteral("SHOW POOLS"), &why, [&waiting](PGresult* r) {
        const int column = PQfnumber(r, "cl_waiting");
        for (int row = 0; column >= 0 && row < PQntuples(r); ++row)
            waiting += QByteArray(PQgetvalue(r, row, column)).toInt();
    });
    return ok ? waiting : -1;
}

// The console is PgBouncer's database named pgbouncer, open to the admin_users login, and
// connect_timeout bounds the wait at 5 s. error must point somewhere, because it is written on
// every failure.
bool PgPooler::console(const QString& command, QString* error, const std::function<void(PGresult*)>& read) const
{
    // Single quotes in the login are escaped with a backslash, as libpq's quoted conninfo values
    // require.
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=pgbouncer user='%2' connect_timeout=5")
                                    .arg(m_port)
                                    .arg(QString(m_login).replace(QLatin1Char('\''), QLatin1String("\\'")))
                                    .toUtf8();
    PGconn* c = PQconnectdb(conninfo.constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, command.toUtf8().constData());
        // Both a plain command and a SHOW count as success, and only then are the rows handed to
        // read. The result is cleared after read returns, so read must not keep r.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (ok && read)
            read(r);
        PQclear(r);
    }
    if (!ok)
        *error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    // The connection object is freed whether or not it connected.
    PQfinish(c);
    return ok;
}

bool PgPooler::start(const QString& program, const QString& user, QString* said)
{
    // argv is the program, then -u and the user when one is given, then the ini path. The
    // QByteArrays in args own the strings that argv points into, so args must outlive execv.
    std::vector<QByteArray> args{QFile::encodeName(program)};
    if (!user.isEmpty()) {
        // Checked before forking so that a missing user yields a plain message rather than
        // PgBouncer's.
        if (!::getpwnam(user.toLocal8Bit().constData())) {
            *said = QStringLiteral("the user %1 does not exist").arg(user);
            return false;
        }
        args.push_back("-u");
        args.push_back(user.toLocal8Bit());
    }
    args.push_back(QFile::encodeName(m_dir->filePath(QStringLiteral("pgbouncer.ini"))));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of PgBouncer. The dup2 copies on stdout and
    // stderr do not carry the flag, so they survive execv.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *said = QStringLiteral("no pipe");
        return false;
    }
    // Started in / (the caller's folder may be one its user cannot enter);
    // only calls safe after fork in a threaded process before exec.
    const pid_t pid = ::fork();
    // A failed chdir or execv exits with 127. The child's pipe copies close with it, so the reader
    // sees the end and start returns whatever was written.
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        if (::chdir("/") != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        *said = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    // The parent has already closed its write end, so the read end reaches end of file only when
    // PgBouncer's copies close.
    m_pid = pid;
    // Output is shared with the reader thread, whose copy keeps it alive while the thread runs.
    auto output = std::make_shared<Output>();
    m_output = output;
    const QByteArray ready = QStringLiteral("listening on 127.0.0.1:%1").arg(m_port).toUtf8();
    output->reader = std::thread([output, fd = fds[0], ready] { output->read(fd, ready); });
    std::unique_lock lock(output->mutex);
    // Waits up to 30 s. The predicate also covers a state set before the wait began and any
    // spurious wakeup.
    output->changed.wait_for(lock, std::chrono::seconds(30), [&] { return output->listening || output->ended; });
    if (output->listening)
        return true;
    *said = QString::fromLocal8Bit(output->tail).trimmed();
    // The lock is released before stop, which joins the reader. The reader needs the mutex for its
    // next chunk or its end, so joining while holding it would never return.
    lock.unlock();
    stop();
    return false;
}

// A second call does nothing, since m_pid and m_output are cleared.
void PgPooler::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // A waitpid interrupted by a signal is retried until the child is reaped.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }
    if (m_output && m_output->reader.joinable())
        m_output->reader.join();
    m_output.reset();
}
