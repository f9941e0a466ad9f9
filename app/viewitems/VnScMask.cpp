/*
 * Gives a mask outline its own containment test, drag, band selection and drawing on top of the
 * node outline. A drag first offers the motion to a grabbed node; when no node is grabbed, the
 * whole outline moves by the step. Band selection only changes nodes whose state differs, through
 * setNodeSelected. Drawing fills nothing: it strokes one closed polygon through every stored
 * point, then adds node handles in device pixels while node editing is on and the mask is active.
 */
#include "VnScMask.h"

#include <QMouseEvent>
#include <QPainter>

VnScMask::VnScMask(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScNodeOutline(aTool, aCanvas, aName, aView)
{
}

VnScMask::~VnScMask()
{
    hide();
}

bool VnScMask::isRectContainsObject(const QRect& aRect)
{
    const QPolygon& points = getPoints();
    // An empty outline, or one with a single point, counts as contained in any rectangle.
    if (points.size() < 2)
        return true;
    // The anchors, not every second point: on a curved mask those are partly control points.
    for (int i = 0; i < nodeCount(); ++i) {
        // Anchors sit at 3 * i + 1 in the flat point list, between each node's two control points.
        if (!aRect.contains(points[3 * i + 1]))
            return false;
    }
    return true;
}

void VnScMask::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // The event starts out ignored, so it stays unaccepted when the mask is hidden or the grabbed
    // node cannot be dragged.
    anEvent->ignore();
    if (!isVisible())
        return;
    // The step is taken, and the drag position moved on, before deciding what it moves, so the
    // next step starts from this point either way.
    const QPoint delta = dragStep(aPoint);
    if (theGrabbedNode >= 0) {
        // A grabbed node with no valid grabbed part leaves the event ignored and the outline
        // unmoved.
        if (dragGrabbedNode(delta))
            anEvent->accept();
        return;
    }
    translateOutline(delta);
    anEvent->accept();
}

void VnScMask::moveObjectBy(const QPoint& aDelta)
{
    translateOutline(aDelta);
}

void VnScMask::selectNodes(const QPoint& aTopLeft, const QSize& aSize)
{
    if (!theNodeEditing)
        return;
    // The band's corners are put in order so that negative sizes work. For example, a top-left of
    // (10, 10) and a size of (-5, 20) give x from 5 to 10 and y from 10 to 30.
    const int left = std::min(aTopLeft.x(), aTopLeft.x() + aSize.width());
    const int right = std::max(aTopLeft.x(), aTopLeft.x() + aSize.width());
    const int top = std::min(aTopLeft.y(), aTopLeft.y() + aSize.height());
    const int bottom = std::max(aTopLeft.y(), aTopLeft.y() + aSize.height());
    for (int i = 0; i < nodeCount(); ++i) {
        const QPoint anchor = getPoints()[3 * i + 1];
        const bool inside = anchor.x() >= left && anchor.x() <= right && anchor.y() >= top && anchor.y() <= bottom;
        if (inside != getNodeStates()[i].selected) {
            // The state is the outline's; selection goes through the one setter that repaints.
            setNodeSelected(i, inside);
        }
    }
}

void VnScMask::drawShape(QPainter& aPainter)
{
    if (!isVisible())
        return;
    // The world transform is saved before drawing; the handles are drawn with it reset and it is
    // restored at the end.
    const QTransform toDevice = aPainter.worldTransform();
    // The selected or active mask gets the draw pen; any other mask gets the thin pen.
    aPainter.setPen(isSelected() || isActive() ? theDrawPen : theThinPen);
    aPainter.setFont(theLabelFont);
    aPainter.setBrush(QBrush(Qt::white, Qt::NoBrush));
    // Every point, control points included, and always closed: the same area the overlay and the
    // mask filter fill.
    aPainter.drawPolygon(getPoints(), Qt::OddEvenFill);

    aPainter.setPen(theThinPen);
    if (theNodeEditing && isActive()) {
        aPainter.resetTransform();
        drawHandles(aPainter, toDevice);
    }
    aPainter.setWorldTransform(toDevice);
}
