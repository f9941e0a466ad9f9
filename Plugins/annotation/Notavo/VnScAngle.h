#pragma once

#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QRect>

// One angle measurement on the image view: a vertex with two arms, an arrowhead at each arm's end,
// an arc of radius kArcRadius around the vertex over the measured sector, and a label box below
// the vertex with the object's name and its displayed value. The measured angle is the one swept
// counter-clockwise on the screen from the second arm to the first. The user moves the whole
// angle, drags the vertex (also by its label) or an arm's end; Shift snaps a dragged point to the
// horizontal, the vertical or a diagonal through the vertex.
//
// An arm whose end lies on the vertex has no direction: it gets no arrowhead, the arc is left out
// and nothing is drawn beyond the vertex's neighbourhood until the arm has a length again.
class VnScAngle : public VnScObject
{
public:
    static constexpr int AngleObjectType = 1106;
    // The arc's radius in canvas pixels, at every zoom.
    static constexpr int kArcRadius = 30;

    VnScAngle(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScAngle() override;

    int rtti() const override { return AngleObjectType; }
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

    // The only way the geometry changes: arrowheads, arc and label follow the vertex and the ends.
    void setPoints(const QPoint& aPos, const QPoint& anEnd1, const QPoint& anEnd2);
    // Whether the hit square of aSize around aPoint touches an arrowhead; anEnd receives the end
    // whose head was hit.
    bool isPointOnEndMark(const QPoint& aPoint, QPoint* anEnd, int aSize) const;
    bool isPointOnLabel(const QPoint& aPoint) const { return theLabelRect.contains(aPoint); }

    QPoint getPos() const { return thePos; }
    QPoint getEnd1() const { return theEp1; }
    QPoint getEnd2() const { return theEp2; }
    // The arms' directions in degrees, [0, 360), counter-clockwise on the screen, 0 pointing right;
    // 0 for an arm without length.
    double getArmAngle1() const { return theArmAngle1; }
    double getArmAngle2() const { return theArmAngle2; }
    // Whether both arms have a length, so that the angle between them is defined.
    bool hasBothArms() const { return theArm1Length > 0.0 && theArm2Length > 0.0; }
    double getMarkLength() const { return theMarkLength; }
    int getSelectionSize() const { return theSelectionSize; }
    const QFont& getLabelFont() const { return theLabelFont; }
    QRect getLabelRect() const { return theLabelRect; }
    QRect getArcRect() const { return theArcRect; }
    QString getLabelText() const;
    QPoint getWing1a() const { return theWing1a; }
    QPoint getWing1b() const { return theWing1b; }
    QPoint getWing2a() const { return theWing2a; }
    QPoint getWing2b() const { return theWing2b; }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    // Places the label box, its size kept, centred below the vertex.
    void placeLabel();

    QPoint thePos;
    QPoint theEp1;
    QPoint theEp2;
    // While the whole angle moves the last mouse position; after a press on a head the end hit.
    QPoint theAnchor;
    // The point a drag moves: 0 the vertex, 1 the first arm's end, 2 the second's.
    int theNode = 0;
    bool theMoving = false;
    bool theDraggingNode = false;
    bool theChanged = false;
    double theMarkLength = 10.0;
    QFont theLabelFont;
    QRect theLabelRect;
    QRect theArcRect;
    QPoint theWing1a;
    QPoint theWing1b;
    QPoint theWing2a;
    QPoint theWing2b;
    // Across each arm, one mark length: how far the repaint area reaches around an arm's end.
    QPoint theNormal1;
    QPoint theNormal2;
    double theArmAngle1 = 0.0;
    double theArmAngle2 = 0.0;
    double theArm1Length = 0.0;
    double theArm2Length = 0.0;
    int theSelectionSize = kDefaultSelSize;
};
