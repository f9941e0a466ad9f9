/*
 * Runs the deliver loop: it takes ready frames from the pipeline in ticket order, undoes the
 * channel swap and posts each to the pipeline, sleeping on the shared clock so that posts are at
 * least the minimum interval apart. requestStop sets the stop flag and interrupts the clock, and
 * stopProcessing also releases an output permit, so a thread that is blocked waiting for a frame
 * or is sleeping wakes up and ends.
 */
#include "VnDeliverThread.h"

#include "FrameData.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>

VnDeliverThread::VnDeliverThread(VnImageFilterPipe* aPipe, std::shared_ptr<VnPipeClock> aClock)
    : QThread(nullptr), thePipe(aPipe), theClock(std::move(aClock)),
      theMinimumInterval(VnImageFilterPipe::DefaultIntervalMs)
{
}

bool VnDeliverThread::stopProcessing()
{
    requestStop();
    thePipe->theOutputSemaphore.release();
    // Waits at most one second; true means the thread is still running.
    wait(QDeadlineTimer(1000));
    return isRunning();
}

void VnDeliverThread::requestStop()
{
    theStopRequest = true;
    theClock->interrupt();
}

void VnDeliverThread::slotMediaLoadedInKernel()
{
    const VnMediaInfo& media = VnSFKernelData::getInstance()->getMediaInfo();
    // A clip without a usable rate keeps the default pace, as does any other media.
    if (media.isMovie() && media.getFps() > 0.0)
        theMinimumInterval = int(1000.0 / media.getFps());
    else
        theMinimumInterval = VnImageFilterPipe::DefaultIntervalMs;
}

void VnDeliverThread::run()
{
    work();
    VnThreadHandOff::handedOff(this);
}

void VnDeliverThread::work()
{
    theClock->restart();
    // exchange clears the flag it reads, so a stop request is used up by the run it ends.
    if (theStopRequest.exchange(false))
        return;
    for (;;) {
        qint64 frame = -1;
        bool noThrottle = false;
        quint64 generation = 0;
        if (VnImage* image = thePipe->getNextImageFromOutput(frame, noThrottle, generation)) {
            // Undo the feeder's red-blue exchange; a one-channel result is shown in grey.
            if (image->getChannelNum() == 1)
                image->grayToRGB();
            else
                image->swapRB();
            auto* event = new FrameTransferEvent(new FrameData(image, frame, 0), generation);
            if (!noThrottle) {
                // Elapsed time counts from the previous post: with a 40 ms interval and 15 ms
                // already spent, the thread sleeps 25 ms.
                const qint64 elapsed = theClock->elapsedMs();
                const qint64 interval = theMinimumInterval;
                if (elapsed < interval)
                    theClock->sleepMs(interval - elapsed);
            }
            // Restarted after the sleep, so the next frame is measured from this post.
            theClock->restart();
            VnThreadHandOff::post(thePipe, event);
        }
        if (theStopRequest.exchange(false))
            return;
    }
}
