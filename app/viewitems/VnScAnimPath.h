#pragma once

#include "VnKernelTypes.h"
#include "VnScNodeOutline.h"

// The motion path of one animated object: a dotted chain of Bezier segments through one node per
// "pos" key frame, with node handles while it is the active object. Its tool keeps the control
// points on their anchors, so every segment is straight. A path is never caught by a rubber band,
// never moved as a whole and never gets nodes selected by a band; dragging its curve moves nothing.
class VnScAnimPath : public VnScNodeOutline
{
public:
    static constexpr int AnimPathObjectType = VnKernelTypeIds::AnimationPath;

    VnScAnimPath(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScAnimPath() override;

    int rtti() const override { return AnimPathObjectType; }
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;

protected:
    void drawShape(QPainter& aPainter) override;
};
