#include "VnSfGuiFieldPreview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

VnSfGuiFieldPreview::VnSfGuiFieldPreview(const QString& anObjectName, QWidget* aParent) : QLabel(aParent)
{
    setObjectName(anObjectName);
    setFixedSize(160, 120);
    setScaledContents(true);
    // The marks of the label are red in every state (set once: setting a palette while painting
    // would paint again).
    QPalette colours = palette();
    colours.setBrush(QPalette::ButtonText, QBrush(Qt::red, Qt::SolidPattern));
    setPalette(colours);
}

VnSfGuiFieldPreview::~VnSfGuiFieldPreview()
{
    releaseCursor();
}

void VnSfGuiFieldPreview::setRect(const QRect& aRect, int aDragMode)
{
    theRect = aRect;
    theDragMode = aDragMode;
    if (theRect.right() > width() - 1)
        theRect.moveRight(width() - 1);
    if (theRect.bottom() > height() - 1)
        theRect.moveBottom(height() - 1);
    update();
}

void VnSfGuiFieldPreview::mousePressEvent(QMouseEvent* anEvent)
{
    theLastPos = anEvent->position().toPoint();
    if (theRect.contains(theLastPos) && !theCursorSet) {
        QApplication::setOverrideCursor(Qt::SizeAllCursor);
        theCursorSet = true;
    }
}

void VnSfGuiFieldPreview::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (anEvent->buttons() == Qt::NoButton)
        return;
    // The drag need not start inside the rectangle: any drag over the label moves it.
    const QPoint pos = anEvent->position().toPoint();
    const int dx = pos.x() - theLastPos.x();
    const int dy = theDragMode == DragBoth ? pos.y() - theLastPos.y() : 0;
    theLastPos = pos;
    const QRect moved = theRect.translated(dx, dy);
    if (moved.left() < 0 || moved.top() < 0 || moved.right() >= width() || moved.bottom() >= height())
        return;
    theRect = moved;
    update();
}

void VnSfGuiFieldPreview::mouseReleaseEvent(QMouseEvent*)
{
    releaseCursor();
}

void VnSfGuiFieldPreview::releaseCursor()
{
    // Only the cursor this label put up comes down: another one (the wait cursor) stays.
    if (theCursorSet) {
        QApplication::restoreOverrideCursor();
        theCursorSet = false;
    }
}

void VnSfGuiFieldPreview::paintEvent(QPaintEvent* anEvent)
{
    QLabel::paintEvent(anEvent);
    if (theRect.isNull())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::red));
    painter.setBrush(Qt::NoBrush);
    // QPainter draws a rectangle's outline one pixel wider and higher than the rectangle.
    painter.drawRect(theRect.adjusted(0, 0, -1, -1));
}
