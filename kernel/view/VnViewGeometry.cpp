/*
 * Carries out the view's integer point arithmetic: clipping a viewport to the image, snapping a
 * Shift-drag, rounding, mapping points, covering rectangles and flattening a Bezier segment into
 * pixels. map() and cubicBezier() both round through roundHalfUp(); the functions share no state.
 */
#include "VnViewGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace VnViewGeometry {

QRect viewRegion(const QSize& anImageSize, const QPoint& aCentre, int aWidth, int aHeight)
{
    const QRect whole(QPoint(0, 0), anImageSize);
    if (aWidth <= 0 || aHeight <= 0 || whole.isEmpty())
        return whole;
    // In 64 bits: stored values come from files and may sit at the ends of the int range.
    const qint64 left = qint64(aCentre.x()) - aWidth / 2;
    const qint64 top = qint64(aCentre.y()) - aHeight / 2;
    const qint64 right = left + aWidth - 1;
    const qint64 bottom = top + aHeight - 1;
    if (right < 0 || bottom < 0 || left > whole.right() || top > whole.bottom())
        return whole;
    const qint64 clippedLeft = std::max<qint64>(left, 0);
    const qint64 clippedTop = std::max<qint64>(top, 0);
    const qint64 clippedRight = std::min<qint64>(right, whole.right());
    const qint64 clippedBottom = std::min<qint64>(bottom, whole.bottom());
    // Sizes come from the inclusive clipped edges: left -10 and right 30 on a 100-pixel image clip
    // to 0 and 30, a width of 31.
    return QRect(int(clippedLeft), int(clippedTop), int(clippedRight - clippedLeft + 1),
                 int(clippedBottom - clippedTop + 1));
}

QPoint snappedTarget(const QPoint& anAnchor, const QPoint& aPointer)
{
    const double dx = double(aPointer.x()) - anAnchor.x();
    const double dy = double(aPointer.y()) - anAnchor.y();
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Also keeps dy / distance away from a division by zero.
    if (distance == 0.0)
        return aPointer;
    const auto saturated = [](qint64 aValue) {
        return int(std::clamp<qint64>(aValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    // y grows downwards: a positive angle points below the anchor.
    const double angle = std::abs(std::asin(dy / distance) * 180.0 / std::numbers::pi);
    if (angle > 72.0)
        return QPoint(anAnchor.x(), aPointer.y());
    if (angle < 18.0)
        return QPoint(aPointer.x(), anAnchor.y());
    if (angle >= 45.0)
        return QPoint(saturated(anAnchor.x() + qint64(dx > 0 ? 1 : -1) * qint64(std::abs(dy))), aPointer.y());
    return QPoint(aPointer.x(), saturated(anAnchor.y() + qint64(dy > 0 ? 1 : -1) * qint64(std::abs(dx))));
}

int roundHalfUp(double aValue)
{
    return int(std::floor(aValue + 0.5));
}

QPoint map(const QTransform& aMatrix, const QPoint& aPoint)
{
    const QPointF p = aMatrix.map(QPointF(aPoint));
    return QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()));
}

QRect coveringRect(const QRectF& aRect)
{
    // Left and top floor, right and bottom ceil as exclusive edges; the minus one below makes them
    // QRect's inclusive corners. QRectF(0.5,0.5,2,2) gives pixels 0 to 2, three wide.
    const int left = int(std::floor(aRect.left()));
    const int top = int(std::floor(aRect.top()));
    const int right = int(std::ceil(aRect.right()));
    const int bottom = int(std::ceil(aRect.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QPolygon cubicBezier(const QPolygon& aControl, int anIndex)
{
    if (anIndex < 0 || anIndex + 4 > aControl.size())
        return QPolygon();
    const QPointF p0 = aControl[anIndex], p1 = aControl[anIndex + 1], p2 = aControl[anIndex + 2],
                  p3 = aControl[anIndex + 3];
    // The curve lies inside its control polygon, so that polygon's length bounds the curve's;
    // a point every two pixels of it keeps the chords within a pixel of the curve.
    const double length = QLineF(p0, p1).length() + QLineF(p1, p2).length() + QLineF(p2, p3).length();
    // Example: a control polygon 25 pixels long gives ceil(12.5) = 13 steps; one that is all a
    // single point gives 1.
    const int steps = std::clamp(int(std::ceil(length / 2.0)), 1, 1000);

    QPolygon result;
    result.reserve(steps + 1);
    result << aControl[anIndex];
    for (int i = 1; i < steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1.0 - t;
        const QPointF p = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        const QPoint q(roundHalfUp(p.x()), roundHalfUp(p.y()));
        // Neighbouring samples that round to the same pixel are kept once.
        if (q != result.last())
            result << q;
    }
    // The end point is set exactly; when all four points coincide it is added again, so the
    // polyline always holds at least two points.
    if (result.last() != aControl[anIndex + 3] || result.size() == 1)
        result << aControl[anIndex + 3];
    return result;
}

} // namespace VnViewGeometry
