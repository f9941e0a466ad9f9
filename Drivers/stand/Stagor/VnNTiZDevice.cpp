#include "VnNTiZDevice.h"

#include "VnNTiCommandThread.h"
#include "VnNTiDevice.h"
#include "VnNikonTi.h"
#include "VnThreadHandOff.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

VnNTiZDevice::VnNTiZDevice()
{
    theError.reset();
    theDriverName = VnNTiDevice::driverName();
    theDeviceName = QStringLiteral("Z Axis");
    const QString where = QStringLiteral("VnNTiZDevice::ctor()");
    if (!VnNTiDevice::takeHolder(theNikonTi, theDriverName, theError, where))
        return;
    bool mounted = false;
    const int status = theNikonTi->driveMounted(VnStandAxis::Z, mounted);
    if (status != VnStandStatus::Ok || !mounted)
        VnNTiDevice::setError(theError, nullptr, where, theDriverName, QStringLiteral("Z drive not present"));
}

VnNTiZDevice::~VnNTiZDevice()
{
    if (theCommandThread)
        theCommandThread->clearReceiver(this);
    if (theNikonTi)
        VnNikonTi::releaseInstance();
}

bool VnNTiZDevice::activateDevice(bool on)
{
    theError.reset();
    if (!on) {
        // Still bound (moves still queue), but nothing is reported to a device let go.
        if (theCommandThread)
            theCommandThread->clearReceiver(this);
        return true;
    }
    theCommandThread = theNikonTi->theCommandThread.get();
    if (theCommandThread)
        theCommandThread->setZReceiver(this);
    int resolution = 0;
    const int status = theNikonTi->driveResolution(VnStandAxis::Z, resolution);
    theCountsPerUnit = VnNTiDevice::countsPerUnit(status, resolution, theError,
                                                  QStringLiteral("VnNTiZDevice::activateDevice()"), theDriverName);
    return true;
}

bool VnNTiZDevice::queue(qint32 aType, double aValue, const QString& aWhere)
{
    theError.reset();
    if (!theCommandThread) {
        VnNTiDevice::setError(theError, nullptr, aWhere, theDriverName, QStringLiteral("No command thread"));
        return false;
    }
    return theCommandThread->addCommand({aType, aValue, 0.0});
}

bool VnNTiZDevice::moveToZ(double aZ)
{
    return queue(VnNTiCommand::MoveToZ, theCountsPerUnit * aZ, QStringLiteral("VnNTiZDevice::moveToZ()"));
}

bool VnNTiZDevice::moveRelZ(double aDz)
{
    return queue(VnNTiCommand::MoveRelZ, theCountsPerUnit * aDz, QStringLiteral("VnNTiZDevice::moveRelZ()"));
}

// A speed goes without f: the thread steps 1000 counts per unit of speed.
bool VnNTiZDevice::moveZ(double aSpeed)
{
    return queue(VnNTiCommand::SpeedZ, aSpeed, QStringLiteral("VnNTiZDevice::moveZ()"));
}

bool VnNTiZDevice::resetDevice()
{
    theError.reset();
    return true;
}

void VnNTiZDevice::getZRange(double& aMin, double& aMax)
{
    theError.reset();
    aMin = aMax = 0.0;
    int min = 0, max = 0;
    const int status = theNikonTi->driveRange(VnStandAxis::Z, min, max);
    if (status != VnStandStatus::Ok) {
        VnNTiDevice::setError(theError, nullptr, QStringLiteral("VnNTiZDevice::getZRange()"), theDriverName,
                              QStringLiteral("Cannot read the focus travel: %1.").arg(VnStandStatus::text(status)));
        return;
    }
    aMin = min / double(theCountsPerUnit);
    aMax = max / double(theCountsPerUnit);
}

void VnNTiZDevice::getZSpeedRange(double& aMin, double& aMax)
{
    theError.reset();
    aMin = aMax = 0.0;
    int first = 0, last = 0;
    const int status = theNikonTi->driveSpeeds(VnStandAxis::Z, first, last);
    if (status != VnStandStatus::Ok) {
        VnNTiDevice::setError(theError, nullptr, QStringLiteral("VnNTiZDevice::getZSpeedRange()"), theDriverName,
                              QStringLiteral("Cannot read the focus speeds: %1.").arg(VnStandStatus::text(status)));
        return;
    }
    aMin = first;
    aMax = last;
}

void VnNTiZDevice::getZPosition(double& aZ)
{
    aZ = theLastZ;
}

void VnNTiZDevice::customEvent(QEvent* anEvent)
{
    const double f = theCountsPerUnit;
    if (anEvent->type() == ZPositionEvent::EventType) {
        VnThreadHandOff::received(anEvent);
        emit signalZPosition(static_cast<ZPositionEvent*>(anEvent)->z / f);
    } else if (anEvent->type() == ZMoveFinishedEvent::EventType) {
        VnThreadHandOff::received(anEvent);
        theLastZ = static_cast<ZMoveFinishedEvent*>(anEvent)->z / f;
        emit signalZMoveFinished(theLastZ);
    }
}
