#include "ReflexaTestSupport.h"

#include "PreviewReadyEvent.h"
#include "TransferData.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <mutex>

namespace ReflexaTest {

namespace {
std::mutex& reflexaLogLock()
{
    static std::mutex lock;
    return lock;
}
QStringList& reflexaLogLines()
{
    static QStringList lines;
    return lines;
}
void reflexaCollect(const QString& aLine)
{
    std::lock_guard guard(reflexaLogLock());
    reflexaLogLines().append(aLine);
}
} // namespace

void LiveReceiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    TransferData* data = static_cast<PreviewReadyEvent*>(anEvent)->data();
    ASSERT_NE(data, nullptr);
    ASSERT_GT(data->size, 1u) << "the camera's encoded bytes";
    theLast = QImage::fromData(data->data, int(data->size));
    ++theFrames;
}

bool isRed(const QImage& anImage)
{
    if (anImage.isNull())
        return false;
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
    VnDeviceWorld::instance().reset();
    configure();
    theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
    VnAppSettings::theAppSettingsPath = theSettings.path();
    clearLog();
    VnAppError::theLogCB = reflexaCollect;
    theConcurrentCalls = EdsSimulation::concurrentCalls();
}

void DriverTest::TearDown()
{
    EdsSimulation::holdItems(false);
    theDriver.reset();
    EXPECT_EQ(EdsSimulation::liveReferences(), 0) << "every reference given back";
    EXPECT_EQ(EdsSimulation::initialisations(), 0) << "the library ended as often as it started";
    EXPECT_EQ(EdsSimulation::concurrentCalls(), theConcurrentCalls) << "live view parked for every call";
    VnAppError::theLogCB = nullptr;
    VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
    VnDeviceWorld::instance().reset();
    EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
}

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

void DriverTest::open()
{
    ASSERT_EQ(driver().enumeratePhotoDevices().value(kCamera, -1), 0);
    ASSERT_TRUE(driver().activateDevice(0, true));
    EdsSimulation::clearCommands(kCamera);
}

void DriverTest::deliver()
{
    EdsSimulation::flushEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void DriverTest::later(std::function<void()> anAction)
{
    QTimer::singleShot(0, std::move(anAction));
}

QStringList DriverTest::log()
{
    std::lock_guard guard(reflexaLogLock());
    return reflexaLogLines();
}

void DriverTest::clearLog()
{
    std::lock_guard guard(reflexaLogLock());
    reflexaLogLines().clear();
}

bool DriverTest::logged(const QString& aText)
{
    for (const QString& line : log())
        if (line.contains(aText))
            return true;
    return false;
}

} // namespace ReflexaTest
