#pragma once

#include "platform/data/DataLayer.h"

#include <condition_variable>
#include <mutex>
#include <vector>

// What the program's statement-wait observer (SetStatementWaitObserver)
// tells one thread, seen from another: a test waits for a desk's wait
// itself (on SQLite the program's busy handler, which tells the observer)
// instead of sleeping, and counts the waits told. Bounded: a test whose
// wait never comes fails instead of hanging.
class StatementWaitsSeen {
public:
    StatementWaitsSeen() = default;
    ~StatementWaitsSeen();  // stops watching when still watching
    StatementWaitsSeen(const StatementWaitsSeen&) = delete;
    StatementWaitsSeen& operator=(const StatementWaitsSeen&) = delete;

    // Sets the observer for the calling thread's statements (the program
    // keeps one): told of a wait once it has lasted afterMs.
    void watchThisThread(int afterMs = 0);
    void stopWatching();
    // Waits until a wait has been told (at most withinMs): false when none was.
    bool awaitWait(int withinMs = 30000);
    // What was told, in order.
    std::vector<StatementWait> told() const;
    // How many waits began.
    int waits() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_told;
    std::vector<StatementWait> m_said;
    bool m_watching = false;
};
