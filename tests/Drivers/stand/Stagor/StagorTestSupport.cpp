/*
 * Fixtures and tools shared by the stand-driver tests. StandWorld writes the simulated world's
 * JSON, and its TearDown clears the stand simulation's wait hook and journal before resetting the
 * world. WaitGate puts a hook on every wait of the simulated stand; while the gate is closed, any
 * thread that reaches a wait is held there until release, and waitHeld lets the test block until
 * that has happened. EventRecorder keeps each known custom event as a Posted triple in the order
 * it was delivered. LogLines sends VnAppError's log callback into a list guarded by a mutex, so
 * that lines written from other threads can be read.
 */
#include "StagorTestSupport.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnThreadHandOff.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

#include <chrono>

namespace StagorTest {

namespace {
// Guards theLog. collect can be called from whatever thread writes to the error log, while the
// test reads the list on its own thread.
std::mutex theLogLock;
QStringList theLog;

void collect(const QString& aLine)
{
    std::lock_guard lock(theLogLock);
    theLog.append(aLine);
}
} // namespace

void StandWorld::configure(const QByteArray& aStand)
{
    VnAppError error;
    // With aStand = "properties": {"microscopes": 4}, the JSON becomes {"clock": "stepped",
    // "noise": 0, "stand": {"x": 0, "y": 0, "z": 0, "properties": {"microscopes": 4}}}. An empty
    // aStand adds no comma, so the stand object still closes cleanly.
    const QByteArray json = R"({"clock": "stepped", "noise": 0, "stand": {"x": 0, "y": 0, "z": 0)" +
                            (aStand.isEmpty() ? QByteArray() : ", " + aStand) + "}}";
    ASSERT_TRUE(VnDeviceWorld::instance().configure(json, error)) << error.errMsg(true, false).toStdString();
}

void StandWorld::TearDown()
{
    VnStandSimulation::instance().setWaitHook(nullptr);
    VnStandSimulation::instance().setJournal(false);
    VnDeviceWorld::instance().reset();
}

WaitGate::WaitGate()
{
    // The lambda holds its own copy of the shared state. A thread still inside arrive after the
    // WaitGate is destroyed therefore keeps the mutex and the condition variable alive. The wait's
    // int argument is ignored.
    VnStandSimulation::instance().setWaitHook([state = theState](int) { state->arrive(); });
}

WaitGate::~WaitGate()
{
    VnStandSimulation::instance().setWaitHook(nullptr);
    // The hook is removed first, so no new thread can be held. release then wakes any thread that
    // is still held; without it, that thread would wait forever.
    release();
}

// While the gate is open, a thread returns at once. While it is closed, every thread that arrives
// marks theHeld, wakes waitHeld, and blocks until release clears theClosed. The predicate in the
// wait covers spurious wakeups.
void WaitGate::State::arrive()
{
    std::unique_lock lock(theLock);
    if (!theClosed)
        return;
    theHeld = true;
    theChanged.notify_all();
    theChanged.wait(lock, [this] { return !theClosed; });
}

void WaitGate::close()
{
    std::lock_guard lock(theState->theLock);
    theState->theClosed = true;
    // theHeld is reset so that waitHeld only counts a thread that arrives after this close, not
    // one from an earlier round.
    theState->theHeld = false;
}

bool WaitGate::waitHeld()
{
    std::unique_lock lock(theState->theLock);
    // Returns the predicate's last value: true once a thread is held, false if none arrived within
    // 10 s.
    return theState->theChanged.wait_for(lock, std::chrono::seconds(10), [this] { return theState->theHeld; });
}

void WaitGate::release()
{
    std::lock_guard lock(theState->theLock);
    // Both flags are cleared and notify_all wakes every held thread together.
    theState->theClosed = false;
    theState->theHeld = false;
    theState->theChanged.notify_all();
}

std::ostream& operator<<(std::ostream& aStream, const Posted& aPosted)
{
    return aStream << "{" << aPosted.type << ", " << aPosted.a << ", " << aPosted.b << "}";
}

int EventRecorder::count(int aType) const
{
    // Counts by copying out the matching events, so each call walks the whole list.
    return int(only(aType).size());
}

QList<Posted> EventRecorder::only(int aType) const
{
    QList<Posted> found;
    for (const Posted& posted : events)
        if (posted.type == aType)
            found.append(posted);
    return found;
}

bool EventRecorder::waitFor(int aType, int aCount)
{
    // eventually pumps posted events while it waits. That pumping is what makes customEvent run
    // and fill events on this thread.
    return eventually([&] { return count(aType) >= aCount; });
}

void EventRecorder::customEvent(QEvent* anEvent)
{
    // Every custom event goes to VnThreadHandOff::received, including types that are not recorded
    // below.
    VnThreadHandOff::received(anEvent);
    const int type = anEvent->type();
    if (type == XYPositionEvent::EventType) {
        const auto* e = static_cast<XYPositionEvent*>(anEvent);
        // XY events record x and y. Z events record z with b = 0. Shutter events record the
        // shutter number, with b = 1 for open and 0 for closed. Other types are dropped.
        events.append({type, e->x, e->y});
    } else if (type == XYMoveFinishedEvent::EventType) {
        const auto* e = static_cast<XYMoveFinishedEvent*>(anEvent);
        events.append({type, e->x, e->y});
    } else if (type == ZPositionEvent::EventType) {
        events.append({type, static_cast<ZPositionEvent*>(anEvent)->z, 0.0});
    } else if (type == ZMoveFinishedEvent::EventType) {
        events.append({type, static_cast<ZMoveFinishedEvent*>(anEvent)->z, 0.0});
    } else if (type == ShutterMoveFinishedEvent::EventType) {
        const auto* e = static_cast<ShutterMoveFinishedEvent*>(anEvent);
        events.append({type, double(e->shutter), e->open ? 1.0 : 0.0});
    }
}

LogLines::LogLines()
{
    std::lock_guard lock(theLogLock);
    // Clearing under the lock means lines() holds only what was logged after this object was
    // created.
    theLog.clear();
    VnAppError::theLogCB = &collect;
}

LogLines::~LogLines()
{
    VnAppError::theLogCB = nullptr;
}

QStringList LogLines::lines() const
{
    std::lock_guard lock(theLogLock);
    return theLog;
}

int LogLines::count(const QString& aText) const
{
    // QStringList::filter matches substrings, case-sensitive by default, so a partial text counts
    // every line that contains it.
    return int(lines().filter(aText).size());
}

} // namespace StagorTest
