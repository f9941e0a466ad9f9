/*
 * Checks the calibration wizard's arithmetic with no widgets: whether two picture marks and two
 * stage positions can be used, the skew angle between picture and stage movement and which angles
 * can be compensated, and the calibration value and unit built from the marks. Each test builds
 * its marks with calibMathMarks and runs a table of cases under SCOPED_TRACE, so a failing case
 * reports its own name.
 */
#include "VnCalibWizardMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using VnCalibWizardMath::Check;

namespace {

// Packs the two picture points and the two stage positions into the marks, in the order the cases
// list them.
VnCalibMarks calibMathMarks(QPoint aFirst, QPoint aSecond, QPointF aFirstStage, QPointF aSecondStage)
{
    VnCalibMarks marks;
    marks.first = aFirst;
    marks.second = aSecond;
    marks.firstStage = aFirstStage;
    marks.secondStage = aSecondStage;
    return marks;
}

} // namespace

TEST(VnCalibWizardMath, MarksMustBeFarEnoughApart)
{
    struct Case
    {
        const char* what;
        QPoint first, second;
        QPointF firstStage, secondStage;
        Check expected;
    };
    // A point at (-100, -100) counts as not marked. The distances are straight-line: (100,100) to
    // (220,260) is dx 120, dy 160, which gives 200, and passes, so the 200 limit is inclusive,
    // while 150 fails. The stage rows reuse 120/160 for exactly 200, against 199.9 along x.
    const Case cases[] = {
        {"second not marked", {10, 10}, {-100, -100}, {0, 0}, {500, 0}, Check::NotMarked},
        {"first not marked", {-100, -100}, {300, 10}, {0, 0}, {500, 0}, Check::NotMarked},
        {"150 pixels", {100, 100}, {250, 100}, {0, 0}, {500, 0}, Check::PointsTooClose},
        {"exactly 200 pixels", {100, 100}, {220, 260}, {0, 0}, {500, 0}, Check::Valid},
        {"stage moved 199.9", {100, 100}, {500, 100}, {10, 10}, {209.9, 10}, Check::MoveTooShort},
        {"stage moved 200", {100, 100}, {500, 100}, {10, 10}, {130, 170}, Check::Valid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            VnCalibWizardMath::checkCalibrationPoints(calibMathMarks(c.first, c.second, c.firstStage, c.secondStage)),
            c.expected);
    }
    EXPECT_EQ(VnCalibWizardMath::checkText(Check::PointsTooClose), QStringLiteral("Calibration points too close."));
    EXPECT_EQ(VnCalibWizardMath::checkText(Check::MoveTooShort),
              QStringLiteral("The distance the stage moved is too short."));
    EXPECT_EQ(VnCalibWizardMath::checkText(Check::NotMarked),
              QStringLiteral("Calibration points have not been selected."));
}

// The angle between the feature's move in the picture and the stage's move; only angles near an
// axis direction can be made up for.
TEST(VnCalibWizardMath, SkewAngleAndItsLimits)
{
    struct Case
    {
        const char* what;
        QPoint first, second;
        QPointF firstStage, secondStage;
        double angle;
    };
    const double pi = std::numbers::pi;
    // The last case puts the second mark 400 pixels from the first at angle 0.3, giving (-382,
    // 118) after rounding. The rounding to whole pixels is why the check allows 0.005.
    const Case cases[] = {
        // The feature moves left in the picture as the stage moves right: the same direction.
        {"aligned", {500, 100}, {100, 100}, {0, 0}, {1000, 0}, 0.0},
        {"feature moves right as the stage does", {100, 100}, {500, 100}, {0, 0}, {1000, 0}, pi},
        {"stage along y", {100, 500}, {100, 100}, {0, 0}, {0, 1000}, 0.0},
        {"turned by 0.3",
         {0, 0},
         {-int(std::lround(400 * std::cos(0.3))), int(std::lround(400 * std::sin(0.3)))},
         {0, 0},
         {1000, 0},
         0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double angle =
            VnCalibWizardMath::computeSkewAngle(calibMathMarks(c.first, c.second, c.firstStage, c.secondStage));
        EXPECT_NEAR(angle, c.angle, 0.005);
    }
    struct Limit
    {
        double angle;
        bool compensable;
    };
    // Angles within about 0.26 of 0 or of pi pass, in either direction along the axis. 0.3, pi/2
    // and -2.5, which is about 0.64 from pi, do not.
    const Limit limits[] = {{0.0, true}, {0.26, true}, {0.3, false},    {-0.3, false},
                            {3.0, true}, {-3.0, true}, {pi / 2, false}, {-2.5, false}};
    for (const Limit& l : limits)
        EXPECT_EQ(VnCalibWizardMath::isSkewCompensable(l.angle), l.compensable) << l.angle;
}

// The calibration's value is the whole picture's width in its unit.
TEST(VnCalibWizardMath, CalibrationValueInTheCalibrationsUnit)
{
    // 400 pixels for 1000 µm of stage: 2.5 µm a pixel, 4000 µm over 1600 pixels.
    const VnCalibMarks marks = calibMathMarks({500, 100}, {100, 100}, {0, 0}, {1000, 0});
    struct Case
    {
        const char* what;
        VnCalibData current;
        bool isNew;
        double value;
        QString unit;
    };
    // 2.5 µm a pixel times 1600 pixels gives 4000 µm. This becomes 4.0 in mm, 40 in 10²µm and 0.4
    // in cm. A current unit of pix falls back to µm, and in is kept as the unit with the number
    // left unconverted.
    const Case cases[] = {
        {"new", VnCalibData(7.0, QStringLiteral("mm"), 0.2), true, 4000.0, QStringLiteral("µm")},
        {"modified in mm", VnCalibData(7.0, QStringLiteral("mm"), 0.2), false, 4.0, QStringLiteral("mm")},
        {"modified in 10²µm", VnCalibData(7.0, QStringLiteral("10²µm"), 0.2), false, 40.0, QStringLiteral("10²µm")},
        {"modified in cm", VnCalibData(7.0, QStringLiteral("cm"), 0.2), false, 0.4, QStringLiteral("cm")},
        {"modified in pix", VnCalibData(7.0, QStringLiteral("pix"), 0.2), false, 4000.0, QStringLiteral("µm")},
        {"modified in an other unit", VnCalibData(7.0, QStringLiteral("in"), 0.2), false, 4000.0, QStringLiteral("in")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 1600 is the picture width in pixels. The current data's 7.0 scale and 0.2 are not
        // carried into the result.
        const VnCalibData result = VnCalibWizardMath::calibrationFromMarks(marks, 1600, c.current, c.isNew);
        EXPECT_NEAR(result.theScale, c.value, 1e-9);
        EXPECT_EQ(result.theUnit, c.unit);
        EXPECT_NEAR(result.theFrameWidth, 0.0, 1e-12);
    }
}
