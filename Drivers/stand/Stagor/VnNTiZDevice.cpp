/*
 * Drives the stand's focus axis from the GUI thread. The constructor checks, through the shared
 * stand holder, that a Z drive is mounted. Activation binds this object as the command thread's Z
 * receiver and reads the drive's resolution into theCountsPerUnit. Moves are scaled from device
 * units to counts by that factor and only queued. Position and move-finished events from the
 * command thread arrive in customEvent, are divided back by the same factor and re-emitted as
 * signals; the finished position is kept in theLastZ, which getZPosition reports.
 */
#include "VnNTiZDevice.h"

#include "VnThreadHandOff.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

VnNTiZDevice::VnNTiZDevice() : VnNTiAccessory(QStringLiteral("Z Axis"), QStringLiteral("VnNTiZDevice::ctor()"))
{
    // When the base construction already failed, its error stands and the drive is not looked up.
    if (isError())
        return;
    bool mounted = false;
    const int status = theNikonTi->driveMounted(VnStandAxis::Z, mounted);
    // A failing status and an unmounted drive both mark the device failed with the same message.
    if (status != VnStandStatus::Ok || !mounted)
        fail(QStringLiteral("VnNTiZDevice::ctor()"), QStringLiteral("Z drive not present"));
}

bool VnNTiZDevice::activateDevice(bool on)
{
    theError.reset();
    // Binding and unbinding share one call; on deactivation the method returns right after it, and
    // theCountsPerUnit keeps its last value.
    bind(on, &VnNTiCommandThread::setZReceiver);
    if (!on)
        return true;
    int resolution = 0;
    const int status = theNikonTi->driveResolution(VnStandAxis::Z, resolution);
    // The factor is recomputed at each activation, so moves and events handled before the first
    // activation use the initial value 1; activation reports true whatever the resolution read
    // gave, with its outcome passed through theError.
    theCountsPerUnit = VnNTiDevice::countsPerUnit(status, resolution, theError,
                                                  QStringLiteral("VnNTiZDevice::activateDevice()"), theDriverName);
    return true;
}

bool VnNTiZDevice::queueMove(qint32 aType, double aValue, const QString& aWhere)
{
    theError.reset();
    // Z commands leave the third field at 0.0; the result is whether the command could be queued,
    // not whether the move was made.
    return queue({aType, aValue, 0.0}, aWhere);
}

bool VnNTiZDevice::moveToZ(double aZ)
{
    // Example: with 20 counts per unit, moveToZ(12.5) queues a target of 250 counts.
    return queueMove(VnNTiCommand::MoveToZ, theCountsPerUnit * aZ, QStringLiteral("VnNTiZDevice::moveToZ()"));
}

bool VnNTiZDevice::moveRelZ(double aDz)
{
    return queueMove(VnNTiCommand::MoveRelZ, theCountsPerUnit * aDz, QStringLiteral("VnNTiZDevice::moveRelZ()"));
}

// A speed goes without f: the thread steps 1000 counts per unit of speed.
bool VnNTiZDevice::moveZ(double aSpeed)
{
    return queueMove(VnNTiCommand::SpeedZ, aSpeed, QStringLiteral("VnNTiZDevice::moveZ()"));
}

bool VnNTiZDevice::resetDevice()
{
    theError.reset();
    return true;
}

void VnNTiZDevice::getZRange(double& aMin, double& aMax)
{
    theError.reset();
    // Both outputs are zero when the stand cannot be read.
    aMin = aMax = 0.0;
    int min = 0, max = 0;
    const int status = theNikonTi->driveRange(VnStandAxis::Z, min, max);
    if (status != VnStandStatus::Ok) {
        fail(QStringLiteral("VnNTiZDevice::getZRange()"),
             QStringLiteral("Cannot read the focus travel: %1.").arg(VnStandStatus::text(status)));
        return;
    }
    // The bounds come in counts: with 20 counts per unit, bounds 0 and 500000 give 0 and 25000.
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
        fail(QStringLiteral("VnNTiZDevice::getZSpeedRange()"),
             QStringLiteral("Cannot read the focus speeds: %1.").arg(VnStandStatus::text(status)));
        return;
    }
    // The speeds are the drive's list values as they are, not divided by the factor.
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
        // Each handed-off event is reported as received before its position is read.
        VnThreadHandOff::received(anEvent);
        emit signalZPosition(static_cast<ZPositionEvent*>(anEvent)->z / f);
    } else if (anEvent->type() == ZMoveFinishedEvent::EventType) {
        VnThreadHandOff::received(anEvent);
        // Only finished moves update theLastZ; intermediate positions are emitted but not stored.
        theLastZ = static_cast<ZMoveFinishedEvent*>(anEvent)->z / f;
        emit signalZMoveFinished(theLastZ);
    }
}
