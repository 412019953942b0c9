// Telling the user interface that a statement waits on its database.

#include "platform/data/DataLayerPrivate.h"

#include <QMutex>

#include <optional>

namespace {

struct WaitObserver {
    QMutex mutex;
    StatementWaitObserver observer;
    QThread* thread = nullptr;
    int afterMs = 700;
};

WaitObserver& waitObserver()
{
    static WaitObserver* w = new WaitObserver;  // used until the very end
    return *w;
}

// The observer when it is the calling thread's.
StatementWaitObserver observerOfThisThread(int* afterMs)
{
    WaitObserver& w = waitObserver();
    QMutexLocker lock(&w.mutex);
    if (!w.observer || w.thread != QThread::currentThread())
        return {};
    *afterMs = w.afterMs;
    return w.observer;
}

}  // namespace

void SetStatementWaitObserver(StatementWaitObserver observer, int afterMs)
{
    WaitObserver& w = waitObserver();
    QMutexLocker lock(&w.mutex);
    w.observer = std::move(observer);
    w.thread = w.observer ? QThread::currentThread() : nullptr;
    w.afterMs = std::max(0, afterMs);
}

namespace datalayer {

StatementWaitWatch::StatementWaitWatch(bool inTransaction) : m_inTransaction(inTransaction)
{
    m_observer = observerOfThisThread(&m_afterMs);
    m_clock.start();
}

StatementWaitWatch::~StatementWaitWatch()
{
    if (m_told)
        m_observer(false, m_inTransaction);
}

int StatementWaitWatch::msUntilNotice() const
{
    if (!m_observer || m_told)
        return -1;
    return int(std::max<qint64>(0, m_afterMs - m_clock.elapsed()));
}

void StatementWaitWatch::stillWaiting()
{
    if (m_observer && !m_told && m_clock.elapsed() >= m_afterMs) {
        m_told = true;
        m_observer(true, m_inTransaction);
    }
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
    if (fresh || !watch) {
        watch.reset();
        watch.emplace(true);
    }
    return *watch;
}

void EndBusyWait()
{
    busyWatch().reset();
}

}  // namespace datalayer
