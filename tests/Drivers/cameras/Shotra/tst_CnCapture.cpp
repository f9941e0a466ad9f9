// Live view, the camera's monitor and video output, and pictures of the Canon PS driver, on a
// stepped world and a hand-moved release clock.
#include "PrsdkSimulation.h"
#include "ShotraTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnPtpData.h"

#include <QSignalSpy>
#include <QTimer>

namespace {

using namespace ShotraTest;

// Adds a record of the driver's completed pictures. Each completion appends one entry, and an
// entry is empty when no picture came.
class CnCapture : public DriverTest
{
protected:
    // Spies on completions, copying the bytes (they live only during the emission).
    void watchPictures()
    {
        QObject::connect(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete, &driver(),
                         [this](const unsigned char* aData, unsigned int aSize) {
                             // A null pointer or a size of 1 or less is recorded as an empty
                             // QByteArray, so a failed download still counts as one completion.
                             thePictures.append(aData && aSize > 1
                                                    ? QByteArray(reinterpret_cast<const char*>(aData), int(aSize))
                                                    : QByteArray());
                         });
    }
    bool awaitPictures(int aCount)
    {
        // Uses >= so that extra completions do not make the wait fail.
        return deliverUntil([&] { return thePictures.size() >= aCount; });
    }
    // Runs anAction from inside the release's wait, as the camera's events arrive there.
    static void duringTheWait(std::function<void()> anAction) { QTimer::singleShot(0, std::move(anAction)); }
    // Live frames: pump one and let it reach its receiver.
    static void pumpFrame() { ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1); }

    QList<QByteArray> thePictures;
};

TEST_F(CnCapture, LiveViewAgainRestartsTheViewfinderForTheNewReceiver)
{
    open();
    LiveReceiver first;
    LiveReceiver second;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &first, nullptr));
    pumpFrame();
    ASSERT_TRUE(deliverUntil([&] { return first.frames() == 1; }));
    EXPECT_TRUE(isRed(first.last())) << "red stays red";
    // Viewfinder frames arrive at 320×240.
    EXPECT_EQ(first.last().size(), QSize(320, 240));

    ASSERT_TRUE(driver().setLiveVideo(0, true, &second, nullptr));
    // frameShown() was never called for the first frame, so the preview flag stayed set until this
    // restart cleared it.
    EXPECT_FALSE(driver().isPreviewProcessing()) << "a restart forgets the frame in flight";
    pumpFrame();
    ASSERT_TRUE(deliverUntil([&] { return second.frames() == 1; }));
    EXPECT_EQ(first.frames(), 1) << "nothing reaches the old receiver";

    ASSERT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    EXPECT_FALSE(PrsdkSimulation::viewFinderRunning(kCamera));
}

TEST_F(CnCapture, TheMonitorRunsTheViewfinderBeforeLiveViewDoes)
{
    open();
    ASSERT_TRUE(driver().switchLCD(0, true));
    EXPECT_TRUE(PrsdkSimulation::viewFinderRunning(kCamera)) << "the idle viewfinder feeds the monitor";
    EXPECT_TRUE(driver().isLCDOn(0));
    // open() cleared the record, so this holds only the monitor's write; video on and monitor off
    // later add 2 and 3.
    EXPECT_EQ(written(0xD036), QList<quint32>{1});
    // No live receiver is set, so the frame reaches nobody and the preview flag stays clear.
    pumpFrame(); // to nobody
    EXPECT_FALSE(driver().isPreviewProcessing());

    LiveReceiver receiver;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    pumpFrame();
    ASSERT_TRUE(deliverUntil([&] { return receiver.frames() == 1; }));

    ASSERT_TRUE(driver().switchVideo(0, true));
    EXPECT_FALSE(driver().isLCDOn(0));
    ASSERT_TRUE(driver().switchLCD(0, false));
    EXPECT_EQ(written(0xD036), (QList<quint32>{1, 2, 3}));
    EXPECT_TRUE(PrsdkSimulation::viewFinderRunning(kCamera)) << "the monitor off leaves the viewfinder running";
    ASSERT_TRUE(driver().activateDevice(0, false));
    // Deactivation stops the viewfinder even though the monitor had started it.
    EXPECT_FALSE(PrsdkSimulation::viewFinderRunning(kCamera)) << "a disconnected camera sends no frames";
    ASSERT_TRUE(driver().activateDevice(0, true));
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr)) << "live view again after an activation";
}

TEST_F(CnCapture, LiveViewAndTheMonitorNeedAnActivatedCameraTheVideoOutputAsksTheCamera)
{
    // Listed but never activated, so each call below must fail.
    ASSERT_EQ(enumerate().size(), 1);
    LiveReceiver receiver;
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        QString logLine; // empty: refused without asking the camera
    };
    const Case cases[] = {
        {"live view", [&] { return driver().setLiveVideo(0, true, &receiver, nullptr); }, QString()},
        {"monitor", [&] { return driver().switchLCD(0, true); }, QString()},
        {"video output", [&] { return driver().switchVideo(0, true); },
         QStringLiteral("PR_RC_StartViewFinder failed.")},
        {"no such camera", [&] { return driver().switchVideo(4, true); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the lines logged during this call are compared.
        const int linesBefore = int(log().size());
        EXPECT_FALSE(c.call());
        const QString lines = log().mid(linesBefore).join(QLatin1Char('\n'));
        if (c.logLine.isEmpty())
            EXPECT_TRUE(lines.isEmpty()) << lines.toStdString();
        else
            EXPECT_TRUE(lines.contains(c.logLine)) << lines.toStdString();
    }
    EXPECT_FALSE(driver().holdLiveVideo(0, true));
}

TEST_F(CnCapture, FramesWhileTheReceiverIsBusyAreDroppedNotQueued)
{
    open();
    LiveReceiver receiver;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    // Three frames are pumped, but only the first is delivered; the flag stays set until
    // frameShown().
    for (int i = 0; i < 3; ++i)
        pumpFrame();
    ASSERT_TRUE(deliverUntil([&] { return receiver.frames() == 1; }));
    // A further round of events shows that no frame was held back to arrive late.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.frames(), 1) << "one frame in flight";

    // Clears the flag as the camera panel would, so that the next frame is delivered.
    driver().frameShown();
    pumpFrame();
    ASSERT_TRUE(deliverUntil([&] { return receiver.frames() == 2; }));
}

TEST_F(CnCapture, APictureArrivesWholeWithOrWithoutAnAnnouncedSize)
{
    struct Case
    {
        const char* name;
        bool storeOnCard;
        bool header;
        bool tissue; // a picture larger than the first buffer
        // The one value each case expects to see written under code 0xD029.
        quint32 mode;
    };
    const Case cases[] = {
        {"to the computer", false, true, false, 2},
        {"kept on the card", true, true, false, 10},
        {"no size announced", false, false, false, 2},
        {"no size announced, the buffer grows", false, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver is destroyed before reconfiguring, so open() builds a new driver over the new
        // world.
        theDriver.reset();
        configure(QByteArray(), c.tissue);
        open();
        thePictures.clear();
        watchPictures();
        if (!c.header)
            VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.noheader"));
        // The spies are created before takePicture, so signals emitted during the call are
        // counted.
        QSignalSpy ready(&driver(), &VnPhotoDeviceDriver::signalShutterReleaseReady);
        QSignalSpy progress(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferProgress);
        ASSERT_TRUE(driver().takePicture(0, c.storeOnCard));
        EXPECT_EQ(ready.count(), 1);
        EXPECT_EQ(written(0xD029), QList<quint32>{c.mode});
        ASSERT_TRUE(awaitPictures(1));
        const QByteArray expected = PrsdkSimulation::lastPicture(kCamera);
        if (c.tissue)
            ASSERT_GT(expected.size(), 2 * 20480) << "grows twice at least";
        else
            EXPECT_TRUE(isRed(QImage::fromData(thePictures[0], "JPEG"))) << "red arrives red";
        EXPECT_EQ(thePictures[0], expected);
        // Progress must run from 0 to 100 across at least two signals.
        ASSERT_GE(progress.count(), 2);
        EXPECT_EQ(progress.first()[0].toInt(), 0);
        EXPECT_EQ(progress.last()[0].toInt(), 100);
        // The simulated camera holds no objects once the download is finished.
        EXPECT_EQ(PrsdkSimulation::objectsHeld(kCamera), 0);
        VnDeviceWorld::instance().clearFaults();
    }
}

TEST_F(CnCapture, AReleaseWithoutItsPictureFails)
{
    struct Case
    {
        const char* name;
        const char* fault;
        int advanceMs;
        QString message;
    };
    const Case cases[] = {
        {"no answer within ten seconds", "prsdk.noreleased", 10000, QStringLiteral("Shutter release timeout.")},
        {"the camera's release error", "prsdk.releaseerror", 0, QStringLiteral("Shutter release error.")},
        {"the release refused", "prsdk.RC_Release", 0, QStringLiteral("PR_RC_Release failed.")},
        {"the transfer mode refused", "prsdk.SetDevicePropValue", 0, QStringLiteral("PR_SetDevicePropValue failed.")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        // Scheduled before takePicture, so it runs inside the release's wait. Where the release
        // fails before any wait, the timer is still pending, and processEvents below runs it
        // before the next case.
        duringTheWait([&] { theClock->advance(c.advanceMs); });
        QSignalSpy ready(&driver(), &VnPhotoDeviceDriver::signalShutterReleaseReady);
        const int linesBefore = int(log().size());
        EXPECT_FALSE(driver().takePicture(0, false));
        EXPECT_EQ(ready.count(), 0);
        EXPECT_TRUE(log().mid(linesBefore).join(QLatin1Char('\n')).contains(c.message));
        QCoreApplication::processEvents(); // a timer not needed
        VnDeviceWorld::instance().clearFaults();
    }
    // The camera is not busy after any of them.
    watchPictures();
    ASSERT_TRUE(driver().takePicture(0, false));
    ASSERT_TRUE(awaitPictures(1));
    EXPECT_FALSE(thePictures[0].isEmpty());
}

TEST_F(CnCapture, AnEarlierReleasesTimerNeverEndsALaterOne)
{
    open();
    watchPictures();
    ASSERT_TRUE(driver().takePicture(0, false)); // released at once, at time 0
    ASSERT_TRUE(awaitPictures(1));

    // The second release is answered at 10.5 s, past the first one's ten seconds.
    theClock->advance(9500);
    VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.noreleased"));
    const PrCameraHandle noCamera = 0xDEAD;
    duringTheWait([&] {
        theClock->advance(1000);
        // A hand-built event container whose length of 16 matches its bytes: 4+2+2+4+4.
        const QByteArray released = VnPtpData::Writer().put32(16).put16(4).put16(0xC008).put32(0).put32(0x7777).bytes();
        // Delivered straight through the driver's callback under a handle the driver does not
        // hold. The driver still takes it as the second release's answer, at 10500 ms, 1000 ms
        // into that wait.
        VnCnPSDevice::cameraEventCallback(noCamera, &driver(), released.constData());
    });
    EXPECT_TRUE(driver().takePicture(0, false));
    ASSERT_TRUE(awaitPictures(2));
    // The download of that object fails, so the completion carries no bytes.
    EXPECT_TRUE(thePictures[1].isEmpty()) << "the camera holds no picture 0x7777";
}

TEST_F(CnCapture, OnePictureAtATime)
{
    open();
    watchPictures();
    // While the release waits.
    bool second = true;
    // Runs inside the first release's wait; a second release must be refused there.
    duringTheWait([&] { second = driver().takePicture(0, false); });
    ASSERT_TRUE(driver().takePicture(0, false));
    EXPECT_FALSE(second);

    // While its download runs.
    ASSERT_TRUE(awaitPictures(1));
    PrsdkSimulation::holdTransfers(true);
    ASSERT_TRUE(driver().takePicture(0, false));
    // Waits until the held download is actually running before trying to release again.
    ASSERT_TRUE(deliverUntil([] { return PrsdkSimulation::transfersRunning() == 1; }));
    EXPECT_FALSE(driver().takePicture(0, false));
    PrsdkSimulation::holdTransfers(false);
    ASSERT_TRUE(awaitPictures(2));
    EXPECT_FALSE(thePictures[1].isEmpty());
    // Once the held download ends, a release is accepted again.
    EXPECT_TRUE(driver().takePicture(0, false)) << "free again";
    ASSERT_TRUE(awaitPictures(3));
}

TEST_F(CnCapture, AFailingDownloadCompletesWithoutAPicture)
{
    open();
    watchPictures();
    VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.RC_GetReleasedData"));
    ASSERT_TRUE(driver().takePicture(0, false));
    ASSERT_TRUE(awaitPictures(1));
    // The failed fetch still ends with one completion, whose entry is empty.
    EXPECT_TRUE(thePictures[0].isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("Thread command 'PR_RC_GetReleasedData' failed.")));
}

TEST_F(CnCapture, UnpluggingDuringLiveViewOrADownloadLeavesNothingBehind)
{
    for (const bool duringDownload : {false, true}) {
        SCOPED_TRACE(duringDownload ? "download" : "live view");
        // Each pass starts from a fresh world and a new driver, so the first pass leaves nothing
        // behind for the second.
        configure();
        thePictures.clear();
        theDriver.reset();
        open();
        watchPictures();
        LiveReceiver receiver;
        ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
        pumpFrame();
        if (duringDownload) {
            PrsdkSimulation::holdTransfers(true);
            ASSERT_TRUE(driver().takePicture(0, false));
            ASSERT_TRUE(deliverUntil([] { return PrsdkSimulation::transfersRunning() == 1; }));
        }
        QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
        ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(PrsdkSimulation::Library, kCamera));
        // Letting the held transfer go after the unplug makes it end on a camera that has gone.
        PrsdkSimulation::holdTransfers(false);
        ASSERT_TRUE(deliverUntil([&] { return gone.count() > 0; }));
        // The disconnect signal carries the camera's index, 0.
        EXPECT_EQ(gone[0][0].toInt(), 0);
        if (duringDownload) {
            ASSERT_TRUE(awaitPictures(1));
            EXPECT_TRUE(thePictures[0].isEmpty()) << "a picture cut off is no picture";
        }
        // What the director does next.
        driver().releasePhotoDevices();
        EXPECT_TRUE(driver().enumeratePhotoDevices().isEmpty());
        // A second release, with nothing left to release, must keep every counter below at zero.
        driver().releasePhotoDevices();
        EXPECT_EQ(PrsdkSimulation::cameraObjects(), 0);
        EXPECT_EQ(PrsdkSimulation::eventCallbacks(), 0);
        EXPECT_FALSE(PrsdkSimulation::viewFinderRunning(kCamera));
        // Drains the events still posted before the next pass or TearDown.
        QCoreApplication::processEvents();
    }
}

} // namespace
