#pragma once

#include "VnScObject.h"

// The sight: a cross-hair through the middle of the canvas, in the calibration colour. A press
// near either line is taken (so a double click reaches the calibration tool), but the sight never
// moves. It is no kernel object: the calibration tool owns it.
class VnScCalibSight : public VnScObject
{
public:
    static constexpr int SightObjectType = 1028;
    // A press nearer than this (canvas pixels) to a line is on the sight.
    static constexpr int kHitDistance = 4;

    VnScCalibSight(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScCalibSight() override;

    int rtti() const override { return SightObjectType; }
    QPolygon areaPoints() const override;
    // As the grid: the first pen takes the colour (the sight draws only with that one).
    void setColor(const QColor& aColor) override;
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aTolerance) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    bool isBeingChanged() override { return false; }

    // Whether aPoint lies near a line of the sight on a canvas of aSize.
    static bool isNearLine(const QPoint& aPoint, const QSize& aSize);

protected:
    void drawShape(QPainter& aPainter) override;
};
