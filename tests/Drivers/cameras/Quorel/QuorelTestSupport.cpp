/*
 * Shared fixture and helpers for VnDPixDevice tests on the simulated device world. Each test gets
 * a freshly reset world with one camera, a temporary settings folder and a new driver. TearDown
 * checks that every camera was closed and every frame given back. Live frames reach the test
 * through Receiver, which takes ownership of the image in each PreviewReadyEvent. deliver pumps
 * the stepped world, then spins the event loop until enough frames have arrived. A test must call
 * activate before startLive, deliver or property, since these use theCamera and the camera handle.
 * whenModalWidget lets a test drive a dialog while exec() blocks.
 */
#include "QuorelTestSupport.h"

#include "DpcamSimulation.h"
#include "PreviewReadyEvent.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDPixDevice.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace QuorelTest {

VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

// For example, camera(792, "\"x\": 1") gives properties {"model": 792, "x": 1}. An empty extra
// adds nothing after the model.
QByteArray camera(int aModel, const QByteArray& anExtra)
{
    return QStringLiteral(R"([{"name": "Cam", "sensor": [64, 48], "properties": {"model": %1%2}}])")
        .arg(aModel)
        .arg(anExtra.isEmpty() ? QString() : QStringLiteral(", ") + QString::fromUtf8(anExtra))
        .toUtf8();
}

void Receiver::customEvent(QEvent* anEvent)
{
    // Events of any other type are ignored.
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    auto* preview = static_cast<PreviewReadyEvent*>(anEvent);
    // The image is owned here and freed with the unique_ptr. The event's pointer is cleared so it
    // no longer refers to it.
    std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(preview->data()->data));
    preview->data()->data = nullptr;
    // Frames hold blue, green, red: QImage reads three channels that way.
    frames.push_back({image ? image->getQImage().convertToFormat(QImage::Format_RGB888) : QImage(), preview->fps});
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
    // The reset comes first so no camera or fault from an earlier test survives. Model 12688 is
    // the default camera.
    world().reset();
    configure(camera(12688));
    ASSERT_TRUE(theSettingsFolder.isValid());
    // ScCameras.ini is then read and written inside the temporary folder.
    VnAppSettings::theAppSettingsPath = theSettingsFolder.path();
    VnAppSettings::theDebugMessages = false;
    theDriver = new VnDPixDevice();
}

void DriverTest::TearDown()
{
    // The facade was given the driver pointer, so it is released before the driver is deleted.
    theFacade.reset();
    delete theDriver;
    theDriver = nullptr;
    // Events still queued are handled before the counts are checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(DpcamSimulation::openCameras(), 0) << "every camera closed";
    world().reset();
    EXPECT_EQ(world().buffersOut(), 0) << "every camera frame given back";
}

void DriverTest::configure(const QByteArray& aCameras, const QByteArray& aSpecimen)
{
    const QByteArray specimen = aSpecimen.isEmpty() ? QByteArray() : ", \"specimen\": " + aSpecimen;
    VnAppError error;
    // The result looks like {"clock": "stepped", "noise": 0, "specimen": S, "cameras": {"dpcam":
    // [...]}}. The specimen part is left out when none is given.
    ASSERT_TRUE(world().configure(
        R"({"clock": "stepped", "noise": 0)" + specimen + R"(, "cameras": {"dpcam": )" + aCameras + "}}", error))
        << error.errMsg(true, false).toStdString();
}

void DriverTest::activate(int aPosition)
{
    // The cameras must be listed before one can be activated. Position 1, the default, is the
    // first camera.
    theDriver->enumeratePhotoDevices();
    ASSERT_TRUE(theDriver->activateDevice(aPosition, true));
    theCamera = aPosition;
    theDriver->getResolutionTypes(aPosition);
    theFacade = std::make_unique<Facade>(theDriver, aPosition);
}

void DriverTest::startLive(Receiver& aReceiver)
{
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, true, &aReceiver, nullptr));
}

void DriverTest::deliver(int aCount, size_t aTotal, Receiver* aReceiver)
{
    Receiver& receiver = aReceiver ? *aReceiver : theReceiver;
    // Every requested frame must be exposed. aTotal counts all frames received so far, not new
    // ones, and the wait gives up after 10 s.
    ASSERT_EQ(world().pump(aCount), aCount);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.frames.size() >= aTotal; }, 10000))
        << receiver.frames.size() << " of " << aTotal << " frames";
}

void DriverTest::advanceMs(int aMs)
{
    // The clock counts microseconds.
    world().clock().advance(qint64(aMs) * 1000);
}

void DriverTest::exposeAhead()
{
    // No wait: the frame is banked for the grab that follows on this thread.
    world().pump(1, 0);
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
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

float DriverTest::property(quint32 aNumber) const
{
    // The value starts at -1. A failing query is reported through EXPECT, with the property number
    // attached.
    float value = -1.0f;
    quint32 flags = 0;
    EXPECT_TRUE(DpcamGetProperty(theDriver->getCameraHandle(), aNumber, &value, &flags)) << aNumber;
    return value;
}

void whenModalWidget(const std::function<bool(QWidget*)>& anAction)
{
    // The timer polls every millisecond. It stops and deletes itself only once anAction accepts a
    // modal widget; a modal widget of another class leaves it polling.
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

} // namespace QuorelTest
