/*
 * Integer and angle helpers for the annotation objects: snapping a dragged point's direction, an
 * exact segment-touch test built on a line-side check, the hit square and its diagonals,
 * tenth-degree angles, half-up midpoints, zoom-dependent sizes, label text, and turning a painter
 * about a point. The segment test carries every coordinate in 128-bit integers, so none of its
 * products or sums can overflow.
 */
#include "VnNotavoGeometry.h"

#include "VnScEditor.h"
#include "VnScObject.h"
#include "VnViewGeometry.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <limits>

namespace VnNotavoGeometry {

namespace {

// The factor the snapping thresholds were tuned with; the measured angles use a shorter one.
constexpr double kSnapDegreesPerRadian = 57.295779513260925;
constexpr double kValueDegreesPerRadian = 57.29577951;

// Products of two differences of ints need 65 bits and their sums a few more.
__extension__ typedef __int128 Wide;

int sign(Wide aValue)
{
    return aValue > 0 ? 1 : (aValue < 0 ? -1 : 0);
}

// A snapped coordinate far outside the canvas is kept at the edge of int instead of wrapping.
int limited(std::int64_t aValue)
{
    if (aValue > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (aValue < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(aValue);
}

// Both ends of the second segment strictly on one side of the first segment's line.
bool onOneSide(Wide aFromX, Wide aFromY, Wide aToX, Wide aToY, Wide aX1, Wide aY1, Wide aX2, Wide aY2)
{
    // The line through the first segment is a*x + b*y + c = 0, and the sign of that sum gives a
    // point's side. A zero-length first segment makes a, b and c all zero, so no point lies on one
    // side of it.
    const Wide a = aToY - aFromY;
    const Wide b = aFromX - aToX;
    const Wide c = aToX * aFromY - aFromX * aToY;
    const int s1 = sign(a * aX1 + b * aY1 + c);
    const int s2 = sign(a * aX2 + b * aY2 + c);
    return s1 != 0 && s2 != 0 && s1 == s2;
}

} // namespace

QPoint snapDirection(const QPoint& aReference, const QPoint& aPoint)
{
    const std::int64_t dx = std::int64_t(aPoint.x()) - aReference.x();
    const std::int64_t dy = std::int64_t(aPoint.y()) - aReference.y();
    if (dx == 0 && dy == 0)
        return aPoint;
    // asin gives -90 to 90 degrees whatever the sign of dx, so the thresholds below compare the
    // slope alone; dy is positive downwards.
    const double angle =
        std::asin(double(dy) / std::sqrt(double(dx) * double(dx) + double(dy) * double(dy))) * kSnapDegreesPerRadian;
    if (angle > 72.0 || angle < -72.0)
        return QPoint(aReference.x(), aPoint.y());
    if (angle > -18.0 && angle < 18.0)
        return QPoint(aPoint.x(), aReference.y());
    // Reference (0, 0) and point (10, 4) give about 21.8 degrees, so x stays and y becomes 0 + 10,
    // giving (10, 10). Point (4, 10) gives about 68.2 degrees, so y stays and x becomes 10, giving
    // (10, 10) as well.
    if (std::abs(angle) >= 45.0)
        return QPoint(limited(dx > 0 ? aReference.x() + std::abs(dy) : aReference.x() - std::abs(dy)), aPoint.y());
    return QPoint(aPoint.x(), limited(dy > 0 ? aReference.y() + std::abs(dx) : aReference.y() - std::abs(dx)));
}

bool segmentsIntersect(int anX1, int anY1, int anX2, int anY2, int anX3, int anY3, int anX4, int anY4)
{
    // Segments touch when neither has both ends strictly on one side of the other's line; an end
    // lying on a line gives sign 0 and counts as touching.
    if (onOneSide(anX1, anY1, anX2, anY2, anX3, anY3, anX4, anY4))
        return false;
    return !onOneSide(anX3, anY3, anX4, anY4, anX1, anY1, anX2, anY2);
}

HitSquare hitSquare(const QPoint& aPoint, int aSize)
{
    // For aSize 5 around (10, 10) the square runs from (8, 8) to (12, 12). For an even aSize of 4
    // it runs from (8, 8) to (11, 11), so it reaches one pixel further above and left of the
    // point.
    const int half = aSize / 2;
    const QPoint topLeft(aPoint.x() - half, aPoint.y() - half);
    return {topLeft, QPoint(topLeft.x() + aSize - 1, topLeft.y() + aSize - 1)};
}

bool crossesFirstDiagonal(const QPoint& aFrom, const QPoint& aTo, const HitSquare& aSquare)
{
    return segmentsIntersect(aFrom.x(), aFrom.y(), aTo.x(), aTo.y(), aSquare.theTopLeft.x(), aSquare.theTopLeft.y(),
                             aSquare.theBottomRight.x(), aSquare.theBottomRight.y());
}

bool crossesSecondDiagonal(const QPoint& aFrom, const QPoint& aTo, const HitSquare& aSquare)
{
    return segmentsIntersect(aFrom.x(), aFrom.y(), aTo.x(), aTo.y(), aSquare.theBottomRight.x(), aSquare.theTopLeft.y(),
                             aSquare.theTopLeft.x(), aSquare.theBottomRight.y());
}

double flooredDegrees(double aRadians)
{
    // The short factor turns an exact 30 degrees into 29.99999..., so 299.9999... tenths plus 0.1
    // floors to 300 and reads 30.0.
    const double tenths = std::floor(std::abs(aRadians) * kValueDegreesPerRadian * 10.0 + 0.1) / 10.0;
    // No "-0": a slope too small to show is level.
    return aRadians < 0.0 && tenths > 0.0 ? -tenths : tenths;
}

QPoint halvedHalfUp(const QPoint& aPoint)
{
    return QPoint(VnViewGeometry::roundHalfUp(aPoint.x() / 2.0), VnViewGeometry::roundHalfUp(aPoint.y() / 2.0));
}

ZoomedSizes sizesAtZoom(double aScale)
{
    if (aScale >= 1.0)
        return {10.0, double(VnScObject::kDefaultFntSize), VnScObject::kDefaultSelSize};
    // At zoom 0.5 every size doubles: the mark length becomes 20, the font twice the default, and
    // the hit square twice the default cut to an int.
    return {10.0 / aScale, VnScObject::kDefaultFntSize / aScale, int(VnScObject::kDefaultSelSize / aScale)};
}

QString labelText(const QString& aName, const QString& aDisplayValue)
{
    QString text = QLatin1Char(' ') + aName + QLatin1Char(' ');
    if (!aDisplayValue.isEmpty())
        text += QLatin1Char('<') + aDisplayValue + QStringLiteral("> ");
    return text;
}

void rotateAbout(QPainter& aPainter, const QPoint& aCentre, double aDegrees)
{
    // rotate() turns about the painter's current origin, which moves aCentre on the device. The
    // translation is then shifted back by how far the device point moved, keeping the new linear
    // and projective terms.
    const QPoint before = VnViewGeometry::map(aPainter.worldTransform(), aCentre);
    aPainter.rotate(aDegrees);
    const QTransform t = aPainter.worldTransform();
    const QPoint after = VnViewGeometry::map(t, aCentre);
    aPainter.setWorldTransform(QTransform(t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(),
                                          t.dx() + before.x() - after.x(), t.dy() + before.y() - after.y(), t.m33()));
}

} // namespace VnNotavoGeometry
