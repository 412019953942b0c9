/*
 * Runs a function on its own std::thread, and the owner can poll it, wait for it with or without a
 * time limit, or join it when the handle is destroyed. A finished flag, guarded by a mutex and
 * signalled through a condition variable, carries the thread's end to anyone waiting. runAndWait
 * pairs a worker with a local event loop, and the worker ends that loop by queuing a quit.
 */
#include "platform/runtime/WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct WorkerThread::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> fn) : d(std::make_unique<Impl>())
{
    Impl* state = d.get();
    d->thread = std::thread([state, fn = std::move(fn)] {
        fn();
        // The flag is set under the mutex after fn returns, so a waiter woken by notify_all always
        // sees it true.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->cv.notify_all();
    });
}

std::unique_ptr<WorkerThread> WorkerThread::start(std::function<void()> fn)
{
    return std::make_unique<WorkerThread>(std::move(fn));
}

WorkerThread::~WorkerThread()
{
    if (d->thread.joinable())
        d->thread.join();
}

bool WorkerThread::finished() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->finished;
}

bool WorkerThread::wait(int ms)
{
    {
        // The predicate also covers a thread that ended before the wait began. Join runs only once
        // the thread reports finished, so it waits out just the thread's last lines.
        std::unique_lock<std::mutex> lock(d->mutex);
        if (ms < 0)
            d->cv.wait(lock, [this] { return d->finished; });
        else if (!d->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return d->finished; }))
            return false;
    }
    if (d->thread.joinable())
        d->thread.join();
    return true;
}

void WorkerThread::runAndWait(std::function<void()> fn)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    WorkerThread worker([&] {
        fn();
        done = true;
        // Wakes the waiting loop; queued, so it runs on the loop's thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // When fn ended first, the loop is skipped. Otherwise the queued quit ends exec.
    if (!done)
        loop.exec();
    worker.wait();
}
