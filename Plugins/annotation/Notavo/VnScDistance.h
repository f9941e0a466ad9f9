#pragma once

#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QRect>

// One distance measurement on the image view: a line between two ends with an arrowhead at each,
// and a label along the line at its middle with the object's name and its displayed value. The
// user moves the whole line or drags one end; Shift snaps the dragged end to the horizontal, the
// vertical or a diagonal through the fixed end. The distance tool creates the item, feeds it the
// stored geometry and reads theStart and theEnd back into undo commands.
//
// Arrowheads, label and hit square keep their size on screen when the view zooms out, and grow
// with the image when it zooms in. Lines shorter than 30 pixels get their heads outside, pointing
// inwards at the ends, so that a short line stays visible between them.
class VnScDistance : public VnScObject
{
public:
    static constexpr int DistanceObjectType = 1102;

    VnScDistance(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScDistance() override;

    int rtti() const override { return DistanceObjectType; }
    QPolygon areaPoints() const override;
    void adjustScale(const QTransform& aMatrix) override;
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aSize) override;
    bool isRectContainsObject(const QRect& aRect) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& anOffset) override;
    bool isBeingChanged() override { return theChanged; }
    void updateLabel() override;

    // The only way the geometry changes: the arrowheads follow and the label moves to the middle.
    void setPoints(const QPoint& aStart, const QPoint& anEnd);
    // Whether the hit square of aSize around aPoint touches an arrowhead; anEnd receives the end
    // whose head was hit.
    bool isPointOnEndMark(const QPoint& aPoint, QPoint* anEnd, int aSize) const;

    QPoint getStart() const { return theStart; }
    QPoint getEnd() const { return theEnd; }
    double getLength() const { return theLength; }
    double getMarkLength() const { return theMarkLength; }
    int getSelectionSize() const { return theSelectionSize; }
    const QFont& getLabelFont() const { return theLabelFont; }
    QRect getLabelRect() const { return theLabelRect; }
    QString getLabelText() const;
    QPoint getWing1() const { return theWing1; }
    QPoint getWing2() const { return theWing2; }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    // The middle of the line, halves rounded upwards.
    QPoint middle() const;

    QPoint theStart;
    QPoint theEnd;
    // While one end is dragged the end that stays; while the line moves the last mouse position.
    QPoint theAnchor;
    bool theMoving = false;
    bool theDraggingEnd = false;
    bool theChanged = false;
    double theMarkLength = 10.0;
    QFont theLabelFont;
    QRect theLabelRect;
    // Offsets from theStart to the two wings of its arrowhead; the end's head mirrors them.
    QPoint theWing1;
    QPoint theWing2;
    // Across the line, twice the mark length: the half width of the repaint band.
    QPoint theNormal;
    // From the end towards the start, one mark length: how far outer heads reach beyond the ends.
    QPoint theBack;
    double theLength = 0.0;
    int theSelectionSize = kDefaultSelSize;
};
