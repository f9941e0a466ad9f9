/*
 * Provides the two built-in clocks behind VnClipClock's factories. The system clock reads the
 * steady clock in microseconds. It waits on a condition variable until the deadline passes, or
 * until wake() finds the interrupt flag set. The unpaced clock always reports zero, never waits
 * and says that it does not pace.
 */
#include "VnClipClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class SystemClock : public VnClipClock
{
public:
    qint64 nowUs() override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void waitUntilUs(qint64 aDeadlineUs, const std::atomic<bool>& anInterrupt) override
    {
        // The deadline uses the steady clock's own scale, which is the scale nowUs() returns.
        const std::chrono::steady_clock::time_point deadline{std::chrono::microseconds(aDeadlineUs)};
        std::unique_lock lock(theMutex);
        theWake.wait_until(lock, deadline, [&] { return anInterrupt.load(); });
    }

    void wake() override
    {
        // Under the lock: a waiter between its look at the flag and its wait cannot miss it.
        std::lock_guard lock(theMutex);
        theWake.notify_all();
    }

private:
    std::mutex theMutex;
    std::condition_variable theWake;
};

class UnpacedClock : public VnClipClock
{
public:
    bool paces() const override { return false; }
    qint64 nowUs() override { return 0; }
    void waitUntilUs(qint64, const std::atomic<bool>&) override {}
    void wake() override {}
};

} // namespace

std::shared_ptr<VnClipClock> VnClipClock::createSystem()
{
    return std::make_shared<SystemClock>();
}

std::shared_ptr<VnClipClock> VnClipClock::createUnpaced()
{
    return std::make_shared<UnpacedClock>();
}
