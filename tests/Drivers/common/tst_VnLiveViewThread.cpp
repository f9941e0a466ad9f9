#include "VnLiveViewThread.h"

#include "PreviewReadyEvent.h"
#include "VnImage.h"
#include "VnPushSource.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The driver side of the thread, with a gate that holds the thread inside a frame while closed.
class TestDriver : public VnLiveViewDriver
{
public:
    bool isPreviewProcessing() const override
    {
        std::unique_lock lock(theGateLock);
        ++theFramesAtGate;
        theGateChanged.notify_all();
        theGateChanged.wait(lock, [this] { return theGateOpen; });
        return busy;
    }
    bool isRecordingArmed() const override { return armed; }
    bool isRecording() const override { return recording; }
    double getRecordingInterval() const override { return interval; }
    VnPushSource* getPushSource() const override { return source; }

    void closeGate()
    {
        std::lock_guard lock(theGateLock);
        theGateOpen = false;
    }
    void openGate()
    {
        std::lock_guard lock(theGateLock);
        theGateOpen = true;
        theGateChanged.notify_all();
    }
    // Waits until the thread has reached the gate aCount times in all.
    void waitAtGate(int aCount)
    {
        std::unique_lock lock(theGateLock);
        theGateChanged.wait(lock, [&] { return theFramesAtGate >= aCount; });
    }

    std::atomic<bool> busy{false};
    std::atomic<bool> armed{false};
    std::atomic<bool> recording{false};
    std::atomic<double> interval{40.0};
    std::atomic<VnPushSource*> source{nullptr};

private:
    mutable std::mutex theGateLock;
    mutable std::condition_variable theGateChanged;
    bool theGateOpen = true;
    mutable int theFramesAtGate = 0;
};

// Receives the preview events as the camera panel would and notes each frame's mark and fps.
class Receiver : public QObject
{
public:
    struct Seen
    {
        int mark;
        float fps;
    };
    std::vector<Seen> seen;

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != PreviewReadyEvent::EventType)
            return;
        auto* event = static_cast<PreviewReadyEvent*>(anEvent);
        std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(event->data()->data));
        seen.push_back({image->getData()[0], event->fps});
    }
};

// A 5 x 3 frame whose bytes all hold aMark, so that a frame can be told apart wherever it ends up.
VnImage* frame(int aMark, int aWidth = 5)
{
    auto* image = new VnImage(aWidth, 3, 3);
    image->fillColor(aMark, aMark, aMark, true);
    return image;
}

qint64 number(qint64 aDelta, int aCount)
{
    return (aDelta << 32) + aCount;
}

struct Fixture
{
    Fixture() : thread(&driver, QStringLiteral("Test average FPS after 100 frames is: "))
    {
        thread.setReceiver(&receiver);
        thread.start();
        while (!thread.isTakingFrames())
            std::this_thread::yield();
    }
    ~Fixture()
    {
        driver.openGate();
        thread.stopAndWait();
        QCoreApplication::sendPostedEvents(&receiver);
    }
    // Offers the frames, then waits until the thread has finished with all of them.
    void feed(const std::vector<std::pair<int, qint64>>& aFrames)
    {
        for (const auto& [mark, frameNumber] : aFrames) {
            VnImage* image = frame(mark);
            while (!thread.putFrame(image, frameNumber))
                std::this_thread::yield(); // never more than ten wait
        }
        drain();
    }
    void drain()
    {
        thread.stopLiveView();
        thread.setPaused(false);
        QCoreApplication::sendPostedEvents(&receiver);
    }
    // The frames a camera delivering every aDelta ms gives, marks from aFirstMark on.
    static std::vector<std::pair<int, qint64>> camera(int aCount, qint64 aDelta, int aFirstMark = 0, bool aStart = true)
    {
        std::vector<std::pair<int, qint64>> frames;
        for (int i = 0; i < aCount; ++i) {
            const int index = aFirstMark + i;
            frames.emplace_back(index, aStart && index == 0 ? 0 : number(aDelta, index));
        }
        return frames;
    }

    TestDriver driver;
    Receiver receiver;
    VnLiveViewThread thread;
};

// The marks of the frames waiting in a push source, oldest first; they are freed on the way.
std::vector<int> pushedMarks(VnPushSource& aSource)
{
    std::vector<int> marks;
    aSource.pushFrame(nullptr, 0);
    while (uchar* buffer = aSource.takeFrame()) {
        marks.push_back(buffer[0]);
        VnPushSource::freeBuffer(buffer);
    }
    return marks;
}
} // namespace

TEST(LiveViewThread, QueueTakesTenFramesAndNoneWhilePausedOrStopped)
{
    {
        TestDriver driver;
        VnLiveViewThread idle(&driver, QString());
        std::unique_ptr<VnImage> image(frame(1));
        EXPECT_FALSE(idle.putFrame(image.get(), 1)) << "a thread that does not run takes nothing";
    }
    Fixture f;
    f.driver.closeGate();
    ASSERT_TRUE(f.thread.putFrame(frame(0), 0));
    f.driver.waitAtGate(1); // the thread now holds frame 0
    for (int i = 1; i <= VnLiveViewThread::MaxQueued; ++i)
        EXPECT_TRUE(f.thread.putFrame(frame(i), number(40, i))) << i;
    std::unique_ptr<VnImage> eleventh(frame(11));
    EXPECT_FALSE(f.thread.putFrame(eleventh.get(), number(40, 11))) << "the 11th while 10 wait";
    f.driver.openGate();
    f.drain();
    EXPECT_EQ(f.receiver.seen.size(), 11u) << "every queued frame is shown, oldest first";
    EXPECT_EQ(f.receiver.seen.back().mark, 10);

    f.thread.setPaused(true);
    std::unique_ptr<VnImage> paused(frame(12));
    EXPECT_FALSE(f.thread.putFrame(paused.get(), number(40, 12))) << "refused while paused, the queue empty";
}

TEST(LiveViewThread, FrameRateIsMeasuredOverTwentyFrames)
{
    Fixture f;
    f.feed(Fixture::camera(22, 40));
    ASSERT_EQ(f.receiver.seen.size(), 22u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(f.receiver.seen[i].fps, 0.0f) << "frame " << i << ": no rate before 20 frames";
    EXPECT_FLOAT_EQ(f.receiver.seen[20].fps, 25.0f);
    EXPECT_FLOAT_EQ(f.thread.getFps(), 25.0f);

    // A new live view (frame 0) starts the measure afresh; frames of 0 ms make no division by 0.
    f.receiver.seen.clear();
    f.feed(Fixture::camera(21, 0));
    EXPECT_EQ(f.receiver.seen.front().fps, 0.0f);
    EXPECT_FLOAT_EQ(f.receiver.seen.back().fps, 20000.0f);
}

TEST(LiveViewThread, BusyReceiverLosesFramesSilently)
{
    Fixture f;
    f.driver.busy = true;
    f.feed(Fixture::camera(5, 40)); // the images are freed (AddressSanitizer checks)
    EXPECT_TRUE(f.receiver.seen.empty());
    f.driver.busy = false;
    f.feed(Fixture::camera(2, 40, 5, false));
    EXPECT_EQ(f.receiver.seen.size(), 2u) << "the next free frame is shown again";
}

// A camera every 30 ms recorded at 40 ms: each 40 ms mark gets the frame closest to it, and only
// every fifth pushed frame is also shown. Also when the recording starts long after live view.
TEST(LiveViewThread, RecordingPushesTheFrameClosestToEachMark)
{
    for (int before : {0, 50}) {
        SCOPED_TRACE(before ? "recording begun after 50 frames of live view" : "recording from the first frame");
        Fixture f;
        VnPushSource source;
        ASSERT_EQ(source.setFormat(5, 3, 25.0, 24, 100), 0);
        source.start();
        f.driver.source = &source;
        f.driver.armed = true;
        f.feed(Fixture::camera(before, 30));
        f.receiver.seen.clear();
        f.driver.recording = true;
        f.feed(Fixture::camera(12, 30, before, before == 0));

        // Frame k arrives at 30 k ms: marks 0, 40, 80 ... 320 take these frames.
        std::vector<int> expected;
        for (int k : {0, 1, 3, 4, 5, 7, 8, 9, 11})
            expected.push_back(before + k);
        EXPECT_EQ(pushedMarks(source), expected);
        ASSERT_EQ(f.receiver.seen.size(), 1u);
        EXPECT_EQ(f.receiver.seen.front().mark, before + 5) << "the fifth pushed frame";
        EXPECT_EQ(f.thread.getFrameWidth(), before ? 5 : 0) << "the size seen while armed only";
    }
}

// A frame that does not fit the recording's format is refused by the source and freed here; it
// counts as pushed, so the pacing goes on.
TEST(LiveViewThread, FrameOfAnotherSizeIsNotRecorded)
{
    Fixture f;
    VnPushSource source;
    ASSERT_EQ(source.setFormat(6, 3, 25.0, 24, 100), 0); // frames are 5 x 3
    source.start();
    f.driver.source = &source;
    f.driver.armed = true;
    f.driver.recording = true;
    f.feed(Fixture::camera(3, 40));
    EXPECT_TRUE(pushedMarks(source).empty());
}

TEST(LiveViewThread, RecordingRateFollowsTheMeasuredRateOnceKnown)
{
    struct Case
    {
        double interval;
        std::vector<qint64> deltas; // after frame 0; empty: nothing measured yet
        double rate;
    };
    const Case cases[] = {
        {40.0, {}, 25.0},
        {40.0, std::vector<qint64>(20, 80), 12.5},
        {40.0, std::vector<qint64>(20, 33), 25.0},
        {100.0, std::vector<qint64>(20, 400), 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Fixture f;
        std::vector<std::pair<int, qint64>> frames{{0, 0}};
        for (size_t i = 0; i < c.deltas.size(); ++i)
            frames.emplace_back(int(i + 1), number(c.deltas[i], int(i + 1)));
        f.feed(frames);
        EXPECT_DOUBLE_EQ(f.thread.getRecordingFrameRate(c.interval), c.rate);
    }
}

// Stopping live view returns only when the frame the thread holds is through: no preview event of
// a stopped live view arrives afterwards.
TEST(LiveViewThread, StopWaitsForTheFrameInHand)
{
    Fixture f;
    f.driver.closeGate();
    ASSERT_TRUE(f.thread.putFrame(frame(0), 0));
    f.driver.waitAtGate(1);
    ASSERT_TRUE(f.thread.putFrame(frame(1), number(40, 1)));
    ASSERT_TRUE(f.thread.putFrame(frame(2), number(40, 2)));

    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        f.thread.stopLiveView();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned) << "still waiting for the frame in hand";
    f.driver.openGate();
    stopper.join();
    EXPECT_EQ(f.thread.queued(), 0);
    QCoreApplication::sendPostedEvents(&f.receiver);
    EXPECT_EQ(f.receiver.seen.size(), 3u);

    std::unique_ptr<VnImage> late(frame(3));
    EXPECT_FALSE(f.thread.putFrame(late.get(), number(40, 3)));
    // The loop waits on an empty queue; a stop request ends it at once, and the thread can run anew.
    f.thread.requestStop();
    EXPECT_TRUE(f.thread.wait(10000));
    f.thread.start();
    while (!f.thread.isTakingFrames())
        std::this_thread::yield();
    f.feed(Fixture::camera(1, 40));
    EXPECT_EQ(f.receiver.seen.size(), 4u);
}
