#pragma once

#include "VnPipeClock.h"

#include <QThread>

#include <atomic>
#include <memory>

class VnImageFilterPipe;

// Hands finished frames to the GUI thread in ticket order, no faster than the minimum interval
// (20 ms, or one frame interval of an open clip) unless a frame asks not to be paced.
class VnDeliverThread : public QThread
{
    Q_OBJECT

public:
    VnDeliverThread(VnImageFilterPipe* aPipe, std::shared_ptr<VnPipeClock> aClock);
    bool stopProcessing();
    // Asks the thread to end and cuts short a pacing wait.
    void requestStop();
    int getMinimumInterval() const { return theMinimumInterval; }

public slots:
    // A clip paces deliveries at its frame interval; anything else at 20 ms.
    void slotMediaLoadedInKernel();

protected:
    void run() override;

private:
    void work();
    VnImageFilterPipe* thePipe;
    std::shared_ptr<VnPipeClock> theClock;
    std::atomic<bool> theStopRequest{false};
    std::atomic<int> theMinimumInterval;
};
