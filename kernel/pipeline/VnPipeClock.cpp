#include "VnPipeClock.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
class SteadyClock : public VnPipeClock
{
public:
    SteadyClock() { theTimer.start(); }
    void restart() override { theTimer.restart(); }
    qint64 elapsedMs() override { return theTimer.elapsed(); }
    void sleepMs(qint64 aMs) override
    {
        if (aMs > 0)
            QThread::msleep(static_cast<unsigned long>(aMs));
    }

private:
    QElapsedTimer theTimer;
};
} // namespace

std::shared_ptr<VnPipeClock> VnPipeClock::createSteady()
{
    return std::make_shared<SteadyClock>();
}
