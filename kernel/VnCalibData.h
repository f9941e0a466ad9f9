#pragma once

#include <QString>

// One calibration. theScale is the length of the full image width in theUnit; scale 0.0
// with unit "pix" is the uncalibrated state.
class VnCalibData
{
public:
    VnCalibData(double aScale = 0.0, const QString& aUnit = QStringLiteral("pix"), double aFrameWidth = 0.0);

    bool operator==(const VnCalibData& anOther) const = default;

    double theScale;
    QString theUnit;
    double theFrameWidth;
};
