/*
 * Draws the calibration grid over the canvas and lets the user drag its origin. Cell size, offset
 * and multiplier are the grid's state: setOffset keeps the offset reduced through reducedOffset,
 * and gridLines turns the state into canvas lines. drawShape draws nothing when isDrawn finds the
 * lines too close. On a raster target with a translate-and-scale transform it renders the lines
 * once into theCache, keyed by CacheKey, and blits that picture. On other targets it draws the
 * lines directly.
 */
#include "VnScCalibGrid.h"

#include "MyQCanvas.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

VnScCalibGrid::VnScCalibGrid(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(aTool, aCanvas, aName, aView)
{
    // Width 0 gives Qt's cosmetic one-pixel pen.
    theDrawPen = QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

VnScCalibGrid::~VnScCalibGrid()
{
    hide();
}

QPolygon VnScCalibGrid::areaPoints() const
{
    const MyQCanvas* board = canvas();
    if (!board)
        return QPolygon();
    const int width = board->width();
    const int height = board->height();
    return QPolygon({QPoint(0, 0), QPoint(width - 1, 0), QPoint(width - 1, height - 1), QPoint(0, height - 1)});
}

QColor VnScCalibGrid::secondColor(const QColor& aColor)
{
    int hue = 0, saturation = 0, value = 0;
    aColor.toHsv().getHsv(&hue, &saturation, &value);
    if (value == 0)
        return QColor::fromHsv(0, 0, 85);
    // Example: pure red (hue 0, saturation 255, value 255) gives saturation 76, a pale red.
    return QColor::fromHsv(hue, int(saturation * 0.3), value, 255);
}

void VnScCalibGrid::setColor(const QColor& aColor)
{
    theDrawPen.setColor(aColor);
    theThinPen.setColor(secondColor(aColor));
    update();
}

bool VnScCalibGrid::isPointOnObject(const QPoint&, int* aNode, int)
{
    if (aNode)
        *aNode = -1;
    return false;
}

bool VnScCalibGrid::isNearCellLine(const QPoint& aPoint, const QPointF& anOffset, double aCell)
{
    if (!(aCell > 0.0) || !std::isfinite(aCell))
        return false;
    const double x = aPoint.x();
    const double y = aPoint.y();
    // dx and dy are the point's truncated position within its cell. Example: cell 20, offset 3, x
    // 47: trunc(44/20) = 2, dx = trunc(47 - 40 - 3) = 4, which is not above 5, so the point counts
    // as near a line.
    const double dx = std::trunc(x - std::trunc((x - anOffset.x()) / aCell) * aCell - anOffset.x());
    const double dy = std::trunc(y - std::trunc((y - anOffset.y()) / aCell) * aCell - anOffset.y());
    // A point is near a line unless it lies more than kPressDistance from all four edges of its
    // cell.
    const bool inside =
        dx > kPressDistance && dy > kPressDistance && aCell - dy > kPressDistance && aCell - dx > kPressDistance;
    return !inside;
}

void VnScCalibGrid::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // An uncalibrated grid draws nothing, so there is nothing to take hold of.
    if (!isVisible() || !isNearCellLine(aPoint, getOffset(), theCellSize)) {
        anEvent->ignore();
        return;
    }
    theDragging = true;
    // The last point is kept in whole canvas pixels, so each move adds only the change since then.
    theLastX = aPoint.x();
    theLastY = aPoint.y();
    anEvent->accept();
}

void VnScCalibGrid::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (!theDragging) {
        anEvent->ignore();
        return;
    }
    // The offset moves by the pointer's change; setOffset reduces it, so the grid wraps around
    // instead of running away.
    setOffset(theOffsetX + aPoint.x() - theLastX, theOffsetY + aPoint.y() - theLastY);
    theLastX = aPoint.x();
    theLastY = aPoint.y();
    anEvent->accept();
}

void VnScCalibGrid::mouseReleaseOnObject(QMouseEvent*, const QPoint&)
{
    // A release of any button ends the drag.
    theDragging = false;
}

void VnScCalibGrid::setCellSize(double aSize)
{
    invalidate();
    // The offset is not reduced again against the new cell size here.
    theCellSize = aSize;
    update();
}

QPointF VnScCalibGrid::reducedOffset(double aX, double aY, double aCell, int aMultiplier)
{
    // Example: cell 10, multiplier 3, spacing 30: x 75 becomes 75 - 2 * 30 = 15; x -10 becomes 30
    // - 10 - 0 * 30 = 20.
    const double spacing = aMultiplier * aCell;
    // A zero, negative or non-finite spacing, as on an uncalibrated grid, leaves the offset as
    // given.
    if (!(spacing > 0.0) || !std::isfinite(spacing))
        return QPointF(aX, aY);
    if (aX > spacing)
        aX -= std::trunc(aX / spacing) * spacing;
    else if (aX < 0.0)
        aX = spacing + aX - std::trunc(aX / spacing) * spacing;
    // The vertical offset is compared with one cell, not with the spacing of drawn lines.
    if (aY > aCell)
        aY -= std::trunc(aY / spacing) * spacing;
    else if (aY < 0.0)
        aY = spacing + aY - std::trunc(aY / spacing) * spacing;
    return QPointF(aX, aY);
}

void VnScCalibGrid::setOffset(double aX, double aY)
{
    invalidate();
    const QPointF offset = reducedOffset(aX, aY, theCellSize, theMultiplier);
    theOffsetX = offset.x();
    theOffsetY = offset.y();
    update();
}

void VnScCalibGrid::setMultiplier(int aMultiplier)
{
    invalidate();
    // The offset is reset before the new multiplier is stored, so setOffset reduces against the
    // old multiplier; (0, 0) is unchanged by any reduction.
    setOffset(0.0, 0.0);
    theMultiplier = aMultiplier;
    update();
}

bool VnScCalibGrid::isDrawn(double aScale, double aCell, int aMultiplier)
{
    const double distance = aScale * aCell * aMultiplier;
    return std::isfinite(distance) && distance >= kMinLineDistance;
}

QVariant VnScCalibGrid::itemChange(GraphicsItemChange aChange, const QVariant& aValue)
{
    // Dropping the picture when the grid is hidden frees its memory; the next draw builds it
    // again.
    if (aChange == ItemVisibleHasChanged && !aValue.toBool())
        theCache = QImage();
    return VnScObject::itemChange(aChange, aValue);
}

QList<QLine> VnScCalibGrid::gridLines(int aWidth, int aHeight) const
{
    // Lines run through whole canvas pixels: ceil(v - 0.5) rounds a half up.
    QList<QLine> lines;
    int step = 0;
    // A line is drawn at every theMultiplier-th cell counted from the offset, so the offset line
    // itself is always drawn. theMultiplier must be at least 1, which drawShape checks before
    // calling.
    for (double y = theOffsetY; y < aHeight; y += theCellSize, ++step) {
        if (step % theMultiplier == 0) {
            const int line = int(std::ceil(y - 0.5));
            lines.append(QLine(0, line, aWidth, line));
        }
    }
    step = 0;
    for (double x = theOffsetX; x < aWidth; x += theCellSize, ++step) {
        if (step % theMultiplier == 0) {
            const int line = int(std::ceil(x - 0.5));
            lines.append(QLine(line, 0, line, aHeight));
        }
    }
    return lines;
}

void VnScCalibGrid::drawShape(QPainter& aPainter)
{
    const MyQCanvas* board = canvas();
    // Each failed condition also drops the picture, so a grid that is too fine or uncalibrated
    // keeps none.
    if (!board || theMultiplier < 1 || !isDrawn(aPainter.worldTransform().m11(), theCellSize, theMultiplier)) {
        theCache = QImage();
        return;
    }
    aPainter.setPen(isSelected() || isActive() ? theDrawPen : theThinPen);
    const int width = board->width();
    const int height = board->height();

    // The part of the target the grid covers, in device pixels.
    const QPaintDevice* device = aPainter.device();
    const QTransform matrix = aPainter.worldTransform();
    const QRect target = device ? QRect(0, 0, device->width(), device->height()) : QRect();
    // area is the canvas's rectangle on the device, clipped to the target; only this part is
    // pictured.
    const QRect area = target & matrix.mapRect(QRectF(0, 0, width, height)).toAlignedRect();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // Only pixels are kept: a vector target (a PDF, a picture) gets the lines themselves.
    const bool raster = aPainter.paintEngine() && aPainter.paintEngine()->type() == QPaintEngine::Raster;
    // Only translate-and-scale transforms are cached, because the picture is blitted upright at
    // area's top left. Example: 3840x2160 at ratio 1 is exactly the limit, and so is 1920x1080 at
    // ratio 2.
    const bool cacheable = raster && !area.isEmpty() && matrix.type() <= QTransform::TxScale &&
                           qint64(area.width() * ratio) * qint64(area.height() * ratio) <= kMaxCachedPixels;
    if (!cacheable) {
        theCache = QImage();
        const QList<QLine> lines = gridLines(width, height);
        aPainter.drawLines(lines.constData(), int(lines.size()));
        return;
    }

    // The key holds everything that changes the pixels: the pen (so a selection change, which
    // switches pens, renders again) and the scroll position through the matrix.
    const CacheKey key{matrix,     area,       ratio,         aPainter.pen(),      theCellSize,
                       theOffsetX, theOffsetY, theMultiplier, QSize(width, height)};
    if (theCache.isNull() || !(key == theCacheKey)) {
        theCache = QImage((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        theCache.setDevicePixelRatio(ratio);
        theCache.fill(Qt::transparent);
        QPainter picture(&theCache);
        // This is the canvas-to-device matrix shifted by the area's corner, so the picture's (0,
        // 0) is the area's top left.
        picture.setTransform(matrix * QTransform::fromTranslate(-area.left(), -area.top()));
        picture.setPen(aPainter.pen());
        const QList<QLine> lines = gridLines(width, height);
        picture.drawLines(lines.constData(), int(lines.size()));
        theCacheKey = key;
        ++theCacheRenders;
    }
    aPainter.save();
    // The picture is already in device pixels, so it is drawn with an identity transform and the
    // painter's state is restored afterwards.
    aPainter.resetTransform();
    aPainter.drawImage(area.topLeft(), theCache);
    aPainter.restore();
}
