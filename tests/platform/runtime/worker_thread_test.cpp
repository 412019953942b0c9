/*
 * Checks WorkerThread: a handle joins its thread when it is destroyed, wait with or without a
 * timeout reports whether the work has ended, and runAndWait keeps the calling thread's events
 * running until the work ends.
 */
#include "platform/runtime/WorkerThread.h"
#include "platform/text/Md5Digest.h"

#include "support/TextTestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(WorkerThread, HandleGoingAwayWaitsForTheThread)
{
    std::atomic<bool> go{false};
    std::atomic<bool> ended{false};
    {
        auto worker = WorkerThread::start([&] {
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
        });
        EXPECT_FALSE(worker->finished());
        // A 10 ms wait returns false while the worker still spins.
        EXPECT_FALSE(worker->wait(10));
        // Set before the handle leaves scope, so the wait in its destructor can end.
        go = true;
    }
    EXPECT_TRUE(ended);  // not left running behind a dropped handle
}

TEST(WorkerThread, WaitReportsTheEnd)
{
    WorkerThread worker([] {});
    EXPECT_TRUE(worker.wait());
    EXPECT_TRUE(worker.finished());
    EXPECT_TRUE(worker.wait(0));
}

TEST(WorkerThread, RunAndWaitKeepsEventsRunningUntilTheWorkEnds)
{
    ScopedProgramHome home;
    // A 3 MiB file gives the digest a real amount of work off the calling thread.
    const QByteArray content(3 * 1024 * 1024, 'z');
    home.write("big.bin", content);
    // The work cannot end before the waiting thread has run an event.
    std::atomic<bool> eventRan{false};
    QTimer::singleShot(0, [&] { eventRan = true; });
    QString digest;
    // runAndWait blocks until the work ends but runs events meanwhile; without that the timer
    // would never fire and the work would spin forever.
    WorkerThread::runAndWait([&] {
        while (!eventRan)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        digest = Md5Digest().digestOfFile(home.path("big.bin"));
    });
    EXPECT_TRUE(eventRan);
    EXPECT_EQ(digest, Md5Digest::digestOfBytes(content));
}

}  // namespace
