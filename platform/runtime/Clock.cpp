/*
 * Reads the current time from an override function guarded by a mutex, else from the system clock.
 */
#include "platform/runtime/Clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gClockMutex;
std::function<QDateTime()> gNowOverride;
}

QDateTime Now()
{
    std::function<QDateTime()> fn;
    {
        QMutexLocker lock(&gClockMutex);
        // Copied under the lock and called outside it.
        fn = gNowOverride;
    }
    return fn ? fn() : QDateTime::currentDateTime();
}

void SetNowOverride(std::function<QDateTime()> now)
{
    QMutexLocker lock(&gClockMutex);
    gNowOverride = std::move(now);
}
