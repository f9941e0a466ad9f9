#pragma once

#include <QPoint>
#include <QString>

class QPainter;

// Point arithmetic that every annotation object shares: the direction snapping of a dragged point
// while Shift is held, the integer segment test behind the objects' hit tests, the hit square, and
// the angles in tenths of a degree that the measurements report.
namespace VnNotavoGeometry {

// aPoint snapped against aReference: straight across when it lies within 18 degrees of the
// horizontal, straight up or down beyond 72 degrees, and onto the 45-degree diagonal of its
// quadrant in between (keeping x from 18 to 45 degrees, y from 45 to 72). A point on the
// reference stays where it is.
QPoint snapDirection(const QPoint& aReference, const QPoint& aPoint);

// Whether the segment (x1, y1)-(x2, y2) touches the segment (x3, y3)-(x4, y4). Segments on one
// common line count as touching even when they lie apart: the hit tests rely on it for a line
// that runs along a diagonal of the hit square. Exact for every int coordinate.
bool segmentsIntersect(int anX1, int anY1, int anX2, int anY2, int anX3, int anY3, int anX4, int anY4);

// The square of side aSize around aPoint that the hit tests use, by its two corners: the first
// diagonal runs from theTopLeft to theBottomRight, the second from (right, top) to (left, bottom).
struct HitSquare
{
    QPoint theTopLeft;
    QPoint theBottomRight;
};
HitSquare hitSquare(const QPoint& aPoint, int aSize);
// Whether the segment aFrom-aTo crosses the first or the second diagonal of aSquare.
bool crossesFirstDiagonal(const QPoint& aFrom, const QPoint& aTo, const HitSquare& aSquare);
bool crossesSecondDiagonal(const QPoint& aFrom, const QPoint& aTo, const HitSquare& aSquare);

// An angle in radians as the measurements show it: degrees cut to one decimal after adding a
// hundredth, so that whole angles stay whole although the factor is a little below 180/pi. The cut
// goes towards zero, so that a line drawn the other way reads the same magnitude (-14.04 degrees
// reads -14.0, as 14.04 reads 14.0).
double flooredDegrees(double aRadians);

// aPoint halved, each coordinate rounded to the nearest integer with halves upwards (2.5 gives 3,
// -2.5 gives -2): the midpoint of two points is half their sum.
QPoint halvedHalfUp(const QPoint& aPoint);

// The sizes of an object's marks, label font (points) and hit square at the view's zoom aScale:
// they keep their size on screen when the view zooms out, and grow with the image when it zooms in.
struct ZoomedSizes
{
    double theMarkLength;
    double theFontSize;
    int theSelectionSize;
};
ZoomedSizes sizesAtZoom(double aScale);

// A measurement's label: a blank, the object's name and a blank, then "<", the displayed value and
// "> " when there is one.
QString labelText(const QString& aName, const QString& aDisplayValue);

// Turns the painter by aDegrees about aCentre, so that a label drawn along a line turns about its
// middle: aCentre stays on the device pixel it was on, as the toolkit placed it (the device point
// rounded), not on the exact point.
void rotateAbout(QPainter& aPainter, const QPoint& aCentre, double aDegrees);

} // namespace VnNotavoGeometry
