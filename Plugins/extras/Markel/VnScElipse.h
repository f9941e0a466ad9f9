#pragma once

#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <array>

// The canvas item of one ellipse or rectangle object: a shape laid along a main axis between two
// points (A1, A2) with an extent across it, so it may lie at any angle. The cross axis (B1, B2)
// runs through the middle of the main axis, perpendicular to it, B1 on its upper side. While the
// item is active four arrow heads at A1, A2, B1 and B2 let the user drag either axis; a label with
// the object's name and its displayed value sits on the highest of A1, A2 and B1.
//
// All geometry changes go through setAxisPoints(), which refuses two points closer than 10 pixels,
// so the item keeps its last valid shape. The item's position is the middle of the main axis; the
// outline, handles and label are drawn in canvas coordinates.
class VnScElipse : public VnScObject
{
public:
    static constexpr int Type = 1104;
    // No shorter axis defines a shape: two points closer than this are ignored.
    static constexpr double kMinAxisLength = 10.0;
    // Beyond any image the view can show; larger sizes are not geometry but damage, and would
    // overflow the integer canvas coordinates the item works in.
    static constexpr double kMaxExtent = 1048576.0;

    // The handles, in the order in which a press tries them.
    enum Handle
    {
        HandleA1 = 0,
        HandleA2 = 1,
        HandleB1 = 2,
        HandleB2 = 3
    };

    VnScElipse(VnScManipulator* aManipulator, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScElipse() override;

    int rtti() const override { return Type; }

    // The two points define the main axis and aSize the extent across it; in cross mode (while a
    // cross-axis handle is dragged) the points define the cross axis and aSize the main axis length.
    // Nothing changes for points closer than kMinAxisLength or a size that is not a number within
    // kMaxExtent.
    void setAxisPoints(const QPoint& aFirst, const QPoint& aSecond, double aSize);
    void setCrossMode(bool aCrossMode) { theCrossMode = aCrossMode; }
    bool isCrossMode() const { return theCrossMode; }

    // 0 ellipse, 1 rectangle; any other value draws no outline but hits as a rectangle.
    void setShape(int aShape);
    int getShape() const { return theShape; }
    const QPoint& getAxisStart() const { return theAxisStart; }
    const QPoint& getAxisEnd() const { return theAxisEnd; }
    const QPoint& getCrossStart() const { return theCrossStart; }
    const QPoint& getCrossEnd() const { return theCrossEnd; }
    double getExtent() const { return theExtent; }
    double getLength() const { return theLength; }
    // The main axis' angle in degrees, y pointing down: from -90 to 90.
    double getAngle() const;

    double getHandleLength() const { return theHandleLength; }
    int getSelTolerance() const { return theSelTolerance; }
    // The two stroke vectors of a handle, as the arrow head at A1 and B1 uses them; the heads at A2
    // and B2 use them negated.
    QPoint getHandleStroke(Handle aHandle, int aStroke) const;
    // Which handle a press at aPoint hits; false when none.
    bool hitHandle(const QPoint& aPoint, Handle* aHandle) const;
    // 1: the label sits on A1, 2: on A2, 0: on B1.
    int getLabelAnchor() const { return theLabelAnchor; }
    const QRect& getLabelRect() const { return theLabelRect; }
    const QFont& getFont() const { return theFont; }
    QString getLabelText() const;

    // --- the view object -------------------------------------------------------------------------
    QPolygon areaPoints() const override;
    void adjustScale(const QTransform& aMatrix) override;
    // The body is hit exactly: no tolerance.
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aTolerance) override;
    bool isRectContainsObject(const QRect& aRect) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& anOffset) override;
    bool isBeingChanged() override { return theChanged; }
    void updateLabel() override;

protected:
    void drawShape(QPainter& aPainter) override;

    // The point a handle sits on.
    QPoint handlePoint(Handle aHandle) const;
    // Whether the axes have been set at all: a new item has none until its first valid pair.
    bool hasGeometry() const { return theLength > 0.0; }

    int theShape = 0;
    QPoint theAxisStart;
    QPoint theAxisEnd;
    QPoint theCrossStart;
    QPoint theCrossEnd;
    double theExtent = 0.0;
    double theLength = 0.0;
    bool theCrossMode = false;
    double theHandleLength = 10.0;
    int theSelTolerance = kDefaultSelSize;
    QPoint theHandleA1;
    QPoint theHandleA2;
    QPoint theHandleB1;
    QPoint theHandleB2;
    int theLabelAnchor = 0;
    QRect theLabelRect;
    QFont theFont;
    QPoint theDragAnchor;
    bool theMovingWhole = false;
    bool theDraggingNode = false;
    bool theChanged = false;

private:
    // The label's corners as drawn (turned with the axis), in canvas coordinates.
    std::array<QPoint, 8> labelOutline() const;
    // Works out the outline areaPoints() gives for the item at aPosition: the view asks for it
    // several times for every change.
    void rebuildOutline(const QPoint& aPosition);

    QPolygon theOutline;
};
