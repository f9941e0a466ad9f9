/*
 * Draws and edits the tracker item: a search box holding either a pattern box or a circle. A left
 * press grabs a node (a box corner or the circle's rim, only while the item is active) or else an
 * area (pattern before search). Each move then resizes through dragNodeTo or translates through
 * moveWhole, both clamped to the canvas size and measured from theLastPoint, and the release
 * clears the grab. isBeingChanged reports whether a move has changed the geometry since the press.
 * Every setter and drag step calls invalidate() before it changes the geometry and update() after.
 */
#include "VnScTracker.h"

#include "MyQCanvas.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// Handles are squares of this side centred on their corner.
constexpr int kTrackerHandle = 6;
// How far the press may be from the circle's rim and still grab it.
constexpr double kTrackerRimTolerance = 6.0;

// Whether aPoint lies strictly inside the handle square of aCorner: 2 pixels off the corner still
// grab it, 3 do not.
bool trackerHitsCorner(const QPoint& aPoint, const QPoint& aCorner)
{
    // Accepts corner − 2 to corner + 1 on each axis, e.g. 38..41 for a corner at 40, leaning
    // toward the top-left like the drawn handle, which spans 37..42.
    return aPoint.x() > aCorner.x() - 3 && aPoint.x() < aCorner.x() + 2 && aPoint.y() > aCorner.y() - 3 &&
           aPoint.y() < aCorner.y() + 2;
}

bool trackerStrictlyInside(const QPoint& aPoint, const QRect& aBox)
{
    return aPoint.x() > aBox.left() && aPoint.x() < aBox.right() && aPoint.y() > aBox.top() &&
           aPoint.y() < aBox.bottom();
}

// The corners of a box in node order: top-left, top-right, bottom-right, bottom-left.
std::array<QPoint, 4> trackerCorners(const QRect& aBox)
{
    return {aBox.topLeft(), aBox.topRight(), aBox.bottomRight(), aBox.bottomLeft()};
}

double trackerDistance(const QPoint& aFrom, const QPoint& aTo)
{
    return std::hypot(double(aTo.x() - aFrom.x()), double(aTo.y() - aFrom.y()));
}

// A box corner to corner, as the eye reads inclusive coordinates.
QRectF trackerOutline(const QRect& aBox)
{
    return QRectF(QPointF(aBox.left(), aBox.top()), QPointF(aBox.right(), aBox.bottom()));
}

} // namespace

VnScTracker::VnScTracker(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(anOwner, aCanvas, aName, aView),
      thePen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
{
    resetGeometry();
}

VnScTracker::~VnScTracker()
{
    hide();
}

void VnScTracker::resetGeometry()
{
    invalidate();
    // Default: a 64 × 64 search box at the origin, a centred 32 × 32 pattern box (16..47), and a
    // radius-16 circle at (31, 31) whose bounds 15..47 also fit.
    theSearchBox = QRect(QPoint(0, 0), QPoint(63, 63));
    thePatternBox = QRect(QPoint(16, 16), QPoint(47, 47));
    theCircleCentre = QPoint(31, 31);
    theCircleRadius = 16.0;
    update();
}

void VnScTracker::setSearchBox(const QRect& aBox)
{
    invalidate();
    theSearchBox = aBox;
    const QRect& s = theSearchBox;
    // The radius is fitted first, so the centre checks below use it: a 20-pixel-wide box brings a
    // radius of 16 down to 10.
    if (s.width() <= 2.0 * theCircleRadius)
        theCircleRadius = s.width() / 2;
    if (s.height() <= 2.0 * theCircleRadius)
        theCircleRadius = s.height() / 2;
    // The centre is then pushed in from each side in turn: a box 100..163 with centre x 31 and
    // radius 16 gives 31 − 16 < 100, so x becomes 116.
    if (theCircleCentre.x() - theCircleRadius < s.left())
        theCircleCentre.setX(int(theCircleRadius + s.left()));
    if (theCircleCentre.x() + theCircleRadius > s.right())
        theCircleCentre.setX(int(s.right() - theCircleRadius));
    if (theCircleCentre.y() - theCircleRadius < s.top())
        theCircleCentre.setY(int(theCircleRadius + s.top()));
    if (theCircleCentre.y() + theCircleRadius > s.bottom())
        theCircleCentre.setY(int(s.bottom() - theCircleRadius));
    update();
}

void VnScTracker::setPatternBox(const QRect& aBox)
{
    invalidate();
    thePatternBox = aBox;
    update();
}

void VnScTracker::setMarkerCircle(double aRadius, const QPoint& aCentre)
{
    invalidate();
    theCircleRadius = aRadius;
    theCircleCentre = aCentre;
    QRect& s = theSearchBox;
    const double diameter = 2.0 * aRadius;
    // The box only grows: a 20-wide box with radius 16 gets right = left + 31, 32 wide.
    if (s.width() <= diameter)
        s.setRight(s.left() + int(diameter) - 1);
    if (s.height() <= diameter)
        s.setBottom(s.top() + int(diameter) - 1);
    // Then the box is moved whole around the circle, unclamped: centre (10, 10) with radius 16
    // moves a box 0..63 to −6..57.
    if (aCentre.x() - aRadius < s.left())
        s.moveLeft(int(aCentre.x() - aRadius));
    if (aCentre.x() + aRadius > s.right())
        s.moveRight(int(aCentre.x() + aRadius));
    if (aCentre.y() - aRadius < s.top())
        s.moveTop(int(aCentre.y() - aRadius));
    if (aCentre.y() + aRadius > s.bottom())
        s.moveBottom(int(aCentre.y() + aRadius));
    update();
}

void VnScTracker::setPatternRectangular(bool aRectangular)
{
    invalidate();
    thePatternRect = aRectangular;
    update();
}

void VnScTracker::setPatternHidden(bool aHidden)
{
    invalidate();
    thePatternHidden = aHidden;
    update();
}

QPolygon VnScTracker::areaPoints() const
{
    // Grown by 3 per side so the polygon also covers the corner handles.
    const QRect grown = theSearchBox.adjusted(-3, -3, 3, 3);
    QPolygon points;
    for (const QPoint& corner : trackerCorners(grown))
        points << corner;
    return points;
}

void VnScTracker::setColor(const QColor& aColor)
{
    VnScObject::setColor(aColor);
    thePen.setColor(aColor);
    // getHsv gives hue −1 for achromatic colours and fromHsv takes −1 back as achromatic; only
    // value 0 falls back to the fixed grey at value 85.
    int h = 0, s = 0, v = 0;
    aColor.getHsv(&h, &s, &v);
    QColor faded = v != 0 ? QColor::fromHsv(h, int(s * 0.3), v) : QColor::fromHsv(0, 0, 85);
    // The faded pen is always opaque; the full pen keeps aColor's alpha.
    faded.setAlpha(255);
    theFadedPen.setColor(faded);
    update();
}

bool VnScTracker::isPointOnObject(const QPoint&, int* aNode, int)
{
    // Reports no node and no hit; presses on the item are sorted out in mousePressOnObject through
    // hitNode and hitArea.
    if (aNode)
        *aNode = -1;
    return false;
}

QRect VnScTracker::patternBounds() const
{
    if (thePatternRect)
        return thePatternBox;
    const QPoint& c = theCircleCentre;
    // Radius 10.6 about centre 31 gives int(20.4) = 20 to int(41.6) = 41.
    return QRect(QPoint(int(c.x() - theCircleRadius), int(c.y() - theCircleRadius)),
                 QPoint(int(c.x() + theCircleRadius), int(c.y() + theCircleRadius)));
}

QPoint VnScTracker::patternCentre() const
{
    if (!thePatternRect)
        return theCircleCentre;
    return QPoint((thePatternBox.left() + thePatternBox.right()) / 2,
                  (thePatternBox.top() + thePatternBox.bottom()) / 2);
}

QSize VnScTracker::canvasSize() const
{
    const MyQCanvas* c = canvas();
    return c ? c->size() : QSize(INT_MAX, INT_MAX);
}

int VnScTracker::hitNode(const QPoint& aPoint) const
{
    // Search corners are tried first, so they win where they overlap pattern corners.
    const auto search = trackerCorners(theSearchBox);
    for (int i = 0; i < 4; ++i)
        if (trackerHitsCorner(aPoint, search[size_t(i)]))
            return NodeSearchTopLeft + i;
    // A circle has only its rim: |radius − distance| < 6, so radius 16 takes distances between 10
    // and 22, both excluded.
    if (thePatternHidden)
        return NodeNone;
    if (thePatternRect) {
        const auto pattern = trackerCorners(thePatternBox);
        for (int i = 0; i < 4; ++i)
            if (trackerHitsCorner(aPoint, pattern[size_t(i)]))
                return NodePatternTopLeft + i;
        return NodeNone;
    }
    return std::abs(theCircleRadius - trackerDistance(theCircleCentre, aPoint)) < kTrackerRimTolerance ? NodeRim
                                                                                                       : NodeNone;
}

int VnScTracker::hitArea(const QPoint& aPoint) const
{
    // The pattern wins over the search box it lies in; edges, and a point exactly on the radius,
    // count as outside.
    if (!thePatternHidden) {
        const bool inPattern = thePatternRect ? trackerStrictlyInside(aPoint, thePatternBox)
                                              : trackerDistance(theCircleCentre, aPoint) < theCircleRadius;
        if (inPattern)
            return AreaPattern;
    }
    return trackerStrictlyInside(aPoint, theSearchBox) ? AreaSearch : AreaNone;
}

void VnScTracker::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // Cleared on every press, so isBeingChanged stays false until a move changes something.
    theChanged = false;
    if (!isVisible() || anEvent->button() != Qt::LeftButton) {
        anEvent->ignore();
        return;
    }
    theDragNode = NodeNone;
    theDragArea = AreaNone;
    thePressPoint = theLastPoint = aPoint;
    // Nodes can be grabbed only while the item is active, areas at any time; the rim (8) counts
    // with the pattern corners as a pattern drag.
    if (isActive())
        theDragNode = hitNode(aPoint);
    if (theDragNode != NodeNone) {
        theDragArea = theDragNode >= NodePatternTopLeft ? AreaPattern : AreaSearch;
        anEvent->accept();
        return;
    }
    const int area = hitArea(aPoint);
    if (area == AreaNone) {
        anEvent->ignore();
        return;
    }
    theDragArea = area;
    anEvent->accept();
}

void VnScTracker::mouseReleaseOnObject(QMouseEvent*, const QPoint&)
{
    theChanged = false;
    if (isVisible())
        theDragNode = NodeNone;
    theDragArea = AreaNone;
}

void VnScTracker::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // Accepted after any node drag move, but after an area drag only when the item actually moved.
    anEvent->ignore();
    if (!isVisible() || (theDragNode == NodeNone && theDragArea == AreaNone))
        return;
    if (theDragNode == NodeNone) {
        // A move clamped to nothing returns before theLastPoint is updated, so the next delta is
        // still measured from the last point that moved the item.
        if (!moveWhole(aPoint - theLastPoint))
            return;
        theChanged = true;
    } else if (dragNodeTo(aPoint)) {
        theChanged = true;
    }
    theLastPoint = aPoint;
    anEvent->accept();
}

bool VnScTracker::moveWhole(QPoint aDelta)
{
    // E.g. left 10, right 73 and a canvas 100 wide allow dx from −10 to 27; a box already past an
    // edge may come back but go no further out.
    const QSize limit = canvasSize();
    QRect& s = theSearchBox;
    // The search box stays on the canvas.
    aDelta.setX(std::clamp(aDelta.x(), std::min(0, -s.left()), std::max(0, limit.width() - s.right())));
    aDelta.setY(std::clamp(aDelta.y(), std::min(0, -s.top()), std::max(0, limit.height() - s.bottom())));
    if (aDelta.isNull())
        return false;
    invalidate();
    QPoint together = aDelta;
    if (theDragArea == AreaSearch) {
        // The search box moves alone until its edge meets the pattern, then pushes it along.
        const QRect p = patternBounds();
        QPoint alone;
        // Example: search left 0, pattern left 16, dx = +20 gives alone = 16 and together = 4, so
        // both left edges end at 20.
        alone.setX(aDelta.x() > 0 ? std::min(aDelta.x(), std::max(0, p.left() - s.left()))
                                  : std::max(aDelta.x(), std::min(0, p.right() - s.right())));
        alone.setY(aDelta.y() > 0 ? std::min(aDelta.y(), std::max(0, p.top() - s.top()))
                                  : std::max(aDelta.y(), std::min(0, p.bottom() - s.bottom())));
        s.translate(alone);
        together = aDelta - alone;
    }
    // The circle centre moves with the pattern box whichever shape is shown.
    s.translate(together);
    thePatternBox.translate(together);
    theCircleCentre += together;
    update();
    return true;
}

bool VnScTracker::dragNodeTo(const QPoint& aPoint)
{
    const QSize limit = canvasSize();
    const QRect p = patternBounds();
    QRect& s = theSearchBox;
    QRect& b = thePatternBox;
    const int x = aPoint.x(), y = aPoint.y();
    invalidate();
    QPoint at = aPoint; // the clamped position of the dragged corner
    switch (theDragNode) {
    // Cases 0..3 are NodeSearchTopLeft plus the corner index, 4..7 NodePatternTopLeft plus it, in
    // trackerCorners order.
    case 0:
    case 1:
    case 2:
    case 3: {
        const bool left = theDragNode == 0 || theDragNode == 3;
        const bool top = theDragNode == 0 || theDragNode == 1;
        // Clamped so that the box holds the pattern and stays on the canvas; max before min keeps
        // a pattern already off the canvas from inverting the range.
        const int cx = left ? std::max(0, std::min(x, p.left())) : std::min(limit.width(), std::max(x, p.right()));
        const int cy = top ? std::max(0, std::min(y, p.top())) : std::min(limit.height(), std::max(y, p.bottom()));
        // E.g. pattern left 16: a top-left corner dragged to x 30 stops at 16, one dragged to −5
        // stops at 0.
        left ? s.setLeft(cx) : s.setRight(cx);
        top ? s.setTop(cy) : s.setBottom(cy);
        at = QPoint(cx, cy);
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        const bool left = theDragNode == 4 || theDragNode == 7;
        const bool top = theDragNode == 4 || theDragNode == 5;
        // Pattern corners stay in the search box and never cross the opposite pattern edge: with
        // pattern 16..47, a left corner dragged to 60 stops at 47, one pixel wide.
        const int cx = left ? std::max(s.left(), std::min(x, b.right())) : std::min(s.right(), std::max(x, b.left()));
        const int cy = top ? std::max(s.top(), std::min(y, b.bottom())) : std::min(s.bottom(), std::max(y, b.top()));
        left ? b.setLeft(cx) : b.setRight(cx);
        top ? b.setTop(cy) : b.setBottom(cy);
        at = QPoint(cx, cy);
        break;
    }
    case NodeRim: {
        // The circle may grow only as far as the canvas, so that the search box holding it can
        // stay there too.
        const QPoint& c = theCircleCentre;
        // Centre (20, 50) on a 640 × 480 canvas leaves room 20, so dragging the rim 35 pixels out
        // sets radius 20.
        const double room = std::max(0, std::min({c.x(), c.y(), limit.width() - c.x(), limit.height() - c.y()}));
        theCircleRadius = std::min(trackerDistance(c, aPoint), room);
        const QRect circle = patternBounds();
        // The search box only grows around the circle, never shrinks.
        s.setLeft(std::min(s.left(), circle.left()));
        s.setTop(std::min(s.top(), circle.top()));
        s.setRight(std::max(s.right(), circle.right()));
        s.setBottom(std::max(s.bottom(), circle.bottom()));
        break;
    }
    default:
        break;
    }
    update();
    // A change is reported when the clamped corner differs from the previous pointer position; a
    // rim drag compares the pointer itself.
    return at != theLastPoint;
}

void VnScTracker::drawShape(QPainter& aPainter)
{
    aPainter.save();
    // Full pen when selected or active, faded otherwise.
    const QPen& pen = isSelected() || isActive() ? thePen : theFadedPen;
    aPainter.setPen(pen);
    aPainter.setBrush(QBrush(Qt::white, Qt::NoBrush));
    aPainter.drawRect(trackerOutline(theSearchBox));
    if (!thePatternHidden) {
        if (thePatternRect)
            aPainter.drawRect(trackerOutline(thePatternBox));
        else
            aPainter.drawEllipse(QPointF(theCircleCentre), theCircleRadius, theCircleRadius);
    }
    if (isActive()) {
        // Handles only while active: search corners always, pattern corners only for a visible
        // box, since the circle is sized by its rim.
        aPainter.setBrush(QBrush(pen.color(), Qt::SolidPattern));
        auto handles = [&aPainter](const QRect& aBox) {
            for (const QPoint& corner : trackerCorners(aBox))
                aPainter.drawRect(QRect(corner - QPoint(3, 3), QSize(kTrackerHandle, kTrackerHandle)));
        };
        handles(theSearchBox);
        if (!thePatternHidden && thePatternRect)
            handles(thePatternBox);
    }
    if (!thePatternHidden) {
        const QPoint c = patternCentre();
        aPainter.drawLine(c + QPoint(-3, -3), c + QPoint(3, 3));
        aPainter.drawLine(c + QPoint(-3, 3), c + QPoint(3, -3));
    }
    aPainter.restore();
}
