#pragma once
// A worker thread that belongs to its handle: the handle's destruction waits
// for the thread's end, so no thread outlives the objects it works on.

#include <functional>
#include <memory>

class WorkerThread {
public:
    // Starts fn on a new thread at once.
    explicit WorkerThread(std::function<void()> fn);
    static std::unique_ptr<WorkerThread> start(std::function<void()> fn);
    // Waits for the thread's end.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    bool finished() const;
    // Blocks until the thread ended (no events); true when it did within ms
    // (ms < 0: no limit).
    bool wait(int ms = -1);

    // Runs fn on a worker and returns after its end; meanwhile the calling
    // (user-interface) thread handles window events, so a long piece of work
    // (a file digest) keeps the windows alive without the work itself ever
    // running events halfway through.
    static void runAndWait(std::function<void()> fn);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
