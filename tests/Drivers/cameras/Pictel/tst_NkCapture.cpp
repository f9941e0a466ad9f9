// Live view and pictures over the simulated camera in step mode.
#include "PictelTestSupport.h"
#include "VnDeviceWorld.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace PictelTest;

namespace {

// Adds a live frame receiver and the bytes of the last completed transfer to the driver fixture.
class NkCapture : public DriverTest
{
protected:
    // Lets the camera give aCount live frames and the receiver take them.
    void pumpFrames(int aCount)
    {
        // Frames are pumped only once the simulated camera is live, waiting up to 5000 ms.
        ASSERT_TRUE(QTest::qWaitFor([] { return VnPtpSimulation::isLive(kCamera); }, 5000));
        for (int i = 0; i < aCount; ++i) {
            // The target is taken before pumping, so each round waits for exactly one more frame
            // to be taken.
            const int wanted = theReceiver.frames() + 1;
            ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return theReceiver.frames() >= wanted; }, 5000));
        }
    }
    // The picture the driver owes, with its progress.
    struct Picture
    {
        QList<int> progress;
        int completions = 0;
        QByteArray bytes;
        int shutter = 0;
    };
    Picture waitForPicture(QSignalSpy& aProgress, QSignalSpy& aDone, QSignalSpy& aShutter)
    {
        Picture picture;
        // The completion may already have been recorded, so waiting only when the count is zero
        // avoids waiting for a second one.
        EXPECT_TRUE(aDone.count() > 0 || aDone.wait(10000));
        // Posted events are delivered before the spies are read, so signals the driver emits from
        // them are counted too.
        deliver();
        // The first argument of each progress signal is the percentage, e.g. chunks of 40, 40 and
        // 20 give 0, 40, 80, 100.
        for (const QList<QVariant>& args : aProgress)
            picture.progress.append(args[0].toInt());
        picture.completions = int(aDone.count());
        picture.shutter = int(aShutter.count());
        return picture;
    }
    void connectBytes()
    {
        QObject::connect(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete, &driver(),
                         [this](const unsigned char* aBuffer, unsigned int aSize) {
                             // The bytes are copied only for a buffer of more than one byte; a
                             // completion of size 0 or 1 leaves theBytes empty, which the failure
                             // cases test.
                             theBytes = aBuffer && aSize > 1
                                            ? QByteArray(reinterpret_cast<const char*>(aBuffer), int(aSize))
                                            : QByteArray();
                         });
    }

    LiveReceiver theReceiver;
    QByteArray theBytes;
};

TEST_F(NkCapture, StoppingLiveViewThatNeverRanAnswersTrueAndSwitchesTheCameraOff)
{
    open();
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    // Stopping a live view that never ran still sends exactly one 0x1016 request, for 0xD10B with
    // a single zero byte of data.
    const auto sets = requests(0x1016);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].parameters[0], 0xD10Bu);
    EXPECT_EQ(sets[0].data, QByteArray(1, '\0'));
}

TEST_F(NkCapture, ACameraThatRefusesLiveViewSaysWhy)
{
    open();
    // The property is set to the 32-bit value 1, which the logged status repeats.
    VnPtpSimulation::setValue(kCamera, 0xD1A4, QByteArray("\x01\0\0\0", 4));
    // The log is cleared so only the refusal's line is counted.
    clearLog();
    EXPECT_FALSE(driver().setLiveVideo(0, true, &theReceiver, nullptr));
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log()[0].contains(QStringLiteral("Device:COOLPIX P6000 Live view cannot be started. Status: 1")))
        << log()[0].toStdString();
    EXPECT_FALSE(driver().isPreviewRunning());
}

TEST_F(NkCapture, LiveFramesArriveRedAt320x240OneAtATime)
{
    // Each module type setting is paired with a camera whose live frames carry the header size
    // that type reads.
    const struct Case
    {
        const char* what;
        QByteArray settings;
        QByteArray camera;
    } cases[] = {
        {"module type 1, 64-byte header", "", R"([{"name": "COOLPIX P6000"}])"},
        {"module type 3, 128-byte header", R"(ModuleType="3")",
         R"([{"name": "COOLPIX P6000", "properties": {"liveHeader": 128}}])"},
        {"module type 4, 384-byte header", R"(ModuleType="4")",
         R"([{"name": "COOLPIX P6000", "properties": {"liveHeader": 384}}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The world is configured anew for each case; the driver reset at the end of the loop
        // makes open build a fresh one that reads this case's settings.
        configure(c.camera);
        open(c.settings);
        ASSERT_TRUE(driver().setLiveVideo(0, true, &theReceiver, nullptr));
        // While live view runs, a second start and a hold are both refused.
        EXPECT_FALSE(driver().setLiveVideo(0, true, &theReceiver, nullptr)) << "a second start";
        EXPECT_FALSE(driver().holdLiveVideo(0, true));
        const int before = theReceiver.frames();
        pumpFrames(1);
        EXPECT_EQ(theReceiver.last().size(), QSize(320, 240)) << "640 x 480 reduced";
        EXPECT_TRUE(isRed(theReceiver.last()));

        // Frames the receiver has not taken yet make the thread skip the next ones.
        // The thread has handled a frame once it asks for the next one; meanwhile the receiver
        // takes nothing (no event is processed).
        const qsizetype asked = requests(0x9203).size();
        ASSERT_EQ(VnDeviceWorld::instance().pump(3), 3);
        // Polls up to about 5000 real ms until three more 0x9203 requests arrive, that is until
        // the thread has handled all three frames.
        for (int i = 0; i < 5000 && requests(0x9203).size() < asked + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        deliver();
        // One frame from pumpFrames plus only the first of the three, since the other two found a
        // frame not yet taken: before + 2.
        EXPECT_EQ(theReceiver.frames(), before + 2) << "one frame in flight at a time";

        EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
        EXPECT_FALSE(driver().isPreviewRunning());
        EXPECT_FALSE(VnPtpSimulation::isLive(kCamera)) << "the camera's live view ended";
        EXPECT_EQ(VnPtpSimulation::channelsRegistered(), 0);
        // Each case ends with the driver destroyed, which revokes its channels before the next
        // case opens.
        theDriver.reset();
    }
}

TEST_F(NkCapture, UnpluggingDuringLiveViewLeavesNoThreadBehind)
{
    open();
    ASSERT_TRUE(driver().setLiveVideo(0, true, &theReceiver, nullptr));
    pumpFrames(1);
    QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    clearLog();
    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(VnPtpSimulation::Library, kCamera));
    // The driver signals the unplugging; the wait lets the live thread's requests fail for a while
    // before release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, 5000));
    QTest::qWait(100); // the thread's requests fail meanwhile
    // What the device director does on the signal.
    driver().releasePhotoDevices();
    EXPECT_FALSE(driver().isPreviewRunning());
    EXPECT_EQ(VnPtpSimulation::channelsRegistered(), 0);
    deliver();
    int failures = 0;
    for (const QString& line : log())
        failures += line.contains(QStringLiteral("GetLiveViewImage")) ? 1 : 0;
    // The GetLiveViewImage failures of the whole run may appear at most twice in the log, however
    // many requests failed.
    EXPECT_LE(failures, 2) << "a run of failures is recorded once";
    // The only camera is gone, so enumeration finds none.
    EXPECT_TRUE(driver().enumeratePhotoDevices().isEmpty());
}

TEST_F(NkCapture, APictureArrivesInChunksWithItsProgress)
{
    // Three chunks mean three 0x101B requests and progress of 0, 40, 80 and 100.
    configure(R"([{"name": "COOLPIX P6000", "properties": {"chunks": [40, 40, 20]}}])");
    open();
    connectBytes();
    QSignalSpy progress(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferProgress);
    QSignalSpy done(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    QSignalSpy shutter(&driver(), &VnPhotoDeviceDriver::signalShutterReleaseReady);
    ASSERT_TRUE(driver().takePicture(0, false));
    const Picture picture = waitForPicture(progress, done, shutter);
    EXPECT_EQ(picture.progress, (QList<int>{0, 40, 80, 100}));
    EXPECT_EQ(picture.completions, 1);
    EXPECT_EQ(picture.shutter, 1);
    const QImage image = QImage::fromData(theBytes);
    // The picture is 1280 x 960, unlike the reduced live frames.
    EXPECT_EQ(image.size(), QSize(1280, 960));
    EXPECT_TRUE(isRed(image));
    EXPECT_EQ(requests(0x101B).size(), 3);
}

TEST_F(NkCapture, TheCaptureOperationFollowsTheStoreChoiceAndTheSettings)
{
    const struct Case
    {
        const char* what;
        QByteArray settings;
        bool store;
        quint16 operation;
        quint32 parameters[2];
        int count;
    } cases[] = {
        {"into camera memory", "", false, 0x90C0, {0xFFFFFFFF, 0}, 1},
        {"stored on the card", "", true, 0x100E, {0, 0}, 2},
        {"no camera memory", R"(CanSdramCap="0")", false, 0x100E, {0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.settings);
        QSignalSpy done(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
        ASSERT_TRUE(driver().takePicture(0, c.store)) << "the awaited event came";
        const auto sent = requests(c.operation);
        ASSERT_EQ(sent.size(), 1);
        ASSERT_EQ(sent[0].parameterCount, quint32(c.count));
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(sent[0].parameters[i], c.parameters[i]);
        // The completion is awaited before the driver is destroyed.
        EXPECT_TRUE(done.wait(10000));
        theDriver.reset();
    }
}

TEST_F(NkCapture, NoEventWithinThreeSecondsMeansNoPicture)
{
    open();
    QSignalSpy shutter(&driver(), &VnPhotoDeviceDriver::signalShutterReleaseReady);
    QSignalSpy progress(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferProgress);
    // With no event from the camera, the capture's wait runs to its limit on the stepped clock.
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.noevent"));
    const qint64 start = theClock->nowMs();
    EXPECT_FALSE(driver().takePicture(0, false));
    // The clock must have moved at least the event wait and at most one poll pause past it, so the
    // wait ends on the first poll after the limit.
    EXPECT_GE(theClock->nowMs() - start, VnNkDevice::EventWaitMs);
    EXPECT_LE(theClock->nowMs() - start, VnNkDevice::EventWaitMs + VnNkDevice::PollPauseMs);
    EXPECT_EQ(shutter.count(), 0);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_FALSE(driver().isTransferRunning());
}

TEST_F(NkCapture, ACameraThatStaysBusyDoesNotHoldLiveViewUp)
{
    open();
    // A count of -1 keeps the camera busy for the whole test; live view gives up after the event
    // wait on the clock, having never asked for a frame.
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.busy"), -1);
    ASSERT_TRUE(driver().setLiveVideo(0, true, &theReceiver, nullptr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver().isPreviewRunning(); }, 10000));
    EXPECT_GE(theClock->nowMs(), VnNkDevice::EventWaitMs);
    EXPECT_FALSE(VnPtpSimulation::isLive(kCamera));
    EXPECT_TRUE(requests(0x9203).isEmpty());

    // Busy a few times only: live view comes up, also after a run that ended by itself.
    VnDeviceWorld::instance().clearFaults();
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.busy"), 3);
    VnPtpSimulation::clearRequests(kCamera);
    ASSERT_TRUE(driver().setLiveVideo(0, true, &theReceiver, nullptr));
    pumpFrames(1);
    // Four 0x90C8 requests: three answered busy and the one that succeeded.
    EXPECT_EQ(requests(0x90C8).size(), 4);
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
}

TEST_F(NkCapture, EveryPictureTakenEndsInExactlyOneCompletion)
{
    const struct Case
    {
        const char* what;
        const char* fault;
        bool picture;
    } cases[] = {
        {"the object's size cannot be read", "ptp.escape.1008", false},
        {"a size beyond any picture", "ptp.oversized.1008", false},
        {"a part without data", "ptp.short.101b", false},
        {"a part that fails", "ptp.escape.101b", false},
        {"a part longer than the rest", "ptp.oversized.101b", true},
        {"the thread cannot reach the camera", "ptp.getChannel", false},
        {"the thread cannot open a session", "ptp.session", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        connectBytes();
        QSignalSpy done(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
        VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        ASSERT_TRUE(driver().takePicture(0, false));
        ASSERT_TRUE(done.wait(10000));
        // The short wait and delivery give any second completion the chance to arrive and be
        // counted.
        QTest::qWait(20);
        deliver();
        EXPECT_EQ(done.count(), 1);
        if (c.picture) {
            EXPECT_TRUE(isRed(QImage::fromData(theBytes))) << "only the rest of the object was copied";
        } else {
            EXPECT_TRUE(theBytes.isEmpty());
            // The second argument of a failed completion is a size of 0.
            EXPECT_EQ(done[0][1].toUInt(), 0u);
        }
        VnDeviceWorld::instance().clearFaults();
        theDriver.reset();
    }
}

TEST_F(NkCapture, APictureWhileOneDownloadsIsRefused)
{
    open();
    QSignalSpy done(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    // Holding transfers keeps the first download running, so the second picture meets it.
    VnPtpSimulation::holdTransfers(true);
    ASSERT_TRUE(driver().takePicture(0, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver().isTransferRunning(); }, 5000));
    // Requests are cleared so the refusal is shown by no new capture request.
    VnPtpSimulation::clearRequests(kCamera);
    EXPECT_FALSE(driver().takePicture(0, false));
    EXPECT_TRUE(requests(0x90C0).isEmpty()) << "no capture sent";
    VnPtpSimulation::holdTransfers(false);
    ASSERT_TRUE(done.wait(10000));
    QTest::qWait(20);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(driver().takePicture(0, false)) << "the next picture once it is done";
    ASSERT_TRUE(done.wait(10000));
}

} // namespace

namespace {

TEST_F(NkCapture, AFreeRunningCameraStreamsUntilStopped)
{
    VnAppError error;
    // This configuration replaces SetUp's stepped clock with a free one, so a camera with a 10 ms
    // interval streams without pumping.
    ASSERT_TRUE(VnDeviceWorld::instance().configure(
        R"({"clock": "free", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]},
            "cameras": {"ptp": [{"name": "COOLPIX P6000", "minInterval": 10}]}})",
        error));
    open();
    ASSERT_TRUE(driver().setLiveVideo(0, true, &theReceiver, nullptr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return theReceiver.frames() >= 3; }, 10000));
    EXPECT_TRUE(isRed(theReceiver.last()));
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    deliver();
    // After the stop and a delivery, the frame count must stay the same over 50 ms.
    const int shown = theReceiver.frames();
    QTest::qWait(50);
    EXPECT_EQ(theReceiver.frames(), shown) << "nothing after the stop";
}

} // namespace
