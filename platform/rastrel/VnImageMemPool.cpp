#include "VnImageMemPool.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>

#include <new>

VnImageMemPool::~VnImageMemPool()
{
    for (const Idle& idle : theIdle)
        deallocate(idle.theBuffer, idle.theSize);
}

VnImageMemPool& VnImageMemPool::instance()
{
    // Never destroyed: images that outlive static destruction (singletons of other
    // libraries) still release their buffers into a living pool.
    static VnImageMemPool* thePool = new VnImageMemPool;
    return *thePool;
}

unsigned char* VnImageMemPool::allocate(std::size_t aSize)
{
    auto* buffer = static_cast<unsigned char*>(::operator new(aSize, std::align_val_t(kAlignment), std::nothrow));
#if defined(MADV_HUGEPAGE)
    // A large pixel buffer is touched for the first time right after it is allocated. On 4 KB pages
    // that is one page fault per 4 KB, which for a 20-megapixel image (15,000 faults) costs more
    // than filling it; transparent huge pages make it a few dozen. Only the 2 MB pages that lie
    // wholly inside the buffer are advised, so nothing outside it is touched.
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t data = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t start = (data + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (data + aSize) & ~(huge - 1);
    if (buffer && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
    return buffer;
}

void VnImageMemPool::deallocate(unsigned char* aBuffer, std::size_t aSize)
{
    ASAN_UNPOISON_MEMORY_REGION(aBuffer, aSize);
    ::operator delete(aBuffer, std::align_val_t(kAlignment));
}

void VnImageMemPool::setEnabled(bool anEnabled, qint64 aBudgetBytes)
{
    std::list<Idle> freed;
    {
        std::lock_guard<std::mutex> lock(theMutex);
        theEnabled = anEnabled && aBudgetBytes > 0;
        theBudget = theEnabled ? aBudgetBytes : 0;
        trimTo(theBudget, freed);
    }
    for (const Idle& idle : freed)
        deallocate(idle.theBuffer, idle.theSize);
}

bool VnImageMemPool::isEnabled() const
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theEnabled;
}

qint64 VnImageMemPool::getBudget() const
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theBudget;
}

unsigned char* VnImageMemPool::acquire(std::size_t aSize)
{
    if (aSize == 0)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(theMutex);
        auto found = theBySize.find(aSize);
        if (found != theBySize.end()) {
            unsigned char* buffer = found->second->theBuffer;
            theIdle.erase(found->second);
            theBySize.erase(found);
            theIdleBytes -= qint64(aSize);
            ++theReuseCount;
            ASAN_UNPOISON_MEMORY_REGION(buffer, aSize);
            return buffer;
        }
    }
    return allocate(aSize);
}

void VnImageMemPool::release(unsigned char* aBuffer, std::size_t aSize)
{
    if (!aBuffer)
        return;
    std::list<Idle> freed;
    {
        std::lock_guard<std::mutex> lock(theMutex);
        if (theEnabled && qint64(aSize) <= theBudget) {
            trimTo(theBudget - qint64(aSize), freed);
            theIdle.push_back({aBuffer, aSize});
            theBySize.emplace(aSize, std::prev(theIdle.end()));
            theIdleBytes += qint64(aSize);
            // An image that still reads or writes its released pixels is caught as it would be
            // without the pool, though the memory stays ours.
            ASAN_POISON_MEMORY_REGION(aBuffer, aSize);
            aBuffer = nullptr;
        }
    }
    // The system allocator is called outside the lock so that other frames are not held up.
    for (const Idle& idle : freed)
        deallocate(idle.theBuffer, idle.theSize);
    if (aBuffer)
        deallocate(aBuffer, aSize);
}

void VnImageMemPool::trimTo(qint64 aLimit, std::list<Idle>& aFreed)
{
    while (theIdleBytes > aLimit && !theIdle.empty()) {
        auto oldest = theIdle.begin();
        auto range = theBySize.equal_range(oldest->theSize);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == oldest) {
                theBySize.erase(it);
                break;
            }
        }
        theIdleBytes -= qint64(oldest->theSize);
        aFreed.splice(aFreed.end(), theIdle, oldest);
    }
}

qint64 VnImageMemPool::getIdleBytes() const
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theIdleBytes;
}

qint64 VnImageMemPool::getReuseCount() const
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theReuseCount;
}
