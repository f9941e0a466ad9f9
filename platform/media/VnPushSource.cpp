#include "VnPushSource.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

VnPushSource::~VnPushSource()
{
    clear();
}

uchar* VnPushSource::allocBuffer(qsizetype aSize)
{
    return aSize > 0 ? static_cast<uchar*>(std::malloc(size_t(aSize))) : nullptr;
}

void VnPushSource::freeBuffer(uchar* aBuffer)
{
    std::free(aBuffer);
}

int VnPushSource::setFormat(int aWidth, int aHeight, double aFramesPerSecond, int aBitsPerPixel, int aQueueLength)
{
    // Frames beyond this many bytes cannot be real camera frames and would overflow the sizes.
    constexpr qint64 MaxFrameBytes = qint64(1) << 30;
    if (aWidth < 0 || aHeight < 0 || (aWidth == 0) != (aHeight == 0) || (aBitsPerPixel != 24 && aBitsPerPixel != 32) ||
        !std::isfinite(aFramesPerSecond) || aFramesPerSecond <= 0.0 || aFramesPerSecond > 1000.0 || aQueueLength < 1 ||
        qint64(aWidth) * 4 * aHeight > MaxFrameBytes)
        return -1;
    std::lock_guard lock(theLock);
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
    if (!aBuffer && aSize == 0) {
        theEnded = true;
        theChanged.notify_all();
        return Accepted;
    }
    if (!theRunning)
        return NotRunning;
    if (theEnded)
        return Ended;
    if (!aBuffer || aSize != rowSize(theWidth, theBitsPerPixel) * theHeight)
        return WrongSize;
    if (int(theFrames.size()) >= theQueueLength)
        return QueueFull;
    theFrames.push_back(aBuffer);
    theChanged.notify_all();
    return Accepted;
}

bool VnPushSource::waitForRoom(int aTimeoutMs)
{
    std::unique_lock lock(theLock);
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
    clear();
    theRunning = true;
    theEnded = false;
}

uchar* VnPushSource::takeFrame()
{
    std::unique_lock lock(theLock);
    theChanged.wait(lock, [this] { return !theFrames.empty() || theEnded || !theRunning; });
    if (theFrames.empty())
        return nullptr;
    uchar* frame = theFrames.front();
    theFrames.pop_front();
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

void VnPushSource::clear()
{
    for (uchar* frame : theFrames)
        freeBuffer(frame);
    theFrames.clear();
}
