#pragma once

#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QRect>

// One dimension on the image view: a height line and up to three width lines, each with a tick
// across both ends, and a label along one line at its middle with the object's name and its
// displayed value. The label sits on the line whose value it shows: a width's value names its line
// ("W2: ..." the second width); the height, the average width and no value put it on the height
// line, whatever digits the number holds, so that it does not jump as the value changes. Every
// end has a round grab node, drawn while the object is active. The user moves a whole line, drags
// one end (Shift snaps it through the line's other end) or moves the whole object; the dimension
// tool creates the item and reads its points back into undo commands.
//
// A line whose ends meet has no direction: it gets no ticks, its nodes lie on its ends and it
// paints nothing beyond their neighbourhood until it has a length.
class VnScDimension : public VnScObject
{
public:
    static constexpr int DimensionObjectType = 1112;

    VnScDimension(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScDimension() override;

    int rtti() const override { return DimensionObjectType; }
    QPolygon areaPoints() const override;
    void adjustScale(const QTransform& aMatrix) override;
    // aLine receives the index of the line hit.
    bool isPointOnObject(const QPoint& aPoint, int* aLine, int aSize) override;
    bool isRectContainsObject(const QRect& aRect) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& anOffset) override;
    bool isBeingChanged() override { return theChanged; }
    void updateLabel() override;

    // The only way the geometry changes: the end points in pairs, pair 0 the height line.
    void setPoints(const QPolygon& aPoints);
    // Moves both ends of line aLine by anOffset; nothing for a line the object does not have.
    void moveLineBy(int aLine, const QPoint& anOffset);
    // The first node whose squared distance to aPoint is at most aSize; aNode receives its index.
    bool findNode(const QPoint& aPoint, int* aNode, int aSize) const;
    // The line the label sits on, chosen by the display value.
    int labelLine() const;

    const QPolygon& getPoints() const { return thePoints; }
    const QPolygon& getNodes() const { return theNodes; }
    int lineCount() const { return int(thePoints.size()) / 2; }
    double getNodeRadius() const { return theNodeRadius; }
    double getTickLength() const { return theTickLength; }
    int getSelectionSize() const { return theSelectionSize; }
    const QFont& getLabelFont() const { return theLabelFont; }
    QRect getLabelRect() const { return theLabelRect; }
    QString getLabelText() const;

protected:
    void drawShape(QPainter& aPainter) override;

private:
    // The middle of line aLine, halves rounded upwards.
    QPoint middleOf(int aLine) const;
    // The angle in degrees the label turns by to lie along line aLine.
    double labelAngle(int aLine) const;

    QPolygon thePoints;
    QPolygon theNodes;
    // While an end is dragged the other end of its line; while a line moves the last mouse position.
    QPoint theAnchor;
    int theGrabbedNode = -1;
    int theGrabbedLine = -1;
    bool theDraggingNode = false;
    bool theChanged = false;
    double theNodeRadius = 4.0;
    double theTickLength = 20.0;
    QFont theLabelFont;
    QRect theLabelRect;
    int theSelectionSize = kDefaultSelSize;
};
