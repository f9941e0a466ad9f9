/*
 * Runs one pipeline worker. It reports through progress events that it is waiting (0) or
 * processing (1), takes frames from the input queue and runs each through processFrame. It then
 * either stores the result in the frame's ticket or removes that ticket when the frame came back
 * null.
 */
#include "VnFilterPipeThread.h"

#include "FrameData.h"
#include "VnImageFilterPipe.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>

VnFilterPipeThread::VnFilterPipeThread(VnImageFilterPipe* aPipe) : QThread(nullptr), thePipe(aPipe)
{
}

bool VnFilterPipeThread::stopProcessing()
{
    requestStop();
    thePipe->theInputSemaphore.release();
    wait(QDeadlineTimer(1000));
    return isRunning();
}

void VnFilterPipeThread::run()
{
    work();
    VnThreadHandOff::handedOff(this);
}

void VnFilterPipeThread::work()
{
    if (theStopRequest.exchange(false))
        return;
    for (;;) {
        qint64 frame = -1;
        // Replaced by the entry's own generation when a frame is taken; kept when the wake-up
        // finds the queue empty.
        quint64 generation = thePipe->theGeneration;
        VnThreadHandOff::post(thePipe, new ProgressValueEvent(0));
        VnImage* image = thePipe->popImageFromInput(frame, generation);
        if (!image) {
            thePipe->removeNullFrameFromList(frame, generation);
        } else {
            VnThreadHandOff::post(thePipe, new ProgressValueEvent(1));
            VnImage* result = thePipe->processFrame(image, frame);
            if (result)
                thePipe->pushImageToOutput(result, frame, generation);
            else
                thePipe->removeNullFrameFromList(frame, generation);
        }
        if (theStopRequest.exchange(false))
            return;
    }
}
