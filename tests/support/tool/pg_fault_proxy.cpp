// The fault proxy of the tests as a tool, for trying the program by hand
// against a server whose network fails in the middle of a write:
//
//   pg_fault_proxy --server HOST:PORT [--listen HOST:PORT] [--control FILE] [--fault NAME] [--own-network]
//
// forwards sessions from --listen (127.0.0.1 and a free port by default) to
// the server, and prints where it listens. A fault NAME (pass,
// drop-after-commit, drop-before-commit, strand-before-commit) is armed for
// the next COMMIT of any session, once: given with --fault at the start, or
// written into the control file at any time (`echo drop-after-commit >
// FILE`; each write arms it again; several words are taken in turn). Each COMMIT that met its fault is
// printed. The words refuse and accept make the proxy close every new
// session at once, or take them again (a server that cannot be reached to
// ask what became of a COMMIT). With --own-network (root, iproute2) the
// proxy listens on a network namespace of its own, at the address it
// prints, and the words silent and speak take its link down and up again
// (a server that goes silent: no reply and no close). Ends on SIGINT or
// SIGTERM.
#include "support/PgFaultProxy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

volatile std::sig_atomic_t gStop = 0;

void stop(int) { gStop = 1; }

bool splitAddress(const QString& text, QString* host, int* port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    *host = text.left(colon);
    *port = text.mid(colon + 1).toInt(&ok);
    return colon > 0 && ok && *port >= 0 && *port < 65536;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: pg_fault_proxy --server HOST:PORT [--listen HOST:PORT] [--control FILE] [--fault NAME] "
                 "[--own-network]\n"
                 "faults: pass, drop-after-commit, drop-before-commit, strand-before-commit; refuse, accept; "
                 "silent, speak (own network)\n");
    return 2;
}

bool arm(PgFaultProxy& proxy, const QString& name)
{
    if (name == QLatin1String("silent") || name == QLatin1String("speak")) {
        const bool silent = name == QLatin1String("silent");
        if (!(silent ? proxy.goSilent() : proxy.speakAgain())) {
            std::fprintf(stderr, "pg_fault_proxy: %s\n", qPrintable(proxy.error()));
            return false;
        }
        std::printf("the link is %s\n", silent ? "down" : "up");
        std::fflush(stdout);
        return true;
    }
    if (name == QLatin1String("refuse") || name == QLatin1String("accept")) {
        proxy.setRefusingSessions(name == QLatin1String("refuse"));
        std::printf("new sessions are %s\n", name == QLatin1String("refuse") ? "refused" : "accepted");
        std::fflush(stdout);
        return true;
    }
    PgFaultProxy::CommitFault fault;
    if (!PgFaultProxy::faultFromName(name, &fault) || fault == PgFaultProxy::CommitFault::SilentAfterCommit) {
        std::fprintf(stderr, "pg_fault_proxy: unknown fault \"%s\"\n", qPrintable(name));
        return false;
    }
    proxy.failNextCommit(fault);
    std::printf("armed for the next COMMIT: %s\n", qPrintable(name));
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString server, listen = QStringLiteral("127.0.0.1:0"), control, fault;
    const QStringList args = app.arguments().mid(1);
    bool ownNetwork = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--own-network")) {
            ownNetwork = true;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        const QString value = args[++i];
        if (a == QLatin1String("--server"))
            server = value;
        else if (a == QLatin1String("--listen"))
            listen = value;
        else if (a == QLatin1String("--control"))
            control = value;
        else if (a == QLatin1String("--fault"))
            fault = value;
        else
            return usage();
    }
    QString serverHost, listenHost;
    int serverPort = 0, listenPort = 0;
    if (!splitAddress(server, &serverHost, &serverPort) || !splitAddress(listen, &listenHost, &listenPort))
        return usage();

    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    PgFaultProxy proxy(serverHost, serverPort, ownNetwork ? PgFaultProxy::Network::Own : PgFaultProxy::Network::Loopback,
                       listenHost, listenPort);
    if (!proxy.isUp()) {
        std::fprintf(stderr, "pg_fault_proxy: %s\n", qPrintable(proxy.error()));
        return 1;
    }
    std::printf("listening on %s:%d, forwarding to %s:%d\n", qPrintable(proxy.host()), proxy.port(),
                qPrintable(serverHost), serverPort);
    std::fflush(stdout);
    if (!fault.isEmpty() && !arm(proxy, fault))
        return 2;

    // Only writes from now on arm the fault.
    QDateTime seen = control.isEmpty() ? QDateTime() : QFileInfo(control).lastModified();
    int reported = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!control.isEmpty()) {
            const QFileInfo info(control);
            if (info.exists() && info.lastModified() != seen) {
                seen = info.lastModified();
                QFile f(control);
                if (f.open(QIODevice::ReadOnly))
                    for (const QString& word : QString::fromUtf8(f.read(256)).split(QRegularExpression(
                             QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                        arm(proxy, word);
            }
        }
        if (const int done = proxy.faultsDone(); done != reported) {
            reported = done;
            std::printf("a COMMIT met its fault (%d so far)\n", done);
            std::fflush(stdout);
        }
    }
    return 0;
}
