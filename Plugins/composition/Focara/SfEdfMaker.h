#pragma once

#include "SfEdfComposer.h"
#include "SfPreviewMaker.h"

#include <QMutex>
#include <QSize>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class VnImage;

// The worker of the extended-focus dialog. A request names the files of a focus series in
// composition order, the size to bring them to (320 x 240 for the dialog's preview; 0 x 0 keeps
// each file's own size for the final picture), the focus window and the smoothness; the thread
// loads the files one by one and composes them. Every step is posted to the receiver as a
// FrameTransferEvent whose record carries the file's position in the list and a kind:
//   2  a file composed in a preview pass; the record carries a copy of the result (the receiver's)
//   3  a file composed in a full-size pass
//   4  a file of another size than the pass's first picture, left out
// A file that does not load is left out without a word. The end of a pass posts nothing: callers
// wait for the request's number with waitForRequest.
class SfEdfMaker : public QThread
{
public:
    enum Kind
    {
        PreviewComposed = 2,
        FullSizeComposed = 3,
        SizeSkipped = 4
    };

    // aShared is the lock the dialog also gives its preview thread, so that only one of them reads
    // a file at a time. Without aLoader files load through the document's loader.
    SfEdfMaker(QObject* aReceiver, QMutex* aShared, SfPreviewMaker::Loader aLoader = {});
    SfEdfMaker(const SfEdfMaker&) = delete;
    SfEdfMaker& operator=(const SfEdfMaker&) = delete;
    // Breaks a running pass, then clears. The owner stops the thread first (stopMaker() until it no
    // longer runs).
    ~SfEdfMaker() override;

    // Places a request and wakes the thread; waits for a running pass to end first (callers that
    // want it cut short break it first). The request's number, for waitForRequest.
    quint64 putFilesForEdf(const QStringList& aFiles, const QSize& aSize, int aWindow, int aSmoothness);
    // Abandons the running pass after the current step.
    void breakMaker();
    // Ends the thread after the current step of a running pass.
    void stopMaker();
    bool isProcessing() const { return theProcessing.load(); }
    // True once the pass of request aRequest, or of a later one, has ended (or the request was
    // dropped by clear()); waits up to aMilliseconds for it.
    bool waitForRequest(quint64 aRequest, int aMilliseconds);
    // The number of the last request placed (0 before the first).
    quint64 lastRequest();
    // A copy of the composed picture (the caller's), or null.
    VnImage* getEdfImage() const;
    // Frees the composition and drops a request that has not started. Waits for a running pass.
    void clear();

    // The steps of one file, on the worker thread. updateEdf takes anImage over.
    bool imageRestoration(VnImage* anImage, bool aFirst, bool aLast, bool aPreview);
    bool updateEdf(VnImage* anImage, bool aFirst, bool aLast, bool aPreview);
    // Loads aPath into a new picture at aSize (its own size for 0 x 0): 0 loaded, 1 not loaded,
    // 2 of another size than the pass's first picture (full-size passes only). Frees only what it
    // loaded.
    int openImage(const QString& aPath, VnImage** anImage, const QSize& aSize);

protected:
    void run() override;

private:
    void pass();
    void post(VnImage* anImage, qint64 aFrame, int aKind);
    void finished(quint64 aRequest);

    SfEdfComposer theComposer;
    // The standard library's locks and conditions: their waits release the lock where the thread
    // checkers see it.
    std::mutex theMakerLock; // held by the worker for a whole pass and by the requests
    QMutex* theLoadLock;
    std::condition_variable theWakeCondition;
    std::mutex theFinishLock;
    std::condition_variable theFinishCondition;
    quint64 theFinished = 0; // under theFinishLock: the last request whose pass ended

    // Under theMakerLock: the request.
    QStringList theFiles;
    QSize thePassSize{-1, -1};
    quint64 theRequested = 0;              // number of the last request placed
    quint64 theServed = 0;                 // number of the last request a pass took up
    QSize theFirstSize;                    // the size the pass's first picture fixed (full-size passes)
    std::unique_ptr<VnImage> theHeldImage; // the previous step's picture, which the next aligns against

    std::atomic<bool> theStop{false};
    std::atomic<bool> theBreak{false};
    std::atomic<bool> theProcessing{false};
    QObject* theReceiver;
    SfPreviewMaker::Loader theLoader;
};
