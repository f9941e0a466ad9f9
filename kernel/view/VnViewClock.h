#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Time source of the image view's delayed actions (showing the pan window after the mouse has been
// held, hiding it after release) and of the camera panel's timers and frame-rate measurement. The
// system clock runs them on Qt timers of the GUI thread; tests put in a clock that they advance by
// hand, so that no test waits for real.
class VnViewClock
{
public:
    // A single-shot timer. Starting it again restarts it; stopping or destroying it cancels the
    // pending action.
    class Timer
    {
    public:
        virtual ~Timer() = default;
        virtual void start(int aMs) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    virtual ~VnViewClock() = default;
    // A timer that runs anAction on the GUI thread when it expires.
    virtual std::unique_ptr<Timer> createTimer(std::function<void()> anAction) = 0;
    // Milliseconds on a steady clock whose start is arbitrary: only differences mean anything.
    virtual qint64 now() const = 0;

    // The clock of the running program: QTimer on the calling thread's event loop.
    static std::shared_ptr<VnViewClock> createSystem();
};
