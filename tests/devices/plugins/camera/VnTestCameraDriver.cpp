#include "VnTestCameraDriver.h"
#include "VnThreadHandOff.h"

#include <QWidget>

#include "PreviewReadyEvent.h"
#include "TransferCompleteEvent.h"
#include "VnImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <cstring>
#include <future>

namespace {
QImage redQImage()
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    return image;
}

// In the document's byte order: blue, green, red.
VnImage* redVnImage()
{
    auto* image = new VnImage(5, 3, 3);
    image->fillColor(0, 0, 255, true);
    return image;
}
} // namespace

VnTestCameraDriver::VnTestCameraDriver(const QString& aDriverName, const QStringList& aCameraNames)
{
    driverName = aDriverName;
    for (int i = 0; i < aCameraNames.size(); ++i)
        theCameras.insert(i, aCameraNames.at(i));
    theWorker = std::thread(&VnTestCameraDriver::work, this);
}

VnTestCameraDriver::~VnTestCameraDriver()
{
    {
        std::lock_guard lock(theMutex);
        theStopping = true;
    }
    theWake.notify_all();
    theWorker.join();
}

QMap<QString, int> VnTestCameraDriver::enumeratePhotoDevices()
{
    QMap<QString, int> devices;
    for (auto it = theCameras.constBegin(); it != theCameras.constEnd(); ++it)
        devices.insert(it.value(), it.key());
    return devices;
}

void VnTestCameraDriver::releasePhotoDevices()
{
    ++theReleaseCount;
    std::lock_guard lock(theMutex);
    theLiveVideo = false;
    theReceiver = nullptr;
}

bool VnTestCameraDriver::activateDevice(int anIndex, bool)
{
    return theCameras.contains(anIndex);
}

int VnTestCameraDriver::getDevicePossibilities(int anIndex)
{
    return theCameras.contains(anIndex) ? 0x01 | 0x800 : 0;
}

bool VnTestCameraDriver::isVideoDevice(int anIndex)
{
    return theCameras.value(anIndex).startsWith(QStringLiteral("Video"));
}

bool VnTestCameraDriver::isError(QString& aText)
{
    aText.clear();
    return false;
}

void VnTestCameraDriver::run(std::function<void()> aJob)
{
    {
        std::lock_guard lock(theMutex);
        theJobs.push_back(std::move(aJob));
    }
    theWake.notify_all();
}

void VnTestCameraDriver::work()
{
    std::unique_lock lock(theMutex);
    for (;;) {
        theWake.wait(lock, [this] { return theStopping || !theJobs.empty(); });
        if (theStopping)
            return;
        std::function<void()> job = std::move(theJobs.front());
        theJobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

bool VnTestCameraDriver::takePicture(int anIndex, bool)
{
    if (!theCameras.contains(anIndex))
        return false;
    run([this] {
        PictureKind kind;
        {
            std::lock_guard lock(theMutex);
            kind = thePictureKind;
        }
        TransferData* data = nullptr;
        if (kind == PictureImage) {
            data = new TransferData(reinterpret_cast<unsigned char*>(redVnImage()), 0);
        } else if (kind == PictureEncoded) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            redQImage().save(&buffer, "PNG");
            auto* bytes = new unsigned char[png.size()];
            std::memcpy(bytes, png.constData(), size_t(png.size()));
            data = new TransferData(bytes, unsigned(png.size()));
        } else {
            // The request was accepted, so it is answered, with no picture.
            data = new TransferData(nullptr, 0);
        }
        VnThreadHandOff::post(this, new TransferCompleteEvent(data, true));
    });
    return true;
}

bool VnTestCameraDriver::setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget*)
{
    if (!theCameras.contains(anIndex))
        return false;
    std::lock_guard lock(theMutex);
    theLiveVideo = on && aReceiver;
    theReceiver = on ? aReceiver : nullptr;
    theLiveIsVideo = theCameras.value(anIndex).startsWith(QStringLiteral("Video"));
    theHold = false;
    return true;
}

bool VnTestCameraDriver::holdLiveVideo(int, bool aHold)
{
    std::lock_guard lock(theMutex);
    theHold = aHold;
    return theLiveVideo;
}

bool VnTestCameraDriver::postFrame()
{
    // Under the lock, so that switching live view off on the GUI thread waits for a post in
    // progress and no frame reaches a receiver after that.
    std::lock_guard lock(theMutex);
    if (!theLiveVideo || theHold || !theReceiver || previewIsProcessing)
        return false;
    TransferData* data = theLiveIsVideo
                             ? new TransferData(reinterpret_cast<unsigned char*>(redVnImage()), 0)
                             : new TransferData(reinterpret_cast<unsigned char*>(new QImage(redQImage())), 1);
    auto* event = new PreviewReadyEvent(data, true);
    event->width = 5;
    event->height = 3;
    event->fps = 25.0f;
    VnThreadHandOff::post(theReceiver, event);
    return true;
}

int VnTestCameraDriver::pumpFrames(int aCount)
{
    auto posted = std::make_shared<std::promise<int>>();
    std::future<int> result = posted->get_future();
    run([this, aCount, posted] {
        int count = 0;
        for (int i = 0; i < aCount; ++i)
            count += postFrame() ? 1 : 0;
        posted->set_value(count);
    });
    return result.get();
}

void VnTestCameraDriver::setPictureKind(PictureKind aKind)
{
    std::lock_guard lock(theMutex);
    thePictureKind = aKind;
}

void VnTestCameraDriver::plugCamera(const QString& aName)
{
    const int index = theCameras.isEmpty() ? 0 : theCameras.lastKey() + 1;
    theCameras.insert(index, aName);
    emit signalPhotoDeviceConnected();
}

void VnTestCameraDriver::unplugCamera(int anIndex)
{
    theCameras.remove(anIndex);
    emit signalPhotoDeviceDisconnected(anIndex);
}
