#pragma once

#include <QtGlobal>

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>

// Recycles pixel buffers. The frame pipeline allocates and frees frames of one size many
// times per second; a released buffer is kept, up to a byte budget, and handed out again to
// the next request of exactly that size. When the budget is exceeded the buffers released
// longest ago go back to the system first, so a change of camera resolution does not leave
// the pool full of buffers nobody asks for any more.
//
// Every buffer, pooled or not, comes from the same aligned allocator, so a buffer may be
// released whether or not the pool was on when it was acquired. Thread-safe.
class VnImageMemPool
{
public:
    // Rows of pixel data start on this boundary when the row step allows it.
    static constexpr std::size_t kAlignment = 64;

    VnImageMemPool() = default;
    ~VnImageMemPool();
    VnImageMemPool(const VnImageMemPool&) = delete;
    VnImageMemPool& operator=(const VnImageMemPool&) = delete;

    // The pool every VnImage uses.
    static VnImageMemPool& instance();

    // Switching off, or lowering the budget, frees the idle buffers that no longer fit.
    void setEnabled(bool anEnabled, qint64 aBudgetBytes);
    bool isEnabled() const;
    qint64 getBudget() const;

    // A buffer of aSize bytes (content unspecified), or null when aSize is 0 or memory is short.
    unsigned char* acquire(std::size_t aSize);
    // Takes back a buffer from acquire() of the same aSize; null is ignored.
    void release(unsigned char* aBuffer, std::size_t aSize);

    // Bytes held idle for reuse, and how many requests were served from them.
    qint64 getIdleBytes() const;
    qint64 getReuseCount() const;

private:
    struct Idle
    {
        unsigned char* theBuffer;
        std::size_t theSize;
    };

    static unsigned char* allocate(std::size_t aSize);
    static void deallocate(unsigned char* aBuffer, std::size_t aSize);
    // Frees the oldest idle buffers until at most aLimit bytes stay; called with the lock held.
    void trimTo(qint64 aLimit, std::list<Idle>& aFreed);

    mutable std::mutex theMutex;
    bool theEnabled = false;
    qint64 theBudget = 0;
    qint64 theIdleBytes = 0;
    qint64 theReuseCount = 0;
    // Oldest release at the front; theBySize indexes the same entries by size.
    std::list<Idle> theIdle;
    std::unordered_multimap<std::size_t, std::list<Idle>::iterator> theBySize;
};
