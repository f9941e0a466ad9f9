/*
 * Implements what all the colour pickers share: subclasses supply geometry and the colour under a
 * point, and this code turns mouse gestures into colour changes, range-marker gaps and interaction
 * signals. A press decides whether the current marker or a range marker is held, a drag moves it,
 * and a release ends the gesture. Changes that may alter the gradient set theDirty and repaint,
 * and paintEvent() rebuilds the pixmap through slotPreparePixmap() only then. theInteracting holds
 * back signalStartInteraction() until a drag first changes the colour, and mouseReleaseEvent()
 * sends signalStopInteraction() only after the start was sent.
 */
#include "QtwColorPicker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <qdrawutil.h>

#include <algorithm>

QtwColorPicker::QtwColorPicker(QWidget* aParent, const char* aName) : QFrame(aParent)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    // The gradient covers the contents: nothing needs erasing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QtwColor QtwColorPicker::colorAt(const QPoint& aPoint)
{
    switch (theComponent) {
    case Red:
        return redAt(aPoint);
    case Green:
        return greenAt(aPoint);
    case Blue:
        return blueAt(aPoint);
    case Hue:
        return hueAt(aPoint);
    case Saturation:
        return saturationAt(aPoint);
    case MidSaturation:
        return midSaturationAt(aPoint);
    case Value:
        return valueAt(aPoint);
    }
    // Reached only for a value outside the enumeration, such as one cast from an int.
    return QtwColor();
}

void QtwColorPicker::slotColor(const QColor& aColor)
{
    // There is no equality test and no needsNewPixmap() query here, so every QColor rebuilds the
    // gradient.
    theColor.setRgb(aColor);
    slotDirtyPixmap();
}

void QtwColorPicker::slotColor(const QtwColor& aColor)
{
    if (aColor == theColor)
        return;
    // Asked before the assignment, so the override still finds the old colour in theColor and can
    // compare it with aColor. A plain marker move then needs only update().
    const bool rebuild = needsNewPixmap(aColor);
    theColor = aColor;
    if (rebuild)
        slotDirtyPixmap();
    else
        update();
}

void QtwColorPicker::slotStartColor(const QColor& aColor)
{
    theStartColor.setRgb(aColor);
    update();
}

void QtwColorPicker::slotStartColor(const QtwColor& aColor)
{
    if (aColor == theStartColor)
        return;
    // The start colour only places the reference marker, so the gradient is kept.
    theStartColor = aColor;
    update();
}

void QtwColorPicker::slotShowComponent(QtwColorPicker::Component aComponent)
{
    theComponent = aComponent;
    slotDirtyPixmap();
}

// Both gaps are measured from the marker's edges, where lowBoundColor() and highBoundColor() read,
// so that a range shown and read back is the same range.
void QtwColorPicker::slotLoRange(const QtwColor& aColor)
{
    // Horizontal example: a marker left edge at x 100 and aColor at x 70 give a gap of 30, and
    // aColor at x 120, right of the edge, gives 0.
    theLowOffset = std::max(0, alongAxis(markerRect().topLeft()) - alongAxis(positionOfColor(aColor)));
    slotDirtyPixmap();
}

void QtwColorPicker::slotHiRange(const QtwColor& aColor)
{
    theHighOffset = std::max(0, alongAxis(positionOfColor(aColor)) - alongAxis(markerRect().bottomRight()));
    slotDirtyPixmap();
}

// Does nothing here; a subclass that draws a gradient builds thePixmap in its override, which
// paintEvent() calls while theDirty is set.
void QtwColorPicker::slotPreparePixmap()
{
}

void QtwColorPicker::slotDirtyPixmap()
{
    theDirty = true;
    // repaint() paints at once on a visible widget, so the pixmap is rebuilt before this returns.
    repaint();
}

void QtwColorPicker::cutOffsets()
{
    const QRect mk = markerRect();
    const QRect cr = contentsRect();
    // Example: marker right edge at 180, contents right edge at 199 and a high gap of 30 give a
    // high gap of 19.
    theLowOffset = std::max(0, std::min(theLowOffset, mk.left()));
    theHighOffset = std::max(0, std::min(theHighOffset, cr.right() - mk.right()));
}

void QtwColorPicker::mousePressEvent(QMouseEvent* anEvent)
{
    // Right clicks pick nothing and go to QFrame's handler.
    if (anEvent->button() == Qt::RightButton) {
        QFrame::mousePressEvent(anEvent);
        return;
    }
    const QPoint pos = anEvent->position().toPoint();
    const QPoint origin = contentsRect().topLeft();
    const QRect mk = markerRect();
    const QRect low = lowBoundRect();
    const QRect high = highBoundRect();
    theLowGrabbed = theHighGrabbed = false;
    bool jump = false;
    // Range markers are grabbed only in range mode, and the low one wins if both rectangles hold
    // the point.
    if (theUseRange) {
        if (low.contains(pos)) {
            theLowGrabbed = true;
            theDragOffset = QPoint();
            jump = true;
        } else if (high.contains(pos)) {
            theHighGrabbed = true;
            theDragOffset = QPoint();
            jump = true;
        }
    }
    // Outside the current marker the press counts as a jump, even when it grabbed a range marker.
    if (!mk.contains(pos)) {
        theDragOffset = QPoint();
        jump = true;
    } else if (!theLowGrabbed && !theHighGrabbed) {
        thePressed = true;
        // Catching the marker off its centre does not move the colour.
        theDragOffset = currentPosition() + origin - pos;
    }
    if (!theUseRange)
        thePressed = true;
    theInteracting = true;
    // For a press caught on the marker the drag offset cancels out, so p equals currentPosition().
    const QPoint p = pos + theDragOffset - origin;
    // A jump is a finished change, so the start is sent here and the release sends the stop. A
    // press on the marker sends nothing yet; released without moving, it sends neither start nor
    // stop.
    if (jump) {
        // In range mode a jump only grabs a marker or misses, and the colour stays.
        if (!theUseRange)
            slotColor(colorAt(p));
        update();
        emit signalColorChanged(theColor);
        emit signalStartInteraction();
        theInteracting = false;
    } else {
        update();
    }
}

void QtwColorPicker::mouseMoveEvent(QMouseEvent* anEvent)
{
    const QPoint pos = anEvent->position().toPoint();
    const QRect cr = contentsRect();
    const QPoint rel = pos - cr.topLeft();
    const int x = pos.x();
    const QRect mk = markerRect();
    if (theLowGrabbed) {
        if (x < 0) {
            theLowOffset = mk.left();
        } else if (x <= mk.left()) {
            // Example: a marker left edge at 100 and the mouse at 60 give a gap of 40.
            theLowOffset = mk.left() - x;
        } else {
            // The marker's left edge follows the mouse and pushes the colour along.
            theLowOffset = 0;
            slotColor(colorAt(QPoint(rel.x() + 4, rel.y())));
            // The current marker moved, so the high gap is clamped against its new right edge.
            theHighOffset = std::max(0, std::min(theHighOffset, cr.right() - markerRect().right()));
        }
        repaint();
        emit signalColorChanged(theColor);
    } else if (theHighGrabbed) {
        if (x > cr.right()) {
            theHighOffset = cr.right() - mk.right();
        } else if (x >= mk.right()) {
            theHighOffset = x - mk.right();
        } else {
            theHighOffset = 0;
            slotColor(colorAt(QPoint(rel.x() - 4, rel.y())));
            theLowOffset = std::max(0, std::min(theLowOffset, markerRect().left()));
        }
        repaint();
        emit signalColorChanged(theColor);
    } else if (thePressed) {
        QPoint p = rel + theDragOffset;
        // std::max keeps the upper bound at 0 for empty contents, so std::clamp always gets a
        // valid range.
        p.setX(std::clamp(p.x(), 0, std::max(0, cr.width() - 1)));
        p.setY(std::clamp(p.y(), 0, std::max(0, cr.height() - 1)));
        // Only the position along the line picks a colour: a hand that wanders across it changes
        // nothing.
        if (alongAxis(p) == alongAxis(currentPosition()))
            return;
        slotColor(colorAt(p));
        if (theUseRange)
            cutOffsets();
        repaint();
        emit signalColorChanged(theColor);
        // The first colour change of a gesture begun on the marker announces the gesture.
        if (theInteracting) {
            emit signalStartInteraction();
            theInteracting = false;
        }
    }
}

void QtwColorPicker::mouseReleaseEvent(QMouseEvent* anEvent)
{
    Q_UNUSED(anEvent);
    // The grab flags are not cleared here; the next press resets them.
    if (thePressed || theLowGrabbed || theHighGrabbed) {
        if (!theInteracting)
            emit signalStopInteraction();
        thePressed = false;
        update();
    }
}

void QtwColorPicker::paintEvent(QPaintEvent* anEvent)
{
    if (theDirty) {
        slotPreparePixmap();
        theDirty = false;
    }
    QFrame::paintEvent(anEvent);
    QPainter painter(this);
    drawContents(&painter);
}

void QtwColorPicker::drawContents(QPainter* aPainter)
{
    const QRect cr = contentsRect();
    const bool enabled = isEnabled();
    if (enabled && !thePixmap.isNull()) {
        aPainter->save();
        aPainter->translate(cr.topLeft());
        // The divisor is the pixmap size less one, floored at 1 for a one-pixel pixmap; a pixmap
        // 256 wide on 510 contents pixels gives a scale of 2.
        aPainter->scale(double(cr.width()) / std::max(1, thePixmapSize.width() - 1),
                        double(cr.height()) / std::max(1, thePixmapSize.height() - 1));
        aPainter->drawPixmap(0, 0, thePixmap);
        aPainter->restore();
    } else {
        aPainter->fillRect(cr, palette().brush(backgroundRole()));
    }
    // The reference marker is drawn only outside range mode, and it is drawn even while the widget
    // is disabled.
    if (!theUseRange) {
        aPainter->setPen(QPen(Qt::black, 1));
        aPainter->setBrush(Qt::NoBrush);
        aPainter->drawRect(markerRect(theStartColor));
    }
    if (!enabled)
        return;
    const QBrush fill = palette().brush(QPalette::Window);
    qDrawShadePanel(aPainter, markerRect(), palette(), thePressed, 2, &fill);
    if (theUseRange) {
        QPoint from, lowEnd, highEnd;
        // Both calls write into from, which is then discarded; only the end points are drawn.
        lowBoundLine(from, lowEnd);
        highBoundLine(from, highEnd);
        aPainter->setPen(QPen(Qt::black, 1));
        aPainter->setBrush(QColor("White"));
        for (const QPoint& apex : {lowEnd, highEnd}) {
            // The tip sits at the line's end, with a base 10 pixels wide and 10 pixels above it.
            const QPolygon triangle{apex, apex + QPoint(-5, -10), apex + QPoint(5, -10)};
            aPainter->drawPolygon(triangle);
        }
    }
}
