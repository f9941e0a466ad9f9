/*
 * Draws an animation path as a dotted Bezier chain with node handles, and lets a drag move only
 * the grabbed node.
 */
#include "VnScAnimPath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

VnScAnimPath::VnScAnimPath(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScNodeOutline(aTool, aCanvas, aName, aView)
{
}

VnScAnimPath::~VnScAnimPath()
{
    hide();
}

void VnScAnimPath::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // The event starts out ignored, so a move that drags no node passes on to other handlers.
    anEvent->ignore();
    if (!isVisible())
        return;
    if (dragGrabbedNode(dragStep(aPoint)))
        anEvent->accept();
}

void VnScAnimPath::drawShape(QPainter& aPainter)
{
    const QTransform toDevice = aPainter.worldTransform();
    // The thin pen carries the path's colour and dotted style.
    aPainter.setPen(theThinPen);
    aPainter.setFont(theLabelFont);
    aPainter.setBrush(Qt::white);

    const QPolygon& points = getPoints();
    const qsizetype count = points.size();
    // points[1] is the first anchor, and each cubic takes the next three points. Fewer than six
    // points draw no curve. Example: six points draw one segment from 1 to 4 through 2 and 3; a
    // closed path adds 4 to 1 through 5 and 0.
    if (count >= 6) {
        QPainterPath path;
        path.moveTo(points[1]);
        for (qsizetype i = 1; i < count - 2; i += 3)
            path.cubicTo(points[i + 1], points[i + 2], points[i + 3]);
        if (theClosed)
            path.cubicTo(points[count - 1], points[0], points[1]);
        aPainter.strokePath(path, theThinPen);
    }

    if (theNodeEditing && isActive()) {
        // Handles are drawn with the transform reset and toDevice passed in; the transform is set
        // back afterwards.
        aPainter.resetTransform();
        drawHandles(aPainter, toDevice);
    }
    aPainter.setWorldTransform(toDevice);
}
