/*
 * Maps device shutter indices onto the stand's mounted shutter ids and queues each open or close
 * as a Shutter command on the command thread. The thread's ShutterMoveFinishedEvent is turned back
 * into an index on the GUI thread, where the state is stored for getOpenClose and
 * signalMoveFinished is emitted.
 */
#include "VnNTiShutterDevice.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnThreadHandOff.h"

VnNTiShutterDevice::VnNTiShutterDevice()
    : VnNTiAccessory(QStringLiteral("Shutters"), QStringLiteral("VnNTiShutterDevice::ctor()"))
{
    if (isError())
        return;
    // Probing ids in ascending order, keyed by the running count, keeps indices dense: mounted ids
    // 1 and 2 become indices 0 and 1. A probe that fails skips that id.
    for (int id = 0; id <= 2; ++id) {
        bool mounted = false;
        if (theNikonTi->shutterMounted(id, mounted) == VnStandStatus::Ok && mounted)
            theShutterIds.insert(int(theShutterIds.size()), id);
    }
    if (theShutterIds.isEmpty())
        fail(QStringLiteral("VnNTiShutterDevice::ctor()"), QStringLiteral("No Shutter present"));
}

bool VnNTiShutterDevice::activateDevice(bool on)
{
    theError.reset();
    bind(on, &VnNTiCommandThread::setShutterReceiver);
    if (!on)
        return true;
    // Each open only queues; its result is not checked and activation returns true.
    for (int i = 0; i < theShutterIds.size(); ++i)
        openShutter(i);
    return true;
}

bool VnNTiShutterDevice::getNumOfShutters(int& aCount)
{
    theError.reset();
    aCount = int(theShutterIds.size());
    return true;
}

bool VnNTiShutterDevice::queueShutter(int aShutter, bool anOpen, const QString& aWhere)
{
    theError.reset();
    if (aShutter < 0 || aShutter >= theShutterIds.size()) {
        fail(aWhere, QStringLiteral("Wrong shutter number"));
        return false;
    }
    // The thread's encoding: a is the stand id, b is 0.0 to open and 1.0 to close.
    return queue({VnNTiCommand::Shutter, double(theShutterIds.value(aShutter)), anOpen ? 0.0 : 1.0}, aWhere);
}

bool VnNTiShutterDevice::openShutter(int aShutter)
{
    return queueShutter(aShutter, true, QStringLiteral("VnNTiShutterDevice::openShutter"));
}

bool VnNTiShutterDevice::closeShutter(int aShutter)
{
    return queueShutter(aShutter, false, QStringLiteral("VnNTiShutterDevice::closeShutter"));
}

bool VnNTiShutterDevice::getOpenClose(int aShutter, bool& anOpen)
{
    theError.reset();
    if (aShutter < 0 || aShutter >= theShutterIds.size()) {
        fail(QStringLiteral("VnNTiShutterDevice::getOpenClose"), QStringLiteral("Wrong shutter number"));
        return false;
    }
    anOpen = theShutterStates[aShutter]; // a shutter that has not reported yet counts as closed
    return true;
}

void VnNTiShutterDevice::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != ShutterMoveFinishedEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    const auto* event = static_cast<ShutterMoveFinishedEvent*>(anEvent);
    // A linear search from stand id back to index; a report for an id not mapped here is dropped.
    for (auto it = theShutterIds.cbegin(); it != theShutterIds.cend(); ++it) {
        if (it.value() == event->shutter) {
            theShutterStates[it.key()] = event->open;
            emit signalMoveFinished(it.key(), event->open);
            return;
        }
    }
}
