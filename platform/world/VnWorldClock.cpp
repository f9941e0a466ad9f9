/*
 * World time is real steady-clock time since construction plus an offset while free-running, and a
 * stored value while stepped; each change of mode or time notifies one condition variable, so
 * every waitUntil re-checks its target and cancel flag under the same lock.
 */
#include "VnWorldClock.h"

VnWorldClock::VnWorldClock() : theOrigin(Steady::now())
{
}

qint64 VnWorldClock::realUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - theOrigin).count();
}

qint64 VnWorldClock::nowUs() const
{
    std::lock_guard lock(theLock);
    return theMode == Stepped ? theSteppedUs : realUs() + theOffsetUs;
}

void VnWorldClock::setMode(Mode aMode)
{
    {
        std::lock_guard lock(theLock);
        if (theMode == aMode)
            return;
        // Freezing at the current free-running time, or setting the offset so free-running resumes
        // from the stepped value, keeps the time from jumping either way.
        if (aMode == Stepped) {
            theSteppedUs = realUs() + theOffsetUs;
        } else {
            theOffsetUs = theSteppedUs - realUs();
        }
        theMode = aMode;
    }
    theChanged.notify_all();
}

void VnWorldClock::advance(qint64 aMicroseconds)
{
    {
        std::lock_guard lock(theLock);
        if (theMode != Stepped || aMicroseconds <= 0)
            return;
        theSteppedUs += aMicroseconds;
    }
    theChanged.notify_all();
}

bool VnWorldClock::waitUntil(qint64 aUs, const std::atomic<bool>* aCancel)
{
    std::unique_lock lock(theLock);
    for (;;) {
        if (aCancel && aCancel->load())
            return false;
        if (theMode == Stepped) {
            if (theSteppedUs >= aUs)
                return true;
            theChanged.wait(lock);
        } else {
            const qint64 now = realUs() + theOffsetUs;
            if (now >= aUs)
                return true;
            theChanged.wait_for(lock, std::chrono::microseconds(aUs - now));
        }
    }
}

void VnWorldClock::wake()
{
    {
        // Taking and releasing the lock first means a waiter between its cancel check and its wait
        // still receives this notify.
        std::lock_guard lock(theLock);
    }
    theChanged.notify_all();
}
