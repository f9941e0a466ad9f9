#pragma once

#include "VnScObject.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QTransform>

// The calibration grid: dotted lines across the whole canvas, one cell per calibration unit, with
// a line drawn every multiplier-th cell. The user drags its origin by pressing near a cell line.
// It is no kernel object: the calibration tool owns it, and nothing of it is stored or undone.
//
// Lines closer than 10 screen pixels are not drawn at all, so a fine calibration at a small zoom
// never draws thousands of lines; a cell size of 0 (uncalibrated) draws nothing and takes no press.
class VnScCalibGrid : public VnScObject
{
public:
    static constexpr int GridObjectType = 1026;
    // Lines nearer each other than this on screen are not drawn.
    static constexpr double kMinLineDistance = 10.0;
    // On a raster target the drawn lines are kept as a picture of the area they cover, up to this
    // many device pixels (a 4K screen); larger targets are drawn line by line.
    static constexpr qint64 kMaxCachedPixels = qint64(3840) * 2160;
    // A press this close to a cell line (canvas pixels) takes the grid.
    static constexpr int kPressDistance = 5;

    VnScCalibGrid(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScCalibGrid() override;

    int rtti() const override { return GridObjectType; }
    QPolygon areaPoints() const override;
    // The first pen takes the colour, the second a paler shade of it (see secondColor).
    void setColor(const QColor& aColor) override;
    // The grid is never picked by an ordinary click; presses reach it through mousePressOnObject.
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aTolerance) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    bool isBeingChanged() override { return false; }

    // Canvas pixels of one cell (one calibration unit).
    void setCellSize(double aSize);
    double getCellSize() const { return theCellSize; }
    // The position of the first vertical and horizontal line, reduced into one drawn spacing.
    void setOffset(double aX, double aY);
    QPointF getOffset() const { return QPointF(theOffsetX, theOffsetY); }
    // Cells between two drawn lines; the offset goes back to (0, 0).
    void setMultiplier(int aMultiplier);
    int getMultiplier() const { return theMultiplier; }
    bool isDragging() const { return theDragging; }
    // How often the lines were drawn into the kept picture (each change of zoom, scroll position,
    // cell, offset, multiplier or pen draws them again).
    int getCacheRenderCount() const { return theCacheRenders; }
    bool hasCachedPicture() const { return !theCache.isNull(); }

    // The offset (aX, aY) reduced into the spacing of drawn lines P = aMultiplier x aCell: the
    // horizontal one into 0 ... P (P itself stays), the vertical one likewise, except that a value
    // above one cell is already reduced (so P becomes 0 there). Unchanged when P is not positive.
    static QPointF reducedOffset(double aX, double aY, double aCell, int aMultiplier);
    // Whether lines aCell x aMultiplier canvas pixels apart are far enough apart at the horizontal
    // scale aScale to be drawn.
    static bool isDrawn(double aScale, double aCell, int aMultiplier);
    // Whether a press at aPoint lies near a cell line of cells aCell wide starting at anOffset
    // (single cells, whatever the multiplier); never for a cell size that is not positive.
    static bool isNearCellLine(const QPoint& aPoint, const QPointF& anOffset, double aCell);
    // The colour of the thin pen for aColor: the same hue at 30 per cent of its saturation; dark
    // grey for black, which has no lighter shade of itself.
    static QColor secondColor(const QColor& aColor);

protected:
    void drawShape(QPainter& aPainter) override;
    // A hidden grid keeps no picture.
    QVariant itemChange(GraphicsItemChange aChange, const QVariant& aValue) override;

private:
    // The lines to draw on a canvas aWidth x aHeight, in canvas pixels.
    QList<QLine> gridLines(int aWidth, int aHeight) const;

    // What the kept picture shows; it is drawn again when any of this changes.
    struct CacheKey
    {
        QTransform matrix;
        QRect area; // device pixels
        qreal pixelRatio = 1.0;
        QPen pen;
        double cell = 0.0, offsetX = 0.0, offsetY = 0.0;
        int multiplier = 1;
        QSize canvas;
        bool operator==(const CacheKey&) const = default;
    };

    double theCellSize = 0.0;
    double theOffsetX = 0.0;
    double theOffsetY = 0.0;
    bool theDragging = false;
    int theLastX = 0;
    int theLastY = 0;
    int theMultiplier = 1;
    // The lines as they appear on screen: a repaint (every live frame) blends one picture instead
    // of rasterising some hundreds of dotted lines again.
    QImage theCache;
    CacheKey theCacheKey;
    int theCacheRenders = 0;
};
