#include "VnNTiShutterDevice.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnNTiCommandThread.h"
#include "VnNTiDevice.h"
#include "VnNikonTi.h"
#include "VnThreadHandOff.h"

VnNTiShutterDevice::VnNTiShutterDevice()
{
    theError.reset();
    theDriverName = VnNTiDevice::driverName();
    theDeviceName = QStringLiteral("Shutters");
    const QString where = QStringLiteral("VnNTiShutterDevice::ctor()");
    if (!VnNTiDevice::takeHolder(theNikonTi, theDriverName, theError, where))
        return;
    for (int id = 0; id <= 2; ++id) {
        bool mounted = false;
        if (theNikonTi->shutterMounted(id, mounted) == VnStandStatus::Ok && mounted)
            theShutterIds.insert(int(theShutterIds.size()), id);
    }
    if (theShutterIds.isEmpty())
        VnNTiDevice::setError(theError, nullptr, where, theDriverName, QStringLiteral("No Shutter present"));
}

VnNTiShutterDevice::~VnNTiShutterDevice()
{
    if (theCommandThread)
        theCommandThread->clearReceiver(this);
    if (theNikonTi)
        VnNikonTi::releaseInstance();
}

bool VnNTiShutterDevice::activateDevice(bool on)
{
    theError.reset();
    if (!on) {
        if (theCommandThread)
            theCommandThread->clearReceiver(this);
        return true;
    }
    theCommandThread = theNikonTi->theCommandThread.get();
    if (theCommandThread)
        theCommandThread->setShutterReceiver(this);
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

bool VnNTiShutterDevice::queue(int aShutter, bool anOpen, const QString& aWhere)
{
    theError.reset();
    if (aShutter < 0 || aShutter >= theShutterIds.size()) {
        VnNTiDevice::setError(theError, nullptr, aWhere, theDriverName, QStringLiteral("Wrong shutter number"));
        return false;
    }
    if (!theCommandThread) {
        VnNTiDevice::setError(theError, nullptr, aWhere, theDriverName, QStringLiteral("No command thread"));
        return false;
    }
    return theCommandThread->addCommand(
        {VnNTiCommand::Shutter, double(theShutterIds.value(aShutter)), anOpen ? 0.0 : 1.0});
}

bool VnNTiShutterDevice::openShutter(int aShutter)
{
    return queue(aShutter, true, QStringLiteral("VnNTiShutterDevice::openShutter"));
}

bool VnNTiShutterDevice::closeShutter(int aShutter)
{
    return queue(aShutter, false, QStringLiteral("VnNTiShutterDevice::closeShutter"));
}

bool VnNTiShutterDevice::getOpenClose(int aShutter, bool& anOpen)
{
    theError.reset();
    if (aShutter < 0 || aShutter >= theShutterIds.size()) {
        VnNTiDevice::setError(theError, nullptr, QStringLiteral("VnNTiShutterDevice::getOpenClose"), theDriverName,
                              QStringLiteral("Wrong shutter number"));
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
    for (auto it = theShutterIds.cbegin(); it != theShutterIds.cend(); ++it) {
        if (it.value() == event->shutter) {
            theShutterStates[it.key()] = event->open;
            emit signalMoveFinished(it.key(), event->open);
            return;
        }
    }
}
