/*
 * Turns a fatal signal or an uncaught exception into a crash report without allocating. The report
 * goes out in two steps. First, endAfterFault writes one line to gReportFd. Then it runs
 * gMessageProgram with the crash-message flag and waits for it before calling _exit. That second
 * process hands its arguments to ShowCrashMessageFromArguments, which shows the box through
 * HandleFatalError. The message program must be chosen before InstallCrashHandler, or the
 * program's own path is chosen at install.
 */
#include "core/CrashHandler.h"

#include "platform/runtime/WindowRuntime.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

// Passed to execve so the message process gets this process's environment.
extern char** environ;

namespace {

const QString kCrashMessageFlag = QStringLiteral("--crash-message");
constexpr char kCrashMessageFlagText[] = "--crash-message";
constexpr char kCrashPrefix[] = "抱歉,程序崩溃了。出错代码:";
// The run-time error number follows its message apart from it, in
// brackets: "Segmentation fault (11)", not "Segmentation fault11".
constexpr char kNumberOpen[] = " (";
constexpr char kNumberClose[] = ")";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<bool> gInFatalError{false};
// The first fault ends the process; a fault on another thread meanwhile
// waits for that end.
std::atomic<bool> gFaulted{false};
int gReportFd = STDERR_FILENO;
// Keeps an explicit empty choice (no message program) apart from no choice at all, so
// InstallCrashHandler does not replace it with the program's path.
bool gMessageProgramChosen = false;
// Filled before any fault: the handler may not allocate.
char gMessageProgram[4096] = {};
// The handler's own stack, so that a stack overflow still reports.
alignas(16) char gSignalStack[64 * 1024];

// strsignal() is not async-signal-safe: the names of the signals we catch.
const char* signalText(int sig)
{
    switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    default: return "Signal";
    }
}

// A fixed-size text built without allocation.
struct FixedText {
    // add stops one byte short of the end, so text is cut at 2047 bytes and data always stays
    // terminated.
    char data[2048];
    size_t size = 0;

    void add(const char* s, size_t n)
    {
        for (size_t i = 0; i < n && size + 1 < sizeof data; ++i)
            data[size++] = s[i];
        data[size] = '\0';
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void addNumber(long v)
    {
        char digits[24];
        size_t n = 0;
        const bool negative = v < 0;
        // Negates in unsigned arithmetic so LONG_MIN does not overflow: -11 becomes u = 11, digits
        // "11" are stored backwards and written after "-".
        unsigned long u = negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        // A do-while loop, so 0 still gives the digit "0".
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative)
            add("-", 1);
        while (n > 0)
            add(&digits[--n], 1);
    }
};

void writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        // A partial write goes on from where it stopped; an error other than EINTR is dropped,
        // since the handler has no way to report it.
        const ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += written;
        n -= size_t(written);
    }
}

// Async-signal-safe from here on: fixed buffers, write, _Fork, execve,
// waitpid, _exit.
[[noreturn]] void endAfterFault(int errorNumber, const char* message, size_t messageSize, int lastError)
{
    // Only the first fault reports. A later one, on another thread or inside the handler, sleeps
    // until that first one's _exit ends the process.
    if (gFaulted.exchange(true)) {
        for (;;)
            pause();
    }
    FixedText line;
    line.add(kCrashPrefix);
    line.addNumber(lastError);
    line.add("\r\n\r\n");
    line.add(message, messageSize);
    line.add(kNumberOpen);
    line.addNumber(errorNumber);
    line.add(kNumberClose);
    line.add("\n");
    // For SIGSEGV with errno 0, the line is the prefix, "0", two CRLFs and then "Segmentation
    // fault (11)".
    writeAll(gReportFd, line.data, line.size);

    if (gMessageProgram[0] != '\0') {
        FixedText code, text, number;
        code.addNumber(lastError);
        text.add(message, messageSize);
        number.addNumber(errorNumber);
        // Copied into a writable array, because execve takes char* arguments.
        char flag[sizeof kCrashMessageFlagText];
        std::memcpy(flag, kCrashMessageFlagText, sizeof flag);
        // The order must match ShowCrashMessageFromArguments: [1] flag, [2] last error, [3]
        // message, [4] error number.
        char* argv[] = {gMessageProgram, flag, code.data, text.data, number.data, nullptr};
        // _Fork runs no atfork handlers, so it may be called from a signal handler.
        const pid_t pid = _Fork();
        if (pid == 0) {
            execve(gMessageProgram, argv, environ);
            // Reached only when execve fails; the child must not return into the faulted code.
            _exit(127);
        }
        // When the fork fails, no message box appears; only the report line is left.
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    _exit(-1);
}

void onFatalSignal(int sig)
{
    const int lastError = errno;
    const char* text = signalText(sig);
    endAfterFault(sig, text, std::strlen(text), lastError);
}

void onTerminate()
{
    const int lastError = errno;
    // Runs outside any signal handler, so it may allocate. A thrown value that is not a
    // std::exception keeps this text, and the error number passed on is 0.
    std::string message = "unknown exception";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            message = ex.what();
        } catch (...) {
        }
    }
    endAfterFault(0, message.data(), message.size(), lastError);
}

void chooseMessageProgram(const QString& program)
{
    gMessageProgramChosen = true;
    const QByteArray path = QFile::encodeName(program);
    // A path that cannot fit with its terminator leaves no message program, the same as an empty
    // one.
    if (size_t(path.size()) >= sizeof gMessageProgram) {
        gMessageProgram[0] = '\0';
        return;
    }
    std::memcpy(gMessageProgram, path.constData(), size_t(path.size()));
    gMessageProgram[path.size()] = '\0';
}

}  // namespace

bool ShowCrashMessage(int errorNumber, const QString& message, int lastError)
{
    Runtime::instance().message(QString::fromUtf8(kCrashPrefix) + QString::number(lastError) +
                                    QStringLiteral("\r\n\r\n") + message + QLatin1String(kNumberOpen) +
                                    QString::number(errorNumber) + QLatin1String(kNumberClose),
                                MB_ICONWARNING, QStringLiteral("出错提示"));
    return true;
}

void HandleFatalError(int errorNumber, const QString& message, int lastError)
{
    if (gInFatalError.exchange(true))
        return;  // not re-entered while it runs
    ShowCrashMessage(errorNumber, message, lastError);
    Runtime::instance().services().terminate(-1);
    gInFatalError = false;
}

void SetCrashReportFd(int fd)
{
    gReportFd = fd;
}

void SetCrashMessageProgram(const QString& program)
{
    chooseMessageProgram(program);
}

void InstallCrashHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (!gMessageProgramChosen)
        chooseMessageProgram(QCoreApplication::applicationFilePath());

    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    // Registered for the calling thread, so SA_ONSTACK can run the handler even after that
    // thread's stack has overflowed.
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK;
    // While the handler runs, the other fatal signals are blocked on that thread.
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : kFatalSignals)
        sigaction(sig, &action, nullptr);
    std::set_terminate(onTerminate);
}

bool ShowCrashMessageFromArguments(const QStringList& arguments)
{
    // Anything else, such as a normal start, returns false; toInt turns text that is not a number
    // into 0.
    if (arguments.size() != 5 || arguments[1] != kCrashMessageFlag)
        return false;
    HandleFatalError(arguments[4].toInt(), arguments[3], arguments[2].toInt());
    return true;
}
