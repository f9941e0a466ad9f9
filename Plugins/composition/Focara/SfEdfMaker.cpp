/*
 * Runs extended-focus compositions on a worker thread. A caller places a request under
 * theMakerLock, which numbers it and stores the files, size and parameters. run() waits on
 * theWakeCondition, takes the newest request and calls pass() with that lock held, so a new
 * request, clear() or lastRequest() waits for a running pass to end. pass() loads each file
 * through openImage under the shared load lock, restores and composes it in theComposer, and posts
 * one event per step. finished() then records the request's number for waitForRequest, and
 * theBreak, set from any thread, cuts a pass short after its current step.
 */
#include "SfEdfMaker.h"

#include "FrameData.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnThreadHandOff.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>

SfEdfMaker::SfEdfMaker(QObject* aReceiver, QMutex* aShared, SfPreviewMaker::Loader aLoader)
    : theLoadLock(aShared), theReceiver(aReceiver), theLoader(std::move(aLoader))
{
    // An empty loader falls back to the document's loader, so openImage can always call theLoader.
    if (!theLoader)
        theLoader = SfPreviewMaker::documentLoader();
    theComposer.setBreakFlag(&theBreak);
}

// Sets theBreak on every turn because pass() clears the flag when it acts on it; clear() can take
// theMakerLock only once the pass has let it go.
SfEdfMaker::~SfEdfMaker()
{
    while (theProcessing) {
        theBreak = true;
        QThread::yieldCurrentThread();
    }
    clear();
}

// Dropping the old result and any pending break keeps a break meant for the previous pass from
// cutting this one. Numbers only grow: two quick calls give 1 then 2, and if both arrive before
// the worker wakes only 2 is composed, yet waitForRequest(1) still returns true once 2 ends.
quint64 SfEdfMaker::putFilesForEdf(const QStringList& aFiles, const QSize& aSize, int aWindow, int aSmoothness)
{
    quint64 request = 0;
    {
        std::lock_guard lock(theMakerLock);
        theComposer.dropResult();
        theBreak = false;
        thePassSize = aSize;
        theComposer.setParameters(aWindow, aSmoothness);
        theFiles = aFiles;
        request = ++theRequested;
    }
    // Notified after the lock is released, so the woken worker can take it at once.
    theWakeCondition.notify_all();
    return request;
}

void SfEdfMaker::breakMaker()
{
    // The flag is set only while a pass runs; pass() clears it when it stops.
    if (theProcessing)
        theBreak = true;
}

void SfEdfMaker::stopMaker()
{
    theStop = true;
    breakMaker();
    // Under the lock: the stop cannot fall between the worker's look at it and its wait. A running
    // pass gives the lock up after its current step.
    std::lock_guard lock(theMakerLock);
    theWakeCondition.notify_all();
}

bool SfEdfMaker::waitForRequest(quint64 aRequest, int aMilliseconds)
{
    std::unique_lock lock(theFinishLock);
    // A negative timeout becomes 0, which checks the predicate once without waiting; comparing
    // with >= lets a later request's end, or clear(), satisfy an earlier number.
    return theFinishCondition.wait_for(lock, std::chrono::milliseconds(std::max(aMilliseconds, 0)),
                                       [&] { return theFinished >= aRequest; });
}

void SfEdfMaker::finished(quint64 aRequest)
{
    std::lock_guard lock(theFinishLock);
    // max keeps the number from going backwards, whatever order the calls arrive in.
    theFinished = std::max(theFinished, aRequest);
    theFinishCondition.notify_all();
}

quint64 SfEdfMaker::lastRequest()
{
    std::lock_guard lock(theMakerLock);
    return theRequested;
}

VnImage* SfEdfMaker::getEdfImage() const
{
    return theComposer.copyResult();
}

void SfEdfMaker::clear()
{
    std::lock_guard lock(theMakerLock);
    theComposer.forgetPrevious();
    theHeldImage.reset();
    theComposer.clear();
    // A request not yet taken up would compose files its owner has just let go.
    theServed = theRequested;
    theFiles.clear();
    // Marks the dropped request as ended, so a waitForRequest on it returns instead of running out
    // its time.
    finished(theRequested);
}

void SfEdfMaker::run()
{
    // The lock is held throughout except inside wait(), so the request fields stay fixed for the
    // whole pass.
    std::unique_lock lock(theMakerLock);
    while (!theStop) {
        // A request placed while the previous pass ran is served now, not lost.
        if (theServed == theRequested) {
            theWakeCondition.wait(lock);
            continue;
        }
        // Only the newest request is served: requests 3, 4 and 5 placed during one pass lead to a
        // single pass for 5.
        const quint64 request = theServed = theRequested;
        theProcessing = true;
        pass();
        theProcessing = false;
        finished(request);
    }
    lock.unlock();
    VnThreadHandOff::handedOff(this);
}

void SfEdfMaker::pass()
{
    // Only a positive width and height mean a preview at that size; -1 x -1 or 0 x 0 gives a
    // full-size pass, where each file keeps its own size.
    const bool preview = thePassSize.width() > 0 && thePassSize.height() > 0;
    const QSize size = preview ? thePassSize : QSize(0, 0);
    theFirstSize = QSize();
    bool started = false; // the first picture that opens starts the composition
    const int last = int(theFiles.size()) - 1;
    for (int frame = 0; frame <= last; ++frame) {
        VnImage* image = nullptr;
        const int status = openImage(theFiles.at(frame), &image, size);
        if (status == 0) {
            const bool first = !started;
            const bool isLast = frame == last;
            // The first-step flag follows the first file that opened, not frame 0: if file 0 does
            // not load, file 1 is composed as the first.
            if (!imageRestoration(image, first, isLast, preview)) {
                delete image;
                // The picture is freed here because updateEdf, which would take it over, is not
                // reached; a failed step ends the pass like a break.
                theBreak = true;
            } else if (!updateEdf(image, first, isLast, preview)) {
                theBreak = true;
            } else {
                started = true;
                if (preview) {
                    if (VnImage* copy = theComposer.copyResult())
                        post(copy, frame, PreviewComposed);
                } else {
                    post(nullptr, frame, FullSizeComposed);
                }
            }
        } else if (status == 2) {
            // Status 1, a file that did not load, posts nothing, and the loop goes on.
            post(nullptr, frame, SizeSkipped);
        }
        if (theBreak) {
            // Cleared here so a break does not carry over into the next request's pass.
            theBreak = false;
            break;
        }
    }
}

void SfEdfMaker::post(VnImage* anImage, qint64 aFrame, int aKind)
{
    VnThreadHandOff::post(theReceiver, new FrameTransferEvent(new FrameData(anImage, aFrame, aKind)));
}

bool SfEdfMaker::imageRestoration(VnImage* anImage, bool aFirst, bool, bool)
{
    return theComposer.imageRestoration(anImage, aFirst);
}

bool SfEdfMaker::updateEdf(VnImage* anImage, bool aFirst, bool aLast, bool)
{
    // Owns the picture at once, so it is freed on every return unless it is kept in theHeldImage
    // as the next step's reference.
    std::unique_ptr<VnImage> image(anImage);
    if (aFirst)
        theHeldImage.reset(); // left over from an abandoned pass
    const bool composed = theComposer.updateEdf(anImage, aFirst, aLast);
    if (!composed || aLast) {
        // The picture goes now; nothing aligns against it any more.
        theComposer.forgetPrevious();
        if (aLast)
            theHeldImage.reset();
        return composed;
    }
    // Kept for the next step: on a three-file pass, frames 0 and 1 are held in turn, and frame 2,
    // being last, is freed along with the held one.
    theHeldImage = std::move(image);
    return true;
}

int SfEdfMaker::openImage(const QString& aPath, VnImage** anImage, const QSize& aSize)
{
    *anImage = nullptr;
    // Held through the load, conversion and resize, so the preview thread reads no file meanwhile.
    QMutexLocker lock(theLoadLock);
    VnAppError error;
    std::unique_ptr<VnImage> loaded(theLoader(aPath, error));
    if (!loaded || loaded->isNull())
        return 1;
    VnRastrel* lib = VnRastrel::getInstance();
    // Every composed picture has three channels; a failed conversion counts as not loaded.
    if (loaded->getChannelNum() != 3 && lib->convertChannelNum(loaded.get(), 3) != VnRastrel::StsOk)
        return 1;
    const QSize own(loaded->getWidth(), loaded->getHeight());
    QSize target = aSize;
    // In a full-size pass the first picture to get this far fixes the size: after a 4000 x 3000
    // first file, a 3000 x 4000 one returns 2 and is not composed.
    if (target.width() <= 0 || target.height() <= 0) {
        if (!theFirstSize.isValid())
            theFirstSize = own;
        else if (own != theFirstSize)
            return 2;
        target = own;
    }
    if (own == target) {
        *anImage = loaded.release();
        return 0;
    }
    // In a preview pass a 4000 x 3000 file is resized into a black 320 x 240 picture; a failed
    // resize counts as not loaded.
    auto scaled = std::make_unique<VnImage>(target.width(), target.height(), 3, nullptr, 4);
    scaled->fillColor(0, 0, 0, false);
    if (lib->resize(loaded.get(), scaled.get(), VnRastrel::ScaleQuality) != VnRastrel::StsOk)
        return 1;
    *anImage = scaled.release();
    return 0;
}
