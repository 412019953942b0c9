/*
 * Collects, under one mutex, each StatementWait the program's observer reports for the watched
 * thread, and wakes any thread blocked in awaitWait. watchThisThread installs the observer and
 * stopWatching (or the destructor) removes it; told, waits and awaitWait read the shared list from
 * any thread.
 */
#include "support/StatementWaitsSeen.h"

#include <algorithm>
#include <chrono>

StatementWaitsSeen::~StatementWaitsSeen()
{
    if (m_watching)
        stopWatching();
}

void StatementWaitsSeen::watchThisThread(int afterMs)
{
    m_watching = true;
    SetStatementWaitObserver(
        [this](const StatementWait& wait) {
            {
                std::lock_guard lock(m_mutex);
                m_said.push_back(wait);
            }
            m_told.notify_all();
        },
        afterMs);
}

void StatementWaitsSeen::stopWatching()
{
    SetStatementWaitObserver(nullptr);
    m_watching = false;
}

bool StatementWaitsSeen::awaitWait(int withinMs)
{
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's last value, so a wait told just as time runs out still
    // counts; entries whose waiting is false never satisfy it.
    return m_told.wait_for(lock, std::chrono::milliseconds(withinMs), [this] {
        return std::any_of(m_said.begin(), m_said.end(), [](const StatementWait& w) { return w.waiting; });
    });
}

std::vector<StatementWait> StatementWaitsSeen::told() const
{
    std::lock_guard lock(m_mutex);
    return m_said;
}

int StatementWaitsSeen::waits() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_said.begin(), m_said.end(), [](const StatementWait& w) { return w.waiting; }));
}
