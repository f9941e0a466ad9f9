#include "DPixLiveViewThread.h"

#include "DPixModels.h"
#include "DpcamApi.h"
#include "PreviewReadyEvent.h"
#include "VnAppError.h"
#include "VnDPixDevice.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"
#include "VnRecordingGraph.h"
#include "VnThreadHandOff.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

DPixLiveViewThread::DPixLiveViewThread(QObject* aReceiver, VnDPixDevice* aDriver)
    : theDriver(aDriver), theReceiver(aReceiver), theClock(&VnDeviceWorld::instance().clock())
{
}

DPixLiveViewThread::~DPixLiveViewThread()
{
    stopThread();
    wait();
    VnThreadHandOff::received(this);
}

void DPixLiveViewThread::setReceiver(QObject* aReceiver)
{
    theReceiver = aReceiver;
}

void DPixLiveViewThread::setCamera(int aHandle)
{
    {
        std::lock_guard lock(theLock);
        theHandle = aHandle;
    }
    if (aHandle != 0 && aHandle != -1) {
        quint32 model = 0;
        if (DpcamGetCameraId(aHandle, &model))
            theModel = int(model);
    }
}

void DPixLiveViewThread::setClock(VnWorldClock* aClock)
{
    theClock = aClock;
}

bool DPixLiveViewThread::isWaiting() const
{
    return theInLoop && theWaiting;
}

bool DPixLiveViewThread::isLocked() const
{
    return theInLoop && !theWaiting;
}

template <typename Done> void DPixLiveViewThread::waitForState(Done aDone)
{
    std::unique_lock lock(theStateLock);
    theStateChanged.wait_for(lock, std::chrono::milliseconds(StateWaitMs), aDone);
}

void DPixLiveViewThread::setWaiting(bool aWaiting)
{
    {
        std::lock_guard lock(theStateLock);
        theWaiting = aWaiting;
    }
    theStateChanged.notify_all();
}

void DPixLiveViewThread::startThread()
{
    if (isWaiting() || isLocked() || isRunning())
        return;
    thePause = true;
    theStop = false;
    {
        std::lock_guard lock(theStateLock);
        theInLoop = true; // counts as running from here: a pause or stop now finds it
        theWaiting = false;
    }
    start(QThread::InheritPriority);
    waitForState([this] { return theWaiting.load() || !theInLoop.load(); });
}

void DPixLiveViewThread::pauseThread()
{
    // A thread that does not run (never started, or stopped on deactivation) is left alone.
    if (!theInLoop || theWaiting)
        return;
    thePause = true;
    theBreak = true;
    theClock.load()->wake();
    waitForState([this] { return theWaiting.load() || !theInLoop.load(); });
}

bool DPixLiveViewThread::resumeThread(int aWidth, int aHeight, float anExposure)
{
    if (!isWaiting())
        return false;
    std::lock_guard lock(theLock);
    theWidth = aWidth;
    theHeight = aHeight;
    theExposure = anExposure;
    // The first exposure counts from the wake-up asked for now, not from when the thread runs.
    theResumeUs = theClock.load()->nowUs();
    theBreak = false;
    theStop = false;
    thePause = false;
    theWake.notify_all();
    return true;
}

void DPixLiveViewThread::stopThread()
{
    theStop = true;
    theBreak = true;
    if (theWaiting) {
        // Taking the mutex makes sure the thread is inside its wait, so the wake-up is not lost.
        std::lock_guard lock(theLock);
        theWake.notify_all();
    }
    theClock.load()->wake();
    waitForState([this] { return !theInLoop.load(); });
    if (!theInLoop)
        wait();
}

void DPixLiveViewThread::run()
{
    std::unique_lock lock(theLock);
    VnWorldClock& clock = *theClock.load();
    qint64 lastUs = clock.nowUs();
    qint64 count = 0;
    qint64 totalMs = 0;
    qint64 retryUs = 0;
    while (!theStop) {
        // Without a frame size there is nothing to fetch: the thread sleeps as if paused.
        if (thePause || theWidth <= 0 || theHeight <= 0) {
            setWaiting(true);
            theWake.wait(lock, [this] { return theStop || (!thePause && theWidth > 0 && theHeight > 0); });
            setWaiting(false);
            lastUs = theResumeUs;
            count = 0;
            totalMs = 0;
            theFps = 0.0f;
            continue;
        }
        // The camera exposes for the exposure time after each frame: wait for it on the world's
        // clock (a pause or stop ends the wait early).
        const qint64 exposureUs = qint64(double(theExposure) * 1000.0);
        if (!clock.waitUntil(std::max(lastUs + exposureUs, retryUs), &theBreak))
            continue;
        if (theStop || thePause)
            continue;
        // Frames are timed from the start of their fetch: the camera's own wait for the frame is
        // part of the fetch, and the clock may move on while the frame is copied.
        const qint64 fetchUs = clock.nowUs();

        auto image = std::make_unique<VnImage>(theWidth, theHeight, 3);
        int result = 0;
        if (image->isNull() || !fetch(*image, theHandle, int(count), result)) {
            if (theDriver->isDebugging())
                static_cast<void>(VnAppError(VnAppError::CatGeneral, VnDPixDevice::ErrorCode, result, nullptr,
                                             QStringLiteral("DpcamGetBitmap()"),
                                             QStringLiteral("DeltaPix camera driver"), QString()));
            // A camera that fails at once (unplugged) is asked again after an exposure, not in a
            // loop that burns a core.
            retryUs = fetchUs + std::max<qint64>(exposureUs, 1000);
            continue;
        }
        totalMs += (fetchUs - lastUs) / 1000;
        lastUs = fetchUs;
        if (totalMs == 0)
            totalMs = 1;
        ++count;
        theFps = float(double(count) * 1000.0 / double(totalMs));
        if (theDriver->isDebugging() && count == 100)
            VnAppError::logError(QStringLiteral("DPix average FPS after 100 frames is: ") +
                                 QString::number(double(theFps.load()), 'g', 6));
        handleFrame(image.release(), count);
    }
    theFps = 0.0f;
    lock.unlock();
    {
        std::lock_guard state(theStateLock);
        theWaiting = false;
        theInLoop = false;
    }
    theStateChanged.notify_all();
    // The last step: whoever joins the thread may destroy what it used from here on.
    VnThreadHandOff::handedOff(this);
}

bool DPixLiveViewThread::fetch(VnImage& anImage, int aHandle, int aFrameCount, int& aResult)
{
    const int width = anImage.getWidth();
    const int height = anImage.getHeight();
    if (aHandle == -1 && theDriver->isDebugging()) {
        // The test device: one colour per frame, stepping through the first channel.
        anImage.fillColor(255 - (2 * aFrameCount) % 255, 0, 0, true);
        return true;
    }
    const qint64 packedRow = qint64(width) * 3;
    // The Invenio 5D reads its two-by-two frames into a larger buffer.
    const qint64 bytes = theModel == DPixModels::Invenio5D && width == 1296 ? qint64(width) * 5760 : packedRow * height;
    DpcamBitmapInfo info{};
    const bool direct = anImage.getStep() == packedRow && bytes == packedRow * height;
    if (direct) {
        // Rows without padding: the camera writes straight into the image.
        aResult = DpcamGetBitmap(aHandle, &info, anImage.getData(), bytes);
    } else {
        theBuffer.resize(size_t(bytes));
        aResult = DpcamGetBitmap(aHandle, &info, theBuffer.data(), bytes);
    }
    // A frame of another size than asked (the format changed elsewhere) is no frame of this view.
    if (aResult != 0 || info.width != width || info.height != height)
        return false;
    if (!direct)
        for (int y = 0; y < height; ++y)
            std::memcpy(anImage.getData() + qsizetype(y) * anImage.getStep(), theBuffer.data() + y * packedRow,
                        size_t(packedRow));
    return true;
}

void DPixLiveViewThread::handleFrame(VnImage* anImage, qint64 aFrameCount)
{
    const VnLiveViewDriver& state = theDriver->liveViewState();
    const bool armed = state.isRecordingArmed();
    // Every frame goes into a running recording.
    if (armed && state.isRecording())
        VnRecordingGraph::pushBottomUp(state.getPushSource(), *anImage);
    QObject* receiver = theReceiver;
    // While a recording file is prepared only every fifth frame is shown: recording gets the time.
    if (!receiver || (armed && aFrameCount % 5 != 0) || state.isPreviewProcessing()) {
        delete anImage;
        return;
    }
    auto* event = new PreviewReadyEvent(new TransferData(reinterpret_cast<unsigned char*>(anImage), 0), true);
    event->fps = theFps;
    VnThreadHandOff::post(receiver, event);
}
