/*
 * Exercises the point container and its geometric measures. Points are written by index and read
 * back singly or as an array, with or without the origin added. Sequences are copied and cleared,
 * and area, perimeter, centre of gravity, bounding box and fitted ellipse are checked against
 * polygons whose values can be worked out by hand. The helper builds every sequence from a
 * polygon, so each case starts from the same state.
 */
#include "VnSCSequence.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

VnSCSequence sequenceOf(const QPolygon& aPoints, QPoint anOrigin = QPoint())
{
    // Sized to the polygon up front, so each putPoint below writes an index that already exists.
    VnSCSequence sequence(int(aPoints.size()), 8);
    for (int i = 0; i < aPoints.size(); ++i)
        sequence.putPoint(i, aPoints[i].x(), aPoints[i].y());
    sequence.setOrigin(anOrigin);
    return sequence;
}

const QPolygon kSquare{QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)};

} // namespace

TEST(VnSCSequencePoints, PointsAreSetByIndexAndReadBack)
{
    VnSCSequence sequence(2, 8);
    EXPECT_EQ(sequence.getPointNum(), 2);
    EXPECT_TRUE(sequence.putPoint(1, 4, 5));
    // Index 2 equals the point count, so the write grows the sequence to three points. Index 4
    // lies past that and is refused, and so is a negative index.
    EXPECT_TRUE(sequence.putPoint(2, 6, 7)) << "the index after the last appends";
    EXPECT_FALSE(sequence.putPoint(4, 1, 1));
    EXPECT_FALSE(sequence.putPoint(-1, 1, 1));
    EXPECT_EQ(sequence.getPointNum(), 3);

    int x = -9, y = -9;
    EXPECT_TRUE(sequence.getPoint(1, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(4, 5));
    // Index 3 equals the count after the append, so it is already out of range for reading.
    EXPECT_FALSE(sequence.getPoint(3, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(4, 5)) << "out of range leaves the arguments alone";
}

TEST(VnSCSequencePoints, PointArrayWithAndWithoutOrigin)
{
    const VnSCSequence sequence = sequenceOf(kSquare, QPoint(100, 50));
    EXPECT_EQ(sequence.getPointArray(false), kSquare);
    // With true, every point is offset by the origin (100, 50). With false, the stored coordinates
    // come back as they were put.
    EXPECT_EQ(sequence.getPointArray(true), kSquare.translated(100, 50));
}

TEST(VnSCSequencePoints, CopiesAreIndependentAndClearEmpties)
{
    VnSCSequence original = sequenceOf(kSquare, QPoint(3, 4));
    VnSCSequence copy(original);
    VnSCSequence assigned;
    assigned = original;
    // Changing the original after copying checks that copy construction and assignment share
    // neither its points nor its origin.
    original.putPoint(0, 99, 99);
    original.setOrigin(QPoint());
    for (const VnSCSequence* s : {&copy, &assigned}) {
        EXPECT_EQ(s->getPointArray(false), kSquare);
        EXPECT_EQ(s->getOrigin(), QPoint(3, 4));
    }
    // After clear, every measure falls back to its empty value and the origin is reset too.
    original.clear();
    EXPECT_TRUE(original.isEmpty());
    EXPECT_EQ(original.getOrigin(), QPoint());
    EXPECT_EQ(original.calculateArea(), 0.0);
    EXPECT_EQ(original.calculateBoundingRect(), QRect());
    EXPECT_EQ(original.calculateCoG(), QPoint());
}

TEST(VnSCSequenceMeasures, KnownPolygons)
{
    struct Case
    {
        const char* name;
        QPolygon points;
        double area;
        double closedPerimeter;
        double openPerimeter;
        QPoint cog;
        QRect box;
    } cases[] = {
        {"square", kSquare, 100.0, 40.0, 30.0, QPoint(5, 5), QRect(0, 0, 11, 11)},
        {"square, clockwise", QPolygon{QPoint(0, 0), QPoint(0, 10), QPoint(10, 10), QPoint(10, 0)}, 100.0, 40.0, 30.0,
         QPoint(5, 5), QRect(0, 0, 11, 11)},
        {"right triangle", QPolygon{QPoint(0, 0), QPoint(6, 0), QPoint(0, 3)}, 9.0, 9.0 + std::sqrt(45.0),
         6.0 + std::sqrt(45.0), QPoint(2, 1), QRect(0, 0, 7, 4)},
        {"outline through control points",
         QPolygon{QPoint(0, 0), QPoint(0, 0), QPoint(10, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)}, 100.0, 40.0,
         30.0, QPoint(5, 5), QRect(0, 0, 11, 11)},
        {"no area: mean of the points", QPolygon{QPoint(0, 0), QPoint(4, 0), QPoint(8, 0)}, 0.0, 16.0, 8.0,
         QPoint(4, 0), QRect(0, 0, 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets the same non-zero origin (40, 70), yet the expected centre and box are
        // in polygon coordinates, so these measures ignore the origin.
        const VnSCSequence sequence = sequenceOf(c.points, QPoint(40, 70));
        // The clockwise square gives the same positive area as the anticlockwise one. The repeated
        // points of the control-point case add neither area nor length.
        EXPECT_DOUBLE_EQ(sequence.calculateArea(), c.area);
        EXPECT_DOUBLE_EQ(sequence.calculatePerimeter(true), c.closedPerimeter);
        // The open perimeter drops the closing edge. For the triangle that is 6 + sqrt(45),
        // without the 3-long edge from (0, 3) back to (0, 0).
        EXPECT_DOUBLE_EQ(sequence.calculatePerimeter(false), c.openPerimeter);
        // With zero area the centre is the mean of the points, (0 + 4 + 8) / 3 = 4. The closed
        // perimeter of 16 there includes the 8-long return edge.
        EXPECT_EQ(sequence.calculateCoG(), c.cog) << "relative to the origin";
        // The box counts the edge pixels: a span from 0 to 10 gives width 11, and the triangle
        // from 0 to 6 by 0 to 3 gives 7 by 4.
        EXPECT_EQ(sequence.calculateBoundingRect(), c.box);
    }
}

TEST(VnSCSequenceMeasures, FittedEllipseFollowsTheShape)
{
    struct Case
    {
        const char* name;
        QPolygon points;
        QPoint centre;
        double angle;
    } cases[] = {
        {"wide rectangle", QPolygon{QPoint(0, 0), QPoint(100, 0), QPoint(100, 20), QPoint(0, 20)}, QPoint(50, 10), 0.0},
        {"tall rectangle", QPolygon{QPoint(0, 0), QPoint(20, 0), QPoint(20, 100), QPoint(0, 100)}, QPoint(10, 50),
         90.0},
        {"diagonal bar", QPolygon{QPoint(0, 0), QPoint(10, 0), QPoint(110, 100), QPoint(100, 100)}, QPoint(55, 50),
         45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VnSCSequence sequence = sequenceOf(c.points);
        QPoint centre;
        QSize axes;
        double angle = -1.0;
        // ASSERT stops the case on a failed fit, before the outputs, left at their defaults, are
        // compared.
        ASSERT_TRUE(sequence.calculateEllipse(centre, axes, angle));
        EXPECT_EQ(centre, c.centre);
        EXPECT_GT(axes.width(), axes.height()) << "main axis first";
        // Only the magnitude is compared, so either sign of rotation passes, within one degree.
        EXPECT_NEAR(std::abs(angle), c.angle, 1.0);
    }
    // The ellipse of a W x H rectangle has the rectangle's second moments: axes W and H
    // times 4 / sqrt(12).
    QPoint centre;
    QSize axes;
    double angle = 0.0;
    sequenceOf(QPolygon{QPoint(0, 0), QPoint(120, 0), QPoint(120, 60), QPoint(0, 60)})
        .calculateEllipse(centre, axes, angle);
    // Worked: 120 * 4 / sqrt(12) = 138.6 and 60 * 4 / sqrt(12) = 69.3, so the axes come out as 139
    // and 69.
    EXPECT_EQ(axes, QSize(139, 69));
    // An empty sequence has no points to fit, so the call reports failure.
    EXPECT_FALSE(VnSCSequence().calculateEllipse(centre, axes, angle));
}
