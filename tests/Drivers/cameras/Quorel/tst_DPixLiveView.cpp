// Live view polled from the camera: the rate follows the exposure on the stepped clock, frames go
// to the receiver of the latest switch-on, holding keeps the thread, a prepared recording shows
// every fifth frame, a busy receiver loses frames, a frame of another size is dropped, and the
// test device's frames.
#include "QuorelTestSupport.h"

#include "DPixLiveViewThread.h"
#include "DpcamSimulation.h"
#include "VnDPixDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

using namespace QuorelTest;

namespace {
class DPixLiveView : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // The smallest frame of the Invenio 3SII: 512 x 384.
        activate();
        ASSERT_TRUE(theDriver->setResolution(theCamera, 5));
    }
};
} // namespace

// Each frame waits for the exposure since the last one: at 200 ms at most five frames a second,
// and the rate measured is exactly that; a short exposure is held back by the sensor's read-out.
TEST_F(DPixLiveView, TheRateFollowsTheExposure)
{
    struct Case
    {
        double exposureMs;
        float fps;
    };
    // The world camera reads out at most every 40 ms.
    const Case cases[] = {{200.0, 5.0f}, {100.0, 10.0f}, {20.0, 25.0f}};
    size_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposureMs);
        ASSERT_TRUE(theDriver->setExpTime(theCamera, c.exposureMs));
        startLive();
        deliver(4, total + 4);
        total += 4;
        EXPECT_FLOAT_EQ(theReceiver.frames.back().fps, c.fps);
        EXPECT_FLOAT_EQ(theDriver->liveViewThread()->getFps(), c.fps);
        ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    }
    EXPECT_EQ(theReceiver.frames.front().image.size(), QSize(512, 384));
}

// Red arrives red: the camera's blue, green, red rows are the kernel's order as they come.
TEST_F(DPixLiveView, RedArrivesRed)
{
    configure(camera(12688), R"({"kind": "solid", "colour": [1, 0, 0]})");
    activate();
    ASSERT_TRUE(theDriver->setResolution(theCamera, 5));
    startLive();
    deliver(1, 1);
    const QColor pixel = theReceiver.frames[0].image.pixelColor(3, 2);
    EXPECT_GT(pixel.red(), 150);
    EXPECT_LT(pixel.green(), 20);
    EXPECT_LT(pixel.blue(), 20);
}

TEST_F(DPixLiveView, ASecondReceiverAfterARestartGetsTheFrames)
{
    startLive();
    deliver(2, 2);
    DPixLiveViewThread* thread = theDriver->liveViewThread();
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_TRUE(thread->isWaiting());
    Receiver second;
    startLive(second);
    deliver(3, 3, &second);
    EXPECT_EQ(theReceiver.frames.size(), 2u);
    EXPECT_EQ(theDriver->liveViewThread(), thread) << "one thread, made on the first switch-on";
}

TEST_F(DPixLiveView, HoldingKeepsTheThreadWaitingAndResumesIt)
{
    startLive();
    deliver(2, 2);
    DPixLiveViewThread* thread = theDriver->liveViewThread();
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    EXPECT_FALSE(theDriver->isLive());
    EXPECT_TRUE(theDriver->isHeld());
    EXPECT_TRUE(thread->isWaiting());
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr)) << "live view is off already";
    EXPECT_TRUE(theDriver->isHeld());

    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_TRUE(theDriver->isLive());
    deliver(2, 4);
    EXPECT_EQ(theDriver->liveViewThread(), thread);
    EXPECT_TRUE(thread->isRunning()) << "the same run, never stopped";
    EXPECT_FLOAT_EQ(theReceiver.frames.back().fps, 25.0f) << "measured afresh from the resume";

    // Resuming what was never held does nothing: a later switch-on would be swallowed.
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_FALSE(theDriver->isLive());
}

// After deactivation has stopped the thread, a resume marks live view on although nothing runs;
// switching it off then must not wait for the stopped thread.
TEST_F(DPixLiveView, LiveOffAfterDeactivationReturnsAtOnce)
{
    startLive();
    deliver(1, 1);
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    EXPECT_FALSE(theDriver->liveViewThread()->isRunning());
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_TRUE(theDriver->isLive());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_LT(timer.elapsed(), DPixLiveViewThread::StateWaitMs / 2) << "no wait for a thread that has ended";
    EXPECT_FALSE(theDriver->isLive());
}

// With a recording file prepared, frames 5, 10, 15 ... of each live run are shown.
TEST_F(DPixLiveView, APreparedRecordingShowsEveryFifthFrame)
{
    const QString file = QDir(theSettingsFolder.path()).filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(theDriver->setRenderFile(file, VnVideoCompressor()));
    startLive();
    ASSERT_EQ(world().pump(10), 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theReceiver.frames.size() >= 2; }, 10000));
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theReceiver.frames.size(), 2u);
    startLive();
    deliver(5, 3);
    EXPECT_EQ(theReceiver.frames.size(), 3u) << "the count starts again with each run";
}

TEST_F(DPixLiveView, ABusyReceiverLosesFrames)
{
    startLive();
    deliver(1, 1);
    theFacade->setPreviewIsProcessing(true);
    ASSERT_EQ(world().pump(3), 3);
    // Holding waits until the frame in hand is through.
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    theFacade->setPreviewIsProcessing(false);
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    deliver(1, 2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theReceiver.frames.size(), 2u) << "the three frames while busy were dropped";
}

// A format set elsewhere gives frames of another size: larger ones do not fit the buffer, smaller
// ones are no frame of this view. Both are dropped, and live view goes on.
TEST_F(DPixLiveView, AFrameOfAnotherSizeIsDropped)
{
    struct Case
    {
        const char* what;
        DpcamFrameFormat format;
    };
    const Case cases[] = {{"larger", {0, 0, 1280, 1024, 2, 1, 0, 1, 0}}, {"smaller", {0, 0, 800, 600, 2, 2, 0, 2, 0}}};
    LogCapture log;
    theDriver->setDebugMessages(true);
    startLive();
    deliver(1, 1);
    size_t total = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DpcamFrameFormat own = theDriver->currentFormat();
        ASSERT_TRUE(DpcamSetFormat(theDriver->getCameraHandle(), &c.format, 30.0f));
        ASSERT_EQ(world().pump(2), 2);
        ASSERT_TRUE(DpcamSetFormat(theDriver->getCameraHandle(), &own, 30.0f));
        deliver(1, total + 1);
        ++total;
        EXPECT_EQ(theReceiver.frames.size(), total);
        EXPECT_EQ(theReceiver.frames.back().image.size(), QSize(512, 384));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("DpcamGetBitmap()")));
    theDriver->setDebugMessages(false);
}

// The test device: frames of one colour stepping down in the first byte (blue in memory order),
// paced by the clock alone.
TEST_F(DPixLiveView, TheTestDeviceShowsGeneratedFrames)
{
    theDriver->activateDevice(theCamera, false);
    theDriver->setDebugMessages(true);
    theDriver->enumeratePhotoDevices();
    ASSERT_TRUE(theDriver->activateDevice(0, true));
    theCamera = 0;
    theDriver->getResolutionTypes(0);
    ASSERT_TRUE(theDriver->setResolution(0, 1)); // 800 x 600, nothing asked of a camera
    startLive();
    for (size_t i = 1; i <= 3; ++i) {
        advanceMs(10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return theReceiver.frames.size() >= i; }, 10000));
    }
    const int expected[] = {255, 253, 251};
    for (int i = 0; i < 3; ++i) {
        const QColor pixel = theReceiver.frames[size_t(i)].image.pixelColor(0, 0);
        EXPECT_EQ(pixel.blue(), expected[i]) << i;
        EXPECT_EQ(pixel.red(), 0);
    }
    EXPECT_EQ(theReceiver.frames[0].image.size(), QSize(800, 600));
    ASSERT_TRUE(theDriver->setLiveVideo(0, false, nullptr, nullptr));
    theDriver->setDebugMessages(false);
}
