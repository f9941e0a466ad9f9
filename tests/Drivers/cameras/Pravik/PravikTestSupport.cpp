/*
 * Shared fixture for the Pravik driver tests, run on a stepped, noiseless simulated world. SetUp
 * resets the world, configures one camera, points the settings at a temporary folder, takes the
 * driver from getInstance and gives it a manual clock plus a frame clock in milliseconds of world
 * time. Tests then call activateFirst before startLive, and deliver or deliverSnapshot pump the
 * world and wait for the results. TearDown deletes the driver, delivers posted events and checks
 * that no camera stays open and every frame buffer came back.
 */
#include "PravikTestSupport.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"
#include "VnProgresDevice.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace PravikTest {

VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

void Pictures::listen(VnProgresDevice* aDriver)
{
    QObject::connect(aDriver, &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete,
                     [this](const unsigned char* aBuffer, unsigned int) {
                         // The buffer is really a VnImage that the listener takes over. It is
                         // deleted once converted, and a null buffer gives a null QImage.
                         std::unique_ptr<const VnImage> image(reinterpret_cast<const VnImage*>(aBuffer));
                         received.push_back(image ? image->getQImage().convertToFormat(QImage::Format_RGB888)
                                                  : QImage());
                     });
}

void DriverTest::SetUp()
{
    world().reset();
    // The id 4294967297 is 2^32 + 1, whose low half gives device index 1.
    configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "properties": {"id": 4294967297}}])");
    ASSERT_TRUE(theSettingsFolder.isValid());
    VnAppSettings::theAppSettingsPath = theSettingsFolder.path();
    VnAppSettings::theDebugMessages = false;
    MexJCamSimulation::clearReceived();
    theDriver = VnProgresDevice::getInstance();
    theClock = std::make_shared<ViewTest::ManualClock>();
    theDriver->setClock(theClock);
    // Frames are stamped in milliseconds from the world clock's microseconds, so world time
    // 5,000,000 µs gives 5000.
    theDriver->setFrameClock([] { return world().clock().nowUs() / 1000; });
}

void DriverTest::TearDown()
{
    delete theDriver;
    theDriver = nullptr;
    // Events posted while the driver is deleted are delivered before the open-camera check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(MexJCamSimulation::openCameras(), 0) << "the driver closed its camera";
    world().reset();
    EXPECT_EQ(world().buffersOut(), 0) << "every camera frame given back";
}

void DriverTest::configure(const QByteArray& aCameras, const QByteArray& aSpecimen)
{
    // With no specimen the key is left out of the JSON entirely.
    const QByteArray specimen = aSpecimen.isEmpty() ? QByteArray() : ", \"specimen\": " + aSpecimen;
    VnAppError error;
    ASSERT_TRUE(world().configure(
        R"({"clock": "stepped", "noise": 0)" + specimen + R"(, "cameras": {"mexjcam": )" + aCameras + "}}", error))
        << error.errMsg(true, false).toStdString();
}

int DriverTest::activateFirst()
{
    const QMap<QString, int> cameras = theDriver->enumeratePhotoDevices();
    EXPECT_FALSE(cameras.isEmpty());
    // On an empty list the EXPECT above already failed, and -1 tells the caller no camera is
    // active.
    if (cameras.isEmpty())
        return -1;
    theCamera = cameras.first();
    EXPECT_TRUE(theDriver->activateDevice(theCamera, true));
    return theCamera;
}

void DriverTest::startLive()
{
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, true, &theReceiver, nullptr));
}

void DriverTest::deliver(int aCount, size_t aTotal)
{
    // Frame by frame, each through the live-view thread before the next: a busy machine drops none.
    for (int i = 0; i < aCount; ++i) {
        ASSERT_EQ(world().pump(1), 1);
        // Waits for the live-view thread's queue to drain before pumping the next frame, so no
        // frame is dropped for being late.
        ASSERT_TRUE(QTest::qWaitFor([this] { return theDriver->liveViewThread()->queued() == 0; }, 10000));
    }
    // aTotal counts every frame the receiver holds, including those from earlier deliver calls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return theReceiver.frames.size() >= aTotal; }, 10000))
        << theReceiver.frames.size() << " of " << aTotal << " frames";
}

void DriverTest::deliverSnapshot()
{
    ASSERT_EQ(world().pump(1), 1);
    QCoreApplication::sendPostedEvents();
}

void DriverTest::writeSettingsFile(const QByteArray& aText)
{
    QFile file(QDir(theSettingsFolder.path()).filePath(QStringLiteral("ScCameras.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aText);
}

QByteArray DriverTest::readSettingsFile() const
{
    QFile file(QDir(theSettingsFolder.path()).filePath(QStringLiteral("ScCameras.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

MexJCamSimulation::Values DriverTest::cameraValues() const
{
    MexJCamSimulation::Values values;
    // Reads the values of the camera the driver has open, found by getOpenId, and flags a failure
    // if none is open.
    EXPECT_TRUE(MexJCamSimulation::values(theDriver->getOpenId(), values)) << "a camera is open";
    return values;
}

} // namespace PravikTest
