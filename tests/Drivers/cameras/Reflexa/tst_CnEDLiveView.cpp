// Live view of the Canon EOS driver on a stepped world: frames to the receiver of the latest start,
// a busy receiver, parking around the GUI thread's camera calls, and the camera monitor.
#include "ReflexaTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnPhotoDevice.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

using ReflexaTest::DriverTest;
using ReflexaTest::isRed;
using ReflexaTest::kCamera;
using ReflexaTest::LiveReceiver;

// The camera panel's side of the busy flag.
class BusyFacade : public VnPhotoDevice
{
public:
    explicit BusyFacade(VnPhotoDeviceDriver* aDriver) : VnPhotoDevice(aDriver, 0, kCamera) {}
};

// Runs anAction on the GUI thread just before aTarget handles an event of aType.
class BeforeEvent : public QObject
{
public:
    BeforeEvent(QObject* aTarget, QEvent::Type aType, std::function<void()> anAction)
        : theType(aType), theAction(std::move(anAction))
    {
        aTarget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* anEvent) override
    {
        if (anEvent->type() == theType)
            theAction();
        return false;
    }

private:
    QEvent::Type theType;
    std::function<void()> theAction;
};

class CnEDLiveView : public DriverTest
{
protected:
    static int pump(int aTimeoutMs = 10000) { return VnDeviceWorld::instance().pump(1, aTimeoutMs); }
};

TEST_F(CnEDLiveView, FramesGoToTheReceiverOfTheLatestStartAndArriveRed)
{
    open();
    LiveReceiver first, second;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &first, nullptr));
    EXPECT_TRUE(EdsSimulation::isLive(kCamera)) << "live-view mode on, output to the computer";
    ASSERT_EQ(pump(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.frames() == 1; }, 5000));
    EXPECT_EQ(first.last().size(), QSize(640, 480));
    EXPECT_TRUE(isRed(first.last()));

    ASSERT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    EXPECT_FALSE(driver().isPreviewRunning()) << "joined";
    ASSERT_TRUE(driver().setLiveVideo(0, true, &second, nullptr));
    ASSERT_EQ(pump(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.frames() == 1; }, 5000));
    EXPECT_EQ(first.frames(), 1);
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
}

TEST_F(CnEDLiveView, FramesWaitWhileTheReceiverIsBusy)
{
    open();
    BusyFacade facade(&driver());
    LiveReceiver receiver;
    // Busy before live view starts: a receiver that turned busy only afterwards could meet a
    // thread that had already looked and was on its way to the camera.
    facade.setPreviewIsProcessing(true);
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    EXPECT_EQ(pump(300), 0) << "nothing is fetched while the receiver handles a frame";
    facade.setPreviewIsProcessing(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.frames() == 1; }, 5000)) << "the frame comes once it is free";

    // A frame posted and not yet taken counts as busy too: no queue of frames grows.
    ASSERT_EQ(pump(), 1);
    EXPECT_EQ(pump(300), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.frames() == 3; }, 5000));
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
}

// A stream that cannot be read ends live view: what was read of the last frame still goes to the
// receiver, then the receiver hears that live view ended; a new start runs again.
TEST_F(CnEDLiveView, AStreamThatCannotBeReadPostsItsLastFrameAndEndsLiveView)
{
    struct Case
    {
        const char* fault;
        int lastFrames; // frames posted from the broken read
    };
    open();
    for (const Case& c : {Case{"edsdk.shortRead", 1}, Case{"edsdk.read", 0}}) {
        SCOPED_TRACE(c.fault);
        LiveReceiver receiver;
        ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
        ASSERT_EQ(pump(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.frames() == 1; }, 5000));
        VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        ASSERT_EQ(pump(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.ends() == 1; }, 5000)) << "live view ended, and said so";
        EXPECT_EQ(receiver.frames(), 1 + c.lastFrames);
        EXPECT_EQ(receiver.framesBeforeEnd(), receiver.frames()) << "the end comes after the last frame";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !driver().isPreviewRunning(); }, 5000));

        ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr)) << "started anew";
        ASSERT_EQ(pump(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.frames() == 2 + c.lastFrames; }, 5000));
        EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(receiver.ends(), 1) << "live view switched off is not announced";
    }
}

TEST_F(CnEDLiveView, LiveViewOffWhileParkedEndsTheThread)
{
    open();
    LiveReceiver receiver;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    driver().holdPreview(true);
    EXPECT_TRUE(driver().isPreviewRunning()) << "parked, not ended";
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    EXPECT_FALSE(driver().isPreviewRunning());
    driver().holdPreview(false);
}

TEST_F(CnEDLiveView, EveryCallOfTheGuiThreadParksTheThread)
{
    open();
    LiveReceiver receiver;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    // Frames keep coming, so the thread is downloading most of the time.
    std::atomic<bool> done{false};
    std::thread frames([&done] {
        while (!done)
            VnDeviceWorld::instance().pump(1, 100);
    });
    for (int round = 0; round < 8; ++round) {
        driver().getResolution(0);
        driver().setResolution(0, round % 3);
        driver().setQualityMode(0, 2 + round % 2);
        driver().getBatteryStatus(0);
        driver().setISO(0, 0x50);
        driver().getISO(0);
        driver().getISOValues(0);
        driver().setFocusMode(0, 1);
        driver().getFocusMode(0);
        driver().isLCDOn(0);
        QCoreApplication::processEvents();
    }
    done = true;
    frames.join();
    EXPECT_GT(receiver.frames(), 0);
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    // TearDown: the simulated camera never saw two threads at once.
}

// Events served while the GUI thread waits for live view to park may call the camera themselves
// (a keep-alive, a picture to delete from the card): they wait for the park as well.
TEST_F(CnEDLiveView, ACallOfAnEventServedWhileParkingWaitsForThePark)
{
    open();
    LiveReceiver receiver;
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    const auto keepAlives = [] {
        int count = 0;
        for (const EdsSimulation::Command& command : EdsSimulation::commands(kCamera))
            count += !command.status && command.code == 1 ? 1 : 0;
        return count;
    };
    // The live-view thread in the middle of a step holds its lock; here a stand-in holds it until
    // an event posted while the keep-alive is served arrives: a hold that waits serves it, one that
    // returns at once calls the camera first.
    std::promise<void> locked, release;
    int keepAlivesWhileBusy = -1;
    std::mutex& lock = driver().liveViewLock();
    std::thread busy([&] {
        std::lock_guard held(lock);
        locked.set_value();
        release.get_future().wait();
        keepAlivesWhileBusy = keepAlives();
    });
    locked.get_future().wait();
    BeforeEvent serving(&driver(), VnCnEDDevice::KeepAliveEventType,
                        [&release] { later([&release] { release.set_value(); }); });
    EdsSimulation::sendStateEvent(kCamera, 0x303, 0); // about to shut down: the driver keeps it awake
    EdsSimulation::flushEvents();
    EXPECT_FALSE(driver().isLCDOn(0));
    busy.join();
    EXPECT_EQ(keepAlivesWhileBusy, 0) << "no call while the thread was busy";
    EXPECT_EQ(keepAlives(), 1);
    EXPECT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
}

TEST_F(CnEDLiveView, LiveViewStartsOnlyWithAnActivatedCameraAndAReceiver)
{
    LiveReceiver receiver;
    ASSERT_EQ(driver().enumeratePhotoDevices().size(), 1);
    EXPECT_FALSE(driver().setLiveVideo(0, true, &receiver, nullptr)) << "not activated yet";
    ASSERT_TRUE(driver().activateDevice(0, true));
    EXPECT_FALSE(driver().setLiveVideo(3, true, &receiver, nullptr)) << "no camera";
    EXPECT_FALSE(driver().setLiveVideo(0, true, nullptr, nullptr)) << "no receiver";
    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.setProperty.500"));
    EXPECT_FALSE(driver().setLiveVideo(0, true, &receiver, nullptr));
    EXPECT_TRUE(logged(QStringLiteral("EdsSetPropertyData (OutputDevice PC) failed.")));
    EXPECT_FALSE(driver().isPreviewRunning());
    EXPECT_FALSE(driver().holdLiveVideo(0, true));
    EXPECT_FALSE(driver().switchVideo(0, true));
}

TEST_F(CnEDLiveView, TheMonitorSwitchSetsTheOutputDevice)
{
    open();
    struct Case
    {
        bool on;
        quint32 output;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
        SCOPED_TRACE(c.on);
        EXPECT_TRUE(driver().switchLCD(0, c.on));
        EXPECT_EQ(EdsSimulation::property(kCamera, 0x500), c.output);
        EXPECT_EQ(driver().isLCDOn(0), c.on);
    }
    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.setProperty"));
    EXPECT_FALSE(driver().switchLCD(0, true));
    EXPECT_TRUE(logged(QStringLiteral("EdsSetPropertyData (OutputDevice) failed.")));
    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.getProperty"));
    EXPECT_FALSE(driver().isLCDOn(0));
}

} // namespace
