#pragma once

#include "FrameData.h"
#include "VnKernelTypes.h"
#include "VnPipeClock.h"
#include "VnSemaphore.h"

#include <QList>
#include <QObject>
#include <QPair>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class VnDeliverThread;
class VnFilterPipeThread;
class VnImage;
class VnImageFilter;

// The one frame pipeline. A feeder hands it a private copy of a frame with its frame number;
// a worker runs the frame through the kernel's mask filter and then the user's chain of
// filters; results leave in the order of their tickets, and a deliver thread hands them, no
// faster than a minimum interval, to the GUI thread, where signalImageProcessed carries them to
// the document.
//
// One whole frame per worker: several frames are in flight at once. Each frame runs through the
// chain as it stood when the worker took the frame; the filters of that snapshot stay alive until
// the frame is through, whatever the GUI thread does to the chain meanwhile.
//
// Every clear of the queues starts a new generation. A frame belongs to the generation in which
// it was accepted: its result only ever answers a ticket of its own generation, and a result of
// an older generation is dropped wherever it is met (in a worker, on the way to the GUI thread).
// A still image always travels as frame 0, so without this the previous image's frame, finishing
// after a clear, would be taken for the new image's result.
class VnImageFilterPipe : public QObject
{
    Q_OBJECT

public:
    static constexpr int InputLimit = 10;  // frames waiting for a worker
    static constexpr int TicketDepth = 20; // a finished frame with more tickets ahead is dropped
    static constexpr int DefaultIntervalMs = 20;

    // For tests and benchmarks: the worker count (0 = from the processor topology) and the
    // deliver thread's clock (null = a steady clock that really sleeps).
    struct Options
    {
        int theWorkers = 0;
        std::shared_ptr<VnPipeClock> theClock;
    };

    explicit VnImageFilterPipe(QObject* aParent = nullptr, const char* aName = nullptr);
    VnImageFilterPipe(QObject* aParent, const char* aName, const Options& anOptions);
    ~VnImageFilterPipe() override;

    VnImageFilterPipe(const VnImageFilterPipe&) = delete;
    VnImageFilterPipe& operator=(const VnImageFilterPipe&) = delete;

    // True when accepted: the pipeline now owns anImage. False when refused (input blocked or ten
    // frames waiting): the caller keeps it.
    bool pushImageToInput(VnImage* anImage, qint64 aFrame, bool aNoThrottle);
    // Whether a frame pushed now would be accepted and worth processing.
    bool canProcess();
    void blockInput(bool aBlock) { theInputBlocked = aBlock; }
    void EnableMaskProcessing(bool anEnable) { theMaskProcessing = anEnable; }
    // The mask filter, or null while mask processing is off.
    VnImageFilter* getMaskFilter();
    void setStopFilter(int aPosition) { theStopFilter = aPosition; }
    int getStopFilter() const { return theStopFilter; }

    void appendFilter(VnImageFilter* aFilter);
    void prependFilter(VnImageFilter* aFilter);
    // With anAfter null the filter goes to the head; false when anAfter is not in the chain.
    bool insertFilter(VnImageFilter* aFilter, const VnImageFilter* anAfter);
    // Takes the filter out of the chain. The chain lets go of it; it is deleted only when nothing
    // else (an undo command, a worker) holds it.
    bool removeFilter(VnImageFilter* aFilter);
    // Null for a negative position or one beyond the end.
    VnImageFilter* getFilter(int aPosition) const;
    // The filter behind aFilter; the first one when aFilter is null or not in the chain.
    VnImageFilter* getFilter(const VnImageFilter* aFilter) const;
    int getFilterPosition(const VnImageFilter* aFilter) const;
    int getFilterCount() const;

    // Deletes every queued input image and every ticket with its image, and starts a new
    // generation: frames still in a worker or on their way to the GUI thread are dropped.
    void clearImageQueues();
    // True when every worker and the deliver thread run.
    bool isRunning() const;
    // The end of the program, before the application object goes: stops and joins every thread
    // (a frame in a worker is finished first), drops every frame still held and refuses frames
    // from then on. Calling it again does nothing.
    void shutdown();

    int getWorkerCount() const { return int(theWorkers.size()); }
    int getMinimumInterval() const;
    // The tickets, oldest first: frame number and whether its result is stored. For diagnostics.
    QList<QPair<qint64, bool>> getTicketStates() const;
    // Ready tickets announced to the deliver thread and not yet taken by it.
    int getAnnouncedCount() const;
    // The generation frames accepted now belong to; deliveries posted to the pipeline carry it.
    quint64 getGeneration() const { return theGeneration; }

signals:
    void signalImageProcessed(VnImage* anImage, Int64 aFrame);
    void signalThreadProcessingStarted(int aStarted);

protected:
    void customEvent(QEvent* anEvent) override;

    // aGeneration: the generation of the frame taken, given or removed (see above).
    VnImage* popImageFromInput(qint64& aFrame, quint64& aGeneration);
    bool pushImageToOutput(VnImage* anImage, qint64 aFrame, quint64 aGeneration);
    VnImage* getNextImageFromOutput(qint64& aFrame, bool& aNoThrottle, quint64& aGeneration);
    void removeNullFrameFromList(qint64 aFrame, quint64 aGeneration);
    void stopThreads();

private:
    friend class VnFilterPipeThread;
    friend class VnDeliverThread;

    void start(const Options& anOptions);
    // Runs one frame through the mask filter and the chain; null when a filter dropped it.
    VnImage* processFrame(VnImage* anImage, qint64 aFrame);
    // Releases output permits for the tickets that became ready at the head of the list; false
    // when fewer are ready than were announced. Called with the ticket lock held.
    bool announceReadyRun(qint64 aFrame, bool aReportShortfall);
    static void reportError(const QString& aFunction, const QString& aMessage);

    // An input entry or a ticket, with the generation it was accepted in.
    struct Entry
    {
        FrameData theData;
        quint64 theGeneration;
    };

    std::atomic<int> theStopFilter{-1};
    std::atomic<bool> theInputBlocked{false};
    std::deque<Entry> theInputQueue; // oldest at the front
    std::deque<Entry> theTickets;    // oldest at the front
    // Changed only with both locks held, so either lock is enough to read it steadily.
    std::atomic<quint64> theGeneration{0};
    QList<VnImageFilter*> theChain; // each held (VnImageFilter::retain) while in the chain
    std::unique_ptr<VnImageFilter> theMaskFilter;
    std::vector<std::unique_ptr<VnFilterPipeThread>> theWorkers;
    std::unique_ptr<VnDeliverThread> theDeliverThread;
    mutable std::mutex theInputLock;  // taken before the ticket lock, never after it
    mutable std::mutex theTicketLock; // guards the tickets and the announced count
    mutable std::mutex theChainLock;  // guards the chain against the workers' snapshots
    VnSemaphore theInputSemaphore;
    VnSemaphore theOutputSemaphore;
    std::atomic<bool> theMaskProcessing{true};
    std::atomic<bool> theShutDown{false};
    // Permits released for ready tickets minus tickets taken, under the ticket lock. The
    // semaphore's own count cannot tell this: the deliver thread may hold a permit it has not
    // used yet, and a clear leaves spare permits behind.
    int theAnnouncedCount = 0;
};
