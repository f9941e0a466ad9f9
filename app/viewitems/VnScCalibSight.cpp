/*
 * Draws a fixed cross-hair through the middle of the canvas and claims only the presses that land
 * near its lines. areaPoints gives a plus-shaped band, six pixels wide around both centre lines,
 * as the area to repaint. drawShape draws the two lines with the first pen only. A press within
 * kHitDistance of either line is accepted; release and move are always ignored, so the sight never
 * follows the mouse. isPointOnObject reports no hit at any point.
 */
#include "VnScCalibSight.h"

#include "MyQCanvas.h"
#include "VnScCalibGrid.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

VnScCalibSight::VnScCalibSight(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(aTool, aCanvas, aName, aView)
{
    // A width of 0 makes Qt draw a one-pixel cosmetic line whatever the view's zoom.
    theDrawPen = QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

VnScCalibSight::~VnScCalibSight()
{
    hide();
}

QPolygon VnScCalibSight::areaPoints() const
{
    const MyQCanvas* board = canvas();
    if (!board)
        return QPolygon();
    // The centre here is taken from the last pixel, (width - 1) / 2, while drawShape uses width /
    // 2. The band still covers the drawn line: for a width of 100, cx is 49, the band spans 46 to
    // 52, and the line is at 50.
    const int right = board->width() - 1;
    const int bottom = board->height() - 1;
    const int cx = right / 2;
    const int cy = bottom / 2;
    // Twelve corners trace a plus: the horizontal bar runs the full width, the vertical bar the
    // full height, each 3 pixels either side of the centre.
    return QPolygon({QPoint(0, cy - 3), QPoint(cx - 3, cy - 3), QPoint(cx - 3, 0), QPoint(cx + 3, 0),
                     QPoint(cx + 3, cy - 3), QPoint(right, cy - 3), QPoint(right, cy + 3), QPoint(cx + 3, cy + 3),
                     QPoint(cx + 3, bottom), QPoint(cx - 3, bottom), QPoint(cx - 3, cy + 3), QPoint(0, cy + 3)});
}

void VnScCalibSight::setColor(const QColor& aColor)
{
    theDrawPen.setColor(aColor);
    // Only the draw pen is used in drawShape, so the thin pen's derived colour does not show on
    // the sight.
    theThinPen.setColor(VnScCalibGrid::secondColor(aColor));
    update();
}

bool VnScCalibSight::isPointOnObject(const QPoint&, int* aNode, int)
{
    if (aNode)
        *aNode = -1;
    return false;
}

bool VnScCalibSight::isNearLine(const QPoint& aPoint, const QSize& aSize)
{
    // Strictly nearer than kHitDistance to a centre line counts. On a canvas 200 wide, x = 97 is 3
    // from the line at 100 and hits; x = 96 is 4 away and misses.
    return std::abs(aSize.width() / 2 - aPoint.x()) < kHitDistance ||
           std::abs(aSize.height() / 2 - aPoint.y()) < kHitDistance;
}

void VnScCalibSight::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    const MyQCanvas* board = canvas();
    // An accepted press is kept by the sight; an ignored one is passed on to whatever else is
    // under the pointer.
    if (board && isNearLine(aPoint, board->size()))
        anEvent->accept();
    else
        anEvent->ignore();
}

void VnScCalibSight::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    anEvent->ignore();
}

void VnScCalibSight::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint&)
{
    anEvent->ignore();
}

void VnScCalibSight::drawShape(QPainter& aPainter)
{
    const MyQCanvas* board = canvas();
    if (!board)
        return;
    aPainter.setPen(theDrawPen);
    const int width = board->width();
    const int height = board->height();
    aPainter.drawLine(0, height / 2, width, height / 2);
    aPainter.drawLine(width / 2, 0, width / 2, height);
}
