#pragma once

#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSize>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>

class VnAppError;
class VnImage;

// Loads image files and reduces them to a requested size for the composition dialogs, so that the
// GUI thread never waits for a file: thumbnails for a file list and the preview of the selected
// file. Each result is posted to the receiver as a FrameTransferEvent whose record carries the
// reduced image (the receiver's), the caller's frame number and the caller's tag. Requests are
// served newest first.
class SfPreviewMaker : public QThread
{
public:
    // Loads one file: a new image, or null with the error filled. Called on this thread, under the
    // shared load lock.
    using Loader = std::function<VnImage*(const QString& aPath, VnAppError& anError)>;

    // The document's loader, taken on the calling (GUI) thread.
    static Loader documentLoader();

    // aShared is the lock the owner also gives its composition worker, so that only one of them
    // reads a file at a time. Without aLoader files load through the document's loader.
    SfPreviewMaker(QObject* aReceiver, QMutex* aShared, Loader aLoader = {});
    SfPreviewMaker(const SfPreviewMaker&) = delete;
    SfPreviewMaker& operator=(const SfPreviewMaker&) = delete;
    // The owner stops the thread first (stopMaker() until it no longer runs).
    ~SfPreviewMaker() override;

    // Queues a request; with aReplace queued requests of the same tag are dropped first. A request
    // already loading still delivers. Returns at once.
    void putFileForPreview(const QFileInfo& aFile, const QSize& aSize, int aFrame, int aTag, bool aReplace);
    // True while a request is being loaded.
    bool isProcessing() const { return theCurrentTag.load() >= 0; }
    // A load in progress is left to finish (its result is still posted): owners call this in a
    // loop with isProcessing() to wait until the thread is idle.
    void breakMaker() {}
    // Ends the thread after the load in progress; queued requests are not served.
    void stopMaker();

protected:
    void run() override;
    // Loads aFile and reduces it into *anImage when it is larger in either direction; a file that
    // fits is kept at its own size and replaces *anImage. 0 loaded, 1 failed (then *anImage is
    // freed and null).
    int openImage(const QFileInfo& aFile, VnImage** anImage);

private:
    struct Request
    {
        QFileInfo file;
        QSize size;
        int frame = 0;
        int tag = 0;
    };

    QMutex theRequestLock;
    QMutex* theLoadLock;
    // One permit per queued request and one per stop. Replacing requests drops requests but not
    // their permits, so a permit may find the queue empty.
    QSemaphore theRequestCount{0};
    std::atomic<bool> theStop{false};
    std::atomic<int> theCurrentTag{-1};
    QObject* theReceiver;
    QVector<Request> theRequests;
    Loader theLoader;
};
