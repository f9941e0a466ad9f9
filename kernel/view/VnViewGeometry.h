#pragma once

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QTransform>

// Point arithmetic of the image view and its objects.
//
// Canvas coordinates are integers; mapping them through the view's matrix rounds halves up
// (towards positive infinity), which the tools' geometry relies on. qRound rounds negative halves
// away from zero instead, which would shift a point left of or above the canvas origin by one
// pixel; every mapping of an integer point in the view code goes through here.
namespace VnViewGeometry {

// floor(aValue + 0.5): 2.5 gives 3, -2.5 gives -2.
int roundHalfUp(double aValue);

// Where a point dragged from anAnchor goes with Shift held and the pointer at aPointer: straight
// down or up above 72 degrees from the horizontal, straight across below 18, else onto the 45-degree
// diagonal in the pointer's quadrant (from 45 degrees up keeping the pointer's y, below it its x).
// The pointer itself at the anchor; a coordinate beyond the int range is held at its end.
QPoint snappedTarget(const QPoint& anAnchor, const QPoint& aPointer);

// The part of an image of anImageSize that a viewport centred at aCentre, aWidth by aHeight pixels
// (halves truncated), shows: its rectangle clipped to the image. A viewport that misses the image
// or has no area shows the whole image, so no region ever reaches outside the pixels.
QRect viewRegion(const QSize& anImageSize, const QPoint& aCentre, int aWidth, int aHeight);

// aPoint mapped through aMatrix, each coordinate rounded half up.
QPoint map(const QTransform& aMatrix, const QPoint& aPoint);

// The smallest rectangle of whole pixels that holds aRect.
QRect coveringRect(const QRectF& aRect);

// The polyline of the cubic Bezier segment of the four points of aControl from anIndex (start,
// first control point, second control point, end). It starts and ends exactly on the segment's end
// points, follows a straight segment exactly, and keeps every point within a pixel of the curve
// (points rounded half up). Fewer than four points from anIndex give an empty polygon.
QPolygon cubicBezier(const QPolygon& aControl, int anIndex = 0);

} // namespace VnViewGeometry
