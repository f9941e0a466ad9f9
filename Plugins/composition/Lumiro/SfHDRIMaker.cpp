/*
 * Runs the HDRI worker thread. putFilesForHDRI records a request under theMakerLock and wakes
 * run(). run() merges three exposures, either from reduced copies made on the caller's thread or
 * from the files opened at full size, then stores the result under theResultLock and posts a copy
 * to the receiver. The GUI thread reads the result through copies from getHDRIImage, breaks a pass
 * with breakMaker and ends the loop with stopMaker. The atomics theRequested and theProcessing
 * tell it whether work is waiting or under way.
 */
#include "SfHDRIMaker.h"

#include "FrameData.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <memory>

// Each registration takes a fresh event id, so the three types are distinct from each other and
// from other registered types.
const QEvent::Type SfHDRIMaker::BusyEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type SfHDRIMaker::IdleEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type SfHDRIMaker::PassEndedEvent = QEvent::Type(QEvent::registerEventType());

SfHDRIMaker::SfHDRIMaker(QObject* aReceiver, const SfHDRIParameters* aParameters, QMutex* aShared,
                         SfPreviewMaker::Loader aLoader)
    : theLoadLock(aShared), theReceiver(aReceiver), theParameters(aParameters), theLoader(std::move(aLoader))
{
    if (!theLoader)
        theLoader = SfPreviewMaker::documentLoader();
}

SfHDRIMaker::~SfHDRIMaker()
{
    // Spins until a running pass notices the break and clears its processing flag.
    while (theProcessing) {
        theBreak = true;
        QThread::yieldCurrentThread();
    }
    clear();
}

void SfHDRIMaker::post(QEvent* anEvent)
{
    VnThreadHandOff::post(theReceiver, anEvent);
}

void SfHDRIMaker::releasePrepared()
{
    // Each slot is nulled, so a later release or pass finds no freed pointer.
    for (VnImage*& image : thePrepared) {
        delete image;
        image = nullptr;
    }
}

VnImage* SfHDRIMaker::openImage(const QString& aPath)
{
    // Uses the lock shared with the preview thread; a load error is ignored and an empty picture
    // counts as a failure.
    QMutexLocker lock(theLoadLock);
    VnAppError error;
    std::unique_ptr<VnImage> image(theLoader(aPath, error));
    return image && !image->isNull() ? image.release() : nullptr;
}

void SfHDRIMaker::putFilesForHDRI(const QStringList& aFiles, const QSize& aSize, bool aReuseImages)
{
    theReuseImages = aReuseImages;
    // Fewer or more than three files: the copies go, but theRequested stays as it was, so no pass
    // starts.
    if (aFiles.size() != 3) {
        std::lock_guard lock(theMakerLock);
        releasePrepared();
        return;
    }
    {
        std::lock_guard lock(theMakerLock);
        {
            QMutexLocker result(&theResultLock);
            // Dropping the old result keeps a stale picture from being returned for the new
            // request.
            delete theResult;
            theResult = nullptr;
        }
        // Clears a break left over from an earlier pass, so this pass is not cut short.
        theBreak = false;
        thePassSize = aSize;
        if (!aReuseImages) {
            theFiles = aFiles;
            if (aSize.width() != 0) {
                // On the caller's (GUI) thread: the receiver shows the wait cursor for it.
                QEvent busy(BusyEvent);
                QCoreApplication::sendEvent(theReceiver, &busy);
                for (int i = 0; i < 3; ++i) {
                    delete thePrepared[i];
                    thePrepared[i] = nullptr;
                    std::unique_ptr<VnImage> loaded(openImage(theFiles.at(i)));
                    // A failed load leaves its slot null; run() then makes nothing, since it needs
                    // all three images.
                    if (!loaded || aSize.height() <= 0)
                        continue;
                    auto reduced = std::make_unique<VnImage>(aSize.width(), aSize.height(), 3, nullptr, 4);
                    // Only a resize that returns 0 keeps the reduced copy.
                    if (VnRastrel::getInstance()->resize(loaded.get(), reduced.get(), VnRastrel::ScaleQuality) == 0)
                        thePrepared[i] = reduced.release();
                }
                QEvent idle(IdleEvent);
                QCoreApplication::sendEvent(theReceiver, &idle);
            } else {
                releasePrepared();
            }
        }
        // Set under theMakerLock, so the worker's wait predicate cannot miss it.
        theRequested = true;
    }
    theWakeCondition.notify_all();
}

void SfHDRIMaker::run()
{
    theStop = false;
    while (!theStop) {
        std::unique_lock lock(theMakerLock);
        // A request placed while the previous pass ran is served at once, not lost.
        theWakeCondition.wait(lock, [this] { return theRequested || theStop; });
        if (theStop)
            break;
        // Processing is raised before the request is taken, so hasWork() never falls between them.
        theProcessing = true;
        theRequested = false;
        if (theFiles.size() == 3) {
            // A full-size request has a width of 0, so it opens the files itself.
            const bool prepared = thePassSize.width() != 0 && thePassSize.height() != 0;
            resetProgress();
            // The posted values run -1, 0, 1, 2, up to 3 after the third image, then -1 again when
            // the pass ends.
            setProgress(0, 3);
            std::unique_ptr<VnImage> opened[3];
            const VnImage* images[3] = {nullptr, nullptr, nullptr};
            if (!prepared)
                post(new QEvent(BusyEvent));
            for (int i = 0; i < 3; ++i) {
                if (prepared) {
                    // The copies are borrowed; theMakerLock is held for the whole pass, so
                    // putFilesForHDRI cannot free them meanwhile.
                    images[i] = thePrepared[i];
                } else {
                    opened[i].reset(openImage(theFiles.at(i)));
                    images[i] = opened[i].get();
                }
                increaseProgress();
            }
            if (!prepared)
                post(new QEvent(IdleEvent));
            if (images[0] && images[1] && images[2] && !theBreak) {
                // Parameter-only passes do not change the cursor.
                const bool busy = !theReuseImages;
                if (busy)
                    post(new QEvent(BusyEvent));
                // The slider's 0 maps to 4.0; without a parameter source the defaults are 4.0, 2.2
                // and 0.0.
                const float saturation = float((theParameters ? theParameters->getSaturation() : 0.0) + 4.0);
                const float gamma = float(theParameters ? theParameters->getGamma() : 2.2);
                const float exposure = float(theParameters ? theParameters->getExposure() : 0.0);
                VnImage* result = VnRastrel::getInstance()->applyToneMapping(images[0], images[1], images[2],
                                                                             saturation, gamma, exposure);
                VnImage* shown = nullptr;
                {
                    QMutexLocker resultLock(&theResultLock);
                    delete theResult;
                    theResult = result;
                    // The copy takes the result's own size: the exposures need not share one.
                    if (result && !theBreak)
                        shown = new VnImage(*result);
                }
                if (shown)
                    post(new FrameTransferEvent(new FrameData(shown, 0, 2)));
                if (busy)
                    post(new QEvent(IdleEvent));
            }
            resetProgress();
        }
        theProcessing = false;
        // After the flag: a receiver that found the maker busy and waits for this finds it free.
        post(new QEvent(PassEndedEvent));
    }
    VnThreadHandOff::handedOff(this);
}

VnImage* SfHDRIMaker::getHDRIImage()
{
    QMutexLocker lock(&theResultLock);
    return theResult && !theResult->isNull() ? new VnImage(*theResult) : nullptr;
}

void SfHDRIMaker::breakMaker()
{
    // Between passes the flag is left alone; putFilesForHDRI resets it for each request anyway.
    if (theProcessing)
        theBreak = true;
}

void SfHDRIMaker::stopMaker()
{
    // Under the maker lock, so the stop cannot fall between the worker's look at it and its wait.
    std::lock_guard lock(theMakerLock);
    theStop = true;
    theWakeCondition.notify_all();
}

void SfHDRIMaker::clear()
{
    {
        // The result lock is released before the maker lock is taken, so clear never holds both at
        // once.
        QMutexLocker lock(&theResultLock);
        delete theResult;
        theResult = nullptr;
    }
    std::lock_guard lock(theMakerLock);
    releasePrepared();
}

void SfHDRIMaker::increaseProgress()
{
    post(new ProgressValueEvent(theProgress));
    // The value is posted before it is incremented, so resetProgress, which sets -1, posts -1 and
    // leaves 0.
    ++theProgress;
}

void SfHDRIMaker::resetProgress()
{
    theProgress = -1;
    increaseProgress();
}

void SfHDRIMaker::setProgress(int aMinimum, int aMaximum)
{
    // The receiver reads the range through the event's address: it is written only when it
    // changes, so a later pass does not write what an earlier event is still read through.
    if (theRange[0] != aMinimum || theRange[1] != aMaximum) {
        theRange[0] = aMinimum;
        theRange[1] = aMaximum;
    }
    post(new ProgressSetRangeEvent(theRange));
}
