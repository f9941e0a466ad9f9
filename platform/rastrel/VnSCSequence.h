#pragma once

#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

// A contour: an indexed sequence of integer points relative to an origin. The contour
// searches of VnRastrel put the origin at the top-left corner of the contour's bounding box,
// in the coordinates of the searched image, so that origin + point is an image point.
// Measurements treat the points as a polygon; the closing edge from the last point back to
// the first counts for the area, and for the perimeter when asked.
class VnSCSequence
{
public:
    VnSCSequence();
    // aPointNum points at (0, 0), to be set with putPoint. anElementSize is the bytes per
    // point; points are two 32-bit integers, so callers pass 8.
    VnSCSequence(int aPointNum, int anElementSize);
    VnSCSequence(const VnSCSequence& anOther);
    VnSCSequence& operator=(const VnSCSequence& anOther);
    ~VnSCSequence();

    // Sets point anIndex, or appends it when anIndex is the point count. False otherwise.
    bool putPoint(int anIndex, int aX, int aY);
    // Point anIndex relative to the origin; false, with aX and aY untouched, when out of range.
    bool getPoint(int anIndex, int& aX, int& aY) const;
    int getPointNum() const { return int(thePoints.size()); }
    bool isEmpty() const { return thePoints.isEmpty(); }
    // The points, with the origin added when aWithOrigin (image coordinates) or as stored.
    QPolygon getPointArray(bool aWithOrigin) const;
    // No points, origin (0, 0).
    void clear();

    QPoint getOrigin() const { return theOrigin; }
    void setOrigin(const QPoint& anOrigin) { theOrigin = anOrigin; }

    // Area enclosed by the polygon (shoelace formula, always 0 or more): a square with
    // corners (0,0) and (10,10) gives 100.
    double calculateArea() const;
    // Sum of the edge lengths; aClosed adds the edge from the last point to the first.
    double calculatePerimeter(bool aClosed) const;
    // Centre of gravity of the enclosed area, relative to the origin and rounded; for a
    // polygon without area the mean of its points. (0, 0) when empty.
    QPoint calculateCoG() const;
    // The smallest rectangle holding every point, relative to the origin: x1 = left(),
    // x2 = right(), both included. A null rectangle when empty.
    QRect calculateBoundingRect() const;
    // The ellipse with the same second moments as the enclosed area: its centre relative to
    // the origin, its full axis lengths (main axis first) and the main axis' angle in degrees
    // from the x axis towards y (image coordinates, y down). False when empty.
    bool calculateEllipse(QPoint& aCentre, QSize& anAxes, double& anAngle) const;

private:
    QList<QPoint> thePoints;
    QPoint theOrigin;
};
