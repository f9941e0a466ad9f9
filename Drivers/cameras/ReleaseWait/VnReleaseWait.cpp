/*
 * Implements the release wait as a small state machine: wait moves Idle to Waiting and serves
 * events until released, failed or the timer's callback moves it on, then reports that state and
 * returns to Idle. finish acts only while Waiting, so the three ways out cannot overwrite each
 * other.
 */
#include "VnReleaseWait.h"

#include <QCoreApplication>
#include <QEventLoop>

VnReleaseWait::VnReleaseWait(std::shared_ptr<VnViewClock> aClock, int aTimeoutMs)
    : theClock(std::move(aClock)), theTimeoutMs(aTimeoutMs)
{
    // The timer is made once, and its callback goes through finish, so a firing outside a wait
    // changes nothing.
    theTimer = theClock->createTimer([this] { finish(State::TimedOut); });
}

VnReleaseWait::~VnReleaseWait()
{
    theTimer->stop();
}

bool VnReleaseWait::isBusy() const
{
    return theState == State::Waiting || theTransferRunning;
}

VnReleaseWait::Outcome VnReleaseWait::wait()
{
    Q_ASSERT(!isBusy());
    theState = State::Waiting;
    theTimer->start(theTimeoutMs);
    // Every way out of the wait is an event (the camera's answer or the timer), so the loop may
    // sleep until the next one comes.
    while (theState == State::Waiting)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    theTimer->stop();
    const State reached = theState;
    theState = State::Idle;
    switch (reached) {
    case State::Released:
        return Outcome::Released;
    case State::Failed:
        return Outcome::Failed;
    default:
        return Outcome::TimedOut;
    }
}

void VnReleaseWait::released()
{
    finish(State::Released);
}

void VnReleaseWait::failed()
{
    finish(State::Failed);
}

void VnReleaseWait::setTransferRunning(bool aRunning)
{
    theTransferRunning = aRunning;
}

void VnReleaseWait::finish(State aState)
{
    if (theState == State::Waiting)
        theState = aState;
}
