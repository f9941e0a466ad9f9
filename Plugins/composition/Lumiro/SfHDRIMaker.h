#pragma once

#include "SfPreviewMaker.h"

#include <QEvent>
#include <QMutex>
#include <QSize>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

class VnImage;

// What a tone mapping reads at its start: the dialog's current settings. Read from the maker's
// thread while the GUI changes them, so implementations keep them atomic.
class SfHDRIParameters
{
public:
    virtual ~SfHDRIParameters() = default;
    virtual double getGamma() const = 0;
    virtual double getExposure() const = 0;
    virtual double getSaturation() const = 0;
};

// The worker of the high-dynamic-range dialog: merges and tone-maps three exposures of one scene,
// either from reduced copies prepared once per file list (preview passes, which parameter changes
// reuse without reading a file) or from the files at full size. Results go to the receiver as
// FrameTransferEvent(FrameData(image, 0, 2)), progress as ProgressValueEvent and
// ProgressSetRangeEvent, and the start and end of long work as busy and idle events, since only the
// GUI thread may change the cursor. The end of every pass is posted too, once isProcessing() is
// false again.
class SfHDRIMaker : public QThread
{
public:
    static const QEvent::Type BusyEvent;
    static const QEvent::Type IdleEvent;
    static const QEvent::Type PassEndedEvent;

    SfHDRIMaker(QObject* aReceiver, const SfHDRIParameters* aParameters, QMutex* aShared,
                SfPreviewMaker::Loader aLoader = {});
    SfHDRIMaker(const SfHDRIMaker&) = delete;
    SfHDRIMaker& operator=(const SfHDRIMaker&) = delete;
    // Breaks a running pass and waits for it, then clears. The owner stops the thread first.
    ~SfHDRIMaker() override;

    // A request of three files; a width of 0 asks for a full-size pass. Preview requests load and
    // reduce the files here, on the caller's thread. With aReuseImages only the parameters
    // changed: the prepared copies are used again. A list of other than three files releases the
    // prepared copies and starts no pass.
    void putFilesForHDRI(const QStringList& aFiles, const QSize& aSize, bool aReuseImages);
    // A copy of the last result (the caller's), or null.
    VnImage* getHDRIImage();
    bool isProcessing() const { return theProcessing.load(); }
    // True from a request of three files until its pass has ended: unlike isProcessing(), also
    // while the request waits for the worker to take it up, so a caller waiting for a pass to end
    // cannot miss a pass that has not begun or was over before it looked.
    bool hasWork() const { return theRequested.load() || theProcessing.load(); }
    void breakMaker();
    void stopMaker();
    void clear();

protected:
    void run() override;
    VnImage* openImage(const QString& aPath);

private:
    void increaseProgress();
    void resetProgress();
    void setProgress(int aMinimum, int aMaximum);
    void releasePrepared();
    void post(QEvent* anEvent);

    // The worker waits on the maker lock through the standard library, whose waits the thread
    // checker sees: a wait inside Qt's library would look to it as if the lock were still held.
    std::mutex theMakerLock;
    QMutex theResultLock;
    QMutex* theLoadLock;
    std::condition_variable theWakeCondition;
    QStringList theFiles;
    std::atomic<bool> theStop{false};
    std::atomic<bool> theBreak{false};
    std::atomic<bool> theProcessing{false};
    std::atomic<bool> theReuseImages{false};
    // A request came since the last pass (changed under theMakerLock).
    std::atomic<bool> theRequested{false};
    QObject* theReceiver;
    const SfHDRIParameters* theParameters;
    QSize thePassSize{-1, -1};
    VnImage* thePrepared[3] = {nullptr, nullptr, nullptr};
    VnImage* theResult = nullptr;
    int theProgress = 0;
    // ProgressSetRangeEvent carries only an address: the range lives as long as the maker.
    int theRange[2] = {0, 0};
    SfPreviewMaker::Loader theLoader;
};
