#pragma once

#include <condition_variable>
#include <mutex>

// A counting semaphore that can tell how many permits it holds. Built on the standard mutex and
// condition variable so that ThreadSanitizer sees its synchronisation.
class VnSemaphore
{
public:
    explicit VnSemaphore(int aPermits = 0) : thePermits(aPermits) {}

    void acquire()
    {
        std::unique_lock lock(theMutex);
        theCondition.wait(lock, [this] { return thePermits > 0; });
        --thePermits;
    }

    void release(int aCount = 1)
    {
        if (aCount <= 0)
            return;
        {
            std::lock_guard lock(theMutex);
            thePermits += aCount;
        }
        if (aCount == 1)
            theCondition.notify_one();
        else
            theCondition.notify_all();
    }

    int available() const
    {
        std::lock_guard lock(theMutex);
        return thePermits;
    }

private:
    mutable std::mutex theMutex;
    std::condition_variable theCondition;
    int thePermits;
};
