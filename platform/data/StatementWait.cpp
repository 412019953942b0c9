// Telling the user interface that a statement waits on its database, and
// bounding the waits of a write as a whole.

#include "platform/data/DataLayerPrivate.h"

#include <QMutex>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The one observer of the process, the thread that set it and the delay before a wait is told; the
// mutex guards all three because any thread may read them.
struct WaitObserver {
    QMutex mutex;
    StatementWaitObserver observer;
    QThread* thread = nullptr;
    int afterMs = 700;
};

WaitObserver& waitObserver()
{
    // Allocated once and never deleted, so it stays usable even from code that runs while statics
    // are being destroyed.
    static WaitObserver* w = new WaitObserver;  // used until the very end
    return *w;
}

// The observer when it is the calling thread's.
StatementWaitObserver observerOfThisThread(int* afterMs)
{
    WaitObserver& w = waitObserver();
    QMutexLocker lock(&w.mutex);
    // A thread other than the one that set the observer gets an empty observer and so is never
    // told of its waits.
    if (!w.observer || w.thread != QThread::currentThread())
        return {};
    *afterMs = w.afterMs;
    return w.observer;
}

// What a statement of a write that begins when its bound has passed may
// still take.
constexpr int kLastStatementMs = 500;

int boundOf(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    // A forever deadline reads -1; otherwise the milliseconds left, capped at the int range.
    return int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

}  // namespace

void SetStatementWaitObserver(StatementWaitObserver observer, int afterMs)
{
    WaitObserver& w = waitObserver();
    QMutexLocker lock(&w.mutex);
    w.observer = std::move(observer);
    // Clearing the observer also clears its thread, so no thread matches until one is set again.
    w.thread = w.observer ? QThread::currentThread() : nullptr;
    // A negative delay becomes 0, so a wait is told at its first check.
    w.afterMs = std::max(0, afterMs);
}

namespace datalayer {

namespace {

StatementScope*& currentScope()
{
    // Each thread has its own chain of scopes: the constructor pushes and the destructor pops, so
    // scopes must end in the reverse order they began.
    thread_local StatementScope* scope = nullptr;
    return scope;
}

}  // namespace

StatementScope::StatementScope(WriteWait* write) : m_write(write), m_outer(currentScope())
{
    currentScope() = this;
}

StatementScope::~StatementScope() { currentScope() = m_outer; }

StatementScope* StatementScope::current() { return currentScope(); }

bool StatementGaveUp()
{
    const StatementScope* scope = StatementScope::current();
    return scope && scope->gaveUp();
}

void StatementAbandoned(const QString& serverDown)
{
    if (StatementScope* scope = StatementScope::current()) {
        scope->setGaveUp();
        scope->setAbandoned(serverDown);
    }
}

bool StatementWasAbandoned(QString* serverDown)
{
    const StatementScope* scope = StatementScope::current();
    if (!scope || !scope->abandoned())
        return false;
    if (serverDown)
        *serverDown = scope->serverDown();
    return true;
}

int WriteBoundSeconds()
{
    const StatementScope* scope = StatementScope::current();
    const int ms = scope && scope->write() && scope->write()->boundMs >= 0 ? scope->write()->boundMs
                                                                           : CurrentServerWaits().writeWaitMs;
    // Rounds to the nearest second, at least one: 1499 ms gives (1499+500)/1000 = 1, 1500 gives 2,
    // and 200 gives max(1, 0) = 1.
    return std::max(1, (ms + 500) / 1000);
}

void StatementCancelled()
{
    StatementScope* scope = StatementScope::current();
    // Only a write already cancelled by a statement that gave up marks this statement as given up
    // too.
    if (scope && scope->write() && scope->write()->cancelled)
        scope->setGaveUp();
}

StatementWaitWatch::StatementWaitWatch(WaitCause cause, bool bounded) : m_cause(cause)
{
    m_clock.start();
    m_observer = observerOfThisThread(&m_afterMs);
    if (const StatementScope* scope = StatementScope::current())
        m_write = scope->write();
    if (m_write) {
        // A statement that begins as the write's bound runs out still has a
        // moment: one that does not wait is done within it (the write may
        // hold what it waited for by now), and only one that waits is given
        // up.
        m_deadline = std::max(m_write->deadline, QDeadlineTimer(kLastStatementMs));
        // Within a write, a wait for a reply is told as a wait on another desk.
        if (m_cause == WaitCause::Reply)
            m_cause = WaitCause::OtherDesk;
    } else if (bounded) {
        m_deadline = QDeadlineTimer(CurrentServerWaits().writeWaitMs);
    }
}

StatementWaitWatch::~StatementWaitWatch()
{
    // Only a watch that told the observer itself sends the end; a write's told wait is ended by
    // ~WriteWaitScope.
    if (m_told)
        m_observer(said(false));
}

StatementWait StatementWaitWatch::said(bool waiting) const
{
    return {waiting, m_cause, waiting ? boundOf(m_deadline) : -1};
}

int StatementWaitWatch::msUntilCheck() const
{
    qint64 ms = -1;
    // A write's wait already told stays told until the write ends.
    if (m_observer && !m_told && !(m_write && m_write->told))
        ms = std::max<qint64>(0, m_afterMs - m_clock.elapsed());
    if (!m_gaveUp && !m_deadline.isForever()) {
        const qint64 left = m_deadline.remainingTime();
        // Takes the smaller of the time to tell and the time to the deadline; the result is -1
        // when neither applies.
        ms = ms < 0 ? left : std::min(ms, left);
    }
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

void StatementWaitWatch::stillWaiting()
{
    if (!m_observer || m_told || m_clock.elapsed() < m_afterMs)
        return;
    if (!m_write) {
        m_told = true;
        m_observer(said(true));
        return;
    }
    if (m_write->told)
        return;
    // The write keeps the observer, so that its scope's destructor sends the end exactly once,
    // whichever statement told the wait.
    m_write->told = m_observer;
    m_write->cause = m_cause;
    m_observer(said(true));
}

bool StatementWaitWatch::expired() const { return !m_gaveUp && m_deadline.hasExpired(); }

void StatementWaitWatch::giveUp()
{
    m_gaveUp = true;
    if (StatementScope* scope = StatementScope::current())
        scope->setGaveUp();
    // A cancelled write makes its later statements give up through StatementCancelled.
    if (m_write)
        m_write->cancelled = true;
}

// ---------------------------------------------------------------------------

WriteWaitScope::WriteWaitScope(ConnectionObject& connection)
{
    const std::shared_ptr<ConnectionObject::Impl> c = connection.impl();
    // A connection owned by another thread gets no bound and no link: m_connection stays empty, so
    // the destructor restores nothing.
    if (c->foreignThread())
        return;
    m_connection = c;
    // Only a connection with no long work under way gets the write bound.
    if (c->longWork == 0) {
        m_wait.boundMs = CurrentServerWaits().writeWaitMs;
        m_wait.deadline = QDeadlineTimer(m_wait.boundMs);
    }
    // Scopes nest: the outer write is put back when this one ends.
    m_outer = c->write;
    c->write = &m_wait;
}

WriteWaitScope::~WriteWaitScope()
{
    if (m_connection)
        m_connection->write = m_outer;
    if (m_wait.told)
        m_wait.told(StatementWait{false, m_wait.cause, -1});
}

}  // namespace datalayer

namespace datalayer {

namespace {

std::optional<StatementWaitWatch>& busyWatch()
{
    thread_local std::optional<StatementWaitWatch> watch;
    return watch;
}

}  // namespace

StatementWaitWatch& BusyWait(bool fresh)
{
    std::optional<StatementWaitWatch>& watch = busyWatch();
    // Without fresh, a retried busy wait keeps the first watch, so its delay and deadline still
    // count from the first wait.
    if (fresh || !watch) {
        watch.reset();
        // The old watch ends first, telling the end of its wait if it had told one, before the new
        // watch starts.
        watch.emplace(WaitCause::DatabaseLock, true);
    }
    return *watch;
}

void EndBusyWait()
{
    // Destroying the watch tells the observer that the wait ended, when it had been told.
    busyWatch().reset();
}

}  // namespace datalayer
