#pragma once

#include <QtGlobal>

#include <memory>

// The deliver thread's pacing clock. Tests put in one of their own so that pacing is checked
// without real waiting.
class VnPipeClock
{
public:
    virtual ~VnPipeClock() = default;
    virtual void restart() = 0;
    // Milliseconds since the last restart.
    virtual qint64 elapsedMs() = 0;
    virtual void sleepMs(qint64 aMs) = 0;
    // Ends the current sleep and every later one at once: the pipeline is stopping, and a clip's
    // pace (up to many seconds a frame) must not hold the program's end.
    virtual void interrupt() {}

    // A monotonic clock that really sleeps.
    static std::shared_ptr<VnPipeClock> createSteady();
};
