/*
 * Implements an in-memory camera driver for tests. Per-camera setups, made from defaults on first
 * use by setup(), answer the getters and decide what the setters take or refuse, while record()
 * logs each request for takeCalls. Pictures and live frames are built as jobs on a worker thread
 * fed by run() and drained by work(), then posted to the GUI thread through VnThreadHandOff;
 * pumpFrames blocks until its job reports how many frames it posted. Live-view state and the
 * picture kind are shared with that thread under theMutex, and the destructor stops and joins the
 * thread.
 */
#include "VnTestCameraDriver.h"
#include "VnThreadHandOff.h"

#include "PreviewReadyEvent.h"
#include "TransferCompleteEvent.h"
#include "VnImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <future>

namespace {
// An opaque red 32-bit image, used for still-camera live frames and as the source of PNG bytes.
QImage redQImage(const QSize& aSize)
{
    QImage image(aSize, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    return image;
}

// In the document's byte order: blue, green, red. Copied from one painted picture per size, as a
// camera fills a fresh buffer without working on every pixel.
VnImage* redVnImage(const QSize& aSize)
{
    // One painted image per thread, repainted only when the size changes: a 5 x 3 request after an
    // 8 x 6 one rebuilds it, and a second 5 x 3 request only copies it.
    thread_local VnImage painted;
    if (painted.getWidth() != aSize.width() || painted.getHeight() != aSize.height()) {
        painted = VnImage(aSize.width(), aSize.height(), 3);
        painted.fillColor(0, 0, 255, true);
    }
    // The caller owns the returned copy, which is passed on as the pointer inside a TransferData.
    return new VnImage(painted);
}

QByteArray png(const QImage& anImage)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    anImage.save(&buffer, "PNG");
    return bytes;
}

// A byte buffer made with new[], as TransferData frees it.
TransferData* bufferData(const QByteArray& aBytes)
{
    // The TransferData takes ownership of the array; an empty input gives a zero-length array.
    auto* bytes = new unsigned char[size_t(aBytes.size())];
    std::memcpy(bytes, aBytes.constData(), size_t(aBytes.size()));
    return new TransferData(bytes, unsigned(aBytes.size()));
}

// Raw rows of blue, green, red pixels, each row padded to 4 bytes; aLength < 0 means all the
// picture needs, any other length is what the buffer has (filled as far as it goes).
QByteArray rawRed(const QSize& aSize, int aLength)
{
    // The row stride is rounded up to a multiple of 4: a width of 5 needs 15 bytes, padded to 16.
    const int row = (aSize.width() * 3 + 3) & ~3;
    // A length shorter than the picture cuts it off; a longer one leaves zero bytes after it.
    QByteArray bytes(aLength < 0 ? row * aSize.height() : aLength, '\0');
    for (int y = 0; y < aSize.height(); ++y) {
        for (int x = 0; x < aSize.width(); ++x) {
            // Offset 2 within each pixel is its red byte; blue, green and the padding stay zero.
            const int at = y * row + x * 3 + 2;
            // Skips pixels past the end of a short buffer, so a cut frameLength gives a partly
            // filled frame.
            if (at < bytes.size())
                bytes[at] = char(255);
        }
    }
    return bytes;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}
} // namespace

// Cameras get indices 0, 1, ... in list order. The worker starts last, once the camera map is
// filled.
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
        // theStopping is set under the lock so the worker's wait predicate sees it. work returns
        // as soon as it sees the flag, so jobs still queued are dropped, and join ends the thread
        // before the members go away.
        std::lock_guard lock(theMutex);
        theStopping = true;
    }
    theWake.notify_all();
    theWorker.join();
}

VnTestCameraSetup& VnTestCameraDriver::setup(int anIndex)
{
    // Inserts a default setup on first use, so getters on an index that was never set up still
    // answer the defaults, and later setters change that stored copy.
    auto entry = theSetups.find(anIndex);
    if (entry == theSetups.end())
        entry = theSetups.insert(anIndex, VnTestCameraSetup());
    return *entry;
}

void VnTestCameraDriver::setCameraSetup(int anIndex, const VnTestCameraSetup& aSetup)
{
    // Replaces any stored setup wholly, including one built up by earlier setter calls.
    theSetups.insert(anIndex, aSetup);
}

VnTestCameraSetup VnTestCameraDriver::cameraSetup(int anIndex) const
{
    // Gives a default-constructed setup for an index that has none, without storing it.
    return theSetups.value(anIndex);
}

QStringList VnTestCameraDriver::takeCalls()
{
    // Hands over the log and empties it, so each call sees only the requests made since the
    // previous one.
    const QStringList calls = theCalls;
    theCalls.clear();
    return calls;
}

QMap<QString, int> VnTestCameraDriver::enumeratePhotoDevices()
{
    // Inverts the map to name -> index. Cameras that share a name collapse into one entry, and the
    // later index wins because keys are visited in ascending order.
    QMap<QString, int> devices;
    for (auto it = theCameras.constBegin(); it != theCameras.constEnd(); ++it)
        devices.insert(it.value(), it.key());
    return devices;
}

void VnTestCameraDriver::releasePhotoDevices()
{
    // The count is raised outside the lock. Under it, live view stops and the receiver is dropped,
    // so the worker posts no more frames.
    ++theReleaseCount;
    std::lock_guard lock(theMutex);
    theLiveVideo = false;
    theReceiver = nullptr;
}

bool VnTestCameraDriver::activateDevice(int anIndex, bool on)
{
    // Logged before the checks, so refused activations also show up in takeCalls.
    record(QStringLiteral("activate %1 %2").arg(anIndex).arg(onOff(on)));
    // Switching off an existing camera always succeeds, while switching on also needs the
    // activates flag. Only a successful switch on moves theActiveIndex.
    if (!theCameras.contains(anIndex) || (on && !setup(anIndex).activates))
        return false;
    if (on)
        theActiveIndex = anIndex;
    return true;
}

int VnTestCameraDriver::getDevicePossibilities(int anIndex)
{
    // Unknown indices report 0 rather than the default possibilities.
    return theCameras.contains(anIndex) ? setup(anIndex).possibilities : 0;
}

bool VnTestCameraDriver::isVideoDevice(int anIndex)
{
    // An unknown index gives an empty name, so it is not a video device.
    return theCameras.value(anIndex).startsWith(QStringLiteral("Video"));
}

bool VnTestCameraDriver::isError(QString& aText)
{
    // Never reports an error; the text is only cleared for the caller.
    aText.clear();
    return false;
}

// --- choices --------------------------------------------------------------------------------------

bool VnTestCameraDriver::setMode(VnTestCameraSetup::Modes& aModes, int aCode)
{
    // An ignoring camera keeps its code. Otherwise adjusted maps the asked code, so adjusted {3:
    // 2} turns a request for 3 into 2, and unlisted codes are taken as asked. The result is true
    // either way.
    if (!aModes.ignores)
        aModes.current = aModes.adjusted.value(aCode, aCode);
    return true;
}

bool VnTestCameraDriver::setFlashMode(int anIndex, int aMode)
{
    record(QStringLiteral("setFlashMode %1 %2").arg(anIndex).arg(aMode));
    return setMode(setup(anIndex).flash, aMode);
}

int VnTestCameraDriver::getFlashMode(int anIndex)
{
    return setup(anIndex).flash.current;
}

bool VnTestCameraDriver::setFocusMode(int anIndex, int aMode)
{
    record(QStringLiteral("setFocusMode %1 %2").arg(anIndex).arg(aMode));
    return setMode(setup(anIndex).focus, aMode);
}

int VnTestCameraDriver::getFocusMode(int anIndex)
{
    return setup(anIndex).focus.current;
}

bool VnTestCameraDriver::setISO(int anIndex, int anIso)
{
    record(QStringLiteral("setISO %1 %2").arg(anIndex).arg(anIso));
    return setMode(setup(anIndex).iso, anIso);
}

int VnTestCameraDriver::getISO(int anIndex)
{
    return setup(anIndex).iso.current;
}

bool VnTestCameraDriver::setExpTime(int anIndex, double aTime)
{
    record(QStringLiteral("setExpTime %1 %2").arg(anIndex).arg(aTime));
    VnTestCameraSetup& camera = setup(anIndex);
    if (!theCameras.contains(anIndex) || !camera.takesExposure)
        return false;
    // The offset is added to the requested time: asking for 10 with exposureOffset 0.5 leaves
    // exposure at 10.5.
    camera.exposure = aTime + camera.exposureOffset;
    return true;
}

double VnTestCameraDriver::getExpTime(int anIndex)
{
    return setup(anIndex).exposure;
}

bool VnTestCameraDriver::setQualityMode(int anIndex, int aMode)
{
    record(QStringLiteral("setQualityMode %1 %2").arg(anIndex).arg(aMode));
    VnTestCameraSetup& camera = setup(anIndex);
    setMode(camera.quality, aMode);
    // Looked up with the quality actually taken after adjustment. A quality that brings its own
    // resolution overrides the current resolution code.
    if (camera.resolutionByQuality.contains(camera.quality.current))
        camera.resolution.current = camera.resolutionByQuality.value(camera.quality.current);
    return true;
}

int VnTestCameraDriver::getQualityMode(int anIndex)
{
    return setup(anIndex).quality.current;
}

bool VnTestCameraDriver::setResolution(int anIndex, int aCode)
{
    record(QStringLiteral("setResolution %1 %2").arg(anIndex).arg(aCode));
    VnTestCameraSetup& camera = setup(anIndex);
    setMode(camera.resolution, aCode);
    // The reverse link: the resolution actually taken may force a quality. Neither link is
    // followed on from the other, so one call changes at most one extra code.
    if (camera.qualityByResolution.contains(camera.resolution.current))
        camera.quality.current = camera.qualityByResolution.value(camera.resolution.current);
    return true;
}

int VnTestCameraDriver::getResolution(int anIndex)
{
    return setup(anIndex).resolution.current;
}

QSize VnTestCameraDriver::getImageSize(int anIndex)
{
    const VnTestCameraSetup& camera = setup(anIndex);
    // Falls back to 5 x 3 when sizeByResolution has no entry for the current code, including -1.
    return camera.sizeByResolution.value(camera.resolution.current, QSize(5, 3));
}

QMap<QString, int> VnTestCameraDriver::getResolutionTypes(int anIndex)
{
    return setup(anIndex).resolution.entries;
}

QMap<QString, int> VnTestCameraDriver::getFlashModes(int anIndex)
{
    return setup(anIndex).flash.entries;
}

QMap<QString, int> VnTestCameraDriver::getFocusModes(int anIndex)
{
    return setup(anIndex).focus.entries;
}

QMap<QString, int> VnTestCameraDriver::getISOValues(int anIndex)
{
    return setup(anIndex).iso.entries;
}

QMap<QString, int> VnTestCameraDriver::getQualityModes(int anIndex)
{
    return setup(anIndex).quality.entries;
}

int VnTestCameraDriver::getBatteryStatus(int anIndex)
{
    return setup(anIndex).battery;
}

bool VnTestCameraDriver::setZoom(int anIndex, int aZoom)
{
    record(QStringLiteral("setZoom %1 %2").arg(anIndex).arg(aZoom));
    VnTestCameraSetup& camera = setup(anIndex);
    if (camera.zoomStep <= 0)
        return false;
    // Rounds down to a multiple of zoomStep and clamps to the range 10 to zoomRange, where the
    // upper bound is at least 10. With step 5 and range 30, asking 27 gives 25, 42 gives 30 and 7
    // gives 10. A zoomRange of 0 allows only 10.
    camera.zoom = std::clamp(aZoom / camera.zoomStep * camera.zoomStep, 10, std::max(10, camera.zoomRange));
    return true;
}

int VnTestCameraDriver::getZoom(int anIndex)
{
    return setup(anIndex).zoom;
}

int VnTestCameraDriver::getZoomRange(int anIndex)
{
    return setup(anIndex).zoomRange;
}

// --- dialogs, monitors, window ----------------------------------------------------------------------

bool VnTestCameraDriver::execCrossbarPropertyDialog(int anIndex, QWidget*)
{
    record(QStringLiteral("inputDialog %1").arg(anIndex));
    // Bit 1 of dialogs decides whether the input dialog reports acceptance.
    return (setup(anIndex).dialogs & 1) != 0;
}

bool VnTestCameraDriver::execFilterPropertyDialog(int anIndex, QWidget*)
{
    record(QStringLiteral("filterDialog %1").arg(anIndex));
    return (setup(anIndex).dialogs & 2) != 0;
}

bool VnTestCameraDriver::execCapturePropertyDialog(int anIndex, QWidget*)
{
    record(QStringLiteral("outputDialog %1").arg(anIndex));
    VnTestCameraSetup& camera = setup(anIndex);
    if ((camera.dialogs & 4) == 0)
        return false;
    // -2 leaves the resolution alone. Any other value, -1 included, becomes the current code
    // directly, bypassing adjusted and qualityByResolution.
    if (camera.outputDialogResolution != -2)
        camera.resolution.current = camera.outputDialogResolution;
    return true;
}

bool VnTestCameraDriver::switchLCD(int anIndex, bool on)
{
    record(QStringLiteral("switchLCD %1 %2").arg(anIndex).arg(onOff(on)));
    // isLCDOn answers off for an index that was never switched.
    theLCD.insert(anIndex, on);
    return true;
}

bool VnTestCameraDriver::isLCDOn(int anIndex)
{
    return theLCD.value(anIndex, false);
}

bool VnTestCameraDriver::switchVideo(int anIndex, bool on)
{
    record(QStringLiteral("switchVideo %1 %2").arg(anIndex).arg(onOff(on)));
    // Only logged; it always succeeds.
    return true;
}

void VnTestCameraDriver::canvasWindowResized(int aWidth, int aHeight)
{
    record(QStringLiteral("canvasWindowResized %1 %2").arg(aWidth).arg(aHeight));
}

void VnTestCameraDriver::dummyShot(int anIndex)
{
    record(QStringLiteral("dummyShot %1").arg(anIndex));
}

// --- pictures and recording ---------------------------------------------------------------------------

void VnTestCameraDriver::run(std::function<void()> aJob)
{
    {
        // Jobs run one at a time on the worker, in the order they were queued.
        std::lock_guard lock(theMutex);
        theJobs.push_back(std::move(aJob));
    }
    theWake.notify_all();
}

void VnTestCameraDriver::work()
{
    std::unique_lock lock(theMutex);
    for (;;) {
        // The predicate covers spurious wakeups and a notify sent before the wait began.
        theWake.wait(lock, [this] { return theStopping || !theJobs.empty(); });
        if (theStopping)
            return;
        std::function<void()> job = std::move(theJobs.front());
        theJobs.pop_front();
        // The lock is released while a job runs because jobs such as postFrame take theMutex
        // themselves, and std::mutex cannot be locked twice by one thread.
        lock.unlock();
        job();
        lock.lock();
    }
}

bool VnTestCameraDriver::takePicture(int anIndex, bool aStoreOnCard)
{
    record(QStringLiteral("takePicture %1 %2").arg(anIndex).arg(aStoreOnCard ? "card" : "direct"));
    // Logged even when refused. Unknown cameras, and setups with takesPictures false, return false
    // with no event.
    if (!theCameras.contains(anIndex) || !setup(anIndex).takesPictures)
        return false;
    // The size is read on the calling thread, so the picture has the resolution in force when it
    // was requested.
    const QSize size = getImageSize(anIndex);
    {
        std::lock_guard lock(theMutex);
        // A silent camera accepts the request and queues nothing, so nothing ever answers it.
        if (thePictureKind == PictureSilent)
            return true;
    }
    run([this, size] {
        // The kind is read again when the job runs, so a setPictureKind between the request and
        // the job decides the result.
        PictureKind kind;
        {
            std::lock_guard lock(theMutex);
            kind = thePictureKind;
        }
        TransferData* data = nullptr;
        // Size 0 marks a VnImage pointer, as for FrameImage.
        if (kind == PictureImage)
            data = new TransferData(reinterpret_cast<unsigned char*>(redVnImage(size)), 0);
        else if (kind == PictureEncoded)
            data = bufferData(png(redQImage(size)));
        else if (kind == PictureGarbage)
            data = bufferData(QByteArrayLiteral("no picture format starts like this"));
        else // the request was accepted, so it is answered, with no picture
            data = new TransferData(nullptr, 0);
        // Posted to this driver, so customEvent below handles the completion on the GUI thread.
        VnThreadHandOff::post(this, new TransferCompleteEvent(data, true));
    });
    return true;
}

void VnTestCameraDriver::customEvent(QEvent* anEvent)
{
    // The shutter and the transfer report themselves on the GUI thread, before the picture.
    if (anEvent->type() == TransferCompleteEvent::EventType) {
        // Emitted before the base class handles the event, so listeners see the shutter and 50%
        // progress before the picture.
        emit signalShutterReleaseReady();
        emit signalPhotoDeviceTransferProgress(50);
    }
    VnPhotoDeviceDriver::customEvent(anEvent);
}

bool VnTestCameraDriver::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor)
{
    // An empty file is logged as "-" and a null compressor as "raw".
    record(QStringLiteral("setRenderFile %1 %2")
               .arg(aFile.isEmpty() ? QStringLiteral("-") : aFile,
                    aCompressor.isNull() ? QStringLiteral("raw") : aCompressor.getEncoderName()));
    // Clearing the file always succeeds. A non-empty file is checked against the setup of the last
    // activated camera, which is index -1 before any activation.
    if (!aFile.isEmpty() && !setup(theActiveIndex).takesRenderFile)
        return false;
    theRenderFile = aFile;
    return true;
}

QString VnTestCameraDriver::getRecordingError(int anIndex)
{
    return setup(anIndex).recordingError;
}

bool VnTestCameraDriver::startVideoRecording(int anIndex)
{
    record(QStringLiteral("startVideoRecording %1").arg(anIndex));
    bool live;
    {
        std::lock_guard lock(theMutex);
        live = theLiveVideo;
    }
    // Needs the setup's consent, a render file set beforehand, and live view on with a receiver.
    if (!setup(anIndex).startsRecording || theRenderFile.isEmpty() || !live)
        return false;
    recording = true;
    theRecordingIndex = anIndex;
    return true;
}

void VnTestCameraDriver::stopRecording()
{
    // A clip is complete once live view has stopped; a token file stands for it.
    QFile clip(theRenderFile);
    // The token goes into theRenderFile on every stop. The recording state is reset even when the
    // file cannot be opened.
    if (clip.open(QIODevice::WriteOnly))
        clip.write(QByteArrayLiteral("RIFF    AVI "));
    recording = false;
    theRecordingIndex = -1;
}

// --- live view -------------------------------------------------------------------------------------

bool VnTestCameraDriver::setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget*)
{
    record(QStringLiteral("setLiveVideo %1 %2").arg(anIndex).arg(onOff(on)));
    if (!theCameras.contains(anIndex))
        return false;
    // A copy: the worker reads this snapshot under the lock, so later setup changes reach frames
    // only after the next setLiveVideo call.
    const VnTestCameraSetup camera = setup(anIndex);
    const QSize size = getImageSize(anIndex);
    {
        std::lock_guard lock(theMutex);
        // Live view counts as on only with a receiver. Any call also clears the hold, and
        // switching off drops the receiver.
        theLiveVideo = on && aReceiver;
        theReceiver = on ? aReceiver : nullptr;
        theLiveIsVideo = theCameras.value(anIndex).startsWith(QStringLiteral("Video"));
        theLiveSetup = camera;
        theLiveSize = size;
        theHold = false;
    }
    // Switching off the camera being recorded ends the recording and writes its clip.
    if (!on && recording && theRecordingIndex == anIndex)
        stopRecording();
    return true;
}

bool VnTestCameraDriver::holdLiveVideo(int anIndex, bool aHold)
{
    record(QStringLiteral("holdLiveVideo %1 %2").arg(anIndex).arg(onOff(aHold)));
    // A setup with holds false refuses without touching the hold state.
    if (!setup(anIndex).holds)
        return false;
    std::lock_guard lock(theMutex);
    theHold = aHold;
    // Reports whether live view is on, so a hold without live view returns false although theHold
    // is still set.
    return theLiveVideo;
}

bool VnTestCameraDriver::postFrame()
{
    // Under the lock, so that switching live view off on the GUI thread waits for a post in
    // progress and no frame reaches a receiver after that.
    std::lock_guard lock(theMutex);
    // Drops the frame while live view is off, on hold, without a receiver, or while
    // previewIsProcessing is set.
    if (!theLiveVideo || theHold || !theReceiver || previewIsProcessing)
        return false;
    VnTestCameraSetup::FrameKind kind = theLiveSetup.frameKind;
    if (kind == VnTestCameraSetup::FrameByKind)
        kind = theLiveIsVideo ? VnTestCameraSetup::FrameImage : VnTestCameraSetup::FrameQImage;
    TransferData* data = nullptr;
    switch (kind) {
    case VnTestCameraSetup::FrameImage:
        data = new TransferData(reinterpret_cast<unsigned char*>(redVnImage(theLiveSize)), 0);
        break;
    case VnTestCameraSetup::FrameQImage:
        // Size 1 marks a heap QImage pointer.
        data = new TransferData(reinterpret_cast<unsigned char*>(new QImage(redQImage(theLiveSize))), 1);
        break;
    case VnTestCameraSetup::FrameRaw:
        data = bufferData(rawRed(theLiveSize, theLiveSetup.frameLength));
        break;
    case VnTestCameraSetup::FrameBytes:
        data = bufferData(theLiveSetup.frameBytes);
        break;
    // FrameEncoded lands here: PNG bytes, cut to frameLength when it is not negative, so 0 sends
    // an empty buffer.
    default: {
        QByteArray bytes = png(redQImage(theLiveSize));
        if (theLiveSetup.frameLength >= 0)
            bytes.truncate(theLiveSetup.frameLength);
        data = bufferData(bytes);
        break;
    }
    }
    auto* event = new PreviewReadyEvent(data, true);
    event->width = theLiveSize.width();
    event->height = theLiveSize.height();
    // A -1 is passed on unchanged, leaving the rate to the receiver.
    event->fps = theLiveSetup.fps;
    VnThreadHandOff::post(theReceiver, event);
    return true;
}

int VnTestCameraDriver::pumpFrames(int aCount)
{
    // The promise is shared with the job so it lives until set_value. get() blocks the caller
    // until the worker has run this job and every job queued before it.
    auto posted = std::make_shared<std::promise<int>>();
    std::future<int> result = posted->get_future();
    run([this, aCount, posted] {
        int count = 0;
        // Each frame is checked on its own and dropped frames are not retried, so the count is the
        // number actually posted.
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
    // The new camera takes one past the highest index, so a gap left by unplugging is never
    // refilled: with 0 and 2 present, the next camera is 3.
    const int index = theCameras.isEmpty() ? 0 : theCameras.lastKey() + 1;
    theCameras.insert(index, aName);
    emit signalPhotoDeviceConnected();
}

void VnTestCameraDriver::unplugCamera(int anIndex)
{
    theCameras.remove(anIndex);
    // Emitted even for an index that had no camera.
    emit signalPhotoDeviceDisconnected(anIndex);
}
