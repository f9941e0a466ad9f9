/*
 * Checks and turns the stage calibration wizard's two marks into a calibration. Every function
 * here works from the same two displacement vectors built by the helpers below: one in the picture
 * and one on the stage. The check functions only read the marks; calibrationFromMarks copies the
 * current calibration and overwrites its scale, its unit and its third value.
 */
#include "VnCalibWizardMath.h"

#include "VnAutomationUnits.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

namespace {

// Pictures have y growing downwards; the angle is measured with y up, as the stage's axes are.
QPointF calibMathPictureMove(const VnCalibMarks& aMarks)
{
    // The vector from the second mark to the first with the picture's y sign turned: marks (100,
    // 100) then (220, 260) give (-120, 160).
    return QPointF(aMarks.first.x() - aMarks.second.x(), aMarks.second.y() - aMarks.first.y());
}

QPointF calibMathStageMove(const VnCalibMarks& aMarks)
{
    // The stage's move from first to second position, with its y difference taken as first minus
    // second.
    return QPointF(aMarks.secondStage.x() - aMarks.firstStage.x(), aMarks.firstStage.y() - aMarks.secondStage.y());
}

} // namespace

VnCalibWizardMath::Check VnCalibWizardMath::checkCalibrationPoints(const VnCalibMarks& aMarks)
{
    if (aMarks.first.x() < 0 || aMarks.second.x() < 0)
        return Check::NotMarked;
    // Example: marks (100, 100) and (220, 260) are hypot(120, 160) = 200 pixels apart, which is
    // not below 200, so they pass.
    if (std::hypot(calibMathPictureMove(aMarks).x(), calibMathPictureMove(aMarks).y()) < 200.0)
        return Check::PointsTooClose;
    if (std::hypot(calibMathStageMove(aMarks).x(), calibMathStageMove(aMarks).y()) < 200.0)
        return Check::MoveTooShort;
    return Check::Valid;
}

QString VnCalibWizardMath::checkText(Check aCheck)
{
    switch (aCheck) {
    case Check::NotMarked:
        return QCoreApplication::translate("VnGuiCalibWizard", "Calibration points have not been selected.");
    case Check::PointsTooClose:
        return QCoreApplication::translate("VnGuiCalibWizard", "Calibration points too close.");
    case Check::MoveTooShort:
        return QCoreApplication::translate("VnGuiCalibWizard", "The distance the stage moved is too short.");
    case Check::Valid:
        break;
    }
    return QString();
}

double VnCalibWizardMath::computeSkewAngle(const VnCalibMarks& aMarks)
{
    // atan2 is atan(dy / dx) turned by pi into the left half plane, and plus or minus pi/2 on the
    // vertical axis.
    const QPointF picture = calibMathPictureMove(aMarks);
    const QPointF stage = calibMathStageMove(aMarks);
    return std::atan2(picture.y(), picture.x()) - std::atan2(stage.y(), stage.x());
}

bool VnCalibWizardMath::isSkewCompensable(double anAngle)
{
    const double a = std::abs(anAngle);
    // pi/12 is 15 degrees, so 0.2 rad passes, 1.0 rad is refused, and 3.0 rad passes because it is
    // past 11 pi/12 (about 2.88).
    return !(a > std::numbers::pi / 12 && a < 11 * std::numbers::pi / 12);
}

VnCalibData VnCalibWizardMath::calibrationFromMarks(const VnCalibMarks& aMarks, int aPictureWidth,
                                                    const VnCalibData& aCurrent, bool aNew)
{
    const QPointF picture = calibMathPictureMove(aMarks);
    const QPointF stage = calibMathStageMove(aMarks);
    // Example: a stage move of 400 µm against a picture move of 200 pixels gives 2 µm per pixel.
    const double unitsPerPixel = std::hypot(stage.x(), stage.y()) / std::hypot(picture.x(), picture.y());
    VnCalibData result = aCurrent;
    if (aNew)
        result.theUnit = VnAutomationUnits::micrometres();
    // The stage counts in micrometres.
    result.theScale = aPictureWidth * unitsPerPixel / VnAutomationUnits::micrometresPer(result.theUnit);
    if (result.theUnit == VnAutomationUnits::pixels())
        result.theUnit = VnAutomationUnits::micrometres();
    result.theFrameWidth = computeSkewAngle(aMarks);
    return result;
}
