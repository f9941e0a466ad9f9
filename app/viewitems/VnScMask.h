#pragma once

#include "VnKernelTypes.h"
#include "VnScNodeOutline.h"

// The canvas item of one mask: its outline in canvas coordinates, drawn as one closed polygon
// through all its points (as the overlay and the pipeline's mask filter fill it), with node handles
// while it is the active object. Masks are caught by the pointer's rubber band, move as a whole
// when dragged away from their nodes, and have their nodes selected by a band.
class VnScMask : public VnScNodeOutline
{
public:
    static constexpr int MaskObjectType = VnKernelTypeIds::Mask;

    VnScMask(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScMask() override;

    int rtti() const override { return MaskObjectType; }
    // Every anchor lies in aRect, edges included; a mask of fewer than two points always does.
    bool isRectContainsObject(const QRect& aRect) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& aDelta) override;
    // The band from aTopLeft spanning aSize (negative sizes reach left or up), edges included,
    // selects exactly the nodes whose anchors it holds; only while node editing is on.
    void selectNodes(const QPoint& aTopLeft, const QSize& aSize) override;

protected:
    // Masks are drawn node by node at a fixed size: their nodes are hit 3 canvas pixels around
    // the anchor at every zoom.
    double nodeRadius() const override { return 3.0; }
    void drawShape(QPainter& aPainter) override;
};
