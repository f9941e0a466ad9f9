/*
 * Serves preview requests on its own thread. putFileForPreview queues a request and adds one
 * semaphore permit. run takes one permit per loop, takes the newest request, loads and reduces it
 * through openImage, and posts the result to the receiver. theCurrentTag marks a load in progress
 * for isProcessing. stopMaker sets the stop flag and adds a permit, so a run blocked in acquire
 * wakes and leaves.
 */
#include "SfPreviewMaker.h"

#include "FrameData.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnRastrel.h"
#include "VnThreadHandOff.h"

#include <QMutexLocker>

#include <memory>

SfPreviewMaker::SfPreviewMaker(QObject* aReceiver, QMutex* aShared, Loader aLoader)
    : theLoadLock(aShared), theReceiver(aReceiver), theLoader(std::move(aLoader))
{
    if (!theLoader)
        theLoader = documentLoader();
}

SfPreviewMaker::Loader SfPreviewMaker::documentLoader()
{
    // Taken here, on the owner's thread: the document object is not to be made on a worker.
    VnPhotoEditor* editor = VnPhotoEditor::getInstance();
    return [editor](const QString& aPath, VnAppError& anError) { return editor->loadPhoto(aPath, anError); };
}

SfPreviewMaker::~SfPreviewMaker() = default;

void SfPreviewMaker::putFileForPreview(const QFileInfo& aFile, const QSize& aSize, int aFrame, int aTag, bool aReplace)
{
    {
        QMutexLocker lock(&theRequestLock);
        if (aReplace)
            theRequests.removeIf([aTag](const Request& aRequest) { return aRequest.tag == aTag; });
        theRequests.append(Request{aFile, aSize, aFrame, aTag});
    }
    theRequestCount.release();
}

void SfPreviewMaker::stopMaker()
{
    theStop = true;
    theRequestCount.release();
}

void SfPreviewMaker::run()
{
    theStop = false;
    while (!theStop) {
        theRequestCount.acquire();
        if (theStop)
            break;
        Request request;
        {
            QMutexLocker lock(&theRequestLock);
            if (theRequests.isEmpty())
                continue; // the permit of a replaced request
            // Newest first: a request queued after others is loaded before them.
            request = theRequests.takeLast();
            theCurrentTag = request.tag;
        }
        VnImage* target = nullptr;
        if (request.size.width() > 0 && request.size.height() > 0)
            target = new VnImage(request.size.width(), request.size.height(), 3, nullptr, 4);
        if (openImage(request.file, &target) == 0)
            VnThreadHandOff::post(theReceiver,
                                  new FrameTransferEvent(new FrameData(target, request.frame, request.tag)));
        theCurrentTag = -1;
    }
    VnThreadHandOff::handedOff(this);
}

int SfPreviewMaker::openImage(const QFileInfo& aFile, VnImage** anImage)
{
    // This lock is shared with the composition worker, so only one thread reads a file at a time.
    QMutexLocker lock(theLoadLock);
    // The target is owned here from now on, so every early return frees it and leaves *anImage
    // null.
    std::unique_ptr<VnImage> target(*anImage);
    *anImage = nullptr;
    VnAppError error;
    std::unique_ptr<VnImage> loaded(theLoader(aFile.absoluteFilePath(), error));
    if (!loaded || loaded->isNull())
        return 1;
    // Reduced only when the file is wider or taller than the target. For example, a 1600 x 1200
    // file and a 64 x 48 target are scaled into the target; a 50 x 40 file is returned as loaded.
    if (target && !target->isNull() &&
        (loaded->getWidth() > target->getWidth() || loaded->getHeight() > target->getHeight())) {
        if (VnRastrel::getInstance()->resize(loaded.get(), target.get(), VnRastrel::ScaleQuality) != 0)
            return 1;
        *anImage = target.release();
        return 0;
    }
    // It fits: shown at its own size, never enlarged.
    *anImage = loaded.release();
    return 0;
}
