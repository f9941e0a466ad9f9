/*
 * Test fixtures for the Reflexa (Canon EOS) driver. A QWidget receiver decodes and counts posted
 * live frames and the announcements that live view ended. DriverTest resets the simulated world,
 * points the settings at its own folder, captures the log, and records the library's
 * concurrent-call count. The driver is built lazily by driver() with the fixture's manual clock,
 * so a test can configure the world or write settings first, and resetting theDriver makes the
 * next call build a new driver. TearDown destroys the driver before comparing the simulation's
 * counters, so whatever it still holds is given back first.
 */
#include "ReflexaTestSupport.h"

#include "LiveViewEndedEvent.h"
#include "PreviewReadyEvent.h"
#include "TransferData.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace ReflexaTest {

// An end announcement stores the frames counted so far, so a test can check that no frame came
// after it. A failing ASSERT returns early, so a null or one-byte frame is neither decoded nor
// counted.
void LiveReceiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() == LiveViewEndedEvent::eventType()) {
        theEndedAfter = theFrames;
        ++theEnds;
        return;
    }
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    TransferData* data = static_cast<PreviewReadyEvent*>(anEvent)->data();
    ASSERT_NE(data, nullptr);
    ASSERT_GT(data->size, 1u) << "the camera's encoded bytes";
    theLast = QImage::fromData(data->data, int(data->size));
    ++theFrames;
}

void DriverTest::SetUp()
{
    VnDeviceWorld::instance().reset();
    configure();
    // The previous path is kept so that TearDown can restore it for code outside this fixture.
    theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
    VnAppSettings::theAppSettingsPath = theSettings.path();
    CameraDriverTest::LogLines::start();
    // A snapshot of the count: TearDown fails if any call during the test raised it.
    theConcurrentCalls = EdsSimulation::concurrentCalls();
}

void DriverTest::TearDown()
{
    EdsSimulation::holdItems(false);
    theDriver.reset();
    EXPECT_EQ(EdsSimulation::liveReferences(), 0) << "every reference given back";
    EXPECT_EQ(EdsSimulation::initialisations(), 0) << "the library ended as often as it started";
    EXPECT_EQ(EdsSimulation::concurrentCalls(), theConcurrentCalls) << "live view parked for every call";
    CameraDriverTest::LogLines::stop();
    VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
    VnDeviceWorld::instance().reset();
    EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
}

// The "cameras" key is added only for a non-empty list. Passing "[]" yields {..., "cameras":
// {"edsdk": []}}, which is a world with no camera at all.
void DriverTest::configure(const QByteArray& aCameras)
{
    QByteArray json = R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]})";
    if (!aCameras.isEmpty())
        json += R"(, "cameras": {"edsdk": )" + aCameras + "}";
    json += "}";
    VnAppError error;
    ASSERT_TRUE(VnDeviceWorld::instance().configure(json, error)) << error.errMsg(true, true).toStdString();
}

void DriverTest::writeSettings(const QByteArray& aDataAttributes)
{
    QFile file(theSettings.filePath(QStringLiteral("ScCameras.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<ScCameras><Canon><Model Name=\"Canon EOS\"><Data " + aDataAttributes +
               "/></Model></Canon></ScCameras>");
}

VnCnEDDevice& DriverTest::driver()
{
    if (!theDriver)
        theDriver = std::make_unique<VnCnEDDevice>(theClock);
    return *theDriver;
}

// The default of -1 in value() makes a missing camera fail the ASSERT. Commands are cleared after
// activation, so a test counts only the commands it causes itself.
void DriverTest::open()
{
    ASSERT_EQ(driver().enumeratePhotoDevices().value(kCamera, -1), 0);
    ASSERT_TRUE(driver().activateDevice(0, true));
    EdsSimulation::clearCommands(kCamera);
}

// Library events are flushed first, so the events they post exist before the posted-event queue is
// drained.
void DriverTest::deliver()
{
    EdsSimulation::flushEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A zero-interval single shot runs on a later pass of the event loop, not inside this call.
void DriverTest::later(std::function<void()> anAction)
{
    QTimer::singleShot(0, std::move(anAction));
}

QStringList DriverTest::log()
{
    return CameraDriverTest::LogLines::lines();
}

void DriverTest::clearLog()
{
    CameraDriverTest::LogLines::clear();
}

bool DriverTest::logged(const QString& aText)
{
    return CameraDriverTest::LogLines::contains(aText);
}

} // namespace ReflexaTest
