#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// The time source that paces clip playback. The player's decode thread waits on it for the moment
// each frame is due; the running program uses the steady system clock, benchmarks an unpaced clock
// (frames come as fast as they are decoded and taken), and tests a clock they control.
class VnClipClock
{
public:
    virtual ~VnClipClock() = default;

    // Whether playback keeps to the clip's rate. Without pacing no frame is dropped for being late
    // or for arriving while the previous one is still being shown.
    virtual bool paces() const { return true; }
    // Microseconds on a monotonic scale.
    virtual qint64 nowUs() = 0;
    // Blocks the calling thread until nowUs() reaches aDeadlineUs or anInterrupt is set (whoever
    // sets it calls wake() afterwards).
    virtual void waitUntilUs(qint64 aDeadlineUs, const std::atomic<bool>& anInterrupt) = 0;
    // Ends every wait whose interrupt flag is set.
    virtual void wake() = 0;

    static std::shared_ptr<VnClipClock> createSystem();
    static std::shared_ptr<VnClipClock> createUnpaced();
};
