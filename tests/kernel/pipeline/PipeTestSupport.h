#pragma once

// Helpers for driving the frame pipeline from tests: filters whose finishing order the test
// controls, a clock that only pretends to sleep, and a receiver of delivered frames.

#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnPipeClock.h"
#include "VnSFKernelData.h"

#include <QList>
#include <QObject>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <set>

namespace PipeTest {

// A 2 x 1 frame in the pipeline's red-green-blue order whose first red byte names it.
inline VnImage* frame(uchar aKey, int aChannels = 3)
{
    auto* image = new VnImage(2, 1, aChannels, nullptr, 4);
    uchar* px = image->getData();
    for (int i = 0; i < 2 * aChannels; ++i)
        px[i] = 0;
    px[0] = aKey;
    return image;
}

inline uchar keyOf(const VnImage* anImage)
{
    return anImage->getData()[0];
}

// Frames wait in processImage until the test opens their key; keys never opened pass at once
// only when the filter is set to pass unknown keys.
class GateFilter : public VnImageFilter
{
public:
    explicit GateFilter(bool aPassUnknown = false) : VnImageFilter(1), thePassUnknown(aPassUnknown) {}
    int getFilterType() const override { return 2001; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        if (!anImage)
            return nullptr;
        const uchar key = keyOf(anImage);
        std::unique_lock lock(theMutex);
        theEntered.insert(key);
        theCondition.notify_all();
        if (!(thePassUnknown && !theGated.count(key)))
            theCondition.wait(lock, [&] { return theAllOpen || theOpen.count(key) > 0; });
        const bool drop = theDrop.count(key) > 0;
        theLeft.insert(key);
        theCondition.notify_all();
        if (drop) {
            delete anImage;
            return nullptr;
        }
        return anImage;
    }
    void gate(uchar aKey)
    {
        std::lock_guard lock(theMutex);
        theGated.insert(aKey);
    }
    void open(uchar aKey)
    {
        std::lock_guard lock(theMutex);
        theOpen.insert(aKey);
        theCondition.notify_all();
    }
    // Lets every frame through from now on (before a pipeline is destroyed).
    void openAll()
    {
        std::lock_guard lock(theMutex);
        theAllOpen = true;
        theCondition.notify_all();
    }
    void drop(uchar aKey)
    {
        std::lock_guard lock(theMutex);
        theDrop.insert(aKey);
    }
    bool waitEntered(uchar aKey)
    {
        std::unique_lock lock(theMutex);
        return theCondition.wait_for(lock, std::chrono::seconds(10), [&] { return theEntered.count(aKey) > 0; });
    }
    // Waits until the frame has left the filter (with its result or dropped).
    bool waitLeft(uchar aKey)
    {
        std::unique_lock lock(theMutex);
        return theCondition.wait_for(lock, std::chrono::seconds(10), [&] { return theLeft.count(aKey) > 0; });
    }

private:
    const bool thePassUnknown;
    std::mutex theMutex;
    std::condition_variable theCondition;
    std::set<uchar> theEntered, theLeft, theOpen, theGated, theDrop;
    bool theAllOpen = false;
};

// Virtual time: sleeping advances it; the test advances it too.
class FakeClock : public VnPipeClock
{
public:
    void restart() override
    {
        std::lock_guard lock(theMutex);
        theStart = theNow;
    }
    qint64 elapsedMs() override
    {
        std::lock_guard lock(theMutex);
        return theNow - theStart;
    }
    void sleepMs(qint64 aMs) override
    {
        std::lock_guard lock(theMutex);
        theSleeps.append(aMs);
        theNow += aMs;
    }
    void advance(qint64 aMs)
    {
        std::lock_guard lock(theMutex);
        theNow += aMs;
    }
    QList<qint64> sleeps()
    {
        std::lock_guard lock(theMutex);
        return theSleeps;
    }

private:
    std::mutex theMutex;
    qint64 theNow = 0;
    qint64 theStart = 0;
    QList<qint64> theSleeps;
};

// Collects delivered frames: their frame numbers, keys and channel counts; deletes the images.
class Receiver : public QObject
{
public:
    explicit Receiver(VnImageFilterPipe* aPipe)
    {
        connect(aPipe, &VnImageFilterPipe::signalImageProcessed, this, [this](VnImage* anImage, Int64 aFrame) {
            theFrames.append(aFrame);
            theImages.append(
                QByteArray(reinterpret_cast<const char*>(anImage->getData()), anImage->getChannelNum() * 2));
            theChannels.append(anImage->getChannelNum());
            delete anImage;
        });
    }
    bool waitFor(int aCount)
    {
        return QTest::qWaitFor([&] { return theFrames.size() >= aCount; }, 10000);
    }
    QList<qint64> theFrames;
    QList<QByteArray> theImages;
    QList<int> theChannels;
};

inline VnImageFilterPipe::Options options(int aWorkers, std::shared_ptr<VnPipeClock> aClock = nullptr)
{
    // The kernel's singletons come into being on the GUI thread, as in the program: a worker's
    // mask filter must not be the first to ask for them.
    VnSFKernelData::getInstance();
    VnImageFilterPipe::Options o;
    o.theWorkers = aWorkers;
    o.theClock = aClock ? aClock : std::make_shared<FakeClock>();
    return o;
}

} // namespace PipeTest
