/*
 * Runs a built program as a user whom file and folder modes restrict: the process's own user when
 * it is not root, otherwise "nobody". For root, the constructor first looks for a temporary folder
 * that nobody can enter, trying the temp path and then /tmp. copyProgram then copies the program
 * into that folder's bin, together with the libraries ldd lists beside the program or where nobody
 * cannot read them. reach answers access() questions, asking from a forked child that takes
 * nobody's ids when needed. start applies the environment, working folder and id drop to a
 * QProcess, and WaitForChild turns the child's end into words.
 */
#include "support/UnprivilegedProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cerrno>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Mode 755: the owner may do everything, group and others may read and enter. It is set on the
// folder, on bin and on each copy, so that nobody can list and run them.
const QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther;

// The text is meant to be appended to a message. readAllStandardError takes what is buffered, so a
// second call only gets what came after the first.
QString stderrOf(QProcess& p)
{
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return err.isEmpty() ? QStringLiteral(" (nothing on stderr)") : QStringLiteral("; stderr:\n") + err;
}

}  // namespace

UnprivilegedProgram::UnprivilegedProgram(const QString& program)
{
    // For an ordinary user nothing is copied and m_other stays false, so m_uid and m_gid are never
    // used. The folder is only a place for the program's work.
    if (::geteuid() != 0) {
        const passwd* me = ::getpwuid(::geteuid());
        // getpwuid gives null for a uid without a passwd entry; the number then stands as the
        // name.
        m_user = me ? QString::fromLocal8Bit(me->pw_name) : QString::number(::geteuid());
        m_folder = std::make_unique<QTemporaryDir>();
        m_program = program;
        // An empty m_problem is what tells the caller the object can be used.
        if (!m_folder->isValid())
            m_problem = QStringLiteral("no temporary folder could be made: ") + m_folder->errorString();
        return;
    }

    // From here on, reach and start act as the other user.
    m_other = true;
    m_user = QStringLiteral("nobody");
    if (const passwd* nobody = ::getpwnam("nobody")) {
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
    } else {
        m_uid = m_gid = 65534;  // the usual numbers where the name is missing
    }

    // TMPDIR may lie under a home of mode 700 as well.
    QStringList tried;
    // The temp path is often /tmp itself. tried makes sure the same base is never tried twice or
    // listed twice in the message.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (tried.contains(base))
            continue;
        tried << base;
        // The base must be enterable by that user, and so must every folder above it, or no folder
        // made inside it could ever be reached.
        if (!reach(base, X_OK))
            continue;
        auto folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/warebook-unprivileged-XXXXXX"));
        // A candidate that fails any step is dropped with its unique_ptr, which removes it, and
        // the next base is tried. Only a folder nobody can read and enter is kept.
        if (folder->isValid() && QFile::setPermissions(folder->path(), kReadable) && reach(folder->path(), R_OK | X_OK)) {
            m_folder = std::move(folder);
            break;
        }
    }
    // No base worked. The message names each one tried, for example "(tried /tmp)" when the temp
    // path is /tmp.
    if (!m_folder) {
        m_problem = QStringLiteral("no temporary folder that %1 can enter could be made (tried %2)")
                        .arg(m_user, tried.join(QStringLiteral(", ")));
        return;
    }
    // copyProgram leaves either m_program set or m_problem filled, so its return value is not
    // needed here.
    copyProgram(program);
}

QString UnprivilegedProgram::folder() const
{
    // Empty only for root when no base gave a folder.
    return m_folder ? m_folder->path() : QString();
}

bool UnprivilegedProgram::reach(const QString& path, int mode) const
{
    // The path is encoded before the fork, so the child only calls access and _exit on bytes that
    // already exist.
    const QByteArray name = QFile::encodeName(path);
    if (!m_other)
        return ::access(name.constData(), mode) == 0;
    // Asked of the kernel as that user, in a child that becomes him.
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Exit 2 when the ids cannot be dropped, 1 when access refuses. The parent reads both as
        // false, so failing to become the user never counts as reachable.
        if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)
            ::_exit(2);
        ::_exit(::access(name.constData(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it; any other error of waitpid answers false.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // Only a normal exit with code 0 means yes; a child ended by a signal answers false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program goes to folder()/bin, and with it the libraries it loads from
// its own folder (found through a RUNPATH of $ORIGIN, which now means the
// copy's folder) or from where the user cannot read them; the loader looks
// there first (LD_LIBRARY_PATH).
bool UnprivilegedProgram::copyProgram(const QString& program)
{
    const QString bin = folder() + QStringLiteral("/bin");
    // bin must be enterable by the user too, or LD_LIBRARY_PATH would point at nothing.
    if (!QDir().mkpath(bin) || !QFile::setPermissions(bin, kReadable)) {
        m_problem = QStringLiteral("the folder %1 could not be made").arg(bin);
        return false;
    }
    // The copy keeps the file name, so each library lands next to the program in bin. A name
    // already there is not copied again, so when two listed files share a name the first one wins.
    auto copy = [&](const QString& from) {
        const QString to = bin + QLatin1Char('/') + QFileInfo(from).fileName();
        if (QFileInfo::exists(to))
            return true;
        if (!QFile::copy(from, to) || !QFile::setPermissions(to, kReadable)) {
            m_problem = QStringLiteral("%1 could not be copied to %2").arg(from, bin);
            return false;
        }
        return true;
    };
    if (!copy(program))
        return false;

    // ldd runs as this process, on the original program, so it finds the libraries the way the
    // build laid them out.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    const QString ended = WaitForChild(ldd, 30000);
    // A timeout, a failed start or a crash gives WaitForChild's words; a non-zero exit gives ldd's
    // stderr instead.
    if (!ended.isEmpty() || ldd.exitCode() != 0) {
        m_problem = QStringLiteral("ldd could not list the libraries of %1: %2")
                        .arg(program, ended.isEmpty() ? stderrOf(ldd) : ended);
        return false;
    }
    // For "  libfoo.so.1 => /b/lib/libfoo.so.1 (0x00007f00)", group 1 is libfoo.so.1 and group 2
    // is /b/lib/libfoo.so.1. For "libbar.so => not found", group 2 is "not found", which fails the
    // '/' check below.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\S+)\s*=>\s*(.*?)\s*(\(0x[0-9a-f]+\))?\s*$)"));
    for (const QString& text : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;  // the vDSO and the loader itself
        const QString path = m.captured(2);
        if (!path.startsWith(QLatin1Char('/'))) {
            m_problem = QStringLiteral("%1 needs %2, which the loader did not find").arg(program, m.captured(1));
            return false;
        }
        // canonicalPath resolves links, so a library reached through a link into the program's
        // folder still counts as beside it.
        const bool beside = QFileInfo(path).canonicalPath() == QFileInfo(program).canonicalPath();
        // A library beside the program is copied because it is found through $ORIGIN. Any other
        // library is copied only when the user cannot read it; readable system libraries stay
        // where they are.
        if ((beside || !reach(path, R_OK)) && !copy(path))
            return false;
    }

    // m_program is set only after every copy succeeded.
    m_program = bin + QLatin1Char('/') + QFileInfo(program).fileName();
    // This check covers the copy's mode and every folder above bin, all asked as the user.
    if (!reach(m_program, X_OK)) {
        m_problem = QStringLiteral("%1 cannot run %2 even from %3").arg(m_user, QFileInfo(program).fileName(), bin);
        return false;
    }
    return true;
}

void UnprivilegedProgram::start(QProcess& p, const QStringList& arguments) const
{
    // For this process's own user, the environment and working folder are left exactly as the
    // caller set them.
    if (m_other) {
        QProcessEnvironment env = p.processEnvironment();
        // An empty environment means the child would inherit this process's environment, so the
        // system's is taken to edit instead.
        if (env.isEmpty())
            env = QProcessEnvironment::systemEnvironment();
        // Root's home and runtime folder are closed to the user.
        env.insert(QStringLiteral("HOME"), folder());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString bin = QFileInfo(m_program).path();
        const QString libraries = env.value(QStringLiteral("LD_LIBRARY_PATH"));
        // bin goes first, so the copies win over the originals. For example, with
        // LD_LIBRARY_PATH=/opt/lib it becomes "<folder>/bin:/opt/lib".
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.isEmpty() ? bin : bin + QLatin1Char(':') + libraries);
        p.setProcessEnvironment(env);
        // A working folder the caller chose is kept. Otherwise folder() is used, since the test's
        // own folder may be closed to the user.
        if (p.workingDirectory().isEmpty())
            p.setWorkingDirectory(folder());
        const uid_t uid = m_uid;
        const gid_t gid = m_gid;
        // The modifier runs in the child between fork and exec, so it sticks to setgroups, setgid,
        // setuid, write and _exit, and captures the ids by value.
        p.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
                static const char text[] = "could not become the unprivileged user\n";
                // The fixed exit code lets a test tell a failed id drop apart from the program's
                // own exit codes.
                [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
                ::_exit(kCannotBecomeUser);
            }
        });
    }
    // For root, m_program is the copy in bin.
    p.start(m_program, arguments);
}

QString WaitForChild(QProcess& p, int ms)
{
    const QString name = QFileInfo(p.program()).fileName();
    // waitForFinished also returns false for a child that never started. Checking the state keeps
    // that case out of the timeout branch.
    if (!p.waitForFinished(ms) && p.state() != QProcess::NotRunning) {
        p.kill();
        // The child is waited on after the kill so it is reaped and its stderr can be read. The
        // seconds are ms / 1000 in integers: 60000 reads "60 s", and 500 reads "0 s".
        p.waitForFinished(5000);
        return QStringLiteral("%1 still ran after %2 s").arg(name).arg(ms / 1000) + stderrOf(p);
    }
    // This message gives the full program path and no stderr, since nothing ran.
    if (p.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 could not start: %2").arg(p.program(), p.errorString());
    // A normal exit with any code returns empty; the caller reads exitCode itself.
    if (p.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("%1 crashed: %2").arg(name, p.errorString()) + stderrOf(p);
    return {};
}
