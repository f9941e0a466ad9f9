#pragma once

#include "VnViewClock.h"

#include <memory>

// The GUI thread's wait for a camera to announce the picture its shutter release took. The camera
// answers through events posted from its library's thread, so the wait serves posted events, but
// never user input: nothing the user does can start a second picture, switch live view or drop the
// camera while a release is pending. One picture at a time: while a release is waited for or its
// download runs, the camera is busy and a new picture is refused.
//
// The time-out is one timer of the clock given, restarted by every wait and stopped when the wait
// ends, so a release that came in time can never let its timer end a later wait.
class VnReleaseWait
{
public:
    enum class Outcome
    {
        Released,
        Failed,  // the camera reported that the release failed
        TimedOut // nothing came within the time-out
    };

    VnReleaseWait(std::shared_ptr<VnViewClock> aClock, int aTimeoutMs);
    ~VnReleaseWait();
    VnReleaseWait(const VnReleaseWait&) = delete;
    VnReleaseWait& operator=(const VnReleaseWait&) = delete;

    // True while a release is waited for or its download runs.
    bool isBusy() const;
    // Waits until released() or failed() is called from the event handling, or the time-out
    // passes. Must not be called while busy.
    Outcome wait();
    // The camera's answers, from the driver's event handling on the GUI thread. Outside a wait
    // they change nothing (a late answer to a release that timed out).
    void released();
    void failed();
    // The download that follows a release; the camera stays busy until it has ended.
    void setTransferRunning(bool aRunning);

private:
    enum class State
    {
        Idle,
        Waiting,
        Released,
        Failed,
        TimedOut
    };
    void finish(State aState);

    std::shared_ptr<VnViewClock> theClock;
    int theTimeoutMs;
    std::unique_ptr<VnViewClock::Timer> theTimer;
    State theState = State::Idle;
    bool theTransferRunning = false;
};
