#pragma once

#include "VnKernelTypes.h"
#include "VnScEditor.h" // the object header keeps a guarded pointer to the view
#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QRect>

// The canvas item of one viewport: its rectangle with the name on a label above it. The pointer
// tool moves it and resizes it by its corners and edges; a resize keeps the width a multiple of 32
// pixels of at least 128 and the height at least 64, and Shift holds the dragged point to
// horizontal, vertical or diagonal directions. Marks, label and hit zones keep their size on the
// screen when zoomed out.
class VnScView : public VnScObject
{
public:
    static constexpr int ViewObjectType = VnKernelTypeIds::Viewport;

    VnScView(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScView() override;

    int rtti() const override { return ViewObjectType; }
    QPolygon areaPoints() const override;
    void adjustScale(const QTransform& aMatrix) override;
    // Inside the rectangle, edges included.
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aTolerance) override;
    bool isRectContainsObject(const QRect& aRect) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& anOffset) override;
    bool isBeingChanged() override { return theChanged; }
    void updateLabel() override;

    // The rectangle from aTopLeft to aBottomRight as given, not normalised.
    void setViewRect(const QPoint& aTopLeft, const QPoint& aBottomRight);
    QRect getViewRect() const { return theRect; }
    QString labelText() const;
    QRect getLabelRect() const { return theLabelRect; }
    int getCornerLength() const { return theCornerLength; }
    int getHitSize() const { return theHitSize; }
    const QFont& getLabelFont() const { return theLabelFont; }
    int getDragMode() const { return theDragMode; }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    // The label box centred over the top edge with its bottom aLift pixels above it.
    void placeLabel(int aLift);

    QRect theRect;
    QPoint theAnchor;
    int theDragMode = 0;
    bool theChanged = false;
    QFont theLabelFont;
    int theCornerLength = kCornerLength;
    bool theShowLabel = true;
    int theHitSize = kDefaultSelSize;
    QRect theLabelRect;

    static constexpr int kCornerLength = 10;
};
