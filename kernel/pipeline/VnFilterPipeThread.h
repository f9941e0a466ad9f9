#pragma once

#include <QThread>

#include <atomic>

class VnImageFilterPipe;

// One worker of the pipeline: takes a whole frame, runs it through the mask filter and the chain,
// and stores the result in the frame's ticket.
class VnFilterPipeThread : public QThread
{
    Q_OBJECT

public:
    explicit VnFilterPipeThread(VnImageFilterPipe* aPipe);
    // Asks the thread to end after its current frame and wakes it. Returns whether it still runs;
    // the caller joins it (wait()) before deleting it.
    bool stopProcessing();
    void requestStop() { theStopRequest = true; }

protected:
    void run() override;

private:
    void work();
    VnImageFilterPipe* thePipe;
    std::atomic<bool> theStopRequest{false};
};
