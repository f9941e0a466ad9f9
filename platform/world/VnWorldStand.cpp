/*
 * Models stand motion as linear interpolation on the world clock: each move stores per-axis start
 * and target positions and start and arrival times, and every read works out the position from the
 * current time, with no thread of its own. New moves begin from the interpolated position, so an
 * interrupted move continues without a jump. Filter and shutter state are plain values, and one
 * mutex guards all of it.
 */
#include "VnWorldStand.h"

#include "VnWorldClock.h"

#include <algorithm>
#include <cmath>

VnWorldStand::VnWorldStand(const VnWorldClock& aClock) : theClock(aClock)
{
    // Configuring with defaults makes the shutter list and both moves consistent before first use.
    configure(VnWorldStandConfig());
}

void VnWorldStand::configure(const VnWorldStandConfig& aConfig)
{
    std::lock_guard lock(theLock);
    theConfig = aConfig;
    const qint64 now = theClock.nowUs();
    // Any move under way ends here: both moves stand at the configured position, with start and
    // arrival set to now.
    theXY = Move();
    theXY.from[0] = theXY.to[0] = aConfig.x;
    theXY.from[1] = theXY.to[1] = aConfig.y;
    for (int i = 0; i < 2; ++i)
        theXY.start[i] = theXY.arrival[i] = theZ.start[i] = theZ.arrival[i] = now;
    theZ.from[0] = theZ.to[0] = aConfig.z;
    theFilter = aConfig.filter;
    theShutters = QList<bool>(aConfig.shutterCount, true);
}

VnWorldStandConfig VnWorldStand::getConfig() const
{
    std::lock_guard lock(theLock);
    return theConfig;
}

namespace {
// Microseconds to travel aDistance at aSpeed (0: at once). A crawl slower than any stand moves is
// held to a century, so that the time stays a number.
qint64 travelTime(double aDistance, double aSpeed)
{
    constexpr double Century = 100.0 * 365.25 * 24.0 * 3600.0 * 1e6;
    // This also catches negative speed and NaN, which then move at once.
    if (!(aSpeed > 0.0))
        return 0;
    // 1000 micrometres at 2000 per second gives 500000 us; ceil keeps any nonzero distance from
    // arriving at once.
    return qint64(std::min(std::ceil(aDistance / aSpeed * 1e6), Century));
}
} // namespace

void VnWorldStand::position(const Move& aMove, qint64 aNow, double* anOut, int aCount) const
{
    for (int i = 0; i < aCount; ++i) {
        // An arrival not after the start (an instant move) counts as arrived, avoiding a division
        // by zero.
        const double part = aNow >= aMove.arrival[i] || aMove.arrival[i] <= aMove.start[i]
                                ? 1.0
                                : double(aNow - aMove.start[i]) / double(aMove.arrival[i] - aMove.start[i]);
        // From 0 to 100, started at 0 and arriving at 1000, time 250 gives 25.
        anOut[i] = part >= 1.0 ? aMove.to[i] : aMove.from[i] + (aMove.to[i] - aMove.from[i]) * part;
    }
}

void VnWorldStand::startMove(Move& aMove, const double* aFrom, const double* aTo, int aCount, double aSpeed,
                             qint64 aNow)
{
    double distance = 0.0;
    for (int i = 0; i < aCount; ++i) {
        aMove.from[i] = aFrom[i];
        aMove.to[i] = aTo[i];
        // Both axes share the arrival of the larger distance, so an XY move goes in a straight
        // line and both axes arrive together.
        distance = std::max(distance, std::abs(aTo[i] - aFrom[i]));
    }
    const qint64 arrival = aNow + travelTime(distance, aSpeed);
    for (int i = 0; i < aCount; ++i) {
        aMove.start[i] = aNow;
        aMove.arrival[i] = arrival;
    }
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

void VnWorldStand::moveZ(double aZ, double aSpeedFactor)
{
    moveAxis(2, aZ, aSpeedFactor);
}

void VnWorldStand::moveX(double aX, double aSpeedFactor)
{
    moveAxis(0, aX, aSpeedFactor);
}

void VnWorldStand::moveY(double aY, double aSpeedFactor)
{
    moveAxis(1, aY, aSpeedFactor);
}

void VnWorldStand::moveAxis(int anAxis, double aTarget, double aSpeedFactor)
{
    std::lock_guard lock(theLock);
    const qint64 now = theClock.nowUs();
    Move& move = anAxis == 2 ? theZ : theXY;
    // Axis 2 is Z, kept in index 0 of theZ; axes 0 and 1 index theXY directly.
    const int axis = anAxis == 2 ? 0 : anAxis;
    double here[2];
    position(move, now, here, anAxis == 2 ? 1 : 2);
    // Only this axis starts anew; the other one goes on along its own move untouched.
    const double speed =
        (anAxis == 2 ? theConfig.zSpeed : theConfig.xySpeed) * (aSpeedFactor > 0.0 ? aSpeedFactor : 1.0);
    move.from[axis] = here[axis];
    move.to[axis] = aTarget;
    move.start[axis] = now;
    // A factor of zero or less falls back to the configured speed; only this axis gets a new
    // arrival.
    move.arrival[axis] = now + travelTime(std::abs(aTarget - here[axis]), speed);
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
    // The end of the current move, not where the stage is now.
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
    // XY counts as moving until the later of the two axes arrives.
    return theClock.nowUs() < std::max(theXY.arrival[0], theXY.arrival[1]);
}

bool VnWorldStand::isZMoving() const
{
    std::lock_guard lock(theLock);
    return theClock.nowUs() < theZ.arrival[0];
}

qint64 VnWorldStand::getXYArrival() const
{
    std::lock_guard lock(theLock);
    return std::max(theXY.arrival[0], theXY.arrival[1]);
}

qint64 VnWorldStand::getZArrival() const
{
    std::lock_guard lock(theLock);
    return theZ.arrival[0];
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
    // A position beyond the configured filter list is clear, (1, 1, 1).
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
    // With no light shutter, 0 or a number beyond the shutters, light always reaches the camera.
    return shutter < 1 || shutter > theShutters.size() || theShutters[shutter - 1];
}
