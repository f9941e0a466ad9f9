// Live view, hold, pictures and the records the camera library is handed: what each acquisition
// asks for, how a failure on the way is answered, automatic exposure around a picture, the
// camera's notices, and one camera open at a time.
#include "PravikTestSupport.h"

#include "DeviceFixtures.h"
#include "VnLiveViewThread.h"
#include "VnProgresDevice.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace PravikTest;

namespace {
// Before each test the first camera is active and the picture listener is attached to the driver.
class ProgresLive : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        activateFirst();
        // The listener must be attached before any picture is requested, or the answer would be
        // missed.
        thePictures.listen(theDriver);
    }
    Pictures thePictures;
};

// The received calls are searched from the newest, so the record returned is the latest one made
// through that call; if none is found, a failure is logged and a default record is returned.
MexAcqParams lastRecord(MexJCamSimulation::Received::Call aCall)
{
    const QList<MexJCamSimulation::Received> received = MexJCamSimulation::received();
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->call == aCall)
            return it->params;
    ADD_FAILURE() << "no record through that call";
    return MexAcqParams();
}
} // namespace

// Every acquisition hands the library a record of the right kind that says what it wants; a size
// query names no callback.
TEST_F(ProgresLive, TheRecordsTheLibraryReceives)
{
    // A balance of (2, 1, 1) is not neutral, so every expected record below carries whiteBalance
    // 1.
    theDriver->settings().setWhiteBalance(2.0, 1.0, 1.0); // not neutral: applied
    theDriver->settings().regionLeft = 8;
    theDriver->settings().regionTop = 4;
    theDriver->settings().regionRight = 40;
    theDriver->settings().regionBottom = 28;
    theDriver->settings().snapshotFormat = ProgresSettings::EightBits;
    using Call = MexJCamSimulation::Received::Call;
    struct Case
    {
        const char* what;
        std::function<void()> act;
        Call call;
        MexAcqParams expected;
        bool callback;
    };
    // right and bottom are exclusive, left plus width; expected and received records are compared
    // as inclusive QRects below.
    auto record = [](int aLive, int aMode, QRect aRect, int aFull, int aFormat, quint32 aUser) {
        MexAcqParams params;
        params.live = aLive;
        params.mode = aMode;
        params.left = aRect.left();
        params.top = aRect.top();
        params.right = aRect.left() + aRect.width();
        params.bottom = aRect.top() + aRect.height();
        params.whiteBalance = 1;
        params.fullSnapshot = aFull;
        params.format = aFormat;
        params.userValue = aUser;
        return params;
    };
    // The stored region runs from (8, 4) to (40, 28): 32 by 24 inside the 64 by 48 sensor.
    const QRect region(8, 4, 32, 24);
    const QRect sensor(0, 0, 64, 48);
    // Live and picture both use the stored region, and only the picture asks for a full snapshot.
    // The preview snapshot reads the whole sensor and carries the user value 2 it was given. The
    // size query returns the region's 32 by 24 and names no callback.
    const Case cases[] = {
        {"live", [&] { startLive(); }, Call::Acquire, record(1, 1, region, 0, 219, 1), true},
        {"picture", [&] { theDriver->takePicture(theCamera, false); }, Call::Acquire, record(0, 1, region, 1, 4, 0),
         true},
        {"preview snapshot", [&] { theDriver->prepareAcqParameters(false, 2, 4); }, Call::AcquisitionInfo,
         record(0, 1, sensor, 0, 4, 2), true},
        {"size query", [&] { EXPECT_EQ(theDriver->getImageSize(theCamera), QSize(32, 24)); }, Call::AcquisitionInfo,
         record(0, 1, region, 0, 4, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MexJCamSimulation::clearReceived();
        c.act();
        const MexAcqParams got = lastRecord(c.call);
        EXPECT_EQ(got.kind, 0x56303032u);
        EXPECT_EQ(got.size, 100u);
        EXPECT_EQ(got.live, c.expected.live);
        EXPECT_EQ(got.mode, c.expected.mode);
        EXPECT_EQ(QRect(QPoint(got.left, got.top), QPoint(got.right - 1, got.bottom - 1)),
                  QRect(QPoint(c.expected.left, c.expected.top), QPoint(c.expected.right - 1, c.expected.bottom - 1)));
        EXPECT_EQ(got.whiteBalance, c.expected.whiteBalance);
        EXPECT_EQ(got.fullSnapshot, c.expected.fullSnapshot);
        EXPECT_EQ(got.format, c.expected.format);
        EXPECT_EQ(got.userValue, c.expected.userValue);
        EXPECT_EQ(got.callback != nullptr, c.callback);
    }
    // A balance of 1.005 is counted as neutral, and the record then leaves white balance off.
    theDriver->settings().setWhiteBalance(1.0, 1.005, 1.0);
    theDriver->prepareAcqParameters(false, 0, 4);
    EXPECT_EQ(lastRecord(Call::AcquisitionInfo).whiteBalance, 0) << "a neutral balance is not applied";
    theDriver->settings().mode = 2;
    theDriver->prepareAcqParameters(false, 0, 0);
    const MexAcqParams other = lastRecord(Call::AcquisitionInfo);
    // With left and top at 0, right and bottom equal width and height, so this four-argument QRect
    // compares against the sensor.
    EXPECT_EQ(QRect(other.left, other.top, other.right, other.bottom), sensor) << "other modes read the whole sensor";
}

TEST_F(ProgresLive, FramesReachTheReceiverNumberedAndColoured)
{
    // A solid red scene on a 64 by 48 colour camera; reconfiguring means the camera has to be
    // activated again.
    configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "properties": {"id": 4294967297}}])",
              R"({"kind": "solid", "colour": [1, 0, 0]})");
    activateFirst();
    startLive();
    deliver(3, 3);
    for (const auto& frame : theReceiver.frames) {
        ASSERT_EQ(frame.image.size(), QSize(64, 48));
        const QColor pixel = frame.image.pixelColor(10, 10);
        EXPECT_GT(pixel.red(), 150) << "red arrives as red";
        EXPECT_LT(pixel.blue(), 30);
    }
    theDriver->settings().postProcessing = ProgresSettings::AutoContrast;
    deliver(1, 4);
    EXPECT_GT(theReceiver.frames.back().image.pixelColor(10, 10).red(), 150) << "and with automatic contrast";
    // With automatic contrast the blue bound is looser than without it (60 instead of 30).
    EXPECT_LT(theReceiver.frames.back().image.pixelColor(10, 10).blue(), 60);
    EXPECT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_FALSE(MexJCamSimulation::isAcquiring(theDriver->getOpenId()));
}

// Holding pauses the frames while the camera goes on; one resume undoes two holds.
TEST_F(ProgresLive, HoldTwiceResumeOnce)
{
    startLive();
    deliver(1, 1);
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    EXPECT_TRUE(theDriver->isHeld());
    // The camera produces both frames (pump returns 2), and posted events are flushed so any frame
    // that got through would be counted.
    ASSERT_EQ(world().pump(2), 2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theReceiver.frames.size(), 1u) << "held frames are dropped";
    EXPECT_TRUE(MexJCamSimulation::isAcquiring(theDriver->getOpenId()));
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_TRUE(theDriver->isLive());
    deliver(1, 2);

    // A picture while held: the hold is released, live view stops and stays off.
    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    ASSERT_TRUE(theDriver->takePicture(theCamera, false));
    EXPECT_FALSE(theDriver->isHeld());
    EXPECT_FALSE(theDriver->isLive());
    deliverSnapshot();
    ASSERT_EQ(thePictures.received.size(), 1u);
    EXPECT_FALSE(thePictures.received[0].isNull());

    EXPECT_TRUE(theDriver->holdLiveVideo(theCamera, false));
    EXPECT_FALSE(theDriver->isLive()) << "resuming a live view that was never held starts nothing";
}

// With debug messages on, the search and the camera's make are logged; failures name the camera.
TEST_F(ProgresLive, WhatTheLogSays)
{
    // The capture collects log lines while debug messages are on. The camera is deactivated before
    // the lists change, and an empty list gives the zero-cameras line.
    DeviceFixtures::LogCapture log;
    theDriver->setDebugMessages(true);
    theDriver->activateDevice(theCamera, false);
    configure("[]");
    EXPECT_TRUE(theDriver->enumeratePhotoDevices().isEmpty());
    configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "properties": {"id": 4294967297}}])");
    activateFirst();
    // The fault makes the acquisition-info call fail, so the size is 0 by 0 and the log names the
    // device and the call.
    world().injectFault(QStringLiteral("mexjcam.acqinfo"));
    EXPECT_EQ(theDriver->getImageSize(theCamera), QSize(0, 0));
    theDriver->setDebugMessages(false);
    const QStringList lines = log.lines();
    // Each expected text only has to appear inside some line; on failure the whole log is printed.
    for (const char* text :
         {"0 ProGres cameras found.", "1 ProGres cameras found.", "Found camera 0, id - 1", "Color camera",
          "SensorX: 64", "SensorY: 48", "BitDepth: 12", "Device: ProgRes C5 mexGetAcquisitionInfo()"}) {
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [text](const QString& aLine) { return aLine.contains(QLatin1String(text)); });
        EXPECT_TRUE(found) << text << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
}

// A snapshot is taken with automatic exposure off; it comes back on with the picture, whether
// the picture came or failed.
TEST_F(ProgresLive, AutomaticExposureOffDuringAPictureAndBackAfter)
{
    struct Case
    {
        const char* what;
        const char* fault;
        bool image;
    };
    // The second case faults the callback, so the picture comes back null but is still answered.
    const Case cases[] = {{"picture", nullptr, true}, {"failed picture", "mexjcam.callback", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        thePictures.received.clear();
        ASSERT_TRUE(theDriver->settings().setAutoExposure(true));
        if (c.fault)
            world().injectFault(QString::fromLatin1(c.fault));
        ASSERT_TRUE(theDriver->takePicture(theCamera, false));
        // Right after the request the camera's automatic exposure is off and the driver marks it
        // suspended; delivery turns both back.
        EXPECT_FALSE(cameraValues().autoExposure);
        EXPECT_TRUE(theDriver->isAutoExposureSuspended());
        deliverSnapshot();
        ASSERT_EQ(thePictures.received.size(), 1u) << "every picture request is answered once";
        EXPECT_EQ(!thePictures.received[0].isNull(), c.image);
        EXPECT_TRUE(cameraValues().autoExposure);
        EXPECT_TRUE(theDriver->settings().autoExposure);
        EXPECT_FALSE(theDriver->isAutoExposureSuspended());
    }
}

// Where the library cannot deliver, the driver does not ask it to: the old buffers never meet a
// record of larger images, and the caller hears of it.
TEST_F(ProgresLive, NothingIsAcquiredThatCannotBeDelivered)
{
    // Live view runs once and is stopped, so the buffers of that run exist before each failing
    // request.
    startLive();
    deliver(1, 1);
    theDriver->setLiveVideo(theCamera, false, nullptr, nullptr);
    struct Case
    {
        const char* what;
        const char* fault;
        std::function<bool()> act;
    };
    // A fault at either library step, for live view and for a picture alike, must make the request
    // return false, leave nothing acquiring and set the error text.
    const Case cases[] = {
        {"live, no acquisition information", "mexjcam.acqinfo",
         [&] { return theDriver->setLiveVideo(theCamera, true, &theReceiver, nullptr); }},
        {"picture, no acquisition information", "mexjcam.acqinfo",
         [&] { return theDriver->takePicture(theCamera, false); }},
        {"live, acquisition refused", "mexjcam.acquire",
         [&] { return theDriver->setLiveVideo(theCamera, true, &theReceiver, nullptr); }},
        {"picture, acquisition refused", "mexjcam.acquire", [&] { return theDriver->takePicture(theCamera, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MexJCamSimulation::clearReceived();
        world().injectFault(QString::fromLatin1(c.fault));
        EXPECT_FALSE(c.act());
        EXPECT_FALSE(theDriver->isLive());
        EXPECT_FALSE(MexJCamSimulation::isAcquiring(theDriver->getOpenId()));
        QString text;
        EXPECT_TRUE(theDriver->isError(text));
        EXPECT_EQ(text, QStringLiteral("Undefined error."));
    }
    // Queued notices are flushed so a wrong picture answer from any case would show up here.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(thePictures.received.empty()) << "a refused picture is not answered as if it came";
}

TEST_F(ProgresLive, SixteenBitPicturesAndTheirDepth)
{
    // Full depth gives 16-bit pictures, still delivered at the 64 by 48 sensor size.
    theDriver->settings().snapshotFormat = ProgresSettings::FullDepth;
    ASSERT_TRUE(theDriver->takePicture(theCamera, false));
    deliverSnapshot();
    ASSERT_EQ(thePictures.received.size(), 1u);
    EXPECT_EQ(thePictures.received[0].size(), QSize(64, 48));
    EXPECT_FALSE(theDriver->isLive()) << "live view stays off after a picture";
}

// Notices come on the library's thread; the driver passes them on from the GUI thread with the
// camera's index (the open camera's for a lost one).
TEST_F(ProgresLive, NoticesGiveConnectAndDisconnectWithTheIndex)
{
    QSignalSpy connected(theDriver, &VnPhotoDeviceDriver::signalPhotoDeviceConnected);
    QSignalSpy disconnected(theDriver, &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    VnWorldCameraConfig second = MexJCamSimulation::defaultCamera();
    second.name = QStringLiteral("ProgRes MF");
    second.sensorWidth = 32;
    second.sensorHeight = 24;
    // The low half of 0x500000007 is 7, which is the index the disconnect reports.
    second.properties.insert(QStringLiteral("id"), 0x500000007ull);
    world().plugCamera(second);
    // The wait runs the event loop for up to 5 seconds, and the notice from the library's thread
    // arrives through it.
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(world().unplugCamera(MexJCamSimulation::Library, QStringLiteral("ProgRes MF")));
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_EQ(disconnected.takeFirst().at(0).toInt(), 7) << "the id's low half";
    ASSERT_TRUE(world().unplugCamera(MexJCamSimulation::Library, QStringLiteral("ProgRes C5")));
    ASSERT_TRUE(disconnected.wait(5000));
    // The camera that was open is reported by the index the test activated.
    EXPECT_EQ(disconnected.takeFirst().at(0).toInt(), theCamera) << "a lost open camera is the open one";
}

// Activating another camera closes the first; deactivating waits for the live-view thread, so a
// quick activation again has live view at once.
TEST_F(ProgresLive, OneCameraOpenAndQuickReactivation)
{
    configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "properties": {"id": 4294967297}},
                  {"name": "ProgRes MF", "sensor": [32, 24], "colour": false, "properties": {"id": 4294967298}}])");
    const QMap<QString, int> cameras = theDriver->enumeratePhotoDevices();
    ASSERT_EQ(cameras.size(), 2);
    ASSERT_TRUE(theDriver->activateDevice(cameras.value("ProgRes C5"), true));
    // Activating the second camera closes the first; the open id is then the MF camera's
    // 4294967298.
    ASSERT_TRUE(theDriver->activateDevice(cameras.value("ProgRes MF"), true));
    EXPECT_EQ(MexJCamSimulation::openCameras(), 1);
    EXPECT_EQ(theDriver->getOpenId(), 4294967298ull);
    theCamera = cameras.value("ProgRes MF");

    // Three quick rounds of deactivating and activating: each time the live-view thread has
    // finished before activation, and a frame of the MF camera's 32 by 24 arrives.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
        EXPECT_FALSE(theDriver->liveViewThread()->isRunning());
        ASSERT_TRUE(theDriver->activateDevice(theCamera, true));
        startLive();
        const size_t before = theReceiver.frames.size();
        deliver(1, before + 1);
        EXPECT_EQ(theReceiver.frames.back().image.size(), QSize(32, 24));
    }

    // A new search while live view runs (a camera plugged in) closes the camera and ends live view.
    theDriver->enumeratePhotoDevices();
    EXPECT_EQ(MexJCamSimulation::openCameras(), 0);
    EXPECT_FALSE(theDriver->isLive());
    ASSERT_TRUE(theDriver->activateDevice(theCamera, true));
    startLive();
    const size_t before = theReceiver.frames.size();
    deliver(1, before + 1);
}
