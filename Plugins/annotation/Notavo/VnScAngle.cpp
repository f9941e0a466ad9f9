/*
 * Keeps one angle annotation's geometry and turns it into drawing, hit tests and drags. setPoints
 * is the hub: every move, drag and zoom change passes through it. It recomputes arm lengths,
 * arrowhead wings, the normals that widen the repaint area, the arc box and the arm directions,
 * framed by invalidate and update. On a press, the mouse handlers choose between dragging a head,
 * dragging the vertex through its label, or moving the whole angle; later moves act on that choice
 * until the next press clears it.
 */
#include "VnScAngle.h"

#include "VnNotavoGeometry.h"
#include "VnScEditor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <utility>

namespace {

// 180 / π, turning radians into degrees.
constexpr double kAngleDegreesPerRadian = 57.29577951308232;

// Truncates toward zero rather than rounding: (-2.7, 3.9) becomes (-2, 3).
QPoint angleTruncated(const QPointF& aPoint)
{
    return QPoint(int(aPoint.x()), int(aPoint.y()));
}

// The direction of aVector in degrees, [0, 360), counter-clockwise on the screen (y grows
// downwards), 0 pointing right; 0 for a vector without length.
double angleDirection(double aDx, double aDy, double aLength)
{
    // The negated test also sends a NaN length to 0.
    if (!(aLength > 0.0))
        return 0.0;
    // asin gives [-90, 90] degrees, negated because screen y grows downwards; arms pointing left
    // are mirrored into [90, 270], other negatives are lifted by 360. Example: (1, 1) gives -45,
    // then 315; (-1, 1) gives 180 + 45 = 225; (0, -1), straight up, gives 90.
    double a = -std::asin(aDy / aLength) * kAngleDegreesPerRadian;
    if (aDx < 0.0)
        a = 180.0 - a;
    else if (a < 0.0)
        a += 360.0;
    return a;
}

// An arm's arrowhead wings and its normal, one mark length long; all zero for an arm without
// length, which has no direction to lay them along.
struct AngleArmMarks
{
    QPoint theWingA;
    QPoint theWingB;
    QPoint theNormal;
};

AngleArmMarks angleArmMarks(double aDx, double aDy, double aLength, double aMarkLength)
{
    if (!(aLength > 0.0))
        return {};
    // along is the arm's direction scaled to one mark length. The wings are along turned 20
    // degrees each way, so a head drawn as end minus wings opens 40 degrees; the normal is along
    // turned a quarter turn. Example: arm (100, 0), mark 10: along (10, 0), wings (9, 3) and (9,
    // -3) after truncation, normal (0, -10).
    const double f = aMarkLength / aLength;
    const QPointF along(aDx * f, aDy * f);
    return {angleTruncated(QTransform().rotate(20.0).map(along)), angleTruncated(QTransform().rotate(-20.0).map(along)),
            QPoint(int(along.y()), int(-along.x()))};
}

} // namespace

VnScAngle::VnScAngle(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(anOwner, aCanvas, aName, aView), theLabelFont(QStringLiteral("MS Shell1 Dlg"))
{
    theLabelFont.setPointSize(kDefaultFntSize);
    // The label box is sized now and placed around the default vertex until setPoints gives the
    // real one.
    updateLabel();
}

VnScAngle::~VnScAngle()
{
    hide();
}

QString VnScAngle::getLabelText() const
{
    return VnNotavoGeometry::labelText(getName(), getDisplayValue());
}

void VnScAngle::placeLabel()
{
    // The centre x sits on the vertex and the centre y half a box height plus 4 below it, so the
    // box hangs about 4 pixels under the vertex.
    theLabelRect.moveCenter(QPoint(thePos.x(), thePos.y() + theLabelRect.height() / 2 + 4));
}

void VnScAngle::setPoints(const QPoint& aPos, const QPoint& anEnd1, const QPoint& anEnd2)
{
    // invalidate runs before the change and update after it, so both the area left and the area
    // now covered get repainted.
    invalidate();
    thePos = aPos;
    theEp1 = anEnd1;
    theEp2 = anEnd2;
    const double dx1 = double(theEp1.x()) - thePos.x();
    const double dy1 = double(theEp1.y()) - thePos.y();
    const double dx2 = double(theEp2.x()) - thePos.x();
    const double dy2 = double(theEp2.y()) - thePos.y();
    theArm1Length = std::sqrt(dx1 * dx1 + dy1 * dy1);
    theArm2Length = std::sqrt(dx2 * dx2 + dy2 * dy2);
    // The lengths come first: the marks and directions divide by them and fall back to zero for an
    // arm of length 0.
    const AngleArmMarks arm1 = angleArmMarks(dx1, dy1, theArm1Length, theMarkLength);
    const AngleArmMarks arm2 = angleArmMarks(dx2, dy2, theArm2Length, theMarkLength);
    theWing1a = arm1.theWingA;
    theWing1b = arm1.theWingB;
    theNormal1 = arm1.theNormal;
    theWing2a = arm2.theWingA;
    theWing2b = arm2.theWingB;
    theNormal2 = arm2.theNormal;
    // A QRect built from two corners includes both, so the box is 2 * kArcRadius + 1 pixels wide,
    // here 61.
    theArcRect = QRect(thePos - QPoint(kArcRadius, kArcRadius), thePos + QPoint(kArcRadius, kArcRadius));
    placeLabel();
    theArmAngle1 = angleDirection(dx1, dy1, theArm1Length);
    theArmAngle2 = angleDirection(dx2, dy2, theArm2Length);
    update();
}

void VnScAngle::updateLabel()
{
    invalidate();
    // The box is re-measured from the text at the current font, so a new name, value or font size
    // resizes it before it is placed again.
    theLabelRect = QFontMetrics(theLabelFont).boundingRect(getLabelText());
    placeLabel();
    update();
}

// The repaint outline starts from the arc box grown by a pixel and stretched over the label. It is
// walked clockwise on screen: bottom right, bottom left, top left, top right, right middle. A
// spike out to each arm's end goes after the corner whose sector holds that arm's direction.
QPolygon VnScAngle::areaPoints() const
{
    const QRect& r = theArcRect;
    QPoint corners[5] = {QPoint(r.right() + 1, r.bottom() + 1), QPoint(r.left() - 1, r.bottom() + 1),
                         QPoint(r.left() - 1, r.top() - 1), QPoint(r.right() + 1, r.top() - 1),
                         QPoint(r.right() + 1, (r.bottom() + r.top()) / 2)};
    if (theLabelRect.left() < corners[1].x()) {
        corners[1].rx() = theLabelRect.left();
        corners[2].rx() = theLabelRect.left();
    }
    if (theLabelRect.right() > corners[0].x()) {
        corners[0].rx() = theLabelRect.right();
        corners[3].rx() = theLabelRect.right();
        corners[4].rx() = theLabelRect.right();
    }
    // A large label font hangs the box below the arc: the bottom corners go down with it.
    if (theLabelRect.bottom() > corners[0].y()) {
        corners[0].ry() = theLabelRect.bottom();
        corners[1].ry() = theLabelRect.bottom();
    }

    // Sectors in sixteenths of a degree after each corner, lower bound excluded.
    static constexpr int kLower[5] = {3600, 2160, 720, 0, 5040};
    static constexpr int kUpper[5] = {5040, 3600, 2160, 720, 5760};
    // Example: an arm at 90 degrees is 1440 sixteenths, inside (720, 2160], so its spike follows
    // the top-left corner. 0, an arm pointing right, is read as 5760 and joins the right-middle
    // corner.
    auto sectorOf = [](int aSixteenths) {
        if (aSixteenths == 0)
            aSixteenths = 5760;
        for (int k = 0; k < 5; ++k)
            if (aSixteenths > kLower[k] && aSixteenths <= kUpper[k])
                return k;
        return 4;
    };
    struct Spike
    {
        int theAngle;
        QPoint theEnd;
        QPoint theNormal;
        bool theShown;
    };
    // An arm without length ends on the vertex, inside the box: it needs no spike.
    Spike spikes[2] = {{int(16.0 * theArmAngle1), theEp1, theNormal1, theArm1Length > 0.0},
                       {int(16.0 * theArmAngle2), theEp2, theNormal2, theArm2Length > 0.0}};
    // The larger angle goes first because the clockwise walk meets falling angles within a sector;
    // two spikes sharing one sector then keep the outline from crossing itself.
    if (spikes[0].theAngle < spikes[1].theAngle)
        std::swap(spikes[0], spikes[1]);

    QPolygon points;
    // Five corners and two spikes of three points each.
    points.reserve(11);
    for (int k = 0; k < 5; ++k) {
        points << corners[k];
        for (const Spike& s : spikes) {
            // A spike reaches the arm's end and spreads one mark length to each side along the
            // normal.
            if (s.theShown && sectorOf(s.theAngle) == k)
                points << s.theEnd + s.theNormal << s.theEnd << s.theEnd - s.theNormal;
        }
    }
    return points;
}

void VnScAngle::adjustScale(const QTransform& aMatrix)
{
    // The horizontal scale of the view; a zero, negative or NaN scale leaves everything as it was.
    const double scale = aMatrix.m11();
    if (!(scale > 0.0))
        return;
    invalidate();
    // Dividing by the zoom keeps the pen 2 screen pixels wide.
    theDrawPen.setWidthF(2.0 / scale);
    const VnNotavoGeometry::ZoomedSizes sizes = VnNotavoGeometry::sizesAtZoom(scale);
    theMarkLength = sizes.theMarkLength;
    theLabelFont.setPointSizeF(sizes.theFontSize);
    theSelectionSize = sizes.theSelectionSize;
    update();
    // Mark length and font are set first: setPoints rebuilds the wings with the new mark length,
    // and updateLabel re-measures with the new font.
    setPoints(thePos, theEp1, theEp2);
    updateLabel();
}

bool VnScAngle::isPointOnObject(const QPoint& aPoint, int* aNode, int aSize)
{
    // aNode is always 0 here.
    if (aNode)
        *aNode = 0;
    const double dx = double(aPoint.x()) - thePos.x();
    const double dy = double(aPoint.y()) - thePos.y();
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Within the arc's radius, a point inside the measured sector counts even when it is off the
    // arms.
    if (hasBothArms() && distance < kArcRadius) {
        const double phi = angleDirection(dx, dy, distance);
        // The sector runs counter-clockwise from arm 2 to arm 1. Example: arm 1 at 30 and arm 2 at
        // 330 wrap through 0, so 350 and 10 are inside and 180 is not. Points exactly on an arm's
        // direction are left to the arm test.
        const bool inside = theArmAngle2 < theArmAngle1 ? (theArmAngle2 < phi && phi < theArmAngle1)
                                                        : (phi < theArmAngle1 || phi > theArmAngle2);
        if (inside)
            return true;
    }
    using namespace VnNotavoGeometry;
    const HitSquare square = hitSquare(aPoint, aSize);
    // Otherwise the point counts when either arm's segment crosses one of the hit square's two
    // diagonals.
    return crossesFirstDiagonal(thePos, theEp1, square) || crossesSecondDiagonal(thePos, theEp1, square) ||
           crossesFirstDiagonal(thePos, theEp2, square) || crossesSecondDiagonal(thePos, theEp2, square);
}

bool VnScAngle::isRectContainsObject(const QRect& aRect)
{
    // Only the three points count; a head or label jutting out of aRect does not stop the match.
    return aRect.contains(thePos) && aRect.contains(theEp1) && aRect.contains(theEp2);
}

bool VnScAngle::isPointOnEndMark(const QPoint& aPoint, QPoint* anEnd, int aSize) const
{
    using namespace VnNotavoGeometry;
    const HitSquare square = hitSquare(aPoint, aSize);
    // Only the edge from each end to its second wing is tested, and arm 1 wins when both heads are
    // under the square.
    QPoint hit;
    // An arm without length has no head to hit.
    if (theArm1Length > 0.0 && (crossesFirstDiagonal(theEp1, theEp1 - theWing1b, square) ||
                                crossesSecondDiagonal(theEp1, theEp1 - theWing1b, square)))
        hit = theEp1;
    else if (theArm2Length > 0.0 && (crossesFirstDiagonal(theEp2, theEp2 - theWing2b, square) ||
                                     crossesSecondDiagonal(theEp2, theEp2 - theWing2b, square)))
        hit = theEp2;
    else
        return false;
    if (anEnd)
        *anEnd = hit;
    return true;
}

void VnScAngle::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    theMoving = false;
    theDraggingNode = false;
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    int node = 0;
    // A head is tried first, then the label, then the angle's body. A head or the label starts a
    // node drag; the body starts a move of the whole angle.
    if (isPointOnEndMark(aPoint, &theAnchor, theSelectionSize)) {
        // theAnchor holds the end that was hit, which tells which arm it belongs to.
        theNode = theAnchor == theEp1 ? 1 : 2;
        theChanged = false;
        theDraggingNode = true;
        anEvent->accept();
    } else if (isPointOnLabel(aPoint)) {
        // A press on the label drags the vertex.
        theNode = 0;
        theChanged = false;
        theDraggingNode = true;
        anEvent->accept();
    } else if (isPointOnObject(aPoint, &node, theSelectionSize)) {
        // The move is measured from here, one step at a time.
        theAnchor = aPoint;
        theNode = 0;
        theChanged = false;
        theMoving = true;
        anEvent->accept();
    } else {
        anEvent->ignore();
    }
}

void VnScAngle::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (theMoving) {
        // Each move shifts by the step since the last event and then resets the anchor, so no step
        // is added twice.
        const QPoint offset = aPoint - theAnchor;
        setPoints(thePos + offset, theEp1 + offset, theEp2 + offset);
        theChanged = true;
        theAnchor = aPoint;
        anEvent->accept();
        return;
    }
    if (!theDraggingNode)
        return;
    // The snap is taken around the current vertex, also when the vertex itself is being dragged.
    const QPoint point =
        anEvent->modifiers() & Qt::ShiftModifier ? VnNotavoGeometry::snapDirection(thePos, aPoint) : aPoint;
    // Node 0, a label drag, puts the vertex under the mouse itself rather than shifting it by the
    // step.
    if (theNode == 1)
        setPoints(thePos, point, theEp2);
    else if (theNode == 2)
        setPoints(thePos, theEp1, point);
    else
        setPoints(point, theEp1, theEp2);
    theChanged = true;
    anEvent->accept();
}

void VnScAngle::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    // The flags stay set until the next press resets them; the release is claimed only when a drag
    // began.
    if (theMoving || theDraggingNode)
        anEvent->accept();
}

void VnScAngle::moveObjectBy(const QPoint& anOffset)
{
    setPoints(thePos + anOffset, theEp1 + anOffset, theEp2 + anOffset);
    theChanged = true;
}

void VnScAngle::drawShape(QPainter& aPainter)
{
    aPainter.save();
    // The thick pen marks a selected or active angle.
    const QPen outline = isSelected() || isActive() ? theDrawPen : theThinPen;
    aPainter.setFont(theLabelFont);
    aPainter.setPen(outline);
    aPainter.drawLine(thePos, theEp1);
    aPainter.drawLine(thePos, theEp2);

    aPainter.setPen(theThinPen);
    if (hasBothArms()) {
        // The span is made zero or negative, which drawArc draws clockwise, so the arc runs from
        // arm 1 back to arm 2 over the measured sector. Example: arm 1 at 30 and arm 2 at 330 give
        // 16 * 300 - 5760 = -960, sixty degrees clockwise from 30.
        int span = int(16.0 * (theArmAngle2 - theArmAngle1));
        if (theArmAngle1 < theArmAngle2)
            span -= 5760;
        aPainter.drawArc(theArcRect, int(16.0 * theArmAngle1), span);
    }

    const QBrush filled(outline.color());
    // Heads are filled with the outline colour while active and white otherwise.
    aPainter.setBrush(isActive() ? filled : QBrush(Qt::white));
    if (theArm1Length > 0.0) {
        const QPoint head[3] = {theEp1 - theWing1a, theEp1, theEp1 - theWing1b};
        aPainter.drawPolygon(head, 3, Qt::OddEvenFill);
    }
    if (theArm2Length > 0.0) {
        const QPoint head[3] = {theEp2 - theWing2a, theEp2, theEp2 - theWing2b};
        aPainter.drawPolygon(head, 3, Qt::OddEvenFill);
    }

    // The nested save keeps the label's brush and pens out of the outer state restored below.
    aPainter.save();
    aPainter.setBrush(filled);
    aPainter.setPen(theThinPen);
    aPainter.drawRect(theLabelRect);
    aPainter.setPen(theLabelPen);
    aPainter.drawText(theLabelRect, Qt::AlignCenter, getLabelText());
    aPainter.restore();
    aPainter.restore();
}
