/*
 * Stores the compensation angle and rebuilds the rotation matrix from it on each call.
 */
#include "VnXYDevice.h"

#include <cmath>

VnXYDevice::VnXYDevice() = default;

void VnXYDevice::setCompensationAngle(double anAngle)
{
    theCompensationAngle = anAngle;
    const double c = std::cos(anAngle);
    const double s = std::sin(anAngle);
    theCompensationMatrix = QTransform(c, s, -s, c, 0.0, 0.0);
}
