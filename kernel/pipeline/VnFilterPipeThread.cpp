#include "VnFilterPipeThread.h"

#include "FrameData.h"
#include "VnThreadHandOff.h"
#include "VnImageFilterPipe.h"

#include <QCoreApplication>

VnFilterPipeThread::VnFilterPipeThread(VnImageFilterPipe* aPipe) : QThread(nullptr), thePipe(aPipe) {}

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
        VnThreadHandOff::post(thePipe, new ProgressValueEvent(0));
        VnImage* image = thePipe->popImageFromInput(frame);
        if (!image) {
            thePipe->removeNullFrameFromList(frame);
        } else {
            VnThreadHandOff::post(thePipe, new ProgressValueEvent(1));
            VnImage* result = thePipe->processFrame(image, frame);
            if (result)
                thePipe->pushImageToOutput(result, frame);
            else
                thePipe->removeNullFrameFromList(frame);
        }
        if (theStopRequest.exchange(false))
            return;
    }
}
