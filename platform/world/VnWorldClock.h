#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The clock of the device world, in microseconds since the world began. Free-running it follows
// real time; stepped (for tests) it stands still until advance() moves it, so every wait on it
// ends exactly when a test says so and no test waits real seconds.
class VnWorldClock
{
public:
    enum Mode
    {
        FreeRunning,
        Stepped
    };

    VnWorldClock();

    qint64 nowUs() const;
    double nowMs() const { return double(nowUs()) / 1000.0; }
    Mode getMode() const { return theMode.load(); }
    // Switching keeps the current time: a stepped clock continues from where real time was.
    void setMode(Mode aMode);
    // Moves a stepped clock on (ignored while free-running) and wakes every wait due by then.
    void advance(qint64 aMicroseconds);

    // Waits until the clock reaches aUs, or until aCancel is set and wake() called. True when the
    // time was reached.
    bool waitUntil(qint64 aUs, const std::atomic<bool>* aCancel = nullptr);
    // Wakes every wait so that it looks at its cancel flag.
    void wake();

private:
    using Steady = std::chrono::steady_clock;
    qint64 realUs() const;

    mutable std::mutex theLock;
    std::condition_variable theChanged;
    std::atomic<Mode> theMode{FreeRunning};
    Steady::time_point theOrigin;
    qint64 theOffsetUs = 0;  // free-running: time = real time since origin + offset
    qint64 theSteppedUs = 0; // stepped: the time itself
};
