/*
 * Passes raw frame buffers from a producer to a consumer through a bounded queue. One mutex guards
 * all state, and a condition variable wakes every waiter on each change. setFormat fixes the frame
 * layout while stopped. start empties the queue and begins accepting frames, and takeFrame blocks
 * until a frame arrives or the stream ends or closes. Buffers come from a process-wide pool
 * through allocBuffer and freeBuffer. The queue owns each accepted buffer until it is taken, and
 * anything left over goes back to the pool.
 */
#include "VnPushSource.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

VnPushSource::~VnPushSource()
{
    clear();
}

namespace {
// Frames of one recording all have one size: a few freed buffers are kept for the next frames, so
// that the producer does not fault in fresh pages for every frame. Each buffer carries its size in
// front of the frame.
class FramePool
{
public:
    // The first bytes of the header hold the frame's size; the rest pads the frame to 64 bytes
    // past the start of the block.
    static constexpr size_t Header = 64; // keeps the frame aligned for vector code
    static constexpr int Kept = 8;

    uchar* take(qsizetype aSize)
    {
        {
            std::lock_guard lock(theLock);
            // Only a block of exactly the same size is reused; any other size falls through to a
            // fresh malloc.
            for (size_t i = 0; i < theFree.size(); ++i) {
                if (sizeOf(theFree[i]) == aSize) {
                    uchar* block = theFree[i];
                    theFree.erase(theFree.begin() + qsizetype(i));
                    return block + Header;
                }
            }
        }
        auto* block = static_cast<uchar*>(std::malloc(Header + size_t(aSize)));
        if (!block)
            return nullptr;
        std::memcpy(block, &aSize, sizeof(aSize));
        return block + Header;
    }
    void give(uchar* aBuffer)
    {
        // When a ninth block arrives, the oldest kept block is freed, so the list never holds more
        // than Kept blocks.
        uchar* block = aBuffer - Header;
        std::lock_guard lock(theLock);
        theFree.push_back(block);
        if (int(theFree.size()) > Kept) {
            std::free(theFree.front());
            theFree.erase(theFree.begin());
        }
    }
    ~FramePool()
    {
        for (uchar* block : theFree)
            std::free(block);
    }

private:
    static qsizetype sizeOf(const uchar* aBlock)
    {
        qsizetype size = 0;
        std::memcpy(&size, aBlock, sizeof(size));
        return size;
    }
    std::mutex theLock;
    std::vector<uchar*> theFree;
};

FramePool& framePool()
{
    // The pool is built on first use and shared by every push source in the process.
    static FramePool pool;
    return pool;
}
} // namespace

uchar* VnPushSource::allocBuffer(qsizetype aSize)
{
    return aSize > 0 ? framePool().take(aSize) : nullptr;
}

void VnPushSource::freeBuffer(uchar* aBuffer)
{
    if (aBuffer)
        framePool().give(aBuffer);
}

int VnPushSource::setFormat(int aWidth, int aHeight, double aFramesPerSecond, int aBitsPerPixel, int aQueueLength)
{
    // Frames beyond this many bytes cannot be real camera frames and would overflow the sizes.
    constexpr qint64 MaxFrameBytes = qint64(1) << 30;
    // Sizes must be both zero or both positive. The byte limit assumes 4 bytes per pixel whatever
    // the depth: 16384 x 16384 x 4 is exactly 2^30 and passes, while one more column is refused.
    if (aWidth < 0 || aHeight < 0 || (aWidth == 0) != (aHeight == 0) || (aBitsPerPixel != 24 && aBitsPerPixel != 32) ||
        !std::isfinite(aFramesPerSecond) || aFramesPerSecond < kMinFramesPerSecond || aFramesPerSecond > 1000.0 ||
        aQueueLength < 1 || qint64(aWidth) * 4 * aHeight > MaxFrameBytes)
        return -1;
    std::lock_guard lock(theLock);
    // The format stays fixed from start until close.
    if (theRunning)
        return -1;
    theWidth = aWidth;
    theHeight = aHeight;
    theFramesPerSecond = aFramesPerSecond;
    theBitsPerPixel = aBitsPerPixel;
    theQueueLength = aQueueLength;
    return 0;
}

int VnPushSource::pushFrame(uchar* aBuffer, int aSize)
{
    std::lock_guard lock(theLock);
    // A null buffer with size 0 marks the end, and it is accepted even when the source is not
    // running.
    if (!aBuffer && aSize == 0) {
        theEnded = true;
        theChanged.notify_all();
        return Accepted;
    }
    if (!theRunning)
        return NotRunning;
    if (theEnded)
        return Ended;
    // A buffer must match frameSize() exactly. Refusals are counted for refusedForSize.
    if (!aBuffer || aSize != rowSize(theWidth, theBitsPerPixel) * theHeight) {
        ++theRefusedForSize;
        return WrongSize;
    }
    // Only an Accepted result hands the buffer to the queue; on any other result the caller still
    // holds it.
    if (int(theFrames.size()) >= theQueueLength)
        return QueueFull;
    theFrames.push_back(aBuffer);
    theChanged.notify_all();
    return Accepted;
}

bool VnPushSource::waitForRoom(int aTimeoutMs)
{
    std::unique_lock lock(theLock);
    // This is true only when there is room and the source is still running and has not ended; a
    // timeout gives false.
    return theChanged.wait_for(lock, std::chrono::milliseconds(aTimeoutMs),
                               [this] { return theEnded || !theRunning || int(theFrames.size()) < theQueueLength; }) &&
           !theEnded && theRunning;
}

int VnPushSource::getWidth() const
{
    std::lock_guard lock(theLock);
    return theWidth;
}

int VnPushSource::getHeight() const
{
    std::lock_guard lock(theLock);
    return theHeight;
}

double VnPushSource::getFramesPerSecond() const
{
    std::lock_guard lock(theLock);
    return theFramesPerSecond;
}

int VnPushSource::getBitsPerPixel() const
{
    std::lock_guard lock(theLock);
    return theBitsPerPixel;
}

int VnPushSource::getQueueLength() const
{
    std::lock_guard lock(theLock);
    return theQueueLength;
}

int VnPushSource::frameSize() const
{
    std::lock_guard lock(theLock);
    return rowSize(theWidth, theBitsPerPixel) * theHeight;
}

void VnPushSource::start()
{
    std::lock_guard lock(theLock);
    // Frames left from an earlier run go back to the pool.
    clear();
    theRunning = true;
    theEnded = false;
    theRefusedForSize = 0;
}

uchar* VnPushSource::takeFrame()
{
    std::unique_lock lock(theLock);
    theChanged.wait(lock, [this] { return !theFrames.empty() || theEnded || !theRunning; });
    // Frames queued before the end are still delivered; null comes only once the queue is empty.
    if (theFrames.empty())
        return nullptr;
    uchar* frame = theFrames.front();
    theFrames.pop_front();
    // Wakes a producer blocked in waitForRoom.
    theChanged.notify_all();
    return frame;
}

void VnPushSource::fail()
{
    std::lock_guard lock(theLock);
    theEnded = true;
    theChanged.notify_all();
}

void VnPushSource::close()
{
    std::lock_guard lock(theLock);
    theRunning = false;
    clear();
    theChanged.notify_all();
}

int VnPushSource::queued() const
{
    std::lock_guard lock(theLock);
    return int(theFrames.size());
}

int VnPushSource::refusedForSize() const
{
    std::lock_guard lock(theLock);
    return theRefusedForSize;
}

// start and close call this with theLock held; the destructor calls it without.
void VnPushSource::clear()
{
    for (uchar* frame : theFrames)
        freeBuffer(frame);
    theFrames.clear();
}
