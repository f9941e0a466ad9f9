#pragma once

#include <QRectF>
#include <QString>

class VnCalibData;

// Calibration units as the kernel stores them: untranslated keys, never compared with translated
// text.
namespace VnAutomationUnits {

inline QString pixels()
{
    return QStringLiteral("pix");
}
inline QString micrometres()
{
    return QStringLiteral("µm");
}

// Micrometres in one aUnit: 100 for "10²µm", 1000 for "mm", 10000 for "cm", else 1 ("µm" and
// anything the stage cannot convert).
double micrometresPer(const QString& aUnit);
// The whole picture's width in micrometres: the calibration's value in its unit, converted.
double frameWidthMicrometres(const VnCalibData& aCalibration);
// Whether the picture is calibrated in a length, so that image pixels map to stage travel.
bool isCalibrated(const VnCalibData& aCalibration);
// The travel reachable on the camera's axes when the camera is turned by anAngle (radians) against
// the stage: the largest rectangle of the travel's shape, centred on 0, that fits into the turned
// travel. At 45 degrees no such rectangle exists and the travel itself is given.
QRectF compensatedTravel(double aXMin, double aXMax, double aYMin, double aYMax, double anAngle);

} // namespace VnAutomationUnits
