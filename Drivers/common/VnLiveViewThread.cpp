/*
 * Runs a bounded queue between the camera library's delivery threads and the GUI. putFrame adds
 * frames at the front under theLock, and run() takes them from the back through takeFrame;
 * theQueueChanged wakes the loop, stopLiveView and the stop request. handleFrame measures the
 * frame rate, paces frames into a running recording, and either posts each image in a preview
 * event or deletes it. theFrameInHand tells stopLiveView that a taken frame is still being
 * handled.
 */
#include "VnLiveViewThread.h"

#include "PreviewReadyEvent.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnPushSource.h"
#include "VnRecordingGraph.h"
#include "VnThreadHandOff.h"

#include <cmath>
#include <cstring>

VnLiveViewThread::VnLiveViewThread(VnLiveViewDriver* aDriver, const QString& aFpsReport)
    : theDriver(aDriver), theFpsReport(aFpsReport)
{
}

VnLiveViewThread::~VnLiveViewThread()
{
    // Stops and joins first so that no loop touches the queue, then deletes the frames still
    // queued.
    stopAndWait();
    clearQueue();
}

bool VnLiveViewThread::putFrame(VnImage* anImage, qint64 aFrameNumber)
{
    if (!anImage) {
        // Wakes a waiting loop (the stop request); nothing is queued.
        theQueueChanged.notify_all();
        return true;
    }
    // Paused is looked at under the lock: stopLiveView pauses and then takes the lock, so a frame
    // offered from then on is refused, and one queued before it is waited for.
    std::lock_guard lock(theLock);
    // On false the caller keeps the image, so a full queue drops frames instead of growing.
    if (!theRunning || thePaused || int(theQueue.size()) >= MaxQueued)
        return false;
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral("Frame:") + QString::number(aFrameNumber) +
                             QStringLiteral(" in input queue: ") + QString::number(theQueue.size()));
    // Added at the front and taken from the back, so the oldest frame goes first.
    theQueue.emplace_front(anImage, aFrameNumber);
    theQueueChanged.notify_all();
    return true;
}

void VnLiveViewThread::clearQueue()
{
    // Paused is set before the lock, so putFrame refuses frames once it gets the lock; the notify
    // lets stopLiveView recheck an emptied queue.
    thePaused = true;
    std::lock_guard lock(theLock);
    for (auto& [image, number] : theQueue)
        delete image;
    theQueue.clear();
    theQueueChanged.notify_all();
}

void VnLiveViewThread::setReceiver(QObject* aReceiver)
{
    theReceiver = aReceiver;
}

void VnLiveViewThread::setPaused(bool aPaused)
{
    thePaused = aPaused;
}

void VnLiveViewThread::stopLiveView()
{
    thePaused = true;
    std::unique_lock lock(theLock);
    // Returns once the loop has drained the queue and finished its frame, or at once while the
    // loop does not run.
    theQueueChanged.wait(lock, [this] { return (theQueue.empty() && !theFrameInHand) || !theRunning; });
}

void VnLiveViewThread::requestStop()
{
    // A request to a thread that does not run would end its next run at once.
    if (!isRunning())
        return;
    thePaused = false;
    {
        std::lock_guard lock(theLock);
        // Set under the lock so that takeFrame's wait cannot miss it between checking its
        // condition and sleeping.
        theStopRequested = true;
    }
    theQueueChanged.notify_all();
}

void VnLiveViewThread::stopAndWait()
{
    if (!isRunning())
        return;
    requestStop();
    wait();
    VnThreadHandOff::received(this);
}

double VnLiveViewThread::getRecordingFrameRate(double aRecordingInterval) const
{
    // An interval of 40 ms gives 25; a measured 18.5 lowers it to 18.5; without an interval 25
    // stands.
    double rate = aRecordingInterval > 0.0 ? 1000.0 / aRecordingInterval : 25.0;
    const double measured = getFps();
    if (measured > 0.0 && measured < rate)
        rate = measured;
    return rate;
}

int VnLiveViewThread::queued() const
{
    std::lock_guard lock(theLock);
    return int(theQueue.size());
}

VnImage* VnLiveViewThread::takeFrame(qint64& aFrameNumber)
{
    std::unique_lock lock(theLock);
    // A stop wins over waiting frames, which stay queued until run's final clearQueue.
    theQueueChanged.wait(lock, [this] { return !theQueue.empty() || theStopRequested; });
    if (theStopRequested || theQueue.empty()) {
        aFrameNumber = 0;
        return nullptr;
    }
    auto [image, number] = theQueue.back();
    theQueue.pop_back();
    // Marked under the same lock as the pop, so stopLiveView never sees an empty queue while this
    // frame is still untracked.
    theFrameInHand = true;
    aFrameNumber = number;
    return image;
}

void VnLiveViewThread::finishFrame()
{
    {
        std::lock_guard lock(theLock);
        theFrameInHand = false;
    }
    // Wakes stopLiveView to recheck now that the frame in hand is through.
    theQueueChanged.notify_all();
}

void VnLiveViewThread::run()
{
    clearQueue();
    theFrameTotal = 0;
    theMsTotal = 0;
    theElapsedSum = 0.0;
    theRecordedSum = 0.0;
    thePushedCount = 0;
    theWasRecording = false;
    thePaused = false;
    // Set last, after the reset, so putFrame accepts frames only into a fresh run.
    theRunning = true;

    for (;;) {
        qint64 number = 0;
        VnImage* image = takeFrame(number);
        // A stop requested after the frame was taken drops that frame here; on a null image the
        // delete does nothing.
        if (theStopRequested) {
            delete image;
            finishFrame();
            break;
        }
        handleFrame(image, number);
        finishFrame();
    }

    {
        std::lock_guard lock(theLock);
        theStopRequested = false;
    }
    // Cleared before clearQueue, so putFrame refuses frames while the last ones are deleted.
    theRunning = false;
    clearQueue();
    VnThreadHandOff::handedOff(this);
}

void VnLiveViewThread::handleFrame(VnImage* anImage, qint64 aFrameNumber)
{
    const double interval = theDriver->getRecordingInterval();
    const bool armed = theDriver->isRecordingArmed();
    const bool recording = armed && theDriver->isRecording();

    // Statistics: the first frame of a live view starts them afresh.
    const qint64 delta = aFrameNumber >> 32;
    if (aFrameNumber == 0) {
        theFrameTotal = 0;
        theMsTotal = 0;
        theElapsedSum = 0.0;
        theRecordedSum = 0.0;
        thePushedCount = 0;
        theFps = 0.0f;
    } else {
        theElapsedSum += double(delta);
        theMsTotal += delta;
        theFrameTotal += 1;
    }
    // A recording begun while live view runs paces itself from its own first frame; with the
    // sums of the whole live view every frame would be due until they caught up.
    if (recording && !theWasRecording) {
        theElapsedSum = 0.0;
        theRecordedSum = 0.0;
        thePushedCount = 0;
    }
    theWasRecording = recording;

    // Due unless the next frame, delta later, will lie closer to the next recording mark.
    const bool due = !(theElapsedSum < theRecordedSum &&
                       std::abs(theElapsedSum + double(delta) - theRecordedSum) < theRecordedSum - theElapsedSum);

    if (anImage && armed) {
        if (recording && due) {
            VnRecordingGraph::pushBottomUp(theDriver->getPushSource(), *anImage);
            ++thePushedCount;
            theRecordedSum += interval;
        } else if (!recording) {
            theFrameWidth = anImage->getWidth();
            theFrameHeight = anImage->getHeight();
        }
    }

    // Twenty frames in 800 ms give 25 fps; the divisor 1 guards a zero sum.
    if (theFrameTotal >= 20) {
        theFps = float(double(theFrameTotal) * 1000.0 / double(theMsTotal > 0 ? theMsTotal : 1));
        theFrameTotal = 0;
        theMsTotal = 0;
    }
    if (VnAppSettings::theDebugMessages && thePushedCount == 100)
        VnAppError::logError(theFpsReport + QString::number(theFps.load(), 'g', 6));

    if (!anImage)
        return;
    // While recording, only every previewStep-th pushed frame is previewed, about one every 200
    // ms: interval 40 gives 5, and intervals above 200 give 1.
    const int previewStep = std::max(1, int(interval > 0.0 ? 200.0 / interval : 1.0));
    QObject* receiver = theReceiver;
    if (!receiver || theDriver->isPreviewProcessing() || (recording && !(thePushedCount % previewStep == 0 && due))) {
        delete anImage;
        return;
    }
    // The image pointer travels inside TransferData and is not deleted here.
    auto* event = new PreviewReadyEvent(new TransferData(reinterpret_cast<unsigned char*>(anImage), 0), true);
    const float recordingRate = interval > 0.0 ? float(1000.0 / interval) : 0.0f;
    // While recording, the reported rate is capped at the recording rate.
    event->fps = recording && theFps > recordingRate ? recordingRate : theFps.load();
    VnThreadHandOff::post(receiver, event);
}
