/*
 * Shared helpers for the camera-driver tests. LogLines installs a callback on VnAppError::theLogCB
 * that collects log lines into a static list, guarded by one mutex; start() clears the list and
 * installs the callback, and stop() removes it. Receiver takes the frames from PreviewReadyEvent
 * objects and keeps them as QImages. The remaining functions check whether an image is red, act on
 * a modal widget once one appears, and compare a device's answers with the defaults for a
 * microscope camera.
 */
#include "CameraDriverTestSupport.h"

#include "PreviewReadyEvent.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

namespace CameraDriverTest {

namespace {
// Function-local statics, so the lock and the list are created on first use; every access to the
// list takes this lock.
std::mutex& logLinesLock()
{
    static std::mutex lock;
    return lock;
}
QStringList& logLinesHeld()
{
    static QStringList lines;
    return lines;
}
void logLinesCollect(const QString& aLine)
{
    std::lock_guard guard(logLinesLock());
    logLinesHeld().append(aLine);
}
} // namespace

// Samples three pixels (top-left, centre and bottom-right), each needing red of at least 200 and
// green and blue of at most 60. A null image is never red, and a 1 x 1 image samples its one pixel
// three times.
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

namespace LogLines {
// Clears first, so lines logged before start() never match contains().
void start()
{
    clear();
    VnAppError::theLogCB = logLinesCollect;
}
void stop()
{
    VnAppError::theLogCB = nullptr;
}
// Returns a copy taken under the lock, so callers can read it while logging goes on.
QStringList lines()
{
    std::lock_guard guard(logLinesLock());
    return logLinesHeld();
}
void clear()
{
    std::lock_guard guard(logLinesLock());
    logLinesHeld().clear();
}
bool contains(const QString& aText)
{
    const QStringList held = lines();
    return std::any_of(held.cbegin(), held.cend(), [&aText](const QString& aLine) { return aLine.contains(aText); });
}
} // namespace LogLines

// Ignores every other event type. For preview events, it records the hand-off and takes ownership
// of the frame's VnImage. It stores the image with the event's fps; a null image is stored as a
// null QImage.
void Receiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    auto* preview = static_cast<PreviewReadyEvent*>(anEvent);
    // The receiver owns the frame.
    std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(preview->data()->data));
    // Clears the event's pointer, since the unique_ptr above now owns and deletes the image.
    preview->data()->data = nullptr;
    // Frames hold blue, green, red: QImage's BGR888 reads them as such.
    frames.push_back({image ? image->getQImage().convertToFormat(QImage::Format_RGB888) : QImage(), preview->fps});
}

// Polls every 1 ms for the active modal widget and passes it to anAction. The parentless timer
// stops and deletes itself only once anAction returns true, otherwise it keeps polling. It runs
// only while an event loop is running, for example during a dialog's exec().
void whenModalWidget(const std::function<bool(QWidget*)>& anAction)
{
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

// Each operation that a microscope camera does not support must answer false, -1 or an empty list.
// Zoom and zoom range must answer 10, the device must report itself as a video device and not be
// recording, and the possibilities mask must equal 0x841.
void expectMicroscopeCameraDefaults(VnPhotoDevice* aDevice)
{
    VnPhotoDevice* device = aDevice;
    struct Case
    {
        const char* operation;
        std::function<QVariant()> call;
        QVariant expected;
    };
    const Case cases[] = {
        {"getDevicePossibilities", [&] { return QVariant(device->getDevicePossibilities()); }, 0x841},
        {"setFlashMode", [&] { return QVariant(device->setFlashMode(1)); }, false},
        {"setFocusMode", [&] { return QVariant(device->setFocusMode(1)); }, false},
        {"setISO", [&] { return QVariant(device->setISO(100)); }, false},
        {"setQualityMode", [&] { return QVariant(device->setQualityMode(1)); }, false},
        {"setZoom", [&] { return QVariant(device->setZoom(2)); }, false},
        {"switchLCD", [&] { return QVariant(device->switchLCD(true)); }, false},
        {"switchVideo", [&] { return QVariant(device->switchVideo(true)); }, false},
        {"isLCDOn", [&] { return QVariant(device->isLCDOn()); }, false},
        {"execCrossbarPropertyDialog", [&] { return QVariant(device->execCrossbarPropertyDialog(nullptr)); }, false},
        {"getFlashMode", [&] { return QVariant(device->getFlashMode()); }, -1},
        {"getFocusMode", [&] { return QVariant(device->getFocusMode()); }, -1},
        {"getISO", [&] { return QVariant(device->getISO()); }, -1},
        {"getQualityMode", [&] { return QVariant(device->getQualityMode()); }, -1},
        {"getBatteryStatus", [&] { return QVariant(device->getBatteryStatus()); }, -1},
        {"getZoom", [&] { return QVariant(device->getZoom()); }, 10},
        {"getZoomRange", [&] { return QVariant(device->getZoomRange()); }, 10},
        {"getFlashModes", [&] { return QVariant(int(device->getFlashModes().size())); }, 0},
        {"getFocusModes", [&] { return QVariant(int(device->getFocusModes().size())); }, 0},
        {"getISOValues", [&] { return QVariant(int(device->getISOValues().size())); }, 0},
        {"getQualityModes", [&] { return QVariant(int(device->getQualityModes().size())); }, 0},
        {"isVideoDevice", [&] { return QVariant(device->isVideoDevice()); }, true},
        {"isRecording", [&] { return QVariant(device->isRecording()); }, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.operation;
}

} // namespace CameraDriverTest
