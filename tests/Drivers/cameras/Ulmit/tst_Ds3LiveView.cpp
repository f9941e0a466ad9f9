// Live view from the simulated camera to a receiver: frame numbering (seen in the rate the events
// carry), busy drops, holding and resuming, nothing after a stop, and red arriving red.
#include "UlmitTestSupport.h"

#include "SniCamSimulation.h"
#include "VnDs3Device.h"
#include "VnLiveViewThread.h"

#include <QTest>

using namespace UlmitTest;

namespace {
class Ds3LiveView : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        activateFirst();
    }
};
} // namespace

// Frames are numbered from 0 at every start: the rate measured over 20 frames of 40 ms is 25, and
// a new start measures afresh.
TEST_F(Ds3LiveView, FramesAreNumberedFromEachStart)
{
    startLive();
    EXPECT_TRUE(theDriver->isLive());
    deliver(21, 21);
    EXPECT_EQ(theReceiver.frames.front().image.size(), QSize(640, 480));
    EXPECT_EQ(theReceiver.frames[19].fps, 0.0f) << "no rate before 20 frames";
    EXPECT_FLOAT_EQ(theReceiver.frames[20].fps, 25.0f);

    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_FALSE(theDriver->isLive());
    startLive();
    deliver(1, 22);
    EXPECT_EQ(theReceiver.frames.back().fps, 0.0f) << "the first frame after a start is number 0";
}

TEST_F(Ds3LiveView, ABusyReceiverLosesFramesSilently)
{
    startLive();
    deliver(1, 1);
    theFacade->setPreviewIsProcessing(true);
    ASSERT_EQ(world().pump(3), 3);
    // Stopping waits until the queued frames are through: none of them reaches the receiver.
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theReceiver.frames.size(), 1u);
    theFacade->setPreviewIsProcessing(false);
}

TEST_F(Ds3LiveView, HoldingPausesAndResumingRestartsTheNumbering)
{
    startLive();
    deliver(3, 3);
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_TRUE(theDriver->isLive()) << "resuming a running live view does nothing";
    EXPECT_FALSE(theDriver->isHeld());

    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    EXPECT_TRUE(theDriver->isHeld());
    EXPECT_FALSE(theDriver->isLive());
    ASSERT_EQ(world().pump(2), 2) << "the camera keeps acquiring";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theReceiver.frames.size(), 3u) << "its frames are dropped while held";
    EXPECT_TRUE(theDriver->setLiveVideo(theCamera, false, &theReceiver, nullptr));
    EXPECT_TRUE(theDriver->isHeld()) << "switching off while held only keeps the receiver";

    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_TRUE(theDriver->isLive());
    deliver(1, 4);
    EXPECT_EQ(theReceiver.frames.back().fps, 0.0f) << "numbered from 0 again";
}

// Resuming a live view that was never started would mark it running while the camera does not
// stream, and it could then never be started.
TEST_F(Ds3LiveView, ResumingWithoutHoldDoesNothing)
{
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    EXPECT_FALSE(theDriver->isHeld()) << "holding needs a running live view";
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_FALSE(theDriver->isLive());
    startLive();
    deliver(1, 1);
}

TEST_F(Ds3LiveView, NoEventAfterTheStop)
{
    startLive();
    ASSERT_EQ(world().pump(4), 4);
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    QCoreApplication::sendPostedEvents();
    const size_t stopped = theReceiver.frames.size();
    EXPECT_EQ(world().pump(2), 0) << "the camera stopped streaming";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theReceiver.frames.size(), stopped);
    int state = 0;
    EXPECT_EQ(Ds3Camera::get(u"AcquireState", state), SniCamOk);
    EXPECT_EQ(state, SniCamAcquireAbort);
}

// A red picture is red in every mode: 8 and 16 bits, with automatic contrast and tone mapping.
TEST_F(Ds3LiveView, RedArrivesRed)
{
    configure(R"([{"name": "DS-Fi2", "sensor": [64, 48], "properties": {"type": 16, "id": 1}}])",
              R"({"kind": "solid", "colour": [1, 0, 0]})");
    struct Case
    {
        int mode;
        int post;
    };
    const Case cases[] = {{SniCamColor8, 0},
                          {SniCamColor8, Ds3Settings::AutoContrast},
                          {SniCamColor16, 0},
                          {SniCamColor16, Ds3Settings::ToneMapping}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", post " + std::to_string(c.post));
        theReceiver.frames.clear();
        activateFirst();
        ASSERT_TRUE(theDriver->settings().setCaptureColorMode(c.mode));
        theDriver->settings().postProcessing = c.post;
        startLive();
        deliver(1, 1);
        EXPECT_EQ(cameraValue("CaptureColorMode"), c.mode) << "taken with the acquisition";
        const QColor pixel = theReceiver.frames[0].image.pixelColor(10, 10);
        EXPECT_GT(pixel.red(), 100);
        EXPECT_GT(pixel.red(), 3 * pixel.green());
        EXPECT_GT(pixel.red(), 3 * pixel.blue());
        ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    }
}

// A camera that refuses to stream leaves live view off and says so.
TEST_F(Ds3LiveView, ARefusedStartLeavesLiveViewOff)
{
    LogCapture log;
    world().injectFault(QStringLiteral("snicam.set.AcquireState"));
    EXPECT_FALSE(theDriver->setLiveVideo(theCamera, true, &theReceiver, nullptr));
    EXPECT_FALSE(theDriver->isLive());
    EXPECT_TRUE(log.contains("Device: DS-Fi2 AcquireState to sniLive"));
    QString text;
    EXPECT_TRUE(theDriver->isError(text));
    EXPECT_EQ(text, QStringLiteral("Undefined error."));
    startLive();
    deliver(1, 1);
}

TEST_F(Ds3LiveView, AFailedAbortIsReported)
{
    LogCapture log;
    startLive();
    world().injectFault(QStringLiteral("snicam.set.AcquireState"));
    EXPECT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_FALSE(theDriver->isLive());
    EXPECT_TRUE(log.contains("AcquireState to sniAbort"));
}
