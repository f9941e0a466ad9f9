#pragma once

#include <QString>

// One calibration. theScale is the length of the full image width in theUnit; scale 0.0
// with unit "pix" is the uncalibrated state.
class VnCalibData
{
public:
    VnCalibData(double aScale = 0.0, const QString& aUnit = QStringLiteral("pix"), double aFrameWidth = 0.0);

    bool operator==(const VnCalibData& anOther) const = default;

    // The longest name or unit a calibration may have: the list and every measurement's label show
    // them whole.
    static constexpr int kMaxTextLength = 128;
    // The largest scale a calibration read from outside may have: a picture a metre wide measured
    // in picometres. Measurements multiply the scale by pixel counts and square it for areas; a
    // scale near the largest numbers (let alone an infinite one) turns them into infinities and NaN.
    static constexpr double kMaxScale = 1e12;

    // Whether a calibration of this name and unit can be kept: the stored calibration table
    // separates its fields by ";" and its entries by "/", so a name or unit holding either would
    // come back as other calibrations at the next start; neither may be longer than
    // kMaxTextLength. A refusal is logged for anOperation.
    static bool isStorable(const QString& aName, const QString& aUnit, const QString& anOperation);
    // A scale read from a file or the settings: itself when finite, above 0 and at most kMaxScale,
    // else 0.0, the scale of no calibration.
    static double checkedScale(double aScale);

    double theScale;
    QString theUnit;
    double theFrameWidth;
};
