#pragma once

#include "VnCalibData.h"

#include <QPoint>
#include <QPointF>
#include <QString>

// What the stage calibration wizard measures: one specimen feature marked in the camera picture
// before and after a stage move, with the stage's position at each mark.
struct VnCalibMarks
{
    // Canvas pixels; an x below 0 means not marked yet.
    QPoint first{-100, -100};
    QPoint second{-100, -100};
    QPointF firstStage;
    QPointF secondStage;
};

namespace VnCalibWizardMath {

enum class Check
{
    Valid,
    NotMarked,
    PointsTooClose,
    MoveTooShort
};

// Whether the marks are far enough apart to measure from: both marked, 200 pixels apart, and the
// stage moved 200 of its units between them.
Check checkCalibrationPoints(const VnCalibMarks& aMarks);
// The warning that explains a refused check (empty for a valid one).
QString checkText(Check aCheck);

// The camera's angle against the stage in radians: the direction of the feature's move in the
// picture (y up) minus the direction of the stage's move, not reduced to a range.
double computeSkewAngle(const VnCalibMarks& aMarks);
// Whether the stage can make up for anAngle: within pi/12 of either axis direction.
bool isSkewCompensable(double anAngle);

// The calibration the marks give: its value is the whole picture's width (aPictureWidth pixels)
// in the calibration's unit, its third value the skew angle. A new calibration is in "µm"; a
// modified one keeps aCurrent's unit, except that "pix" becomes "µm".
VnCalibData calibrationFromMarks(const VnCalibMarks& aMarks, int aPictureWidth, const VnCalibData& aCurrent, bool aNew);

} // namespace VnCalibWizardMath
