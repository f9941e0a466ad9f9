/*
 * Carries frames from a feeder through worker threads and back out in acceptance order.
 * pushImageToInput queues a frame, adds an empty ticket for it and releases one input permit. A
 * worker pops the frame, runs processFrame over the mask filter and a retained snapshot of the
 * chain, then fills the oldest empty ticket of that frame number or removes the ticket if the
 * frame was dropped. announceReadyRun releases one output permit per newly ready ticket at the
 * head of the list. The deliver thread takes the head ticket per permit and posts it back here,
 * and customEvent emits it unless a clear has since raised the generation.
 */
#include "VnImageFilterPipe.h"

#include "SfImageFilterMask.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeliverThread.h"
#include "VnFilterPipeThread.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnProcessorTopology.h"
#include "VnSFSignalCenter.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// The filters a worker runs a frame through, held for as long as the frame is on its way.
class ChainSnapshot
{
public:
    ChainSnapshot() = default;
    // Runs however processFrame returns, so a dropped frame also lets go of every filter; a filter
    // removed from the chain meanwhile may be deleted here, on the worker.
    ~ChainSnapshot()
    {
        for (VnImageFilter* filter : theFilters)
            VnImageFilter::release(filter);
    }
    ChainSnapshot(const ChainSnapshot&) = delete;
    ChainSnapshot& operator=(const ChainSnapshot&) = delete;

    // Retained while the caller still holds the chain lock, so removeFilter cannot delete the
    // filter before the snapshot counts it.
    void add(VnImageFilter* aFilter)
    {
        VnImageFilter::retain(aFilter);
        theFilters.push_back(aFilter);
    }
    const std::vector<VnImageFilter*>& filters() const { return theFilters; }

private:
    std::vector<VnImageFilter*> theFilters;
};
} // namespace

// Default options: worker count from the processor topology and a steady clock.
VnImageFilterPipe::VnImageFilterPipe(QObject* aParent, const char* aName) : VnImageFilterPipe(aParent, aName, Options())
{
}

VnImageFilterPipe::VnImageFilterPipe(QObject* aParent, const char* aName, const Options& anOptions)
    : QObject(aParent), theMaskFilter(std::make_unique<SfImageFilterMask>(-1))
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    start(anOptions);
}

void VnImageFilterPipe::start(const Options& anOptions)
{
    int workers = anOptions.theWorkers;
    if (workers <= 0) {
        // The log shows the raw count, while the number started is workerCount of the same counts,
        // and the two may differ.
        const VnProcessorTopology::Counts counts = VnProcessorTopology::read();
        VnAppError::logError(QStringLiteral("Number of image processing threads: ") +
                             QString::number(VnProcessorTopology::rawWorkerCount(counts)));
        workers = VnProcessorTopology::workerCount(counts);
    }
    // Each worker starts at once and blocks in popImageFromInput until a frame is pushed or a stop
    // wakes it.
    for (int i = 0; i < workers; ++i) {
        theWorkers.push_back(std::make_unique<VnFilterPipeThread>(this));
        theWorkers.back()->start(QThread::LowestPriority);
    }
    theDeliverThread =
        std::make_unique<VnDeliverThread>(this, anOptions.theClock ? anOptions.theClock : VnPipeClock::createSteady());
    // Media loads reset the deliver thread's pacing interval.
    connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalMediaLoaded, theDeliverThread.get(),
            &VnDeliverThread::slotMediaLoadedInKernel);
    theDeliverThread->start(QThread::InheritPriority);
}

VnImageFilterPipe::~VnImageFilterPipe()
{
    // Threads are joined first so that nothing touches the chain or the queues while they are
    // freed.
    stopThreads();
    if (isRunning())
        reportError(QStringLiteral("destructor"), QStringLiteral("The threads still running!"));
    theDeliverThread.reset();
    theWorkers.clear();
    // Drops the chain's hold only; a filter still held by an undo command survives.
    for (VnImageFilter* filter : std::as_const(theChain))
        VnImageFilter::release(filter);
    theChain.clear();
    clearImageQueues();
}

void VnImageFilterPipe::reportError(const QString& aFunction, const QString& aMessage)
{
    VnAppError error;
    error.setError(VnAppError::CatGeneral, 0, 0, nullptr, aFunction, QStringLiteral("VnImageFilterPipe"), aMessage);
}

// --- input ---------------------------------------------------------------------------------

bool VnImageFilterPipe::pushImageToInput(VnImage* anImage, qint64 aFrame, bool aNoThrottle)
{
    // Checked before taking the lock, so refused frames never wait for it; the caller keeps the
    // image.
    if (theInputBlocked || theShutDown)
        return false;
    std::lock_guard input(theInputLock);
    // Example: with 10 frames waiting, the 11th is refused.
    if (theInputQueue.size() >= size_t(InputLimit))
        return false;
    // Every frame passes here under the lock: its log text is built only when it is logged.
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral("Frame:") + QString::number(aFrame) + QStringLiteral(" in input queue: ") +
                             QString::number(theInputQueue.size()));
    // Input entry and ticket share the generation; the ticket lock is taken inside the input lock,
    // the order clearImageQueues also uses.
    const quint64 generation = theGeneration;
    theInputQueue.push_back({FrameData(anImage, aFrame, 0), generation});
    {
        // The ticket exists before any worker can take the frame.
        std::lock_guard tickets(theTicketLock);
        theTickets.push_back({FrameData(nullptr, aFrame, aNoThrottle ? 1 : 0), generation});
    }
    // One permit per queued frame, each waking one worker.
    theInputSemaphore.release();
    return true;
}

bool VnImageFilterPipe::canProcess()
{
    if (theInputBlocked || theShutDown)
        return false;
    // With no filters and mask processing off, a frame would pass untouched, so it is not worth
    // pushing even with room.
    if (getFilterCount() == 0 && !theMaskProcessing)
        return false;
    std::lock_guard input(theInputLock);
    return theInputQueue.size() < size_t(InputLimit);
}

VnImageFilter* VnImageFilterPipe::getMaskFilter()
{
    return theMaskProcessing ? theMaskFilter.get() : nullptr;
}

VnImage* VnImageFilterPipe::popImageFromInput(qint64& aFrame, quint64& aGeneration)
{
    // A permit released by a stop, or one whose entry a clear deleted, finds the queue empty and
    // gives null.
    theInputSemaphore.acquire();
    std::lock_guard input(theInputLock);
    if (theInputQueue.empty())
        return nullptr;
    // Copied before pop_front, which destroys the front element.
    const Entry entry = theInputQueue.front();
    theInputQueue.pop_front();
    aFrame = entry.theData.theFrame;
    aGeneration = entry.theGeneration;
    return entry.theData.theImage;
}

// --- processing ----------------------------------------------------------------------------

VnImage* VnImageFilterPipe::processFrame(VnImage* anImage, qint64 aFrame)
{
    // The mask runs before the chain snapshot is taken; a null result drops the frame there.
    if (theMaskProcessing && theMaskFilter) {
        anImage = theMaskFilter->processImage(anImage, aFrame);
        if (!anImage)
            return nullptr;
    }
    ChainSnapshot chain;
    {
        std::lock_guard lock(theChainLock);
        const int stop = theStopFilter;
        // Read once per frame. Example with five filters: -1 runs all five, 2 runs the first two,
        // 0 runs none, and 7 runs all five.
        const qsizetype count = stop >= 0 ? std::min<qsizetype>(stop, theChain.size()) : theChain.size();
        for (qsizetype p = 0; p < count; ++p)
            chain.add(theChain.at(p));
    }
    // Runs outside the chain lock, so edits on the GUI thread never wait for a frame to finish.
    for (VnImageFilter* filter : chain.filters()) {
        anImage = filter->processImage(anImage, aFrame);
        if (!anImage)
            return nullptr;
    }
    return anImage;
}

// --- output --------------------------------------------------------------------------------

bool VnImageFilterPipe::announceReadyRun(qint64 aFrame, bool aReportShortfall)
{
    // Counts only the unbroken run of ready tickets at the head: [ready, ready, empty, ready]
    // gives 2.
    int ready = 0;
    for (const Entry& ticket : theTickets) {
        if (!ticket.theData.theImage)
            break;
        ++ready;
    }
    // Example: with one ticket announced and three ready, two permits are released; the ready
    // ticket behind the empty one waits until the gap is filled or removed.
    const int due = ready - theAnnouncedCount;
    // Negative only when fewer ready tickets remain than were announced; no permit is released
    // then.
    if (due < 0) {
        if (aReportShortfall)
            reportError(QStringLiteral("PushImageToOuput()"),
                        QStringLiteral("Frame: ") + QString::number(aFrame) +
                            QStringLiteral(" More accesses than ready tickets: ") + QString::number(due));
        return false;
    }
    // release(0) when nothing became ready at the head.
    theOutputSemaphore.release(due);
    theAnnouncedCount += due;
    return true;
}

bool VnImageFilterPipe::pushImageToOutput(VnImage* anImage, qint64 aFrame, quint64 aGeneration)
{
    std::lock_guard tickets(theTicketLock);
    // Checked under the ticket lock, which clearImageQueues holds while raising the generation, so
    // a clear cannot slip in between.
    if (aGeneration != theGeneration) {
        // Its image was replaced while the frame was processed: nobody waits for this result.
        delete anImage;
        return false;
    }
    if (theTickets.empty()) {
        reportError(QStringLiteral("PushImageToOuput()"),
                    QStringLiteral("No tickets on output list!!! Cannot put frame: ") + QString::number(aFrame));
        delete anImage;
        return false;
    }
    // The oldest waiting ticket of this frame number takes the result; frames that share a number
    // (a live camera's) so leave in the order they finished.
    auto ticket = std::find_if(theTickets.begin(), theTickets.end(), [aFrame](const Entry& aTicket) {
        return !aTicket.theData.theImage && aTicket.theData.theFrame == aFrame;
    });
    if (ticket == theTickets.end()) {
        reportError(QStringLiteral("PushImageToOuput()"),
                    QStringLiteral("Ticket not found for frame: ") + QString::number(aFrame));
        delete anImage;
        return false;
    }
    // One-based: position 21 or later means at least 20 tickets, ready or not, wait ahead of this
    // one.
    const qsizetype position = (ticket - theTickets.begin()) + 1;
    if (position > TicketDepth) {
        // Too much waits ahead of it; keeping it would only grow the backlog.
        theTickets.erase(ticket);
        delete anImage;
        if (VnAppSettings::theDebugMessages)
            VnAppError::logError(QStringLiteral("Frame:") + QString::number(aFrame) +
                                 QStringLiteral(" DROPPED from output queue. Items left: ") +
                                 QString::number(theTickets.size()));
    } else {
        ticket->theData.theImage = anImage;
        if (VnAppSettings::theDebugMessages)
            VnAppError::logError(QStringLiteral("Frame:") + QString::number(aFrame) +
                                 QStringLiteral(" in output queue. Items: ") + QString::number(theTickets.size()));
    }
    // Runs on both branches; false only on a shortfall.
    return announceReadyRun(aFrame, true);
}

void VnImageFilterPipe::removeNullFrameFromList(qint64 aFrame, quint64 aGeneration)
{
    std::lock_guard tickets(theTicketLock);
    // A frame from before a clear has no ticket left; another image's ticket is not its own.
    if (aGeneration != theGeneration)
        return;
    // Searched from the back, so the newest empty ticket of that number goes, while
    // pushImageToOutput fills from the front; with distinct frame numbers both reach the same
    // ticket.
    auto newest = std::find_if(theTickets.rbegin(), theTickets.rend(), [aFrame](const Entry& aTicket) {
        return !aTicket.theData.theImage && aTicket.theData.theFrame == aFrame;
    });
    if (newest == theTickets.rend())
        return;
    // std::next(...).base() turns the reverse iterator into the forward iterator of the same
    // element.
    theTickets.erase(std::next(newest).base());
    // Finished frames behind the removed ticket may now lead the list: let them go at once rather
    // than wait for the next result.
    announceReadyRun(aFrame, false);
}

VnImage* VnImageFilterPipe::getNextImageFromOutput(qint64& aFrame, bool& aNoThrottle, quint64& aGeneration)
{
    // Blocks until a ready ticket is announced or a stop or clear leaves a spare permit.
    theOutputSemaphore.acquire();
    std::lock_guard tickets(theTicketLock);
    // A spare permit (left by a clear or a stop) finds nothing ready and is used up.
    if (theTickets.empty() || !theTickets.front().theData.theImage)
        return nullptr;
    const Entry ticket = theTickets.front();
    theTickets.pop_front();
    // A ready ticket at the head was always announced when it became ready.
    --theAnnouncedCount;
    aFrame = ticket.theData.theFrame;
    // Set to 1 at push time for frames that must not be paced.
    aNoThrottle = ticket.theData.theFlag != 0;
    aGeneration = ticket.theGeneration;
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral(" Frame:") + QString::number(aFrame) +
                             QStringLiteral(" taken from output."));
    return ticket.theData.theImage;
}

void VnImageFilterPipe::clearImageQueues()
{
    // Both locks, in their order: no frame can be accepted under the old generation after its
    // queues are gone, nor under the new one before they are.
    std::lock_guard input(theInputLock);
    std::lock_guard tickets(theTicketLock);
    // Raised before anything is deleted; a worker still holding an older frame meets the mismatch
    // in pushImageToOutput or removeNullFrameFromList and drops it.
    ++theGeneration;
    for (const Entry& entry : theInputQueue)
        delete entry.theData.theImage;
    theInputQueue.clear();
    for (const Entry& ticket : theTickets)
        delete ticket.theData.theImage;
    theTickets.clear();
    // Permits already released stay in the semaphore as spares; getNextImageFromOutput uses each
    // up by returning null.
    theAnnouncedCount = 0;
}

// --- threads -------------------------------------------------------------------------------

void VnImageFilterPipe::stopThreads()
{
    // Every thread is asked first and every waiter woken, then each is joined: a thread that is
    // deleted must have ended.
    for (auto& worker : theWorkers)
        worker->requestStop();
    if (theDeliverThread)
        theDeliverThread->requestStop();
    // One permit per worker, so each worker blocked in popImageFromInput wakes, gets null and sees
    // its stop request.
    theInputSemaphore.release(int(theWorkers.size()));
    theOutputSemaphore.release();
    for (auto& worker : theWorkers) {
        // Waits without a deadline; a worker in the middle of a frame finishes it first.
        worker->wait();
        VnThreadHandOff::received(worker.get());
    }
    if (theDeliverThread) {
        theDeliverThread->wait();
        VnThreadHandOff::received(theDeliverThread.get());
    }
}

void VnImageFilterPipe::shutdown()
{
    // Set before stopping, so pushImageToInput and canProcess already refuse while threads are
    // still being joined.
    if (theShutDown.exchange(true))
        return;
    stopThreads();
    // Cleared only after the join, so no worker writes into the queues afterwards.
    clearImageQueues();
    // Deliveries posted but not dispatched go with their frames.
    QCoreApplication::removePostedEvents(this, VnKernelEvents::FrameTransfer);
}

bool VnImageFilterPipe::isRunning() const
{
    // False when the deliver thread or any single worker has ended.
    if (!theDeliverThread || !theDeliverThread->isRunning())
        return false;
    return std::all_of(theWorkers.begin(), theWorkers.end(), [](const auto& aWorker) { return aWorker->isRunning(); });
}

int VnImageFilterPipe::getMinimumInterval() const
{
    return theDeliverThread ? theDeliverThread->getMinimumInterval() : DefaultIntervalMs;
}

QList<QPair<qint64, bool>> VnImageFilterPipe::getTicketStates() const
{
    QList<QPair<qint64, bool>> states;
    // Copied under the ticket lock so that the snapshot is consistent.
    std::lock_guard tickets(theTicketLock);
    for (const Entry& ticket : theTickets)
        states.append({ticket.theData.theFrame, ticket.theData.theImage != nullptr});
    return states;
}

int VnImageFilterPipe::getAnnouncedCount() const
{
    std::lock_guard tickets(theTicketLock);
    return theAnnouncedCount;
}

void VnImageFilterPipe::customEvent(QEvent* anEvent)
{
    VnThreadHandOff::received(anEvent);
    if (anEvent->type() == VnKernelEvents::ProgressValue) {
        // Workers post 0 before waiting for a frame and 1 before processing one.
        emit signalThreadProcessingStarted(*static_cast<ProgressValueEvent*>(anEvent)->data());
    } else if (anEvent->type() == VnKernelEvents::FrameTransfer) {
        auto* transfer = static_cast<FrameTransferEvent*>(anEvent);
        // Delivered before a clear and dispatched after it: the frame's image is gone. The event
        // deletes what it still holds.
        if (transfer->generation() != theGeneration)
            return;
        // The image goes out with its frame number through signalImageProcessed.
        if (const FrameData* data = transfer->data()) {
            const qint64 frame = data->theFrame;
            emit signalImageProcessed(transfer->takeImage(), frame);
        }
    }
}

// Here rather than in the header, which knows VnImage only by name.
FrameTransferEvent::~FrameTransferEvent()
{
    // Runs for every transfer event, whether delivered, stale or removed by shutdown.
    VnThreadHandOff::received(this);
    if (theData)
        delete theData->theImage;
    delete theData;
}

// --- chain ---------------------------------------------------------------------------------

void VnImageFilterPipe::appendFilter(VnImageFilter* aFilter)
{
    // Each append retains once, so a filter appended twice is held twice and needs two removals.
    VnImageFilter::retain(aFilter);
    std::lock_guard lock(theChainLock);
    theChain.append(aFilter);
}

void VnImageFilterPipe::prependFilter(VnImageFilter* aFilter)
{
    VnImageFilter::retain(aFilter);
    std::lock_guard lock(theChainLock);
    theChain.prepend(aFilter);
}

bool VnImageFilterPipe::insertFilter(VnImageFilter* aFilter, const VnImageFilter* anAfter)
{
    std::lock_guard lock(theChainLock);
    qsizetype at = 0;
    if (anAfter) {
        // indexOf gives -1 when anAfter is missing, so 0 here means not found; with [A,B] and
        // anAfter A, the filter goes to position 1, giving [A,X,B].
        at = theChain.indexOf(const_cast<VnImageFilter*>(anAfter)) + 1;
        if (at == 0)
            return false;
    }
    VnImageFilter::retain(aFilter);
    // Retained only after the position is known, so a refused insert holds nothing.
    theChain.insert(at, aFilter);
    return true;
}

bool VnImageFilterPipe::removeFilter(VnImageFilter* aFilter)
{
    {
        std::lock_guard lock(theChainLock);
        // removeOne removes the first occurrence only.
        if (!theChain.removeOne(aFilter))
            return false;
    }
    // Released outside the chain lock, since this may delete the filter.
    VnImageFilter::release(aFilter);
    return true;
}

VnImageFilter* VnImageFilterPipe::getFilter(int aPosition) const
{
    std::lock_guard lock(theChainLock);
    return aPosition >= 0 && aPosition < theChain.size() ? theChain.at(aPosition) : nullptr;
}

VnImageFilter* VnImageFilterPipe::getFilter(const VnImageFilter* aFilter) const
{
    std::lock_guard lock(theChainLock);
    if (theChain.isEmpty())
        return nullptr;
    // Example with [A,B,C]: B gives C, C gives null, and null or a filter not in the chain gives
    // A.
    const qsizetype at = aFilter ? theChain.indexOf(const_cast<VnImageFilter*>(aFilter)) : -1;
    if (at < 0)
        return theChain.first();
    return at + 1 < theChain.size() ? theChain.at(at + 1) : nullptr;
}

int VnImageFilterPipe::getFilterPosition(const VnImageFilter* aFilter) const
{
    std::lock_guard lock(theChainLock);
    // -1 when aFilter is not in the chain.
    return int(theChain.indexOf(const_cast<VnImageFilter*>(aFilter)));
}

int VnImageFilterPipe::getFilterCount() const
{
    std::lock_guard lock(theChainLock);
    return int(theChain.size());
}
