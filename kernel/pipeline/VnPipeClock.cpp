/*
 * Provides the monotonic clock that createSteady() returns: a timer started on construction, and
 * sleeps that wait on a condition variable so that interrupt() can cut them short. The interrupted
 * flag is only ever set, never cleared, so after one interrupt every later sleepMs returns at
 * once.
 */
#include "VnPipeClock.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
class SteadyClock : public VnPipeClock
{
public:
    SteadyClock() { theTimer.start(); }
    void restart() override { theTimer.restart(); }
    qint64 elapsedMs() override { return theTimer.elapsed(); }
    void sleepMs(qint64 aMs) override
    {
        if (aMs <= 0)
            return;
        std::unique_lock lock(theMutex);
        theWake.wait_for(lock, std::chrono::milliseconds(aMs), [this] { return theInterrupted; });
    }
    void interrupt() override
    {
        {
            std::lock_guard lock(theMutex);
            theInterrupted = true;
        }
        theWake.notify_all();
    }

private:
    QElapsedTimer theTimer;
    std::mutex theMutex;
    std::condition_variable theWake;
    bool theInterrupted = false;
};
} // namespace

std::shared_ptr<VnPipeClock> VnPipeClock::createSteady()
{
    return std::make_shared<SteadyClock>();
}
