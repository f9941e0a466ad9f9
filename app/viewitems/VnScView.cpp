#include "VnScView.h"

#include "VnScViewGeometry.h"
#include "VnViewGeometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace VnScViewGeometry;

VnScView::VnScView(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(aTool, aCanvas, aName, aView), theRect(0, 0, 0, 0), theLabelFont(QGuiApplication::font())
{
    // The platform's dialog font at 8 points.
    theLabelFont.setPointSize(kDefaultFntSize);
    updateLabel();
}

VnScView::~VnScView()
{
    hide();
}

QPolygon VnScView::areaPoints() const
{
    // The label sits above the rectangle, so the area reaches up over it.
    const int labelTop = theRect.top() - (theLabelRect.height() + 2);
    return QPolygon({QPoint(theRect.left() - 2, labelTop), QPoint(theRect.left() - 2, theRect.bottom() + 2),
                     QPoint(theRect.right() + 2, theRect.bottom() + 2), QPoint(theRect.right() + 2, labelTop)});
}

void VnScView::adjustScale(const QTransform& aMatrix)
{
    const double scale = aMatrix.m11();
    if (!(scale > 0.0))
        return;
    invalidate();
    // Two screen pixels at every zoom.
    theDrawPen.setWidthF(2.0 / scale);
    if (scale >= 1.0) {
        theCornerLength = kCornerLength;
        theLabelFont.setPointSize(kDefaultFntSize);
        theHitSize = kDefaultSelSize;
    } else {
        // Zoomed out, marks, label and hit zones keep their size on the screen.
        theCornerLength = int(kCornerLength / scale);
        theLabelFont.setPointSize(int(kDefaultFntSize / scale));
        theHitSize = int(kDefaultSelSize / scale);
    }
    update();
    updateLabel();
}

bool VnScView::isPointOnObject(const QPoint& aPoint, int*, int)
{
    return theRect.normalized().contains(aPoint);
}

bool VnScView::isRectContainsObject(const QRect& aRect)
{
    return aRect.normalized().contains(theRect.normalized());
}

void VnScView::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    const int l = theRect.left();
    const int t = theRect.top();
    const int r = theRect.right();
    const int b = theRect.bottom();
    // The anchor is the point the drag keeps fixed: the opposite corner or edge.
    // Every press starts a gesture that has changed nothing yet: a flag left from an earlier drag
    // would make a mere click record a change (and, on an animated viewport, a key frame).
    if (const int corner = hitCorner(theRect, theCornerLength, aPoint, theHitSize)) {
        theDragMode = corner;
        theAnchor = QPoint(corner & DragRight ? l : r, corner & DragBottom ? t : b);
        theChanged = false;
        anEvent->accept();
        return;
    }
    if (const int edge = hitEdge(theRect, aPoint, theHitSize)) {
        theDragMode = edge;
        if (edge & (DragLeft | DragRight))
            theAnchor = QPoint(edge == DragRight ? l : r, (t + b) / 2);
        else
            theAnchor = QPoint((l + r) / 2, edge == DragBottom ? t : b);
        theChanged = false;
        anEvent->accept();
        return;
    }
    if (isPointOnObject(aPoint, nullptr, 0)) {
        theDragMode = DragMove;
        theAnchor = aPoint;
        theChanged = false;
        anEvent->accept();
        return;
    }
    anEvent->ignore();
}

void VnScView::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    // The pointer tool has read the flag before it hands over the release: the gesture is over.
    theChanged = false;
    anEvent->accept();
}

void VnScView::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (theDragMode == DragMove) {
        const QPoint delta = aPoint - theAnchor;
        setViewRect(theRect.topLeft() + delta, theRect.bottomRight() + delta);
        theAnchor = aPoint;
    } else {
        const QPoint target =
            (anEvent->modifiers() & Qt::ShiftModifier) ? VnViewGeometry::snappedTarget(theAnchor, aPoint) : aPoint;
        const QRect next = resized(theRect, theDragMode, target);
        setViewRect(next.topLeft(), next.bottomRight());
    }
    theChanged = true;
    anEvent->accept();
}

void VnScView::moveObjectBy(const QPoint& anOffset)
{
    setViewRect(theRect.topLeft() + anOffset, theRect.bottomRight() + anOffset);
    theChanged = true;
}

void VnScView::setViewRect(const QPoint& aTopLeft, const QPoint& aBottomRight)
{
    invalidate();
    theRect = QRect(aTopLeft, aBottomRight);
    placeLabel(0);
    update();
}

QString VnScView::labelText() const
{
    QString text = QLatin1Char(' ') + getName() + QLatin1Char(' ');
    if (!getDisplayValue().isEmpty())
        text += QLatin1Char('<') + getDisplayValue() + QStringLiteral("> ");
    return text;
}

void VnScView::updateLabel()
{
    invalidate();
    theLabelRect =
        QFontMetrics(theLabelFont).boundingRect(theLabelRect, Qt::AlignHCenter | Qt::AlignBottom, labelText());
    // A label update lifts the box 2 pixels off the top edge; a geometry change alone puts it on.
    placeLabel(2);
    update();
}

void VnScView::placeLabel(int aLift)
{
    const int centreX = theRect.left() + (theRect.right() - theRect.left() + 1) / 2;
    theLabelRect.moveCenter(QPoint(centreX, theRect.top()));
    theLabelRect.moveBottom(theRect.top() - aLift);
}

void VnScView::drawShape(QPainter& aPainter)
{
    aPainter.save();
    const bool highlighted = isSelected() || isActive();
    aPainter.setPen(highlighted ? theDrawPen : theThinPen);
    aPainter.setFont(theLabelFont);
    aPainter.drawRect(theRect);
    aPainter.drawRoundedRect(theRect, 25, 25, Qt::RelativeSize);
    if (highlighted) {
        const int l = theRect.left();
        const int t = theRect.top();
        const int r = theRect.right();
        const int b = theRect.bottom();
        const int len = theCornerLength;
        // The marks lie one pixel inside the rectangle.
        const QLine marks[] = {
            {l + 1, t + 1, l + len, t + 1}, {l + 1, t + 1, l + 1, t + len}, {r - 1, t + 1, r - len, t + 1},
            {r - 1, t + 1, r - 1, t + len}, {l + 1, b - 1, l + len, b - 1}, {l + 1, b - 1, l + 1, b - len},
            {r - 1, b - 1, r - len, b - 1}, {r - 1, b - 1, r - 1, b - len},
        };
        aPainter.drawLines(marks, 8);
    }
    if (theShowLabel) {
        aPainter.setBrush(QBrush(aPainter.pen().color()));
        aPainter.drawRect(theLabelRect);
        aPainter.setPen(theLabelPen);
        aPainter.drawText(theLabelRect, Qt::AlignCenter, labelText());
    }
    aPainter.restore();
}
