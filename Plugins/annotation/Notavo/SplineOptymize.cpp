/*
 * Fits cubic Bezier segments to drawn strokes and replaces rough outlines with ideal shapes.
 * fitCubicSegments drops repeated points and passes the rest to soFit, which parameterises them by
 * chord length, fits one cubic with given or estimated end tangents and refines the parameters by
 * Newton steps. When the error or a hook exceeds the tolerance, soFit splits at the worst point
 * and recurses on both halves. optymizeSpline thins a region's nodes, fits them and writes the
 * segments back as handle, anchor and handle triples. recognizeShape flattens the region's curves
 * to anchors and, for a stroke that comes back to its start, rotates it to its smallest bounding
 * box and tests bands of that box to build an ellipse, a rectangle or a rounded rectangle in its
 * place.
 */
#include "SplineOptymize.h"

#include "VnScRegion.h"
#include "VnViewGeometry.h"

#include <QPolygon>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>
#include <compare>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using SoPoint = QPointF;

// Components within this bound count as zero, which is how a zero tangent marks a free end.
constexpr double kSoZero = 1e-6;
// fitCubicSegments rejects a segment limit at or above 2^25, so that 4 output points per segment
// stay well inside int indices.
constexpr int kSoSegmentLimit = 1 << 25;
constexpr double kSoPi = 3.1415926536;

bool soIsZero(const SoPoint& aPoint)
{
    return std::abs(aPoint.x()) <= kSoZero && std::abs(aPoint.y()) <= kSoZero;
}

double soLength(const SoPoint& aPoint)
{
    return std::hypot(aPoint.x(), aPoint.y());
}

double soDot(const SoPoint& a, const SoPoint& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

SoPoint soNormalised(const SoPoint& aPoint)
{
    const double length = soLength(aPoint);
    // A zero or NaN length returns the input unchanged, so a zero vector stays zero.
    if (length == 0.0 || std::isnan(length))
        return aPoint;
    return aPoint / length;
}

// A point of the Bezier curve of degree aDegree (1 to 3) through aControl at parameter aT, in
// Bernstein form (binomial rows 1 1; 1 2 1; 1 3 3 1).
SoPoint soBezier(const SoPoint* aControl, int aDegree, double aT)
{
    const double s = 1.0 - aT;
    switch (aDegree) {
    case 1:
        return aControl[0] * s + aControl[1] * aT;
    case 2:
        return aControl[0] * (s * s) + aControl[1] * (2.0 * s * aT) + aControl[2] * (aT * aT);
    default:
        // Any degree other than 1 or 2 is evaluated as a cubic.
        return aControl[0] * (s * s * s) + aControl[1] * (3.0 * s * s * aT) + aControl[2] * (3.0 * s * aT * aT) +
               aControl[3] * (aT * aT * aT);
    }
}

struct SoWeights
{
    double b0, b1, b2, b3;
};

SoWeights soWeights(double aU)
{
    const double s = 1.0 - aU;
    // The cubic Bernstein weights sum to 1; at u = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    return {s * s * s, 3.0 * aU * s * s, 3.0 * aU * aU * s, aU * aU * aU};
}

// The two inner control points for fixed end tangents, by least squares over the parameters.
void soEstimateLengths(SoPoint* aSegment, const SoPoint* aData, int aLength, const double* aU, const SoPoint& aLeft,
                       const SoPoint& aRight)
{
    const SoPoint first = aData[0];
    const SoPoint last = aData[aLength - 1];
    // The 2x2 normal equations for the two handle lengths: c00, c01 and c11 form the matrix, and
    // x0 and x1 the right-hand side.
    double c00 = 0.0, c01 = 0.0, c11 = 0.0, x0 = 0.0, x1 = 0.0;
    for (int i = 0; i < aLength; ++i) {
        const SoWeights w = soWeights(aU[i]);
        const SoPoint a1 = aLeft * w.b1;
        const SoPoint a2 = aRight * w.b2;
        c00 += soDot(a1, a1);
        c01 += soDot(a1, a2);
        c11 += soDot(a2, a2);
        // The data point less the part of the curve the end points fix on their own, since the
        // inner points are first + alpha * aLeft and last + alpha * aRight.
        const SoPoint f = aData[i] - first * (w.b0 + w.b1) - last * (w.b2 + w.b3);
        x0 += soDot(a1, f);
        x1 += soDot(a2, f);
    }
    double alphaLeft = 0.0, alphaRight = 0.0;
    bool tooSmall = false;
    // Cramer's rule; when the matrix is singular, the branches below fall back to one common
    // length.
    const double det = c00 * c11 - c01 * c01;
    if (det != 0.0) {
        alphaLeft = (x0 * c11 - x1 * c01) / det;
        alphaRight = (c00 * x1 - c01 * x0) / det;
    } else if (c00 + c01 != 0.0) {
        alphaLeft = alphaRight = x0 / (c00 + c01);
    } else if (c01 + c11 != 0.0) {
        alphaLeft = alphaRight = x1 / (c01 + c11);
    } else {
        tooSmall = true;
    }
    // Too short or turned round (or not a number): a third of the chord on each side.
    if (tooSmall || !(alphaLeft >= 1e-6) || !(alphaRight >= 1e-6))
        alphaLeft = alphaRight = soLength(last - first) / 3.0;
    // The end points are the data's ends, and the handles lie along the fixed tangents.
    aSegment[0] = first;
    aSegment[1] = first + aLeft * alphaLeft;
    aSegment[2] = last + aRight * alphaRight;
    aSegment[3] = last;
}

// The direction from the end a point into the stroke: towards the first point further than the
// error allows, or towards the other end when none is.
SoPoint soEndTangent(const SoPoint* aData, int aLength, bool aFromStart, double anError)
{
    const int end = aFromStart ? 0 : aLength - 1;
    const int step = aFromStart ? 1 : -1;
    SoPoint difference;
    // anError is compared with a squared distance, so with anError 4 the first point more than 2
    // units away sets the direction.
    for (int i = end + step; i >= 0 && i < aLength; i += step) {
        difference = aData[i] - aData[end];
        if (soDot(difference, difference) > anError)
            return soNormalised(difference);
    }
    // When the stroke ends where it starts, the far end gives no direction, so the adjacent point
    // is used.
    if (soLength(difference) == 0.0)
        difference = aData[end + step] - aData[end];
    return soNormalised(difference);
}

void soGenerate(SoPoint* aSegment, const SoPoint* aData, int aLength, const double* aU, const SoPoint& aFirst,
                const SoPoint& aLast, double anError)
{
    // A zero tangent leaves that end free, to be estimated from the data.
    const bool freeStart = soIsZero(aFirst);
    SoPoint left = freeStart ? soEndTangent(aData, aLength, true, anError) : aFirst;
    const SoPoint right = soIsZero(aLast) ? soEndTangent(aData, aLength, false, anError) : aLast;
    soEstimateLengths(aSegment, aData, aLength, aU, left, right);
    if (!freeStart)
        return;
    // A free start follows the data better with its control point fitted on its own.
    SoPoint numerator(0.0, 0.0);
    double denominator = 0.0;
    for (int i = 0; i < aLength; ++i) {
        const SoWeights w = soWeights(aU[i]);
        numerator += (aSegment[0] * w.b0 + aSegment[2] * w.b2 + aSegment[3] * w.b3 - aData[i]) * w.b1;
        denominator -= w.b1 * w.b1;
    }
    // When every b1 weight is zero, P1 falls a third of the way along the chord.
    const SoPoint p1 = denominator != 0.0 ? numerator / denominator : (aSegment[0] * 2.0 + aSegment[3]) / 3.0;
    // A P1 on the start point gives no direction, so the estimated tangent is kept.
    if (p1 != aSegment[0])
        left = soNormalised(p1 - aSegment[0]);
    soEstimateLengths(aSegment, aData, aLength, aU, left, right);
}

double soDistanceSquared(const SoPoint* aSegment, double aU, const SoPoint& aPoint)
{
    const SoPoint d = soBezier(aSegment, 3, aU) - aPoint;
    return soDot(d, d);
}

// One Newton step per interior point towards the parameter of its nearest curve point.
void soReparameterise(const SoPoint* aSegment, const SoPoint* aData, int aLength, double* aU)
{
    SoPoint first[3];
    SoPoint second[2];
    for (int k = 0; k < 3; ++k)
        first[k] = (aSegment[k + 1] - aSegment[k]) * 3.0;
    for (int k = 0; k < 2; ++k)
        second[k] = (first[k + 1] - first[k]) * 2.0;
    // The end points keep their parameters 0 and 1.
    for (int i = 1; i + 1 < aLength; ++i) {
        const double u = aU[i];
        const SoPoint diff = soBezier(aSegment, 3, u) - aData[i];
        const SoPoint d1 = soBezier(first, 2, u);
        const SoPoint d2 = soBezier(second, 1, u);
        const double numerator = soDot(diff, d1);
        // Newton's method on g(u) = (B(u) - d) . B'(u), whose derivative is B' . B' + (B - d) .
        // B''.
        const double denominator = soDot(d1, d1) + soDot(diff, d2);
        double next = u;
        if (denominator > 0.0)
            next = u - numerator / denominator;
        else if (numerator > 0.0)
            next = 0.98 * u - 0.01;
        else if (numerator < 0.0)
            next = 0.98 * u + 0.031;
        // A non-finite step keeps u, and any other result is clamped to [0, 1].
        next = std::isfinite(next) ? std::clamp(next, 0.0, 1.0) : u;
        const double before = soDistanceSquared(aSegment, u, aData[i]);
        // A step that moves away from the point is pulled back towards u by growing eighths; at
        // pull 1.0 it becomes u itself, so a parameter never ends further from its point than
        // before.
        if (soDistanceSquared(aSegment, next, aData[i]) > before) {
            double pull = 0.125;
            while (pull <= 1.0) {
                next = (1.0 - pull) * next + pull * u;
                if (soDistanceSquared(aSegment, next, aData[i]) <= before)
                    break;
                pull += 0.125;
            }
            if (pull > 1.0)
                next = u;
        }
        aU[i] = next;
    }
}

// The largest distance of a data point from the curve, in tolerances, with the point's index in
// aSplit; or, when the curve bends back on itself between two points more than that, minus that
// hook's size with the index before it.
double soErrorRatio(const SoPoint* aSegment, const SoPoint* aData, int aLength, const double* aU, double aTolerance,
                    int& aSplit)
{
    double largest = 0.0;
    double largestHook = 0.0;
    int hookIndex = 0;
    aSplit = 0;
    // Hooks are measured between consecutive curve points, starting from the curve's start.
    SoPoint previous = soBezier(aSegment, 3, 0.0);
    for (int i = 1; i < aLength; ++i) {
        const SoPoint point = soBezier(aSegment, 3, aU[i]);
        const SoPoint d = point - aData[i];
        const double distance = soDot(d, d);
        if (distance > largest) {
            largest = distance;
            aSplit = i;
        }
        // A hook is how far the curve at the mid parameter lies from the midpoint of the chord
        // between the two curve points.
        const SoPoint halfway = soBezier(aSegment, 3, (aU[i - 1] + aU[i]) / 2.0);
        const double h = soLength((previous + point) / 2.0 - halfway);
        // Deviations under the tolerance are ignored; for example h = 6 with tolerance 2 and a
        // chord of 1 gives a hook of 6 / 3 = 2.
        const double hook = h < aTolerance ? 0.0 : h / (soLength(point - previous) + aTolerance);
        if (hook > largestHook) {
            largestHook = hook;
            hookIndex = i;
        }
        previous = point;
    }
    // The ratio is in tolerances: a largest squared distance of 36 with tolerance 2 gives 3.
    const double ratio = std::sqrt(largest) / aTolerance;
    // A negative result tells the caller that a hook won, and that the split is the point before
    // it.
    if (largestHook <= ratio)
        return ratio;
    aSplit = hookIndex - 1;
    return -largestHook;
}

int soFit(SoPoint* anOut, const SoPoint* aData, int aLength, SoPoint aFirst, SoPoint aLast, double anError,
          int aMaxSegments)
{
    for (;;) {
        // The loop restarts after a fixed end tangent is cleared, and each round checks its inputs
        // again.
        if (!anOut || !aData || aLength < 1 || aMaxSegments < 1 || anError < 0.0 || std::isnan(anError))
            return -1;
        // A single point needs no segment.
        if (aLength < 2)
            return 0;
        // Two points give a straight cubic, with inner points at the thirds of the chord or a
        // third of its length along the given tangents.
        if (aLength == 2) {
            const SoPoint a = aData[0], b = aData[1];
            const double dist = soLength(b - a) / 3.0;
            anOut[0] = a;
            anOut[3] = b;
            // Infinite coordinates make the length NaN, and the handles are then put on the end
            // points.
            if (std::isnan(dist)) {
                anOut[1] = a;
                anOut[2] = b;
            } else {
                anOut[1] = soIsZero(aFirst) ? (a * 2.0 + b) / 3.0 : a + aFirst * dist;
                anOut[2] = soIsZero(aLast) ? (a + b * 2.0) / 3.0 : b + aLast * dist;
            }
            return 1;
        }

        std::vector<double> u(size_t(aLength), 0.0);
        // Cumulative chord lengths, normalised below to parameters from 0 to 1.
        for (int i = 1; i < aLength; ++i)
            u[size_t(i)] = u[size_t(i) - 1] + soLength(aData[i] - aData[i - 1]);
        const double total = u.back();
        // All points in one place leave nothing to fit.
        if (total == 0.0)
            return 0;
        for (int i = 1; i < aLength; ++i)
            u[size_t(i)] = std::isfinite(total) ? u[size_t(i)] / total : double(i) / (aLength - 1);
        // The last parameter is set to exactly 1 whatever the rounding gave.
        u.back() = 1.0;

        soGenerate(anOut, aData, aLength, u.data(), aFirst, aLast, anError);
        soReparameterise(anOut, aData, aLength, u.data());
        // anError is a squared tolerance; the 1e-9 keeps the tolerance positive when anError is 0.
        const double tolerance = std::sqrt(anError + 1e-9);
        int split = 0;
        double ratio = soErrorRatio(anOut, aData, aLength, u.data(), tolerance, split);
        if (std::abs(ratio) <= 1.0)
            return 1;
        // A fit within 3 tolerances gets up to four more rounds of fitting and reparameterising;
        // worse fits and hooks go straight to splitting.
        if (ratio >= 0.0 && ratio <= 3.0) {
            for (int round = 0; round < 4; ++round) {
                soGenerate(anOut, aData, aLength, u.data(), aFirst, aLast, anError);
                soReparameterise(anOut, aData, aLength, u.data());
                ratio = soErrorRatio(anOut, aData, aLength, u.data(), tolerance, split);
                if (std::abs(ratio) <= 1.0)
                    return 1;
            }
        }
        const bool corner = ratio < 0.0;
        // A hook at the very start first drops a given start tangent and fits the whole stroke
        // again; with a free start it splits at 1 instead.
        if (corner && split == 0) {
            if (!soIsZero(aFirst)) {
                aFirst = SoPoint(0.0, 0.0);
                continue;
            }
            split = 1;
        }
        // The same holds for a hook at the end, which splits at aLength - 2 once the end tangent
        // is free.
        if (corner && split == aLength - 1) {
            if (!soIsZero(aLast)) {
                aLast = SoPoint(0.0, 0.0);
                continue;
            }
            split = aLength - 2;
        }
        // Splitting needs a segment left in the budget for each half.
        if (aMaxSegments <= 1)
            return -1;
        // Both halves need a point of their own besides the split point.
        if (split <= 0 || split >= aLength - 1)
            return -1;
        SoPoint centre(0.0, 0.0);
        // A smooth split gets a shared tangent along the chord across the split point, or
        // perpendicular to the incoming step when both neighbours coincide; a corner leaves it
        // zero, so both halves end free and meet at a sharp angle.
        if (!corner) {
            const SoPoint before = aData[split - 1], after = aData[split + 1];
            if (before == after)
                centre = soNormalised(SoPoint(-(aData[split].y() - before.y()), aData[split].x() - before.x()));
            else
                centre = soNormalised(before - after);
        }
        // The parameters are freed before recursing, since each half builds its own.
        u = std::vector<double>(); // the halves allocate their own
        // The halves share the split point, and the right half starts with -centre so the tangents
        // line up; its segments follow the left's 4 points each, within the budget the left one
        // left over.
        const int left = soFit(anOut, aData, split + 1, aFirst, centre, anError, aMaxSegments - 1);
        if (left < 0)
            return -1;
        const int right =
            soFit(anOut + 4 * left, aData + split, aLength - split, -centre, aLast, anError, aMaxSegments - left);
        if (right < 0)
            return -1;
        return left + right;
    }
}

void soMessage(const char* aText)
{
    // The text is flushed at once, so it is written even if the process stops soon after.
    std::fputs(aText, stdout);
    std::fflush(stdout);
}

NodeState soPlainState()
{
    // Every node written by the fits and the shape builders gets this same state.
    return NodeState{false, NodeSmooth, -1};
}

// --- shape recognition ---------------------------------------------------------------------------

SoPoint soRotated(const SoPoint& aPoint, double aCos, double aSin)
{
    // Rotates by minus the angle whose cosine and sine are given; the shape is turned back by the
    // opposite rotation at the end.
    return SoPoint(aPoint.x() * aCos + aPoint.y() * aSin, aPoint.y() * aCos - aPoint.x() * aSin);
}

double soBoxArea(const std::vector<SoPoint>& aPoints, double aDegrees)
{
    const double a = aDegrees * kSoPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The extremes start beyond any coordinate, so the first point sets them.
    double x1 = std::numeric_limits<double>::max(), y1 = x1, x2 = -x1, y2 = -x1;
    for (const SoPoint& p : aPoints) {
        const SoPoint r = soRotated(p, c, s);
        x1 = std::min(x1, r.x());
        x2 = std::max(x2, r.x());
        y1 = std::min(y1, r.y());
        y2 = std::max(y2, r.y());
    }
    return (x2 - x1) * (y2 - y1);
}

struct SoBox
{
    double x1, y1, x2, y2;
};

SoBox soBounds(const std::vector<SoPoint>& aPoints)
{
    SoBox box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    for (const SoPoint& p : aPoints) {
        box.x1 = std::min(box.x1, p.x());
        box.x2 = std::max(box.x2, p.x());
        box.y1 = std::min(box.y1, p.y());
        box.y2 = std::max(box.y2, p.y());
    }
    return box;
}

// The points with the shorter side of their box stretched to the longer one, and that box.
std::vector<SoPoint> soSquared(const std::vector<SoPoint>& aPoints, const SoBox& aBox, SoBox& aScaled, double& aLong)
{
    const double w = aBox.x2 - aBox.x1, h = aBox.y2 - aBox.y1;
    // The shorter side is scaled up to the longer: a box 10 wide and 40 high gets sx = 4 and sy =
    // 1. The caller only passes boxes with a positive width and height.
    const double sx = w <= h ? h / w : 1.0;
    const double sy = w <= h ? 1.0 : w / h;
    aLong = std::max(w, h);
    // The scaling is linear through the origin, so scaling the box's corners gives the box of the
    // scaled points.
    aScaled = {aBox.x1 * sx, aBox.y1 * sy, aBox.x2 * sx, aBox.y2 * sy};
    std::vector<SoPoint> scaled;
    scaled.reserve(aPoints.size());
    for (const SoPoint& p : aPoints)
        scaled.emplace_back(p.x() * sx, p.y() * sy);
    return scaled;
}

bool soBetween(double aValue, double aLow, double aHigh)
{
    return aValue >= aLow && aValue <= aHigh;
}

// Every band along the box's four sides holds a point, and its inside none.
bool soBandsPass(const std::vector<SoPoint>& aScaled, const SoBox& b, double aLong, double aFraction)
{
    // The bands are a fraction of the long side deep: 0.35 of a long side of 40 makes them 14
    // deep.
    const double m = aFraction * aLong;
    bool top = false, bottom = false, left = false, right = false;
    for (const SoPoint& p : aScaled) {
        const bool acrossX = soBetween(p.x(), b.x1, b.x2);
        const bool acrossY = soBetween(p.y(), b.y1, b.y2);
        // The branches are tried in order, so a point in a corner counts towards the top or bottom
        // band first.
        if (acrossX && soBetween(p.y(), b.y1, b.y1 + m))
            top = true;
        else if (acrossX && soBetween(p.y(), b.y2 - m, b.y2))
            bottom = true;
        else if (soBetween(p.x(), b.x1, b.x1 + m) && acrossY)
            left = true;
        else if (soBetween(p.x(), b.x2 - m, b.x2) && acrossY)
            right = true;
        else if (soBetween(p.x(), b.x1 + m, b.x2 - m) && soBetween(p.y(), b.y1 + m, b.y2 - m))
            return false;
    }
    return top && bottom && left && right;
}

QPolygon soEllipse(int aCx, int aCy, float aW, float aH)
{
    auto pt = [](double x, double y) { return QPoint(int(x), int(y)); };
    // Four nodes, each a handle, an anchor and a handle: the anchors sit at the middles of the
    // box's sides, with handles 0.275 of the width or height away along each side.
    const double w = aW, h = aH, dx = 0.275 * w, dy = 0.275 * h;
    return {pt(aCx - w / 2, aCy - dy), pt(aCx - w / 2, aCy),      pt(aCx - w / 2, aCy + dy), pt(aCx - dx, aCy + h / 2),
            pt(aCx, aCy + h / 2),      pt(aCx + dx, aCy + h / 2), pt(aCx + w / 2, aCy + dy), pt(aCx + w / 2, aCy),
            pt(aCx + w / 2, aCy - dy), pt(aCx + dx, aCy - h / 2), pt(aCx, aCy - h / 2),      pt(aCx - dx, aCy - h / 2)};
}

QPolygon soRectangle(int aCx, int aCy, float aW, float aH)
{
    const double w = aW, h = aH;
    const QPoint corners[4] = {QPoint(int(aCx - w / 2), int(aCy - h / 2)), QPoint(int(aCx + w / 2), int(aCy - h / 2)),
                               QPoint(int(aCx + w / 2), int(aCy + h / 2)), QPoint(int(aCx - w / 2), int(aCy + h / 2))};
    QPolygon points;
    for (const QPoint& corner : corners)
        points << corner << corner << corner;
    return points;
}

QPolygon soRoundedRectangle(int aCx, int aCy, float aW, float aH)
{
    const double w = aW, h = aH;
    // The corner radius is 0.2 of the shorter side, with handles half the radius long: a 100 by 50
    // box gives r = 10 and k = 5.
    const double r = 0.2 * std::min(w, h), k = r / 2.0;
    const double x1 = aCx - w / 2, x2 = aCx + w / 2, y1 = aCy - h / 2, y2 = aCy + h / 2;
    struct Corner
    {
        double x, y, dx, dy; // anchor and direction of travel
    };
    // Eight anchors, two on each side, r away from the corners, each with the direction of travel
    // around the box.
    const Corner nodes[8] = {{x1 + r, y1, 1, 0},  {x2 - r, y1, 1, 0},  {x2, y1 + r, 0, 1},  {x2, y2 - r, 0, 1},
                             {x2 - r, y2, -1, 0}, {x1 + r, y2, -1, 0}, {x1, y2 - r, 0, -1}, {x1, y1 + r, 0, -1}};
    QPolygon points;
    for (const Corner& n : nodes) {
        // The anchor is truncated to whole pixels before its handles are placed around it.
        const int ax = int(n.x), ay = int(n.y);
        points << QPoint(int(ax - n.dx * k), int(ay - n.dy * k)) << QPoint(ax, ay)
               << QPoint(int(ax + n.dx * k), int(ay + n.dy * k));
    }
    return points;
}

// Whether one of the last aCount anchors lies within 15 pixels of one of the first aCount. Each end
// anchor looks only at the first anchors in the cells of 16 pixels around its own, a few hundred
// distinct points at most, so that a long stroke costs about as much as it is long.
bool soEndsMeet(const QPolygon& aAnchors, int aCount)
{
    // The cells are 16 pixels wide (a shift of 4), larger than the 15-pixel reach.
    constexpr int kCellShift = 4;
    struct Entry
    {
        qint64 cell;
        int x, y;
        auto operator<=>(const Entry&) const = default;
    };
    // Unique for every cell of 32-bit coordinates, whose cell numbers lie within 2^28 of 0.
    const auto cellOf = [](qint64 aColumn, qint64 aRow) { return aColumn * (qint64(1) << 32) + aRow; };
    const int m = int(aAnchors.size());
    std::vector<Entry> starts;
    starts.reserve(size_t(aCount));
    for (int b = 0; b < aCount; ++b) {
        const QPoint p = aAnchors[b];
        starts.push_back({cellOf(p.x() >> kCellShift, p.y() >> kCellShift), p.x(), p.y()});
    }
    std::sort(starts.begin(), starts.end());
    // Only entries with both the same cell and the same coordinates are merged.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (int e = m - aCount; e < m; ++e) {
        const QPoint p = aAnchors[e];
        const qint64 column = p.x() >> kCellShift, row = p.y() >> kCellShift;
        // A point within 15 pixels of a point in a 16-pixel cell can only lie in that cell or the
        // eight cells around it.
        for (qint64 c = column - 1; c <= column + 1; ++c) {
            for (qint64 r = row - 1; r <= row + 1; ++r) {
                const qint64 cell = cellOf(c, r);
                // The smallest possible coordinates find the first entry of the cell in sorted
                // order.
                auto at = std::lower_bound(starts.begin(), starts.end(), Entry{cell, INT_MIN, INT_MIN});
                for (; at != starts.end() && at->cell == cell; ++at) {
                    const qint64 dx = qint64(p.x()) - at->x, dy = qint64(p.y()) - at->y;
                    // 225 is 15 squared, so no square root is needed.
                    if (dx * dx + dy * dy <= 225)
                        return true;
                }
            }
        }
    }
    return false;
}

// Whether one of the last aCount anchors lies nearly on the way from the start to one of anchors 1
// to aCount: the detour through it at most 1.4 times the way, in Manhattan lengths. The detour is
// never shorter than twice the end's distance from the start less the way, so a way shorter than
// that distance over 1.25 cannot pass (the margin covers single precision); the ways are tried
// longest first and each end stops at the first that is too short.
bool soEndsOnTheWayBack(const QPolygon& aAnchors, int aCount)
{
    const int m = int(aAnchors.size());
    const QPoint a0 = aAnchors[0];
    struct Way
    {
        int length;
        QPoint to;
    };
    std::vector<Way> ways;
    ways.reserve(size_t(aCount));
    // Ways are only taken to anchors that exist, so a short stroke gets fewer than aCount of them.
    for (int b = 1; b <= aCount && b < m; ++b)
        ways.push_back({(aAnchors[b] - a0).manhattanLength(), aAnchors[b]});
    std::sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) { return a.length > b.length; });
    for (int e = m - aCount; e < m; ++e) {
        const QPoint end = aAnchors[e];
        const int fromStart = (a0 - end).manhattanLength();
        for (const Way& way : ways) {
            // With a start distance of 100, a way of 79 gives 98.75 < 100, and this end stops
            // there.
            if (1.25 * double(way.length) < double(fromStart))
                break;
            // The detour runs from the start to the end and on to the way's target.
            const float detour = float((way.to - end).manhattanLength()) + float(fromStart);
            if (detour / float(way.length) <= 1.4f)
                return true;
        }
    }
    return false;
}

// Whether the stroke of aAnchors comes back to its start: its ends lie close, or its end lies
// nearly on the way from its start to one of its first points.
bool soComesBack(const QPolygon& aAnchors)
{
    // Each test looks at a tenth of the anchors, at least one: 45 anchors give 4.
    const int k = std::max(1, int(aAnchors.size()) / 10);
    return soEndsMeet(aAnchors, k) || soEndsOnTheWayBack(aAnchors, k);
}

} // namespace

int SplineOptymize::fitCubicSegments(QPointF* anOut, const QPointF* aData, int aCount, const QPointF& aFirstTangent,
                                     double anError, int aMaxSegments)
{
    // A null buffer, no points or an oversized segment limit returns -1.
    if (!anOut || !aData || aCount <= 0 || aMaxSegments >= kSoSegmentLimit)
        return -1;
    std::vector<SoPoint> distinct;
    distinct.reserve(size_t(aCount));
    distinct.push_back(aData[0]);
    for (int i = 1; i < aCount; ++i) {
        // Only consecutive repeats are dropped; a point seen earlier in the stroke stays.
        if (aData[i] != distinct.back())
            distinct.push_back(aData[i]);
    }
    if (distinct.size() < 2)
        return 0;
    // The end tangent is left free.
    return soFit(anOut, distinct.data(), int(distinct.size()), aFirstTangent, SoPoint(0.0, 0.0), anError, aMaxSegments);
}

int SplineOptymize::optymizeSpline(VnScRegion* aRegion, float anError, float aThinning)
{
    if (!aRegion)
        return 0;
    // A node is dropped when the nodes on either side of it lie within aThinning in Manhattan
    // length; the count is read again each pass, since every removal shortens the region.
    for (int i = 2; i < aRegion->nodeCount(); ++i) {
        const QPoint a = aRegion->getNode(i - 2).anchor();
        const QPoint b = aRegion->getNode(i).anchor();
        if (float((b - a).manhattanLength()) <= aThinning)
            aRegion->removeNode(i - 1);
    }
    const int n = aRegion->nodeCount();
    // Fewer than 4 nodes are left as they are.
    if (n < 4)
        return 0;
    std::vector<SoPoint> data;
    data.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        data.emplace_back(aRegion->getNode(i).anchor());
    // Room for 4 points per segment, with the node count as the budget.
    std::vector<SoPoint> segments(size_t(4) * size_t(n));
    const int count = fitCubicSegments(segments.data(), data.data(), n, SoPoint(0.0, 0.0), double(anError), n);
    if (count < 0) {
        soMessage("[SplineOptymize::optymizeSpline] Error during optymize!\n");
        return count;
    }
    if (count == 0) {
        soMessage("[SplineOptymize::optymizeSpline] Segment not found!\n");
        return 0;
    }
    auto whole = [](const SoPoint& aPoint) { return QPoint(int(aPoint.x()), int(aPoint.y())); };
    QPolygon points;
    points.reserve(3 * (count + 1));
    // The nodes are rebuilt as triples from the segments: with 2 segments they are seg0 seg0 seg1,
    // seg2 seg4 seg5, seg6 seg7 seg7, so the end nodes have a handle on their anchor.
    points << whole(segments[0]) << whole(segments[0]) << whole(segments[1]);
    for (int i = 1; i < count; ++i)
        points << whole(segments[size_t(4 * i - 2)]) << whole(segments[size_t(4 * i)])
               << whole(segments[size_t(4 * i + 1)]);
    const SoPoint end = segments[size_t(4 * count - 1)];
    points << whole(segments[size_t(4 * count - 2)]) << whole(end) << whole(end);
    // count segments give count + 1 nodes.
    aRegion->setPoints(points, QVector<NodeState>(count + 1, soPlainState()));
    aRegion->setHandlesEnabled(true);
    return count;
}

int SplineOptymize::recognizeShape(VnScRegion* aRegion)
{
    if (!aRegion || aRegion->nodeCount() < 3)
        return 0;
    // The outline holds a triple per node, with the anchor of node i at 3i + 1.
    const QPolygon& outline = aRegion->getPoints();
    const int n = aRegion->nodeCount();
    QPolygon anchors;
    QPolygon control(4);
    for (int i = 0; i + 1 < n; ++i) {
        // Segment i runs from anchor i through its outgoing handle and the next node's incoming
        // handle to the next anchor.
        control[0] = outline[3 * i + 1];
        control[1] = outline[3 * i + 2];
        control[2] = outline[3 * i + 3];
        control[3] = outline[3 * i + 4];
        QPolygon line = VnViewGeometry::cubicBezier(control);
        // The last point is dropped because it starts the next segment.
        line.removeLast();
        anchors.append(std::move(line));
    }
    // The last node's anchor, at 3n - 2, ends the polyline.
    anchors << outline[3 * n - 2];
    // A closed region adds its start again to close the polyline.
    if (aRegion->isClosed())
        anchors << outline[1];
    QPolygon flat;
    flat.reserve(3 * anchors.size());
    for (const QPoint& a : anchors)
        flat << a << a << a;
    // The region becomes this flattened polyline with handles on its anchors, even when no shape
    // is then recognised.
    aRegion->setPoints(flat, QVector<NodeState>(anchors.size(), soPlainState()));
    aRegion->setHandlesEnabled(true);

    if (!soComesBack(anchors))
        return 0;

    std::vector<SoPoint> points;
    points.reserve(size_t(anchors.size()));
    SoPoint centroid(0.0, 0.0);
    for (const QPoint& a : anchors) {
        points.emplace_back(a);
        centroid += SoPoint(a);
    }
    // The points are centred on their centroid, so the rotations turn them around it.
    centroid /= double(points.size());
    for (SoPoint& p : points)
        p -= centroid;

    // The orientation whose bounding box is smallest, first in steps of 5 degrees, then of 1.
    double best = 0.0;
    double bestArea = soBoxArea(points, 0.0);
    // The coarse search covers 0 to 80 degrees.
    for (int a = 5; a <= 80; a += 5) {
        const double area = soBoxArea(points, a);
        if (area < bestArea) {
            bestArea = area;
            best = a;
        }
    }
    const double coarse = best;
    // The fine search spans five degrees either side of the coarse best and may go below zero: a
    // coarse 0 tries -5 to 5.
    for (int a = int(coarse) - 5; a <= int(coarse) + 5; ++a) {
        const double area = soBoxArea(points, a);
        if (area < bestArea) {
            bestArea = area;
            best = a;
        }
    }
    const double angle = best * kSoPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    for (SoPoint& p : points)
        p = soRotated(p, c, s);
    const SoBox box = soBounds(points);
    const double w = box.x2 - box.x1, h = box.y2 - box.y1;
    // A stroke without width or height has no shape to stretch.
    if (!(w > 0.0) || !(h > 0.0))
        return 0;
    // The centre is in the rotated, centred frame, which the built shape is turned back from
    // below.
    const int cx = int((box.x1 + box.x2) / 2.0), cy = int((box.y1 + box.y2) / 2.0);

    SoBox scaledBox{};
    double longSide = 0.0;
    const std::vector<SoPoint> scaled = soSquared(points, box, scaledBox, longSide);
    const SoPoint scaledCentre((scaledBox.x1 + scaledBox.x2) / 2.0, (scaledBox.y1 + scaledBox.y2) / 2.0);

    int shape = 0;
    QPolygon built;
    // An ellipse needs all four 35% bands filled, an empty middle, and every point between 0.625
    // and 1.25 times half the long side from the centre; a long side of 40 allows 12.5 to 25.
    if (soBandsPass(scaled, scaledBox, longSide, 0.35)) {
        const double radius = longSide / 2.0;
        const bool round = std::all_of(scaled.begin(), scaled.end(), [&](const SoPoint& p) {
            const double d = soLength(p - scaledCentre);
            return d >= (1.0 - 1.5 * 0.25) * radius && d <= (1.0 + 0.25) * radius;
        });
        if (round) {
            shape = 1;
            built = soEllipse(cx, cy, float(w), float(h));
        }
    }
    // Otherwise, with 20% bands, a corner square 0.04 of the long side (1.6 for 40) holding any
    // point makes a sharp rectangle, and empty corners make a rounded one.
    if (shape == 0 && soBandsPass(scaled, scaledBox, longSide, 0.2)) {
        const double side = 0.2 * 0.2 * longSide;
        const bool cornersFree = std::none_of(scaled.begin(), scaled.end(), [&](const SoPoint& p) {
            const bool nearLeft = soBetween(p.x(), scaledBox.x1, scaledBox.x1 + side);
            const bool nearRight = soBetween(p.x(), scaledBox.x2 - side, scaledBox.x2);
            const bool nearTop = soBetween(p.y(), scaledBox.y1, scaledBox.y1 + side);
            const bool nearBottom = soBetween(p.y(), scaledBox.y2 - side, scaledBox.y2);
            return (nearLeft || nearRight) && (nearTop || nearBottom);
        });
        shape = cornersFree ? 3 : 2;
        built = cornersFree ? soRoundedRectangle(cx, cy, float(w), float(h)) : soRectangle(cx, cy, float(w), float(h));
    }
    if (shape == 0)
        return 0;
    // Each point is turned back by the angle and moved back by the centroid; the shape takes the
    // unscaled width and height.
    for (QPoint& p : built) {
        const double x = p.x(), y = p.y();
        p = QPoint(int(x * c - y * s + centroid.x()), int(x * s + y * c + centroid.y()));
    }
    // The result is 1 for an ellipse, 2 for a rectangle and 3 for a rounded rectangle, with one
    // node for each three points built.
    aRegion->setPoints(QPoint(0, 0), built, QVector<NodeState>(built.size() / 3, soPlainState()));
    aRegion->setHandlesEnabled(true);
    return shape;
}
