// The geometry every annotation object relies on: where Shift puts a dragged point, when two
// segments touch (the hit tests), the measured angle's tenths and the rounded midpoint.
#include "VnNotavoGeometry.h"

#include <gtest/gtest.h>

#include <QString>

#include <climits>
#include <cmath>
#include <numbers>

using namespace VnNotavoGeometry;

namespace {

QString text(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

} // namespace

TEST(DirectionSnapping, ThresholdsAtEighteenFortyFiveAndSeventyTwoDegrees)
{
    const QPoint reference(50, 60);
    struct Case
    {
        QPoint theOffset;
        QPoint theSnapped; // offset from the reference
    };
    const Case cases[] = {
        {{100, 30}, {100, 0}},       // 16.7 degrees below: horizontal
        {{100, 40}, {100, 100}},     // 21.8 degrees below: diagonal, x kept
        {{-100, -40}, {-100, -100}}, // up and left, x kept
        {{100, -40}, {100, -100}},   // up and right
        {{40, 100}, {100, 100}},     // 68.2 degrees: diagonal, y kept
        {{-40, 100}, {-100, 100}},   // left and down, y kept
        {{100, 173}, {173, 173}},    // 60 degrees: y kept
        {{10, 80}, {0, 80}},         // 82.9 degrees: vertical
        {{-10, -80}, {0, -80}},      // upwards: vertical
        {{-100, 5}, {-100, 0}},      // to the left: horizontal
        {{0, 0}, {0, 0}},            // onto the reference: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.theOffset).toStdString());
        EXPECT_EQ(text(snapDirection(reference, reference + c.theOffset)), text(reference + c.theSnapped));
    }
}

TEST(DirectionSnapping, CoordinatesAtTheEdgeOfIntDoNotWrap)
{
    // 56 degrees: x would move 15 to the right of the reference, beyond the largest int.
    const QPoint right = snapDirection(QPoint(INT_MAX - 10, 0), QPoint(INT_MAX, 15));
    EXPECT_EQ(text(right), text(QPoint(INT_MAX, 15)));
    // 27 degrees upwards: y would move 20 above the reference, below the smallest int.
    const QPoint up = snapDirection(QPoint(0, INT_MIN + 10), QPoint(-20, INT_MIN));
    EXPECT_EQ(up.y(), INT_MIN);
}

TEST(SegmentTest, CrossingTouchingParallelAndCollinearSegments)
{
    struct Case
    {
        const char* theName;
        int theCoords[8];
        bool theTouches;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 10, 10, 0, 10, 10, 0}, true},
        {"apart", {0, 0, 10, 0, 0, 5, 10, 5}, false},
        {"end on the other", {0, 0, 10, 0, 5, 0, 5, 7}, true},
        {"shared end", {0, 0, 10, 0, 10, 0, 20, 9}, true},
        {"short of the line", {0, 0, 10, 0, 5, 1, 5, 7}, false},
        {"beyond the end", {0, 0, 10, 0, 11, -5, 11, 5}, false},
        {"collinear overlapping", {0, 0, 10, 0, 5, 0, 15, 0}, true},
        // Segments on one line count as touching even when they lie apart.
        {"collinear apart", {0, 0, 10, 0, 20, 0, 30, 0}, true},
        {"one point on the other", {3, 3, 3, 3, 0, 0, 6, 6}, true},
        {"extreme coordinates", {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN}, true},
        {"extreme and apart", {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        const int* p = c.theCoords;
        EXPECT_EQ(segmentsIntersect(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]), c.theTouches);
        // The test does not depend on which segment comes first.
        EXPECT_EQ(segmentsIntersect(p[4], p[5], p[6], p[7], p[0], p[1], p[2], p[3]), c.theTouches);
    }
}

TEST(SegmentTest, HitSquareDiagonals)
{
    // Side 8 around (10,10): corners (6,6) and (13,13).
    const HitSquare square = hitSquare(QPoint(10, 10), 8);
    EXPECT_EQ(text(square.theTopLeft), "(6,6)");
    EXPECT_EQ(text(square.theBottomRight), "(13,13)");
    // A horizontal line through the square crosses both diagonals; one just below it neither.
    EXPECT_TRUE(crossesFirstDiagonal({0, 10}, {20, 10}, square));
    EXPECT_TRUE(crossesSecondDiagonal({0, 10}, {20, 10}, square));
    EXPECT_FALSE(crossesFirstDiagonal({0, 14}, {20, 14}, square));
    EXPECT_FALSE(crossesSecondDiagonal({0, 14}, {20, 14}, square));
    // A short segment in the upper right corner crosses only the second diagonal.
    EXPECT_FALSE(crossesFirstDiagonal({11, 7}, {12, 6}, square));
    EXPECT_TRUE(crossesSecondDiagonal({10, 7}, {13, 9}, square));
}

TEST(MeasuredAngles, TenthsAreCutTowardsZeroAfterAddingAHundredth)
{
    struct Case
    {
        double theDegrees;
        double theReported;
    };
    const Case cases[] = {
        {30.0, 30.0},   {29.95, 29.9}, {44.96, 44.9}, {45.0, 45.0},    {90.0, 90.0},    {-90.0, -90.0},
        {-30.0, -30.0}, {0.0, 0.0},    {14.04, 14.0}, {-14.04, -14.0}, {-29.95, -29.9}, {-0.04, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theDegrees);
        const double reported = flooredDegrees(c.theDegrees * std::numbers::pi / 180.0);
        EXPECT_DOUBLE_EQ(reported, c.theReported);
        EXPECT_EQ(std::signbit(reported), std::signbit(c.theReported)) << "no -0";
    }
}

TEST(Midpoint, HalvesRoundUpwards)
{
    struct Case
    {
        QPoint theSum;
        QPoint theHalf;
    };
    const Case cases[] = {{{3, 0}, {2, 0}}, {{4, 6}, {2, 3}}, {{-5, -3}, {-2, -1}}, {{5, -5}, {3, -2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.theSum).toStdString());
        EXPECT_EQ(text(halvedHalfUp(c.theSum)), text(c.theHalf));
    }
}
