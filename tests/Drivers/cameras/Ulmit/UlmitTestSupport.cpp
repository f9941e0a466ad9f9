/*
 * Support for the camera driver tests. DriverTest's SetUp resets the simulated world to one 640 ×
 * 480 camera, points settings at a temporary folder, and gives the driver a manual clock plus a
 * frame clock in milliseconds from the world's clock. A test then calls activateFirst, startLive
 * and deliver in that order to get frames into theReceiver. The settings-file and cameraValue
 * helpers inspect state, and TearDown frees facade and driver and checks that every camera buffer
 * came back.
 */
#include "UlmitTestSupport.h"

#include "SniCamSimulation.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDs3Device.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace UlmitTest {

VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

bool LogCapture::contains(const QString& aText) const
{
    for (const QString& line : lines())
        if (line.contains(aText))
            return true;
    return false;
}

void DriverTest::SetUp()
{
    world().reset();
    configure(R"([{"name": "DS-Fi2", "sensor": [640, 480], "properties": {"type": 16, "id": 1}}])");
    ASSERT_TRUE(theSettingsFolder.isValid());
    VnAppSettings::theAppSettingsPath = theSettingsFolder.path();
    VnAppSettings::theDebugMessages = false;
    theDriver = VnDs3Device::getInstance();
    theClock = std::make_shared<ViewTest::ManualClock>();
    theDriver->setClock(theClock);
    // Frame times come from the stepped world clock, converted from microseconds to milliseconds.
    theDriver->setFrameClock([] { return world().clock().nowUs() / 1000; });
}

void DriverTest::TearDown()
{
    // The facade goes before the driver it was built with. Posted events are then delivered so
    // anything the driver queued is handled before the world reset and the buffer count.
    theFacade.reset();
    delete theDriver;
    theDriver = nullptr;
    QCoreApplication::sendPostedEvents();
    world().reset();
    EXPECT_EQ(world().buffersOut(), 0) << "every camera image given back";
}

void DriverTest::configure(const QByteArray& aCameras, const QByteArray& aSpecimen)
{
    // An empty specimen leaves the key out of the JSON altogether.
    const QByteArray specimen = aSpecimen.isEmpty() ? QByteArray() : ", \"specimen\": " + aSpecimen;
    VnAppError error;
    ASSERT_TRUE(world().configure(
        R"({"clock": "stepped", "noise": 0)" + specimen + R"(, "cameras": {"snicam": )" + aCameras + "}}", error))
        << error.errMsg(true, false).toStdString();
}

int DriverTest::activateFirst()
{
    const QMap<QString, int> cameras = theDriver->enumeratePhotoDevices();
    EXPECT_FALSE(cameras.isEmpty());
    // EXPECT is used, not ASSERT, because ASSERT cannot return a value from a non-void function.
    // With no camera, -1 is returned and nothing is activated.
    if (cameras.isEmpty())
        return -1;
    // QMap is ordered by key, so this is the camera whose name sorts first.
    theCamera = cameras.first();
    EXPECT_TRUE(theDriver->activateDevice(theCamera, true));
    theFacade = std::make_unique<Facade>(theDriver, theCamera);
    return theCamera;
}

void DriverTest::startLive()
{
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, true, &theReceiver, nullptr));
}

void DriverTest::deliver(int aCount, size_t aTotal)
{
    // pump must hand out all aCount frames. aTotal is the receiver's running total since live view
    // began, not this call's count, and the wait for it allows up to 10 s.
    ASSERT_EQ(world().pump(aCount), aCount);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theReceiver.frames.size() >= aTotal; }, 10000))
        << theReceiver.frames.size() << " of " << aTotal << " frames";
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

int DriverTest::cameraValue(const QString& aName, bool anApplied) const
{
    // -12345 is what comes back when the simulation does not report the value, alongside the
    // failed expectation.
    int value = -12345;
    EXPECT_TRUE(SniCamSimulation::value(theCamera, aName, value, anApplied)) << aName.toStdString();
    return value;
}

} // namespace UlmitTest
