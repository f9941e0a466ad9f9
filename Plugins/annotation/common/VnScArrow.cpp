/*
 * Keeps a callout's label box, tip, arrow start and the two wing offsets of its head consistent.
 * The label setters, adjustScale and the move all end in setTip, which derives the arrow's start
 * from where the tip lies against the box and the wings from the mark length. A press picks either
 * dragging the tip, when the head is hit, or moving the whole callout, and the moves that follow
 * act on that choice.
 */
#include "VnScArrow.h"

#include "VnNotavoGeometry.h"
#include "VnScEditor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QPoint arrowTruncated(const QPointF& aPoint)
{
    // int() cuts towards zero, so a wing of (9.40, -3.42) becomes (9, -3).
    return QPoint(int(aPoint.x()), int(aPoint.y()));
}

} // namespace

VnScArrow::VnScArrow(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(anOwner, aCanvas, aName, aView), theLabelFont(QStringLiteral("MS Shell1 Dlg"))
{
    theLabelFont.setPointSize(theFontSize);
}

VnScArrow::~VnScArrow()
{
    hide();
}

void VnScArrow::setTip(const QPoint& aTip)
{
    invalidate();
    theTip = aTip;
    const int l = theLabelRect.left();
    const int t = theLabelRect.top();
    const int r = theLabelRect.right();
    const int b = theLabelRect.bottom();
    const QPoint anchor = getLabelPos();
    // Take the box from setLabelPos with height 20 and anchor y 100: top is 81 and bottom 100. A
    // tip with y from 81 to 99 is level with the box, and the arrow leaves at y 100 - 10 = 90, the
    // middle row. A tip on the bottom row counts as below.
    if (aTip.y() >= t && aTip.y() < b) {
        const int level = anchor.y() - (b - t + 1) / 2;
        if (aTip.x() > r)
            theArrowStart = QPoint(r + 2, level);
        else if (aTip.x() < l)
            theArrowStart = QPoint(l - 2, level);
        else
            theArrowStart = anchor;
    } else if (aTip.y() >= b) {
        theArrowStart = anchor;
    } else {
        theArrowStart = QPoint(anchor.x(), t);
    }
    const double dx = double(theTip.x()) - theArrowStart.x();
    const double dy = double(theTip.y()) - theArrowStart.y();
    theArrowLength = std::sqrt(dx * dx + dy * dy);
    if (theArrowLength == 0.0) {
        theWing1 = QPoint();
        theWing2 = QPoint();
    } else {
        // The wings are the vector of mark length from start towards tip, turned 20 degrees each
        // way, and the head's corners lie at tip minus wing. Start (0, 0), tip (100, 0) and mark
        // 10 give along (10, 0), wings (9, 3) and (9, -3), and a head at (91, -3), (100, 0), (91,
        // 3).
        const double f = theMarkLength / theArrowLength;
        const QPointF along(dx * f, dy * f);
        theWing1 = arrowTruncated(QTransform().rotate(20.0).map(along));
        theWing2 = arrowTruncated(QTransform().rotate(-20.0).map(along));
    }
    update();
}

void VnScArrow::setLabelPos(const QPoint& aPoint)
{
    invalidate();
    const int w = theLabelRect.width();
    const int h = theLabelRect.height();
    // A box of width 41 placed at (100, 200) gets left 80, right 120 and bottom 200: the size is
    // kept and only the place changes.
    theLabelRect = QRect(aPoint.x() - w / 2, aPoint.y() - h + 1, w, h);
    setPos(aPoint);
    setTip(theTip);
}

void VnScArrow::setText(const QString& aText)
{
    invalidate();
    theText = aText.isEmpty() ? QStringLiteral("    ") : aText;
    // The box keeps its left and bottom edges and takes the text's size.
    const QRect text = QFontMetrics(theLabelFont).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignBottom, theText);
    theLabelRect = QRect(theLabelRect.left(), theLabelRect.bottom() - text.height() + 1, text.width(), text.height());
    // setTip recomputes the arrow's start for the re-measured box.
    setTip(theTip);
}

void VnScArrow::setFont(const QFont& aFont)
{
    // The label's point size over the zoom-1 size is the present zoom factor. At view scale 0.5 a
    // size 10 label shows at 20, so the factor is 2 and a new size 12 shows at 24.
    const double zoomed = theLabelFont.pointSizeF() / theFontSize;
    // pointSize() is -1 for a font sized in pixels, which then takes the default size.
    theFontSize = aFont.pointSize() > 0 ? std::min(aFont.pointSize(), kMaxFontSize) : kDefaultFntSize + 2;
    theLabelFont = aFont;
    theLabelFont.setPointSizeF(zoomed * theFontSize);
    setText(theText);
}

void VnScArrow::setShowMode(int aMode)
{
    invalidate();
    theShowMode = aMode;
    update();
}

QPolygon VnScArrow::areaPoints() const
{
    const QRect& r = theLabelRect;
    const QPoint tl = r.topLeft();
    const QPoint tr = r.topRight();
    const QPoint br = r.bottomRight();
    const QPoint bl = r.bottomLeft();
    const QPoint& t = theTip;
    // a and b stand off from the tip at right angles to the wings, so the outline widens round the
    // head. The tip is inserted into the box's corner sequence on the side where it lies.
    const QPoint a = t + QPoint(theWing1.y(), -theWing1.x());
    const QPoint b = t + QPoint(-theWing2.y(), theWing2.x());
    QPolygon points;
    if (r.contains(t))
        points << tl << tr << br << bl;
    else if (t.y() >= r.top() && t.y() < r.bottom() && t.x() > r.right())
        points << tl << tr << a << t << b << br << bl;
    else if (t.y() >= r.top() && t.y() < r.bottom())
        points << tl << tr << br << bl << a << t << b;
    else if (t.y() >= r.bottom())
        points << tl << tr << br << a << t << b << bl;
    else
        points << tl << a << t << b << tr << br << bl;
    // The arrow leaves two pixels beside the box for a tip level with it, and the head of a tip
    // inside the box can reach out of it: what lies outside joins the area.
    for (const QPoint& p : {theArrowStart, t - theWing1, t - theWing2}) {
        if (!r.contains(p))
            points << p;
    }
    return points;
}

void VnScArrow::adjustScale(const QTransform& aMatrix)
{
    const double scale = aMatrix.m11();
    // Only m11 is read as the zoom; a zero, negative or NaN scale changes nothing.
    if (!(scale > 0.0))
        return;
    invalidate();
    // Dividing by the scale keeps the selected outline two device pixels wide at any zoom.
    theDrawPen.setWidthF(2.0 / scale);
    if (scale >= 1.0) {
        theMarkLength = 10.0;
        theLabelFont.setPointSizeF(theFontSize);
        theSelectionSize = kDefaultSelSize;
    } else {
        theMarkLength = 10.0 / scale;
        theLabelFont.setPointSizeF(theFontSize / scale);
        theSelectionSize = int(kDefaultSelSize / scale);
    }
    update();
    // setText comes last: it re-measures the box with the new font and, through setTip, rebuilds
    // the wings with the new mark length.
    setText(theText);
}

bool VnScArrow::isPointOnObject(const QPoint& aPoint, int* aNode, int aSize)
{
    if (aNode)
        *aNode = 0;
    // The label box is hit even when the show mode hides its text; the shaft is hit only when the
    // arrow is shown.
    if (theShowMode & ShowArrow) {
        const VnNotavoGeometry::HitSquare square = VnNotavoGeometry::hitSquare(aPoint, aSize);
        if (VnNotavoGeometry::crossesFirstDiagonal(theArrowStart, theTip, square) ||
            VnNotavoGeometry::crossesSecondDiagonal(theArrowStart, theTip, square))
            return true;
    }
    return theLabelRect.contains(aPoint);
}

bool VnScArrow::isRectContainsObject(const QRect& aRect)
{
    const bool arrow = aRect.contains(theArrowStart) && aRect.contains(theTip);
    const bool text = aRect.contains(theLabelRect);
    // A mode with both bits, or with neither, needs both the arrow and the box inside aRect.
    if (theShowMode == ShowArrow)
        return arrow;
    if (theShowMode == ShowText)
        return text;
    return arrow && text;
}

bool VnScArrow::isPointOnTip(const QPoint& aPoint, QPoint* aTip, int aSize) const
{
    const VnNotavoGeometry::HitSquare square = VnNotavoGeometry::hitSquare(aPoint, aSize);
    // Only the head's edge from the tip to the end of the second wing is tested.
    if (!VnNotavoGeometry::crossesFirstDiagonal(theTip, theTip - theWing2, square) &&
        !VnNotavoGeometry::crossesSecondDiagonal(theTip, theTip - theWing2, square))
        return false;
    if (aTip)
        *aTip = theTip;
    return true;
}

void VnScArrow::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // Both flags are cleared first, so an ignored press leaves no earlier drag running. A hit on
    // the head wins over a hit on the rest.
    theMoving = false;
    theDraggingTip = false;
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    QPoint tip;
    int node = 0;
    if ((theShowMode & ShowArrow) && isPointOnTip(aPoint, &tip, theSelectionSize)) {
        theAnchor = theTip;
        theChanged = false;
        theDraggingTip = true;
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

void VnScArrow::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (theMoving) {
        // The anchor follows the mouse, so each move shifts the callout only by the distance since
        // the last one.
        moveObjectBy(aPoint - theAnchor);
        theAnchor = aPoint;
        anEvent->accept();
    } else if (theDraggingTip) {
        setTip(aPoint);
        theChanged = true;
        anEvent->accept();
    }
}

void VnScArrow::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    if (theMoving || theDraggingTip)
        anEvent->accept();
}

void VnScArrow::moveObjectBy(const QPoint& anOffset)
{
    invalidate();
    theLabelRect.translate(anOffset);
    theArrowStart += anOffset;
    setPos(pos() + QPointF(anOffset));
    // setTip recomputes the arrow's start from the moved box, replacing the start shifted above.
    setTip(theTip + anOffset);
    theChanged = true;
}

void VnScArrow::drawShape(QPainter& aPainter)
{
    aPainter.save();
    // Selected or active callouts use the pen that adjustScale widens. The head always has the
    // thin pen, filled with the outline's colour when active and white otherwise.
    const QPen outline = isSelected() || isActive() ? theDrawPen : theThinPen;
    aPainter.setFont(theLabelFont);
    aPainter.setPen(outline);
    if (theShowMode & ShowArrow) {
        aPainter.drawLine(theArrowStart, theTip);
        aPainter.setPen(theThinPen);
        aPainter.setBrush(QBrush(isActive() ? outline.color() : QColor(Qt::white)));
        const QPoint head[3] = {theTip - theWing1, theTip, theTip - theWing2};
        aPainter.drawPolygon(head, 3, Qt::OddEvenFill);
    }
    if (theShowMode & ShowText)
        aPainter.drawText(theLabelRect, Qt::AlignLeft | Qt::AlignBottom, theText);
    aPainter.restore();
}
