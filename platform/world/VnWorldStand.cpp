#include "VnWorldStand.h"

#include "VnWorldClock.h"

#include <cmath>

VnWorldStand::VnWorldStand(const VnWorldClock& aClock) : theClock(aClock)
{
    configure(VnWorldStandConfig());
}

void VnWorldStand::configure(const VnWorldStandConfig& aConfig)
{
    std::lock_guard lock(theLock);
    theConfig = aConfig;
    const qint64 now = theClock.nowUs();
    theXY = Move();
    theXY.from[0] = theXY.to[0] = aConfig.x;
    theXY.from[1] = theXY.to[1] = aConfig.y;
    theXY.start = theXY.arrival = now;
    theZ = Move();
    theZ.from[0] = theZ.to[0] = aConfig.z;
    theZ.start = theZ.arrival = now;
    theFilter = aConfig.filter;
    theShutters = QList<bool>(aConfig.shutterCount, true);
}

VnWorldStandConfig VnWorldStand::getConfig() const
{
    std::lock_guard lock(theLock);
    return theConfig;
}

void VnWorldStand::position(const Move& aMove, qint64 aNow, double* anOut, int aCount) const
{
    const double part = aNow >= aMove.arrival || aMove.arrival <= aMove.start
                            ? 1.0
                            : double(aNow - aMove.start) / double(aMove.arrival - aMove.start);
    for (int i = 0; i < aCount; ++i)
        anOut[i] = part >= 1.0 ? aMove.to[i] : aMove.from[i] + (aMove.to[i] - aMove.from[i]) * part;
}

void VnWorldStand::startMove(Move& aMove, const double* aFrom, const double* aTo, int aCount, double aSpeed,
                             qint64 aNow)
{
    double distance = 0.0;
    for (int i = 0; i < aCount; ++i) {
        aMove.from[i] = aFrom[i];
        aMove.to[i] = aTo[i];
        distance = std::max(distance, std::abs(aTo[i] - aFrom[i]));
    }
    aMove.start = aNow;
    aMove.arrival = aSpeed > 0.0 ? aNow + qint64(std::ceil(distance / aSpeed * 1e6)) : aNow;
}

void VnWorldStand::moveXY(double aX, double aY)
{
    std::lock_guard lock(theLock);
    const qint64 now = theClock.nowUs();
    double here[2];
    position(theXY, now, here, 2);
    const double target[2] = {aX, aY};
    startMove(theXY, here, target, 2, theConfig.xySpeed, now);
}

void VnWorldStand::moveZ(double aZ)
{
    std::lock_guard lock(theLock);
    const qint64 now = theClock.nowUs();
    double here = 0.0;
    position(theZ, now, &here, 1);
    startMove(theZ, &here, &aZ, 1, theConfig.zSpeed, now);
}

QPointF VnWorldStand::getXY() const
{
    std::lock_guard lock(theLock);
    double here[2];
    position(theXY, theClock.nowUs(), here, 2);
    return QPointF(here[0], here[1]);
}

double VnWorldStand::getZ() const
{
    std::lock_guard lock(theLock);
    double here = 0.0;
    position(theZ, theClock.nowUs(), &here, 1);
    return here;
}

QPointF VnWorldStand::getTargetXY() const
{
    std::lock_guard lock(theLock);
    return QPointF(theXY.to[0], theXY.to[1]);
}

double VnWorldStand::getTargetZ() const
{
    std::lock_guard lock(theLock);
    return theZ.to[0];
}

bool VnWorldStand::isXYMoving() const
{
    std::lock_guard lock(theLock);
    return theClock.nowUs() < theXY.arrival;
}

bool VnWorldStand::isZMoving() const
{
    std::lock_guard lock(theLock);
    return theClock.nowUs() < theZ.arrival;
}

qint64 VnWorldStand::getXYArrival() const
{
    std::lock_guard lock(theLock);
    return theXY.arrival;
}

qint64 VnWorldStand::getZArrival() const
{
    std::lock_guard lock(theLock);
    return theZ.arrival;
}

bool VnWorldStand::setFilter(int aPosition)
{
    std::lock_guard lock(theLock);
    if (aPosition < 1 || aPosition > theConfig.filterCount)
        return false;
    theFilter = aPosition;
    return true;
}

int VnWorldStand::getFilter() const
{
    std::lock_guard lock(theLock);
    return theFilter;
}

QVector3D VnWorldStand::getFilterTransmission() const
{
    std::lock_guard lock(theLock);
    return theFilter - 1 < theConfig.filters.size() ? theConfig.filters[theFilter - 1] : QVector3D(1, 1, 1);
}

bool VnWorldStand::setShutter(int aShutter, bool anOpen)
{
    std::lock_guard lock(theLock);
    if (aShutter < 1 || aShutter > theShutters.size())
        return false;
    theShutters[aShutter - 1] = anOpen;
    return true;
}

bool VnWorldStand::isShutterOpen(int aShutter) const
{
    std::lock_guard lock(theLock);
    return aShutter >= 1 && aShutter <= theShutters.size() && theShutters[aShutter - 1];
}

bool VnWorldStand::isLightOn() const
{
    std::lock_guard lock(theLock);
    const int shutter = theConfig.lightShutter;
    return shutter < 1 || shutter > theShutters.size() || theShutters[shutter - 1];
}
