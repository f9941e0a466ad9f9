/*
 * Shared fixture and helpers for the driver tests. SetUp resets and configures the simulated
 * device world, points the settings path at the fixture's temporary folder and routes error-log
 * lines into a mutex-guarded list. TearDown releases the driver, checks that the simulated library
 * holds no camera objects, event callbacks or running transfers, and then restores the log
 * callback and the settings path. driver() creates the driver on first use, so a test can
 * configure the world or write settings before that. LiveReceiver decodes each preview frame
 * posted to it, and isRed samples three pixels of an image.
 */
#include "ShotraTestSupport.h"

#include "PreviewReadyEvent.h"
#include "TransferData.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <mutex>

namespace ShotraTest {

namespace {
// The lock and the list are function-local statics, created on first use. The lock guards the list
// because log() copies it while the log callback appends to it.
std::mutex& shotraLogLock()
{
    static std::mutex lock;
    return lock;
}
QStringList& shotraLogLines()
{
    static QStringList lines;
    return lines;
}
void shotraCollect(const QString& aLine)
{
    std::lock_guard guard(shotraLogLock());
    shotraLogLines().append(aLine);
}
} // namespace

void LiveReceiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    TransferData* data = static_cast<PreviewReadyEvent*>(anEvent)->data();
    ASSERT_NE(data, nullptr);
    // A failed ASSERT in this void handler returns from it at once, so such a frame is neither
    // decoded nor counted.
    ASSERT_GT(data->size, 1u) << "the frame's bytes";
    theLast = QImage::fromData(data->data, int(data->size), "JPEG");
    ++theFrames;
}

bool isRed(const QImage& anImage)
{
    if (anImage.isNull())
        return false;
    // The three points are the corners (0,0) and (w-1,h-1) and the centre. For a 320×240 frame
    // they are (0,0), (160,120) and (319,239). The limits of 200 and 60 leave room for JPEG error.
    for (const QPoint& p : {QPoint(0, 0), QPoint(anImage.width() / 2, anImage.height() / 2),
                            QPoint(anImage.width() - 1, anImage.height() - 1)}) {
        const QColor c = anImage.pixelColor(p);
        if (c.red() < 200 || c.green() > 60 || c.blue() > 60)
            return false;
    }
    return true;
}

void DriverTest::SetUp()
{
    // Reset before configure, so that faults and cameras from an earlier test never reach this
    // one.
    VnDeviceWorld::instance().reset();
    configure();
    theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
    VnAppSettings::theAppSettingsPath = theSettings.path();
    {
        std::lock_guard guard(shotraLogLock());
        shotraLogLines().clear();
    }
    // From here on, every error line goes to shotraCollect. TearDown clears the callback before it
    // restores the settings path.
    VnAppError::theLogCB = shotraCollect;
}

void DriverTest::TearDown()
{
    // The devices are released before the driver is destroyed, so the counters checked next
    // reflect a full release.
    if (theDriver)
        theDriver->releasePhotoDevices();
    theDriver.reset();
    EXPECT_EQ(PrsdkSimulation::cameraObjects(), 0) << "every camera object destroyed";
    EXPECT_EQ(PrsdkSimulation::eventCallbacks(), 0) << "every event callback cleared";
    EXPECT_EQ(PrsdkSimulation::transfersRunning(), 0);
    // Transfers are let go only after the check, so that a test which left them held still leaves
    // the next test free.
    PrsdkSimulation::holdTransfers(false);
    VnAppError::theLogCB = nullptr;
    VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
    VnDeviceWorld::instance().reset();
    EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
}

void DriverTest::configure(const QByteArray& aCameras, bool aTissue)
{
    // The outer object stays open so that the optional cameras key can follow. With aCameras "[]"
    // the text ends as ..., "cameras": {"prsdk": []}}.
    QByteArray json = aTissue
                          ? R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "tissue"})"
                          : R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]})";
    if (!aCameras.isEmpty())
        json += R"(, "cameras": {"prsdk": )" + aCameras + "}";
    json += "}";
    VnAppError error;
    // A failed ASSERT here only returns from configure; the caller goes on running.
    ASSERT_TRUE(VnDeviceWorld::instance().configure(json, error)) << error.errMsg(true, true).toStdString();
}

void DriverTest::writeSettings(const QByteArray& aText)
{
    QFile file(theSettings.filePath(QStringLiteral("ScCameras.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aText);
}

TestDriver& DriverTest::driver()
{
    // The driver is built on first use and shares the fixture's manual clock.
    if (!theDriver)
        theDriver = std::make_unique<TestDriver>(theClock);
    return *theDriver;
}

void DriverTest::open()
{
    // A value of -1 means the camera was not listed at all. The camera must come back at index 0.
    ASSERT_EQ(enumerate().value(kCamera, -1), 0);
    ASSERT_TRUE(driver().activateDevice(0, true));
    // Writes made during activation are forgotten, so written() sees only what the test itself
    // caused.
    PrsdkSimulation::clearWritten(kCamera);
}

QStringList DriverTest::log()
{
    std::lock_guard guard(shotraLogLock());
    // Returns a copy taken under the lock, so a caller can iterate it while new lines arrive.
    return shotraLogLines();
}

bool DriverTest::logged(const QString& aText)
{
    for (const QString& line : log())
        if (line.contains(aText))
            return true;
    return false;
}

bool DriverTest::deliverUntil(const std::function<bool()>& aDone)
{
    // qWaitFor processes events while it polls aDone. It returns false once 5000 ms of real time
    // have passed.
    return QTest::qWaitFor(aDone, 5000);
}

QList<quint32> DriverTest::written(quint16 aCode, const QString& aCamera)
{
    QList<quint32> values;
    for (const auto& [code, value] : PrsdkSimulation::written(aCamera))
        if (code == aCode)
            values.append(value);
    return values;
}

} // namespace ShotraTest
