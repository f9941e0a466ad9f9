/*
 * Keeps a distance item's end points and the drawing offsets derived from them in step, hit-tests
 * the item and turns mouse gestures into new end points. Every change of the ends goes through
 * setPoints, which recomputes the length, the arrowhead wings, the repaint band vectors and the
 * label position. adjustScale resizes the marks, font and pen for the zoom and then replays
 * setPoints and updateLabel. A press chooses between dragging one end and moving the whole line,
 * and the following moves apply that choice and set theChanged.
 */
#include "VnScDistance.h"

#include "VnNotavoGeometry.h"
#include "VnScEditor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

// Degrees per radian, used to turn the line's angle into the degrees the painter rotates the label
// by.
constexpr double kLabelDegreesPerRadian = 57.295779513260925;
// Below this length the arrowheads go outside the line, so that the line stays visible.
constexpr double kShortLine = 30.0;

// Drops fractions toward zero, where QPointF::toPoint would round; the wing offsets are built this
// way.
QPoint truncated(const QPointF& aPoint)
{
    return QPoint(int(aPoint.x()), int(aPoint.y()));
}

} // namespace

VnScDistance::VnScDistance(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(anOwner, aCanvas, aName, aView), theLabelFont(QStringLiteral("MS Shell1 Dlg"))
{
    // The size is set before updateLabel measures the text, so the first label rect fits this
    // font.
    theLabelFont.setPointSize(kDefaultFntSize);
    updateLabel();
}

VnScDistance::~VnScDistance()
{
    hide();
}

QPoint VnScDistance::middle() const
{
    return VnNotavoGeometry::halvedHalfUp(theStart + theEnd);
}

QString VnScDistance::getLabelText() const
{
    return VnNotavoGeometry::labelText(getName(), getDisplayValue());
}

void VnScDistance::setPoints(const QPoint& aStart, const QPoint& anEnd)
{
    invalidate();
    theStart = aStart;
    theEnd = anEnd;
    const double dx = double(theEnd.x()) - theStart.x();
    const double dy = double(theEnd.y()) - theStart.y();
    theLength = std::sqrt(dx * dx + dy * dy);
    if (theLength == 0.0) {
        // No direction to lay the heads along; the label stays where it was until the line has one.
        theWing1 = QPoint();
        theWing2 = QPoint();
        update();
        return;
    }
    // Example: ends (0,0) and (100,0) with mark length 10 give f 0.1 and along (10,0); turned by
    // plus and minus 20 degrees and truncated, the wings become (9,3) and (9,-3), so the start's
    // head has its tip on the start and opens towards the end; theNormal is (0,-20) and theBack
    // (-10,0).
    const double f = theMarkLength / theLength;
    const QPointF along(dx * f, dy * f);
    theWing1 = truncated(QTransform().rotate(20.0).map(along));
    theWing2 = truncated(QTransform().rotate(-20.0).map(along));
    theNormal = QPoint(int(2.0 * along.y()), int(-2.0 * along.x()));
    theBack = QPoint(int(-along.x()), int(-along.y()));
    // On a line under 30 pixels the wings flip, to (-9,-3) and (-9,3) in that example's direction,
    // so each head lies outside its end with its tip pointing inwards.
    if (theLength < kShortLine) {
        theWing1 = -theWing1;
        theWing2 = -theWing2;
    }
    const QPoint m = middle();
    // Only the position changes here: the rect keeps its size and is centred on the middle with
    // its bottom on the middle's row.
    theLabelRect.moveCenter(m);
    theLabelRect.moveBottom(m.y());
    update();
}

void VnScDistance::updateLabel()
{
    invalidate();
    const QPoint m = middle();
    // The rect is refitted to the text in the current font, then centred on the middle with its
    // bottom 2 pixels above it; drawShape later turns it about the middle.
    theLabelRect = QFontMetrics(theLabelFont).boundingRect(getLabelText());
    theLabelRect.moveCenter(m);
    theLabelRect.moveBottom(m.y() - 2);
    update();
}

QPolygon VnScDistance::areaPoints() const
{
    if (theLength == 0.0) {
        // A line without length: the point with its heads' reach, and the label wherever it is.
        const int reach = int(std::ceil(theMarkLength));
        const QRect around(theStart - QPoint(reach, reach), theStart + QPoint(reach, reach));
        return QPolygon(around.united(theLabelRect));
    }
    const QPoint d = theEnd - theStart;
    // The band must also hold the label, which lies along the line: labelAlong is the label's
    // width laid along the line's direction, each coordinate rounded half up.
    const double w = theLabelRect.right() - theLabelRect.left() + 1;
    const QPoint labelAlong(int(std::floor(d.x() * w / theLength + 0.5)), int(std::floor(d.y() * w / theLength + 0.5)));
    QPoint e;
    QPoint span = d;
    // Short lines carry their heads outside the ends, so the band starts one mark length beyond
    // each end: d (20,0) with theBack (-10,0) gives e (-10,0) and span (40,0).
    if (theLength < kShortLine) {
        e = theBack;
        span = d - 2 * theBack;
    }
    auto squared = [](const QPoint& aPoint) {
        return double(aPoint.x()) * aPoint.x() + double(aPoint.y()) * aPoint.y();
    };
    // A label longer than the span widens the band to the label's length, centred on the line: d
    // (40,0) with a 60 pixel label gives e (-10,0), so the band runs from x -10 to 50.
    if (squared(span) < squared(labelAlong))
        e = VnNotavoGeometry::halvedHalfUp(d - labelAlong);
    // The corners lie theNormal to either side of each end: a line (0,0) to (100,0) with theNormal
    // (0,-20) gives (0,-20), (0,20), (100,20), (100,-20).
    QPolygon points(4);
    points[0] = theStart + e + theNormal;
    points[1] = theStart + e - theNormal;
    points[2] = theEnd - e - theNormal;
    points[3] = theEnd - e + theNormal;
    return points;
}

void VnScDistance::adjustScale(const QTransform& aMatrix)
{
    // Only the horizontal scale is read; zero, negative and NaN scales leave everything as it was.
    const double scale = aMatrix.m11();
    if (!(scale > 0.0))
        return;
    invalidate();
    // Dividing by the scale keeps the line about 2 screen pixels wide at any zoom.
    theDrawPen.setWidthF(2.0 / scale);
    const VnNotavoGeometry::ZoomedSizes sizes = VnNotavoGeometry::sizesAtZoom(scale);
    theMarkLength = sizes.theMarkLength;
    theLabelFont.setPointSizeF(sizes.theFontSize);
    theSelectionSize = sizes.theSelectionSize;
    update();
    // setPoints rebuilds the wings and band from the new mark length, and updateLabel then
    // measures the text in the new font set above.
    setPoints(theStart, theEnd);
    updateLabel();
}

bool VnScDistance::isPointOnObject(const QPoint& aPoint, int* aNode, int aSize)
{
    // There is one line, so the index reported is always 0.
    if (aNode)
        *aNode = 0;
    const VnNotavoGeometry::HitSquare square = VnNotavoGeometry::hitSquare(aPoint, aSize);
    return VnNotavoGeometry::crossesFirstDiagonal(theStart, theEnd, square) ||
           VnNotavoGeometry::crossesSecondDiagonal(theStart, theEnd, square);
}

bool VnScDistance::isRectContainsObject(const QRect& aRect)
{
    return aRect.contains(theStart) && aRect.contains(theEnd);
}

bool VnScDistance::isPointOnEndMark(const QPoint& aPoint, QPoint* anEnd, int aSize) const
{
    using namespace VnNotavoGeometry;
    const HitSquare square = hitSquare(aPoint, aSize);
    QPoint hit;
    // Only the two edges from each tip to its wings are tested, the start's head first, so where
    // the heads overlap on a short line the hit goes to the start.
    if (crossesFirstDiagonal(theStart, theStart + theWing1, square) ||
        crossesSecondDiagonal(theStart, theStart + theWing2, square))
        hit = theStart;
    else if (crossesFirstDiagonal(theEnd, theEnd - theWing1, square) ||
             crossesSecondDiagonal(theEnd, theEnd - theWing2, square))
        hit = theEnd;
    else
        return false;
    if (anEnd)
        *anEnd = hit;
    return true;
}

void VnScDistance::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // Both gesture flags are cleared first, so a press that hits nothing ends any earlier gesture.
    theMoving = false;
    theDraggingEnd = false;
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    QPoint hit;
    int node = 0;
    // Heads are tested before the line, so a press on a head drags that end rather than moving the
    // whole line; the anchor is the opposite end.
    if (isPointOnEndMark(aPoint, &hit, theSelectionSize)) {
        theAnchor = hit == theStart ? theEnd : theStart;
        theChanged = false;
        theDraggingEnd = true;
        anEvent->accept();
    } else if (isPointOnObject(aPoint, &node, theSelectionSize)) {
        theAnchor = aPoint;
        theChanged = false;
        theMoving = true;
        anEvent->accept();
    } else {
        anEvent->ignore();
    }
}

void VnScDistance::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (theMoving) {
        // The offset runs from the last mouse position and the anchor then advances, so each move
        // applies only its own step.
        const QPoint offset = aPoint - theAnchor;
        setPoints(theStart + offset, theEnd + offset);
        theChanged = true;
        theAnchor = aPoint;
        anEvent->accept();
        return;
    }
    if (!theDraggingEnd)
        return;
    const QPoint point =
        anEvent->modifiers() & Qt::ShiftModifier ? VnNotavoGeometry::snapDirection(theAnchor, aPoint) : aPoint;
    // The anchor keeps its own slot: if it is the start the mouse sets the end, otherwise the
    // start.
    if (theAnchor == theStart)
        setPoints(theAnchor, point);
    else
        setPoints(point, theAnchor);
    theChanged = true;
    anEvent->accept();
}

void VnScDistance::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    // Only a release that ends a drag or move begun by the press is accepted.
    if (theMoving || theDraggingEnd)
        anEvent->accept();
}

void VnScDistance::moveObjectBy(const QPoint& anOffset)
{
    setPoints(theStart + anOffset, theEnd + anOffset);
    theChanged = true;
}

void VnScDistance::drawShape(QPainter& aPainter)
{
    aPainter.save();
    // Selected or active items draw the line with the thick pen; the heads are filled with the
    // line colour only while active, white otherwise.
    const QPen outline = isSelected() || isActive() ? theDrawPen : theThinPen;
    aPainter.setFont(theLabelFont);
    aPainter.setPen(outline);
    aPainter.drawLine(theStart, theEnd);

    aPainter.setPen(theThinPen);
    const QBrush filled(outline.color());
    aPainter.setBrush(isActive() ? filled : QBrush(Qt::white));
    const QPoint startHead[3] = {theStart + theWing1, theStart, theStart + theWing2};
    const QPoint endHead[3] = {theEnd - theWing1, theEnd, theEnd - theWing2};
    aPainter.drawPolygon(startHead, 3, Qt::OddEvenFill);
    aPainter.drawPolygon(endHead, 3, Qt::OddEvenFill);

    // The label lies along the line and never stands upside down.
    aPainter.save();
    const QPoint d = theEnd - theStart;
    // atan keeps the angle between -90 and 90 degrees: a line from (100,100) to (0,0) turns the
    // label by 45 degrees, as its reverse does, and a vertical line by 90 or -90.
    double angle = 0.0;
    if (d.x() != 0)
        angle = std::atan(double(d.y()) / d.x()) * kLabelDegreesPerRadian;
    else if (d.y() != 0)
        angle = d.y() > 0 ? 90.0 : -90.0;
    // The label rect was laid out level around the middle, so turning about the middle lays it
    // along the line.
    VnNotavoGeometry::rotateAbout(aPainter, middle(), angle);
    aPainter.setBrush(filled);
    aPainter.setPen(theThinPen);
    aPainter.drawRect(theLabelRect);
    aPainter.setPen(theLabelPen);
    aPainter.drawText(theLabelRect, Qt::AlignCenter, getLabelText());
    aPainter.restore();
    aPainter.restore();
}
