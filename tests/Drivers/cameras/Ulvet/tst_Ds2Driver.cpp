// The DS-U2 driver's own operations: head classes, the settings element, the resolution list, the
// exposure list's nearest entry, and a failure at each controller call.
#include "UlvetTestSupport.h"

#include "DsDeviceEventHandler.h"
#include "U2ControllerSimulation.h"
#include "VnDs2Device.h"
#include "VnImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace UlvetTest;

namespace {
// The fixture adds nothing to DriverTest.
class Ds2Driver : public DriverTest
{
};
} // namespace

// Of the listed types, 0 and 3 give class 0, and 4 and 5 give class 1. Types 10 and 11 give class
// 2, 6 and 9 give class 1 without colour, and 12 and -1 give -1 with colour. The outputs start at
// 99 and false, so each expectation shows the function wrote them.
TEST(Ds2DriverStatic, HeadClassesFromTheCameraType)
{
    struct Case
    {
        int type, headClass;
        bool colour;
    };
    const Case cases[] = {{0, 0, true},  {3, 0, true},  {4, 1, true},  {5, 1, true},   {10, 2, true},
                          {11, 2, true}, {6, 1, false}, {9, 1, false}, {12, -1, true}, {-1, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int headClass = 99;
        bool colour = false;
        VnDs2Device::classifyHead(c.type, headClass, colour);
        EXPECT_EQ(headClass, c.headClass);
        EXPECT_EQ(colour, c.colour);
    }
}

// A trailing s or S means seconds, so "0.5S" gives 500 ms. A bare number n means 1/n second, so
// "30" gives 33.33 ms and " 2000" gives 0.5 ms. Words, a lone "s", zero and the empty text are
// rejected. The milliseconds are only checked when the text is accepted.
TEST(Ds2DriverStatic, ExposureTexts)
{
    struct Case
    {
        const char* text;
        bool ok;
        double ms;
    };
    const Case cases[] = {{"2s", true, 2000.0}, {"0.5S", true, 500.0}, {"30", true, 1000.0 / 30.0},
                          {" 2000", true, 0.5}, {"Bulb", false, 0.0},  {"s", false, 0.0},
                          {"0", false, 0.0},    {"", false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double ms = -7.0;
        EXPECT_EQ(VnDs2Device::exposureTextMs(QString::fromLatin1(c.text), ms), c.ok);
        if (c.ok) {
            EXPECT_NEAR(ms, c.ms, 1e-9);
        }
    }
}

TEST(Ds2DriverStatic, FrameLengthsAndLayout)
{
    // A 5 x 3 frame: bottom-up rows padded to 4 bytes; the top row is the last in memory.
    struct Case
    {
        const char* what;
        int channels;
        qint64 length;
        bool accepted;
    };
    // Five colour pixels take 15 bytes, padded to a 16-byte row. Mono takes 5 bytes, padded to 8.
    const int w = 5;
    const int h = 3;
    const Case cases[] = {
        {"colour, padded rows", 3, 16 * 3, true},
        {"colour, more padding", 3, 16 * 3 + 3, true},
        {"colour, one byte short", 3, 16 * 3 - 1, false},
        {"colour given four channels", 3, 20 * 3, false},
        {"mono, padded rows", 1, 8 * 3, true},
        {"mono given two channels", 1, 12 * 3, false},
        {"nothing", 3, 0, false},
        {"longer than the bytes", 1, 4096, false},
    };
    // Each of the three 16-byte rows is filled with 10, 20 and 30, so the row order can be read
    // back from the image.
    std::vector<uchar> bytes(256, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 16; ++x)
            bytes[size_t(y * 16 + x)] = uchar(10 * (y + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<VnImage> image(
            VnDs2Device::frameImage(bytes.data(), qint64(bytes.size()), c.length, w, h, c.channels, true));
        // A length one byte short is refused, and so are lengths that fit four or two channels, a
        // length of zero, and a length larger than the buffer.
        ASSERT_EQ(image != nullptr, c.accepted);
        if (!image)
            continue;
        // Both colour and mono frames come back as three-channel images.
        EXPECT_EQ(image->getChannelNum(), 3);
        EXPECT_EQ(image->getWidth(), w);
        EXPECT_EQ(image->getHeight(), h);
    }
    // Upright: the image's top row is the frame's last row.
    std::unique_ptr<VnImage> image(VnDs2Device::frameImage(bytes.data(), 48, 48, w, h, 3, true));
    ASSERT_TRUE(image);
    // With the flip on, the image's first byte is 30 from the frame's last row, and its third row
    // holds the frame's first row.
    EXPECT_EQ(image->getData()[0], 30);
    EXPECT_EQ(image->getData()[2 * image->getStep()], 10);
    std::unique_ptr<VnImage> asIs(VnDs2Device::frameImage(bytes.data(), 48, 48, w, h, 3, false));
    // With the flip off, the first row stays the frame's first row.
    EXPECT_EQ(asIs->getData()[0], 10);
}

// Activation sets the head class and colour from the type and writes imageFormat: 1 for the colour
// cases and 8 for the mono one. The sink frame is 640 wide on a 2560-wide sensor and 800
// otherwise. Deactivation drops the sink and all subscriptions.
TEST_F(Ds2Driver, ActivationPutsTheImageFormatOfTheHead)
{
    struct Case
    {
        int type;
        bool colour;
        int headClass, format;
    };
    const Case cases[] = {{0, true, 0, 1}, {7, false, 1, 8}, {11, true, 2, 1}, {12, true, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        U2ControllerSimulation::reset();
        configure(
            QStringLiteral(R"([{"name": "DS-Fi1", "sensor": [64, 48], "colour": %1, "properties": {"type": %2}}])")
                .arg(c.colour ? "true" : "false")
                .arg(c.type)
                .toUtf8());
        activateFirst();
        EXPECT_EQ(theDriver->getHeadClass(), c.headClass);
        EXPECT_EQ(theDriver->isColourHead(), c.colour);
        EXPECT_EQ(headValue(QStringLiteral("imageFormat")), c.format);
        ASSERT_NE(theDriver->deviceSink(), nullptr);
        const QSize sensor = U2ControllerSimulation::sensorOfType(c.type);
        EXPECT_EQ(theDriver->deviceSink()->getFrameWidth(), sensor.width() == 2560 ? 640 : 800);
        EXPECT_TRUE(theDriver->activateDevice(theIndex, false));
        EXPECT_EQ(theDriver->deviceSink(), nullptr);
        EXPECT_EQ(U2ControllerSimulation::subscribers(), 0);
    }
}

// Only a Data element under Model Name="DSU2" counts. CanRes "0" forbids resolution changes, and
// only MJPEG "1" turns on compressed frames. Another model or a damaged file leaves the defaults.
// Forbidding changes turns possibilities 2113 into 2049.
TEST_F(Ds2Driver, SettingsElementDecidesResolutionsAndCompressedFrames)
{
    struct Case
    {
        const char* what;
        QByteArray file; // empty: no file
        bool allowed, compressed;
    };
    const auto element = [](const char* anAttributes) {
        return QByteArray("<Cameras><Nikon_Instruments><Model Name=\"DSU2\"><Data ") + anAttributes +
               "/></Model></Nikon_Instruments></Cameras>";
    };
    const Case cases[] = {
        {"no file", QByteArray(), true, false},
        {"CanRes 0", element("CanRes=\"0\""), false, false},
        {"CanRes 2", element("CanRes=\"2\""), true, false},
        {"MJPEG 1", element("MJPEG=\"1\""), true, true},
        {"MJPEG yes", element("MJPEG=\"yes\""), true, false},
        {"another model",
         "<C><Nikon_Instruments><Model Name=\"U3_DS-Fi1\"><Data CanRes=\"0\" MJPEG=\"1\"/></Model>"
         "</Nikon_Instruments></C>",
         true, false},
        {"damaged", "<Cameras><Nikon_Instruments><Model", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed before each case so that "no file" really has none and the previous
        // case cannot leak into this one.
        QFile::remove(theSettingsFolder.filePath(QStringLiteral("ScCameras.ini")));
        if (!c.file.isEmpty())
            writeSettingsFile(c.file);
        // The file is read when the head is activated, and each case deactivates the head at its
        // end.
        activateFirst();
        EXPECT_EQ(theDriver->areFramesCompressed(), c.compressed);
        EXPECT_EQ(theDriver->getDevicePossibilities(theIndex), c.allowed ? 2113 : 2049);
        EXPECT_EQ(theDriver->getResolutionTypes(theIndex).isEmpty(), !c.allowed);
        EXPECT_EQ(theDriver->getResolution(theIndex), c.allowed ? 1 : -1);
        EXPECT_EQ(theDriver->getImageSize(theIndex), c.allowed ? QSize(2560, 1920) : QSize(0, 0));
        EXPECT_TRUE(theDriver->activateDevice(theIndex, false));
        EXPECT_EQ(theDriver->getDevicePossibilities(theIndex), 2113) << "deactivation allows changes again";
    }
}

// takePicture posts an event instead of emitting. The signal fires when posted events are
// delivered, with 0 as its second argument, and the listener deletes the picture.
TEST_F(Ds2Driver, TransferEventHandsThePictureOnOnce)
{
    QSignalSpy spy(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    activateFirst();
    ASSERT_TRUE(theDriver->takePicture(theIndex, false));
    EXPECT_EQ(spy.count(), 0) << "posted, not emitted on the spot";
    QCoreApplication::sendPostedEvents(theDriver.get());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toUInt(), 0u);
    // A listener owns the picture.
    delete reinterpret_cast<const VnImage*>(spy.at(0).at(0).value<const unsigned char*>());

    // Nobody listens: the event frees the picture (the leak check would say otherwise).
    spy.~QSignalSpy();
    // The spy is destroyed and rebuilt on an unrelated signal in the same storage, so nothing
    // listens for the transfer and the scope-end destructor still finds a live object.
    new (&spy) QSignalSpy(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceConnected);
    ASSERT_TRUE(theDriver->takePicture(theIndex, false));
    QCoreApplication::sendPostedEvents(theDriver.get());
}

// Each case builds a fresh driver, enumerates, and, where activated is set, opens the head before
// the fault. The operation must give up, and the log must name the driver and the method in where.
// No failure may leave the lock taken, and the driver's view of the lock must match the
// simulation's.
TEST_F(Ds2Driver, FailureAtEachControllerCallIsCaughtAndRecorded)
{
    struct Case
    {
        const char* fault;
        const char* where;
        bool activated;                              // the head is opened before the fault is injected
        std::function<bool(VnDs2Device&, int)> call; // true when the operation gave up
    };
    // The lambda captures this so that it can reach the fixture's startLive.
    const auto live = [this](VnDs2Device&, int) { return !startLive(); };
    const Case cases[] = {
        {"u2.deviceList", "enumeratePhotoDevices()", false,
         [](VnDs2Device& d, int) { return d.enumeratePhotoDevices().isEmpty(); }},
        {"u2.count", "enumeratePhotoDevices()", false,
         [](VnDs2Device& d, int) { return d.enumeratePhotoDevices().isEmpty(); }},
        {"u2.name", "enumeratePhotoDevices()", false,
         [](VnDs2Device& d, int) { return d.enumeratePhotoDevices().isEmpty(); }},
        {"u2.open", "activateDevice()", false, [](VnDs2Device& d, int i) { return !d.activateDevice(i, true); }},
        {"u2.selectDevice", "activateDevice()", false,
         [](VnDs2Device& d, int i) { return !d.activateDevice(i, true); }},
        {"u2.subscribe", "activateDevice()", false, [](VnDs2Device& d, int i) { return !d.activateDevice(i, true); }},
        {"u2.get.cameraType", "activateDevice()", false,
         [](VnDs2Device& d, int i) { return !d.activateDevice(i, true); }},
        {"u2.set.imageFormat", "activateDevice()", false,
         [](VnDs2Device& d, int i) { return !d.activateDevice(i, true); }},
        {"u2.close", "activateDevice()", true, [](VnDs2Device& d, int i) { return !d.activateDevice(i, false); }},
        {"u2.valueList", "getResolutionTypes()", true,
         [](VnDs2Device& d, int i) { return d.getResolutionTypes(i).isEmpty(); }},
        {"u2.exposure", "setExpTime()", true, [](VnDs2Device& d, int i) { return !d.setExpTime(i, 30.0); }},
        {"u2.valueList", "setExpTime()", true, [](VnDs2Device& d, int i) { return !d.setExpTime(i, 30.0); }},
        {"u2.set.exposureTime", "setExpTime()", true, [](VnDs2Device& d, int i) { return !d.setExpTime(i, 30.0); }},
        {"u2.get.exposureTime", "getExpTime()", true, [](VnDs2Device& d, int i) { return d.getExpTime(i) == -1.0; }},
        {"u2.start", "setLiveVideo()", true, [live](VnDs2Device& d, int i) { return live(d, i); }},
        {"u2.stop", "setLiveVideo()", true,
         [this](VnDs2Device& d, int i) {
             world().clearFaults(); // the fault is the stop's, not the start's
             const bool started = startLive();
             world().injectFault(QStringLiteral("u2.stop"), -1);
             // A failed stop must return false and leave the driver reporting live view.
             return started && !d.setLiveVideo(i, false, nullptr, nullptr) && d.isLive();
         }},
        {"u2.capture", "shotPicture()", true, [](VnDs2Device& d, int i) { return !d.takePicture(i, false); }},
        {"u2.get.scanMode", "shotPicture()", true, [](VnDs2Device& d, int i) { return !d.takePicture(i, false); }},
        {"u2.snapshot", "shotPicture()", true, [](VnDs2Device& d, int i) { return !d.takePicture(i, false); }},
        {"u2.recordingFile", "setRenderFile()", true,
         [](VnDs2Device& d, int) { return !d.setRenderFile(QStringLiteral("/tmp/x.avi"), VnVideoCompressor()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        U2ControllerSimulation::reset();
        theDriver = std::make_unique<VnDs2Device>(theClock);
        const QMap<QString, int> heads = theDriver->enumeratePhotoDevices();
        ASSERT_FALSE(heads.isEmpty());
        theIndex = heads.first();
        if (c.activated) {
            ASSERT_TRUE(theDriver->activateDevice(theIndex, true));
        }
        // The capture starts after activation, so only lines from the faulted call are searched.
        LogCapture log;
        world().injectFault(QString::fromLatin1(c.fault), -1);
        EXPECT_TRUE(c.call(*theDriver, theIndex));
        world().clearFaults();
        EXPECT_TRUE(log.contains(QStringLiteral("Nikon DS-U2 camera driver")));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.where)));
        EXPECT_EQ(theDriver->isLocked(), U2ControllerSimulation::isLocked());
        EXPECT_FALSE(U2ControllerSimulation::isLocked()) << "no failure leaves the lock taken";
    }
}

// When the controller cannot be created, the driver reports "Undefined error.", logs the failure,
// and returns empty or false from each operation.
TEST_F(Ds2Driver, ControllerThatCannotBeCreatedLeavesTheDriverWithoutOne)
{
    LogCapture log;
    world().injectFault(QStringLiteral("u2.create"));
    // The fault is armed before construction, because the controller is created in the
    // constructor.
    VnDs2Device driver(theClock);
    QString text;
    EXPECT_TRUE(driver.isError(text));
    EXPECT_EQ(text, QStringLiteral("Undefined error."));
    EXPECT_TRUE(log.contains(QStringLiteral("CreateInstance for U2 CameraController failed")));
    EXPECT_TRUE(driver.enumeratePhotoDevices().isEmpty());
    EXPECT_FALSE(driver.activateDevice(1, true));
    EXPECT_FALSE(driver.execFilterPropertyDialog(1, nullptr));
    EXPECT_FALSE(driver.execCapturePropertyDialog(1, nullptr));
    EXPECT_FALSE(driver.takePicture(1, false));
}
