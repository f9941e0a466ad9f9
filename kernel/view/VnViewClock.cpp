/*
 * Supplies the running program's clock: each timer is a single-shot QTimer that runs its stored
 * action on timeout, and now() reads a QElapsedTimer started when the clock is made.
 */
#include "VnViewClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SystemTimer : public VnViewClock::Timer
{
public:
    explicit SystemTimer(std::function<void()> anAction)
    {
        theTimer.setSingleShot(true);
        // The action lives in the connection, which dies with theTimer, so destroying the
        // SystemTimer drops a pending timeout.
        QObject::connect(&theTimer, &QTimer::timeout, [action = std::move(anAction)] { action(); });
    }
    void start(int aMs) override { theTimer.start(aMs); }
    void stop() override { theTimer.stop(); }
    bool isActive() const override { return theTimer.isActive(); }

private:
    QTimer theTimer;
};

class SystemClock : public VnViewClock
{
public:
    SystemClock() { theElapsed.start(); }
    std::unique_ptr<Timer> createTimer(std::function<void()> anAction) override
    {
        return std::make_unique<SystemTimer>(std::move(anAction));
    }
    qint64 now() const override { return theElapsed.elapsed(); }

private:
    QElapsedTimer theElapsed;
};

} // namespace

std::shared_ptr<VnViewClock> VnViewClock::createSystem()
{
    return std::make_shared<SystemClock>();
}
