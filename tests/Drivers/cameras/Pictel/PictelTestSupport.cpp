/*
 * Supports the Pictel driver tests with a clock that jumps by each requested pause, a widget that
 * keeps and counts live frames posted to it, and a fixture around the simulated device world.
 * SetUp resets and configures the world, points the application settings path at the test's
 * temporary folder and starts log capture. TearDown destroys the driver first, then checks the PTP
 * simulation holds no subscriptions, channels or sessions, and restores what SetUp changed. The
 * driver is made lazily by driver(), so a test can configure the world and write settings before
 * the driver first sees them.
 */
#include "PictelTestSupport.h"

#include "PreviewReadyEvent.h"
#include "TransferData.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QFile>

#include <thread>

namespace PictelTest {

void SteppedClock::pause(int aMs, const std::atomic<bool>* aCancel)
{
    // A cancelled pause returns without moving the clock.
    if (aCancel && aCancel->load())
        return;
    // The clock advances by the full amount asked for, whatever real time passed: pause(3000) adds
    // 3000 ms in about one real millisecond.
    theNow += aMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LiveReceiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    auto* event = static_cast<PreviewReadyEvent*>(anEvent);
    TransferData* data = event->data();
    // The ASSERT macros return from customEvent on failure, so a bad payload neither replaces
    // theLast nor counts as a frame.
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->size, 1u) << "a Qt image";
    // The payload's data pointer is read as one QImage, which is copied into theLast.
    theLast = *reinterpret_cast<QImage*>(data->data);
    ++theFrames;
}

void DriverTest::SetUp()
{
    // Resetting before configuring keeps cameras and faults from an earlier test out of this one.
    VnDeviceWorld::instance().reset();
    configure();
    // The global settings path is saved here and restored in TearDown, so ScCameras.ini written by
    // writeSettings lies in the folder that path names.
    theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
    VnAppSettings::theAppSettingsPath = theSettings.path();
    CameraDriverTest::LogLines::start();
}

void DriverTest::TearDown()
{
    // The driver goes first so its subscriptions, channels and sessions are released before the
    // checks below count them.
    theDriver.reset();
    EXPECT_EQ(VnPtpSimulation::subscriptions(), 0) << "every subscription revoked with the driver";
    EXPECT_EQ(VnPtpSimulation::channelsRegistered(), 0) << "every cookie revoked";
    EXPECT_EQ(VnPtpSimulation::sessionsOpen(), 0) << "every session closed";
    // Transfers a test left held are released so they cannot hold up later tests.
    VnPtpSimulation::holdTransfers(false);
    CameraDriverTest::LogLines::stop();
    VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
    VnDeviceWorld::instance().reset();
    EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
}

void DriverTest::configure(const QByteArray& aCameras)
{
    // The JSON lacks its closing brace so cameras can be appended: [{"name": "A"}] gives ...,
    // "cameras": {"ptp": [{"name": "A"}]}}.
    QByteArray json = R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]})";
    if (!aCameras.isEmpty())
        json += R"(, "cameras": {"ptp": )" + aCameras + "}";
    json += "}";
    VnAppError error;
    ASSERT_TRUE(VnDeviceWorld::instance().configure(json, error)) << error.errMsg(true, true).toStdString();
}

void DriverTest::writeSettings(const QByteArray& aText)
{
    QFile file(theSettings.filePath(QStringLiteral("ScCameras.ini")));
    // WriteOnly truncates the file, so each call replaces what an earlier call wrote.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aText);
}

void DriverTest::open(const QByteArray& aSettings)
{
    if (!aSettings.isEmpty())
        writeSettings("<ScCameras><Nikon><Model Name=\"COOLPIX\"><Data " + aSettings +
                      "/></Model></Nikon></ScCameras>");
    // The default camera must be listed at index 0; the -1 default makes its absence fail.
    ASSERT_EQ(enumerate().value(kCamera, -1), 0);
    ASSERT_TRUE(driver().activateDevice(0, true));
    // Requests from enumeration and activation are forgotten, so a test sees only those it causes.
    VnPtpSimulation::clearRequests(kCamera);
}

VnNkDevice& DriverTest::driver()
{
    if (!theDriver)
        theDriver = std::make_unique<VnNkDevice>(theClock);
    return *theDriver;
}

QStringList DriverTest::log()
{
    return CameraDriverTest::LogLines::lines();
}

void DriverTest::clearLog()
{
    CameraDriverTest::LogLines::clear();
}

QList<VnPtpSimulation::Request> DriverTest::requests(quint16 anOperation, const QString& aName)
{
    QList<VnPtpSimulation::Request> found;
    // Matching requests keep the order the camera received them in.
    for (const VnPtpSimulation::Request& request : VnPtpSimulation::requests(aName))
        if (request.operation == anOperation)
            found.append(request);
    return found;
}

void DriverTest::deliver()
{
    // Posted events are sent first, then anything else pending is processed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace PictelTest
