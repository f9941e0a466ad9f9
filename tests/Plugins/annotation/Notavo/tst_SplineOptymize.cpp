// What the pencil does with a finished stroke: thinning and fitting Bezier segments, and the
// shapes it recognises, with the messages a failed fit leaves on standard output.
#include "MyQCanvas.h"
#include "SplineOptymize.h"
#include "VnScEditor.h"
#include "VnScRegion.h"

#include <QPolygon>
#include <QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kSplinePi = 3.14159265358979;

class Spline : public ::testing::Test
{
protected:
    // A free-hand stroke as the pencil leaves it: every node's control points on its anchor.
    void setStroke(const QPolygon& anAnchors, bool aClosed = false)
    {
        QPolygon points;
        for (const QPoint& a : anAnchors)
            points << a << a << a;
        region.setPoints(points, QVector<NodeState>(anAnchors.size()));
        region.setClosed(aClosed);
        region.setHandlesEnabled(false);
    }
    QPolygon anchors() const
    {
        QPolygon result;
        for (int i = 0; i < region.nodeCount(); ++i)
            result << region.getNode(i).anchor();
        return result;
    }
    // optymizeSpline with what it printed.
    int smooth(float anError, float aThinning, std::string& anOutput)
    {
        ::testing::internal::CaptureStdout();
        const int result = SplineOptymize::optymizeSpline(&region, anError, aThinning);
        anOutput = ::testing::internal::GetCapturedStdout();
        return result;
    }

    MyQCanvas canvas{1000, 1000};
    VnScRegion region{nullptr, &canvas, "1", nullptr};
};

QPointF splineBezierAt(const QPointF* aSegment, double aT)
{
    const double s = 1.0 - aT;
    return aSegment[0] * (s * s * s) + aSegment[1] * (3 * s * s * aT) + aSegment[2] * (3 * s * aT * aT) +
           aSegment[3] * (aT * aT * aT);
}

double splineDistanceAt(const QPointF& aPoint, const QPointF* aSegment, double aT)
{
    const QPointF d = splineBezierAt(aSegment, aT) - aPoint;
    return std::hypot(d.x(), d.y());
}

// The distance from aPoint to the nearest of aCount segments: the nearest of 64 samples on each,
// then narrowed down around it, where the distance has a single minimum.
double splineDistance(const QPointF& aPoint, const QPointF* aSegments, int aCount)
{
    double best = 1e300;
    for (int k = 0; k < aCount; ++k) {
        const QPointF* segment = aSegments + 4 * k;
        int nearest = 0;
        for (int i = 1; i <= 64; ++i) {
            if (splineDistanceAt(aPoint, segment, i / 64.0) < splineDistanceAt(aPoint, segment, nearest / 64.0))
                nearest = i;
        }
        double lo = std::max(0.0, (nearest - 1) / 64.0), hi = std::min(1.0, (nearest + 1) / 64.0);
        for (int round = 0; round < 60; ++round) {
            const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
            if (splineDistanceAt(aPoint, segment, m1) < splineDistanceAt(aPoint, segment, m2))
                hi = m2;
            else
                lo = m1;
        }
        best =
            std::min({best, splineDistanceAt(aPoint, segment, lo), splineDistanceAt(aPoint, segment, nearest / 64.0)});
    }
    return best;
}

// A circle of radius 100 drawn by hand: a point every 6 pixels or so, each off by up to half a pixel
// before it is rounded to whole pixels.
QPolygon splineNoisyCircle(unsigned aSeed)
{
    std::mt19937 random(aSeed);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    QPolygon stroke;
    for (int i = 0; i < 105; ++i) {
        const double a = 2.0 * kSplinePi * i / 105.0;
        stroke << QPoint(int(std::lround(500 + 100 * std::cos(a) + noise(random))),
                         int(std::lround(500 + 100 * std::sin(a) + noise(random))));
    }
    return stroke;
}

} // namespace

TEST_F(Spline, ThinningDropsNodesWhoseNeighboursLieClose)
{
    std::string output;
    // 0, 2, 4, 6, 8: the nodes at 2 and 6 go; three nodes are too few to fit, silently.
    setStroke({QPoint(0, 0), QPoint(2, 0), QPoint(4, 0), QPoint(6, 0), QPoint(8, 0)});
    EXPECT_EQ(smooth(0.5f, 5.0f, output), 0);
    EXPECT_EQ(anchors(), QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(8, 0)}));
    EXPECT_EQ(output, "");

    // 0 to 10: thinned to 0, 4, 8, 10, which are fitted by one straight segment.
    setStroke({QPoint(0, 0), QPoint(2, 0), QPoint(4, 0), QPoint(6, 0), QPoint(8, 0), QPoint(10, 0)});
    EXPECT_EQ(smooth(0.5f, 5.0f, output), 1);
    EXPECT_EQ(anchors(), QPolygon({QPoint(0, 0), QPoint(10, 0)}));
    EXPECT_EQ(output, "");
}

TEST_F(Spline, CollinearAnchorsFitOneStraightSegmentOfSmoothNodes)
{
    std::string output;
    setStroke({QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(30, 0)}, true);
    ASSERT_EQ(smooth(0.5f, 5.0f, output), 1);
    const QPolygon& points = region.getPoints();
    ASSERT_EQ(points.size(), 6);
    EXPECT_EQ(points[0], QPoint(0, 0));
    EXPECT_EQ(points[1], QPoint(0, 0));
    // The control points lie on the line a third of the way in, cut to whole pixels.
    EXPECT_EQ(points[2].y(), 0);
    EXPECT_NEAR(points[2].x(), 10, 1);
    EXPECT_EQ(points[3].y(), 0);
    EXPECT_NEAR(points[3].x(), 20, 1);
    EXPECT_EQ(points[4], QPoint(30, 0));
    EXPECT_EQ(points[5], QPoint(30, 0));
    for (const NodeState& state : region.getNodeStates()) {
        EXPECT_EQ(state.kind, int(NodeSmooth));
        EXPECT_FALSE(state.selected);
        EXPECT_EQ(state.grabbedPart, -1);
    }
    EXPECT_TRUE(region.areHandlesEnabled());
    EXPECT_TRUE(region.isClosed()) << "the closed flag is left as it was";
    EXPECT_EQ(output, "");
}

TEST_F(Spline, ASharpCornerSurvivesTheFit)
{
    QPolygon stroke;
    for (int x = 0; x <= 100; x += 10)
        stroke << QPoint(x, 0);
    for (int y = 10; y <= 100; y += 10)
        stroke << QPoint(100, y);
    setStroke(stroke);
    std::string output;
    const int segments = smooth(0.5f, 5.0f, output);
    ASSERT_GE(segments, 2);
    bool corner = false;
    for (const QPoint& a : anchors())
        corner = corner || (std::abs(a.x() - 100) <= 1 && std::abs(a.y()) <= 1);
    EXPECT_TRUE(corner) << "a node stays on the corner";
}

TEST_F(Spline, IdenticalNeighboursAreDroppedAndUnusableInputIsRefused)
{
    const QPointF free(0.0, 0.0);
    QPointF out[16];
    const QPointF doubled[] = {QPointF(0, 0), QPointF(0, 0), QPointF(9, 0), QPointF(9, 0)};
    ASSERT_EQ(SplineOptymize::fitCubicSegments(out, doubled, 4, free, 0.5, 4), 1);
    EXPECT_EQ(out[0], QPointF(0, 0));
    EXPECT_EQ(out[1], QPointF(3, 0));
    EXPECT_EQ(out[2], QPointF(6, 0));
    EXPECT_EQ(out[3], QPointF(9, 0));

    const QPointF one[] = {QPointF(4, 4), QPointF(4, 4), QPointF(4, 4)};
    EXPECT_EQ(SplineOptymize::fitCubicSegments(out, one, 3, free, 0.5, 4), 0);
    EXPECT_EQ(SplineOptymize::fitCubicSegments(nullptr, doubled, 4, free, 0.5, 4), -1);
    EXPECT_EQ(SplineOptymize::fitCubicSegments(out, doubled, 0, free, 0.5, 4), -1);
    EXPECT_EQ(SplineOptymize::fitCubicSegments(out, doubled, 4, free, 0.5, 1 << 25), -1);
    EXPECT_EQ(SplineOptymize::fitCubicSegments(out, doubled, 4, free, -0.5, 4), -1);
}

TEST_F(Spline, MessagesTellAFailedAndAnEmptyFitOnly)
{
    struct Case
    {
        const char* theWhat;
        QPolygon theStroke;
        float theError;
        float theThinning;
        int theResult;
        std::string theOutput;
        int theNodes; // what the outline keeps
    };
    const QPolygon line = {QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(30, 0)};
    const QPolygon still = {QPoint(5, 5), QPoint(5, 5), QPoint(5, 5), QPoint(5, 5)};
    const Case cases[] = {
        {"a negative error fails", line, -1.0f, 5.0f, -1, "[SplineOptymize::optymizeSpline] Error during optymize!\n",
         4},
        {"an error that is no number fails", line, std::nanf(""), 5.0f, -1,
         "[SplineOptymize::optymizeSpline] Error during optymize!\n", 4},
        {"one point repeated finds no segment", still, 0.5f, -1.0f, 0,
         "[SplineOptymize::optymizeSpline] Segment not found!\n", 4},
        {"too few nodes after thinning say nothing", still, 0.5f, 5.0f, 0, "", 3},
        {"a fit says nothing", line, 0.5f, 5.0f, 1, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        setStroke(c.theStroke);
        std::string output;
        EXPECT_EQ(smooth(c.theError, c.theThinning, output), c.theResult);
        EXPECT_EQ(output, c.theOutput);
        EXPECT_EQ(region.nodeCount(), c.theNodes);
    }
    EXPECT_EQ(SplineOptymize::optymizeSpline(nullptr, 0.5f, 5.0f), 0);
    EXPECT_EQ(SplineOptymize::recognizeShape(nullptr), 0);
}

TEST_F(Spline, ANoisyCircleFitsWithinTheErrorBound)
{
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        const QPolygon stroke = splineNoisyCircle(seed);
        // The bound holds for the fitted segments against the anchors that are fitted.
        std::vector<QPointF> data(stroke.begin(), stroke.end());
        std::vector<QPointF> out(4 * data.size());
        const int count = SplineOptymize::fitCubicSegments(out.data(), data.data(), int(data.size()), QPointF(), 0.5,
                                                           int(data.size()));
        ASSERT_GT(count, 0);
        EXPECT_LT(count, int(data.size()) / 2) << "curves, not a copy of the stroke";
        for (const QPointF& p : data)
            ASSERT_LE(splineDistance(p, out.data(), count), std::sqrt(0.5) + 0.01) << p.x() << "," << p.y();

        // The region's whole-pixel outline stays within that bound plus the truncation.
        setStroke(stroke);
        std::string output;
        const int segments = smooth(0.5f, 5.0f, output);
        ASSERT_GT(segments, 0);
        const QPolygon& points = region.getPoints();
        std::vector<QPointF> outline;
        for (int k = 0; k < segments; ++k)
            outline.insert(outline.end(), {QPointF(points[3 * k + 1]), QPointF(points[3 * k + 2]),
                                           QPointF(points[3 * k + 3]), QPointF(points[3 * k + 4])});
        for (const QPoint& p : stroke)
            ASSERT_LE(splineDistance(p, outline.data(), segments), std::sqrt(0.5) + std::sqrt(2.0) + 0.01);
    }
}

TEST_F(Spline, ClosedStrokesBecomeTheShapeTheyResemble)
{
    // A square of side 200 turned by 30 degrees about (500,500), a point every 5 pixels.
    const double a = 30.0 * kSplinePi / 180.0;
    auto turned = [&](double x, double y) {
        return QPoint(int(std::lround(500 + x * std::cos(a) - y * std::sin(a))),
                      int(std::lround(500 + x * std::sin(a) + y * std::cos(a))));
    };
    QPolygon square;
    for (int i = 0; i < 40; ++i)
        square << turned(-100 + 5 * i, -100);
    for (int i = 0; i < 40; ++i)
        square << turned(100, -100 + 5 * i);
    for (int i = 0; i < 40; ++i)
        square << turned(100 - 5 * i, 100);
    for (int i = 0; i < 40; ++i)
        square << turned(-100, 100 - 5 * i);
    square << turned(-100, -98);
    setStroke(square);
    ASSERT_EQ(SplineOptymize::recognizeShape(&region), 2);
    ASSERT_EQ(region.nodeCount(), 4);
    const QPoint corners[4] = {turned(-100, -100), turned(100, -100), turned(100, 100), turned(-100, 100)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const VnScNode node = region.getNode(i);
        EXPECT_LE((node.anchor() - corners[i]).manhattanLength(), 4);
        EXPECT_EQ(node.first(), node.anchor());
        EXPECT_EQ(node.second(), node.anchor());
    }
    EXPECT_TRUE(region.areHandlesEnabled());

    // A circle of radius 100: a four-node ellipse through its left, bottom, right and top.
    QPolygon circle;
    for (int i = 0; i < 120; ++i) {
        const double t = 2.0 * kSplinePi * i / 120.0;
        circle << QPoint(int(std::lround(500 + 100 * std::cos(t))), int(std::lround(500 + 100 * std::sin(t))));
    }
    setStroke(circle);
    ASSERT_EQ(SplineOptymize::recognizeShape(&region), 1);
    ASSERT_EQ(region.nodeCount(), 4);
    const QPoint ends[4] = {QPoint(400, 500), QPoint(500, 600), QPoint(600, 500), QPoint(500, 400)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE((region.getNode(i).anchor() - ends[i]).manhattanLength(), 3);
        EXPECT_NE(region.getNode(i).first(), region.getNode(i).anchor());
    }
}

TEST_F(Spline, ASquareWithRoundedCornersIsARoundedRectangle)
{
    // A square of side 200 about (500,500) whose corners are quarter circles of radius 34: too
    // square for an ellipse, too round for a rectangle.
    QPolygon stroke;
    auto arc = [&](double cx, double cy, double from) {
        for (int i = 1; i < 6; ++i) {
            const double a = (from + 90.0 * i / 6.0) * kSplinePi / 180.0;
            stroke << QPoint(int(std::lround(cx + 34 * std::cos(a))), int(std::lround(cy + 34 * std::sin(a))));
        }
    };
    for (int x = 434; x <= 566; x += 11)
        stroke << QPoint(x, 400);
    arc(566, 434, -90);
    for (int y = 434; y <= 566; y += 11)
        stroke << QPoint(600, y);
    arc(566, 566, 0);
    for (int x = 566; x >= 434; x -= 11)
        stroke << QPoint(x, 600);
    arc(434, 566, 90);
    for (int y = 566; y >= 434; y -= 11)
        stroke << QPoint(400, y);
    arc(434, 434, 180);
    stroke << QPoint(434, 400);
    setStroke(stroke);
    ASSERT_EQ(SplineOptymize::recognizeShape(&region), 3);
    ASSERT_EQ(region.nodeCount(), 8);
    // The first node lies on the top edge, 40 (a fifth of the side) from the left corner, its
    // control points along the edge in the direction of travel.
    const VnScNode first = region.getNode(0);
    EXPECT_LE((first.anchor() - QPoint(440, 400)).manhattanLength(), 3);
    EXPECT_EQ(first.first().y(), first.anchor().y());
    EXPECT_LT(first.first().x(), first.anchor().x());
    EXPECT_GT(first.second().x(), first.anchor().x());
}

TEST_F(Spline, AnOpenStrokeIsFlattenedButNotRecognised)
{
    QPolygon stroke;
    for (int x = 0; x <= 200; x += 10)
        stroke << QPoint(100 + x, 300);
    setStroke(stroke);
    EXPECT_EQ(SplineOptymize::recognizeShape(&region), 0);
    EXPECT_GT(region.nodeCount(), stroke.size()) << "the outline is flattened into plain points";
    EXPECT_EQ(region.getNode(0).anchor(), QPoint(100, 300));
    EXPECT_EQ(region.getNode(region.nodeCount() - 1).anchor(), QPoint(300, 300));
    EXPECT_TRUE(region.areHandlesEnabled());

    // Fewer than three nodes are left alone.
    setStroke({QPoint(0, 0), QPoint(50, 50)});
    EXPECT_EQ(SplineOptymize::recognizeShape(&region), 0);
    EXPECT_EQ(region.nodeCount(), 2);
}

TEST_F(Spline, AStrokeIsClosedWhenItsEndComesWithinFifteenPixelsOfItsStart)
{
    // A square of side 100 drawn a pixel at a time from its top-left corner, clockwise, that stops
    // on its left side aGap pixels below where it began: too far along the side to lie on the way
    // to any of its first points.
    const struct
    {
        int gap;
        int shape;
    } cases[] = {{0, 2}, {15, 2}, {16, 0}, {60, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        QPolygon stroke;
        for (int i = 0; i < 100; ++i)
            stroke << QPoint(300 + i, 300);
        for (int i = 0; i < 100; ++i)
            stroke << QPoint(400, 300 + i);
        for (int i = 0; i < 100; ++i)
            stroke << QPoint(400 - i, 400);
        for (int i = 0; i <= 100 - c.gap; ++i)
            stroke << QPoint(300, 400 - i);
        setStroke(stroke);
        EXPECT_EQ(SplineOptymize::recognizeShape(&region), c.shape);
    }
}
