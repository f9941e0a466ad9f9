// The Canon EOS driver's cameras: enumeration, activation with the model's settings, the library's
// object and state events, keeping the camera awake, capabilities and errors.
#include "ReflexaTestSupport.h"
#include "VnDeviceWorld.h"

#include <QFile>

#include <QSignalSpy>

namespace {

using ReflexaTest::DriverTest;
using ReflexaTest::kCamera;

using CnEDDriver = DriverTest;

// Each case reconfigures the world, clears the log, and may arm one fault before enumerating. The
// list is then released, faults cleared, and every reference must be back. A nameless camera at
// index 0 is skipped while the 40D keeps index 1. Two cameras with the same description leave one
// entry, whose index is 1.
TEST_F(CnEDDriver, EnumerationListsTheCamerasUpToAFailure)
{
    struct Case
    {
        const char* name;
        QByteArray cameras; // the world's "edsdk" list (empty: the default camera)
        const char* fault;  // injected once
        QMap<QString, int> expected;
        const char* logged; // "" nothing
        bool error;         // a call failed: isError tells
    };
    // Two cameras are used for the child and information faults, so the failing camera at index 0
    // has another after it; neither is listed.
    const QByteArray two = R"([{"name": "Canon EOS 450D"}, {"name": "Canon EOS 40D"}])";
    const Case cases[] = {
        {"the default camera", "", nullptr, {{kCamera, 0}}, "", false},
        {"no camera",
         "[]",
         nullptr,
         {},
         "Device:unknown EdsGetChildCount failed. Number of cameras connected: 0",
         false},
        {"library does not start", "", "edsdk.initialize", {}, "EdsInitializeSDK failed.", true},
        {"no list", "", "edsdk.list", {}, "EdsGetCameraList failed.", true},
        {"no count", "", "edsdk.count", {}, "EdsGetChildCount failed. Number of cameras connected: 0", true},
        {"the first child fails", two, "edsdk.child", {}, "EdsGetChildAtIndex failed with index: 0", true},
        {"no device information", two, "edsdk.info", {}, "EdsGetDeviceInfo failed with device 0", true},
        {"a camera without a name is skipped",
         R"([{"name": "nameless", "properties": {"description": ""}}, {"name": "Canon EOS 40D"}])",
         nullptr,
         {{QStringLiteral("Canon EOS 40D"), 1}},
         "Retrieving name failed with device 0",
         false},
        {"same description: the later index",
         R"([{"name": "Canon EOS 450D"}, {"name": "Canon EOS 450D"}])",
         nullptr,
         {{kCamera, 1}},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.cameras);
        clearLog();
        if (c.fault)
            VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        EXPECT_EQ(driver().enumeratePhotoDevices(), c.expected);
        // Every row has a non-null text, and an empty one skips the log check.
        if (*c.logged) {
            EXPECT_TRUE(logged(QLatin1String(c.logged))) << log().join(QLatin1Char('\n')).toStdString();
        }
        QString text;
        // isError tells whether a library call failed during this enumeration.
        EXPECT_EQ(driver().isError(text), c.error);
        driver().releasePhotoDevices();
        VnDeviceWorld::instance().clearFaults();
        EXPECT_EQ(EdsSimulation::liveReferences(), 0) << "the list and every camera given back";
    }
}

// The map holds one name with index 1, but each index still has its own distinct camera, and index
// 0 can be activated even though it is not in the map.
TEST_F(CnEDDriver, CamerasOfOneDescriptionKeepTheirOwnIndices)
{
    configure(R"([{"name": "Canon EOS 450D"}, {"name": "Canon EOS 450D"}])");
    EXPECT_EQ(driver().enumeratePhotoDevices(), (QMap<QString, int>{{kCamera, 1}}));
    EXPECT_NE(driver().cameraOf(0), nullptr);
    EXPECT_NE(driver().cameraOf(1), nullptr);
    EXPECT_NE(driver().cameraOf(0), driver().cameraOf(1));
    EXPECT_TRUE(driver().activateDevice(0, true));
    EXPECT_EQ(driver().getActiveIndex(), 0);
}

// Activating index 1 while index 0 is open closes index 0's session first. A later state event
// 0x301 from that camera brings no disconnection signal.
TEST_F(CnEDDriver, ActivatingAnotherCameraClosesTheOpenSessionFirst)
{
    configure(R"([{"name": "Canon EOS 40D"}, {"name": "Canon EOS 450D"}])");
    ASSERT_EQ(driver().enumeratePhotoDevices().size(), 2);
    ASSERT_TRUE(driver().activateDevice(0, true));
    ASSERT_TRUE(driver().activateDevice(1, true));
    EXPECT_FALSE(EdsSimulation::isSessionOpen(QStringLiteral("Canon EOS 40D")));
    EXPECT_TRUE(EdsSimulation::isSessionOpen(kCamera));
    EXPECT_EQ(driver().getActiveIndex(), 1);

    // The first camera's shut-down is no longer heard as the active camera's.
    QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    EdsSimulation::sendStateEvent(QStringLiteral("Canon EOS 40D"), 0x301, 0);
    deliver();
    EXPECT_EQ(gone.count(), 0);
}

// Each case destroys the driver and deletes the file before open(), so activation reads only this
// case's record. LiveViewAF="2" reads as on, TransferViaCard="yes" reads as off, and missing
// attributes read as off. Deactivating closes the session and sets the active index to -1.
TEST_F(CnEDDriver, ActivationReadsTheModelsFlags)
{
    struct Case
    {
        const char* name;
        QByteArray attributes; // of the "Data" element; empty: no file
        bool liveViewAF, transferViaCard;
    };
    const Case cases[] = {
        {"no file", "", false, false},
        {"2 is on, yes is off", R"(LiveViewAF="2" TransferViaCard="yes")", true, false},
        {"0 and 1", R"(LiveViewAF="0" TransferViaCard="1")", false, true},
        {"missing attributes are 0", R"(Other="1")", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theDriver.reset();
        QFile::remove(theSettings.filePath(QStringLiteral("ScCameras.ini")));
        if (!c.attributes.isEmpty())
            writeSettings(c.attributes);
        open();
        EXPECT_EQ(driver().getLiveViewAF(), c.liveViewAF);
        EXPECT_EQ(driver().getTransferViaCard(), c.transferViaCard);
        EXPECT_TRUE(EdsSimulation::isSessionOpen(kCamera));
        EXPECT_TRUE(driver().activateDevice(0, false));
        EXPECT_FALSE(EdsSimulation::isSessionOpen(kCamera));
        EXPECT_EQ(driver().getActiveIndex(), -1);
    }
}

// Cases with on=false activate first and make the deactivation fail. Each failure is logged with
// the prefix "Device:Canon EOS 450D " and reported by isError as "Canon ED error.".
TEST_F(CnEDDriver, AFailingActivationStepStopsIt)
{
    struct Case
    {
        const char* fault;
        bool on;
        const char* logged;
    };
    const Case cases[] = {
        {"edsdk.objectHandler", true, "EdsSetObjectEventHandler failed."},
        {"edsdk.stateHandler", true, "EdsSetCameraStateEventHandler failed."},
        {"edsdk.openSession", true, "EdsOpenSession failed."},
        {"edsdk.objectHandler", false, "EdsSetObjectEventHandler (unregister callback) failed."},
        {"edsdk.closeSession", false, "EdsCloseSession failed."},
    };
    ASSERT_EQ(driver().enumeratePhotoDevices().size(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        if (!c.on) {
            ASSERT_TRUE(driver().activateDevice(0, true));
        }
        clearLog();
        VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        EXPECT_FALSE(driver().activateDevice(0, c.on));
        EXPECT_TRUE(logged(QStringLiteral("Device:Canon EOS 450D ") + QLatin1String(c.logged)));
        QString text;
        EXPECT_TRUE(driver().isError(text));
        EXPECT_EQ(text, QStringLiteral("Canon ED error."));
        VnDeviceWorld::instance().clearFaults();
        // The result is ignored; this only makes sure the next case starts with the camera closed.
        driver().activateDevice(0, false);
    }
    EXPECT_FALSE(driver().activateDevice(5, true)) << "no camera at that index";
}

// The possibilities value is 0x1E before the first activation and 0x1F from then on, one more bit.
// It survives deactivation and returns to 0x1E only after releasePhotoDevices.
TEST_F(CnEDDriver, CapabilitiesGainLiveViewWithTheFirstActivation)
{
    ASSERT_EQ(driver().enumeratePhotoDevices().size(), 1);
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x1E);
    ASSERT_TRUE(driver().activateDevice(0, true));
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x1F);
    ASSERT_TRUE(driver().activateDevice(0, false));
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x1F);
    driver().releasePhotoDevices();
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x1E);
}

// Both state events are sent before a single delivery, yet the commands with status 0 and code 1
// number two, one per event. The log shows the event as 771, which is 0x303 in decimal.
TEST_F(CnEDDriver, EachShutDownWarningKeepsTheCameraAwakeOnce)
{
    open();
    EdsSimulation::sendStateEvent(kCamera, 0x303, 0);
    EdsSimulation::sendStateEvent(kCamera, 0x303, 0);
    deliver();
    int extends = 0;
    for (const EdsSimulation::Command& command : EdsSimulation::commands(kCamera))
        extends += !command.status && command.code == 1 ? 1 : 0;
    EXPECT_EQ(extends, 2);
    EXPECT_TRUE(logged(QStringLiteral("in stateCallbackEvent() anEvent: 771")));
}

// The disconnection signal carries the active index, here 1. In the second part the event is
// flushed but not delivered until after deactivation, so it arrives with no camera active and
// carries -1.
TEST_F(CnEDDriver, AShutDownIsTheActiveCamerasDisconnection)
{
    configure(R"([{"name": "Canon EOS 40D"}, {"name": "Canon EOS 450D"}])");
    ASSERT_EQ(driver().enumeratePhotoDevices().value(kCamera), 1);
    ASSERT_TRUE(driver().activateDevice(1, true));
    QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    EdsSimulation::sendStateEvent(kCamera, 0x301, 0);
    deliver();
    ASSERT_EQ(gone.count(), 1);
    EXPECT_EQ(gone[0][0].toInt(), 1);

    // The camera shuts down while it is being closed: no camera is active when the news arrives.
    EdsSimulation::sendStateEvent(kCamera, 0x301, 0);
    EdsSimulation::flushEvents();
    ASSERT_TRUE(driver().activateDevice(1, false));
    deliver();
    ASSERT_EQ(gone.count(), 2);
    EXPECT_EQ(gone[1][0].toInt(), -1);
}

// Object event 0x208, with no transfer waiting for it, cancels the item and gives its reference
// back without a transfer signal. Event 0x201 is only logged, as 513 (its decimal value), and
// cancels nothing.
TEST_F(CnEDDriver, AnItemNobodyWaitsForIsCancelledAndGivenBack)
{
    open();
    const int held = EdsSimulation::liveReferences();
    QSignalSpy transfer(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    EdsSimulation::sendObjectEvent(kCamera, 0x208);
    deliver();
    EXPECT_EQ(EdsSimulation::cancelledItems(kCamera), 1);
    EXPECT_EQ(EdsSimulation::liveReferences(), held);
    EXPECT_FALSE(driver().isTransferRunning());
    EXPECT_EQ(transfer.count(), 0);

    // Other object events only tell; their references go back at once.
    EdsSimulation::sendObjectEvent(kCamera, 0x201);
    deliver();
    EXPECT_EQ(EdsSimulation::liveReferences(), held);
    EXPECT_EQ(EdsSimulation::cancelledItems(kCamera), 1);
    EXPECT_TRUE(logged(QStringLiteral("in objectCallbackEvent() anEvent: 513")));
}

// The event is flushed, so its item is posted, but it is never delivered before the driver goes.
TEST_F(CnEDDriver, EventsStillOnTheirWayWhenTheDriverGoesGiveTheirItemsBack)
{
    open();
    EdsSimulation::sendObjectEvent(kCamera, 0x204);
    EdsSimulation::flushEvents();
    theDriver.reset(); // the posted item event is dropped with the driver; TearDown counts references
}

} // namespace
