/*
 * Converts the system's micrometre coordinates to stage counts through f and the compensation
 * matrix, queues them as XY commands on the shared command thread, and converts the thread's
 * position and move-finished events back the same way. Range and speed queries read the stand
 * directly on the calling thread. f is read at activation and stays 1 until then or when the
 * resolution cannot be read.
 */
#include "VnNTiXYDevice.h"

#include "VnThreadHandOff.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"

VnNTiXYDevice::VnNTiXYDevice() : VnNTiAccessory(QStringLiteral("XY Stage"), QStringLiteral("VnNTiXYDevice::ctor()"))
{
    if (isError())
        return;
    bool mounted = false;
    // Y is asked only when X answered and is mounted; a failure on either axis drops the device.
    int status = theNikonTi->driveMounted(VnStandAxis::X, mounted);
    if (status == VnStandStatus::Ok && mounted)
        status = theNikonTi->driveMounted(VnStandAxis::Y, mounted);
    if (status != VnStandStatus::Ok || !mounted)
        fail(QStringLiteral("VnNTiXYDevice::ctor()"), QStringLiteral("X or Y drive not present"));
}

bool VnNTiXYDevice::activateDevice(bool on)
{
    theError.reset();
    bind(on, &VnNTiCommandThread::setXYReceiver);
    if (!on)
        return true;
    int resolution = 0;
    const int status = theNikonTi->driveResolution(VnStandAxis::X, resolution);
    // A resolution that cannot be read leaves f = 1 with the reason in theError, yet activation
    // still returns true.
    theCountsPerUnit = VnNTiDevice::countsPerUnit(status, resolution, theError,
                                                  QStringLiteral("VnNTiXYDevice::activateDevice()"), theDriverName);
    return true;
}

bool VnNTiXYDevice::queueMove(qint32 aType, const QPointF& aValues, const QString& aWhere)
{
    theError.reset();
    return queue({aType, aValues.x(), aValues.y()}, aWhere);
}

bool VnNTiXYDevice::moveToXY(double aX, double aY)
{
    const double f = theCountsPerUnit;
    // With f = 10 and M the identity, moveToXY(5, 2) queues the counts (50, 20).
    return queueMove(VnNTiCommand::MoveToXY, theCompensationMatrix.map(QPointF(f * aX, f * aY)),
                     QStringLiteral("VnNTiXYDevice::moveToXY()"));
}

bool VnNTiXYDevice::moveRelXY(double aDx, double aDy)
{
    const double f = theCountsPerUnit;
    return queueMove(VnNTiCommand::MoveRelXY, theCompensationMatrix.map(QPointF(f * aDx, f * aDy)),
                     QStringLiteral("VnNTiXYDevice::moveRelXY()"));
}

// Speeds go without f: the thread steps 1000 counts per unit of speed.
bool VnNTiXYDevice::moveX(double aSpeed)
{
    return queueMove(VnNTiCommand::SpeedXY, theCompensationMatrix.map(QPointF(aSpeed, 0.0)),
                     QStringLiteral("VnNTiXYDevice::moveX()"));
}

bool VnNTiXYDevice::moveY(double aSpeed)
{
    return queueMove(VnNTiCommand::SpeedXY, theCompensationMatrix.map(QPointF(0.0, aSpeed)),
                     QStringLiteral("VnNTiXYDevice::moveY()"));
}

bool VnNTiXYDevice::moveXY(double aXSpeed, double aYSpeed)
{
    return queueMove(VnNTiCommand::SpeedXY, theCompensationMatrix.map(QPointF(aXSpeed, aYSpeed)),
                     QStringLiteral("VnNTiXYDevice::moveXY()"));
}

bool VnNTiXYDevice::resetDevice()
{
    theError.reset();
    return true;
}

void VnNTiXYDevice::getXYRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax)
{
    theError.reset();
    aXMin = aXMax = aYMin = aYMax = 0.0;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int status = theNikonTi->driveRange(VnStandAxis::X, xMin, xMax);
    if (status == VnStandStatus::Ok)
        status = theNikonTi->driveRange(VnStandAxis::Y, yMin, yMax);
    if (status != VnStandStatus::Ok) {
        fail(QStringLiteral("VnNTiXYDevice::getXYRange()"),
             QStringLiteral("Cannot read the stage's travel: %1.").arg(VnStandStatus::text(status)));
        return;
    }
    // The travel of the stage's own axes: the compensation does not turn it.
    const double f = theCountsPerUnit;
    // Counts are divided by f: an xMin of -1000 with f = 10 gives -100.
    aXMin = xMin / f;
    aXMax = xMax / f;
    aYMin = yMin / f;
    aYMax = yMax / f;
}

void VnNTiXYDevice::getXYSpeedRange(double& aX1, double& aX2, double& aY1, double& aY2)
{
    theError.reset();
    aX1 = aX2 = aY1 = aY2 = 0.0;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int status = theNikonTi->driveSpeeds(VnStandAxis::X, x1, x2);
    if (status == VnStandStatus::Ok)
        status = theNikonTi->driveSpeeds(VnStandAxis::Y, y1, y2);
    if (status != VnStandStatus::Ok) {
        fail(QStringLiteral("VnNTiXYDevice::getXYSpeedRange()"),
             QStringLiteral("Cannot read the stage's speeds: %1.").arg(VnStandStatus::text(status)));
        return;
    }
    // Reported as the drives give them, with neither f nor M applied.
    aX1 = x1;
    aX2 = x2;
    aY1 = y1;
    aY2 = y2;
}

void VnNTiXYDevice::getXYPosition(double& aX, double& aY)
{
    // Only move-finished events update these; position events during a move leave them as they
    // were.
    aX = theLastX;
    aY = theLastY;
}

void VnNTiXYDevice::customEvent(QEvent* anEvent)
{
    const auto type = anEvent->type();
    if (type != XYPositionEvent::EventType && type != XYMoveFinishedEvent::EventType)
        return;
    // Reached only for the two event types handled here, before either is read.
    VnThreadHandOff::received(anEvent);
    const double f = theCountsPerUnit;
    // Counts are in stage axes; the system works in the camera's.
    const QTransform toDevice = theCompensationMatrix.inverted();
    if (type == XYPositionEvent::EventType) {
        const auto* event = static_cast<XYPositionEvent*>(anEvent);
        // With f = 10 and M the identity, the counts (50, 20) are reported as (5, 2).
        const QPointF p = toDevice.map(QPointF(event->x / f, event->y / f));
        emit signalXYPosition(p.x(), p.y());
        return;
    }
    const auto* event = static_cast<XYMoveFinishedEvent*>(anEvent);
    const QPointF p = toDevice.map(QPointF(event->x / f, event->y / f));
    // Only a finished move updates the position that getXYPosition returns.
    theLastX = p.x();
    theLastY = p.y();
    emit signalXYMoveFinished(theLastX, theLastY);
}
