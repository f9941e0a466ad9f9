/*
 * Turns a calibration into micrometres for the stage and fits a travel rectangle to a rotated
 * camera.
 */
#include "VnAutomationUnits.h"

#include "VnCalibData.h"

#include <cmath>

double VnAutomationUnits::micrometresPer(const QString& aUnit)
{
    // Units not listed here, "µm" included, count as one micrometre each.
    if (aUnit == QStringLiteral("10²µm"))
        return 100.0;
    if (aUnit == QStringLiteral("mm"))
        return 1000.0;
    if (aUnit == QStringLiteral("cm"))
        return 10000.0;
    return 1.0;
}

double VnAutomationUnits::frameWidthMicrometres(const VnCalibData& aCalibration)
{
    return aCalibration.theScale * micrometresPer(aCalibration.theUnit);
}

bool VnAutomationUnits::isCalibrated(const VnCalibData& aCalibration)
{
    return aCalibration.theUnit != pixels();
}

QRectF VnAutomationUnits::compensatedTravel(double aXMin, double aXMax, double aYMin, double aYMax, double anAngle)
{
    // Both ends of a range count, so a range of 0..9 is 10 wide.
    const double w = aXMax - aXMin + 1;
    const double h = aYMax - aYMin + 1;
    const double a = std::abs(anAngle);
    const double s = std::sin(a);
    const double c = std::cos(a);
    const double b = std::sin(2 * a);
    // At 45 degrees the formula divides by zero.
    if (std::abs(1 - b * b) < 1e-6)
        return QRectF(QPointF(aXMin, aYMin), QPointF(aXMax, aYMax));
    // At angle 0, bigA = w and bigD = h, so the result is a w-by-h rectangle.
    const double bigA = c * w + s * h;
    const double bigC = c * h + s * w;
    const double bigD = (bigC - b * bigA) / (1 - b * b);
    const double bigE = bigA - b * bigD;
    // The rectangle is centred on zero, not on the input range.
    return QRectF(QPointF(-bigE / 2, -bigD / 2), QPointF(bigE / 2, bigD / 2));
}
