/*
 * Shared fixtures for the Ulvet driver tests: a simulated world of "u2" camera heads on a stepped
 * clock with no noise, a VnDs2Device driven by a manual clock, a receiver that collects live
 * frames as RGB888 images, and helpers that activate the first head, pump frames, write the
 * settings file and read head properties. SetUp resets the world and the controller simulation
 * before it builds the driver. TearDown destroys the driver and drains posted events before it
 * checks that no subscriber, lock or frame buffer is left behind.
 */
#include "UlvetTestSupport.h"

#include "PreviewReadyEvent.h"
#include "U2ControllerSimulation.h"
#include "VnAppSettings.h"
#include "VnDs2Device.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace UlvetTest {

VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

// A size of 1 marks the data as a Qt image, which is copied and left in place. Any other size is
// taken as a VnImage, owned here and cleared from the event. A null VnImage is recorded as an
// empty QImage. The bool in each entry marks whether the frame came as a Qt image.
void Receiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    auto* preview = static_cast<PreviewReadyEvent*>(anEvent);
    TransferData* data = preview->data();
    if (data->size == 1) {
        frames.push_back({reinterpret_cast<QImage*>(data->data)->convertToFormat(QImage::Format_RGB888), true});
        return; // the event's record frees the Qt image
    }
    std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(data->data));
    data->data = nullptr;
    frames.push_back({image ? image->getQImage().convertToFormat(QImage::Format_RGB888) : QImage(), false});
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
    // Both simulations are reset and the settings path is set before the driver is constructed.
    world().reset();
    U2ControllerSimulation::reset();
    configure(R"([{"name": "DS-Fi1", "sensor": [64, 48], "properties": {"type": 0}}])");
    ASSERT_TRUE(theSettingsFolder.isValid());
    VnAppSettings::theAppSettingsPath = theSettingsFolder.path();
    VnAppSettings::theDebugMessages = false;
    theClock = std::make_shared<ViewTest::ManualClock>();
    theDriver = std::make_unique<VnDs2Device>(theClock);
    theCanvas.resize(320, 240);
}

void DriverTest::TearDown()
{
    // The driver goes first, and the posted events are then delivered, so pending preview events
    // are handled before the subscriber, lock and buffer checks.
    theDriver.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(U2ControllerSimulation::subscribers(), 0) << "no sink left subscribed";
    EXPECT_FALSE(U2ControllerSimulation::isLocked()) << "no lock left taken";
    U2ControllerSimulation::reset();
    world().reset();
    EXPECT_EQ(world().buffersOut(), 0) << "every frame buffer given back";
}

void DriverTest::configure(const QByteArray& aHeads, const QByteArray& aSpecimen)
{
    // An empty specimen adds no key, leaving the world's default specimen.
    const QByteArray specimen = aSpecimen.isEmpty() ? QByteArray() : ", \"specimen\": " + aSpecimen;
    VnAppError error;
    ASSERT_TRUE(world().configure(
        R"({"clock": "stepped", "noise": 0)" + specimen + R"(, "cameras": {"u2": )" + aHeads + "}}", error))
        << error.errMsg(true, false).toStdString();
}

int DriverTest::activateFirst()
{
    const QMap<QString, int> heads = theDriver->enumeratePhotoDevices();
    EXPECT_FALSE(heads.isEmpty());
    // first() is the value stored under the smallest name. With no heads the index is -1, and
    // activation is still attempted with it.
    theIndex = heads.isEmpty() ? -1 : heads.first();
    EXPECT_TRUE(theDriver->activateDevice(theIndex, true));
    return theIndex;
}

bool DriverTest::startLive()
{
    return theDriver->setLiveVideo(theIndex, true, &theReceiver, &theCanvas);
}

void DriverTest::deliver(int aCount)
{
    world().pump(aCount);
    // Events posted while the first batch is handled are delivered by the second call.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

void DriverTest::writeSettingsFile(const QByteArray& aText)
{
    QFile file(QDir(theSettingsFolder.path()).filePath(QStringLiteral("ScCameras.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aText);
}

int DriverTest::headValue(const QString& aProperty, const QString& aHead) const
{
    // -12345 is what callers see when the read fails, alongside the failed expectation.
    int value = -12345;
    EXPECT_TRUE(U2ControllerSimulation::value(aHead, aProperty, value)) << aProperty.toStdString();
    return value;
}

void whenModalWidget(const std::function<bool(QWidget*)>& anAction)
{
    // The timer polls every millisecond until the action returns true for the active modal widget,
    // then stops and deletes itself. If the action never returns true, the timer keeps running.
    auto* timer = new QTimer();
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, anAction] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && anAction(modal)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace UlvetTest
