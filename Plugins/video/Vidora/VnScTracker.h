#pragma once

#include "VnScObject.h"

#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QRect>

// The item the tracking tool lays over the object to follow through a clip: the search box (where
// the object is looked for in the next frame) and, inside it, the pattern, either a rectangular
// box (the patch matched from frame to frame) or a small circle with its centre. The user moves
// and resizes both before a run; the tool reads the boxes when the run starts and writes them back
// after every tracked frame.
//
// It lives on the canvas only: no kernel object, no parameters, never stored or measured. Boxes
// are in image pixels with inclusive corners. The editing operations keep the pattern inside the
// search box and the search box on the canvas; the setters take what they are given, fitting only
// the circle and the search box to each other.
class VnScTracker : public VnScObject
{
public:
    static constexpr int TrackerObjectType = 1109;

    // Nodes a press can grab: the search box corners (top-left, top-right, bottom-right,
    // bottom-left), the pattern box corners in the same order, the circle's rim.
    enum Node
    {
        NodeNone = -1,
        NodeSearchTopLeft = 0,
        NodePatternTopLeft = 4,
        NodeRim = 8
    };
    // Areas a press can grab when it hits no node.
    enum Area
    {
        AreaNone = -1,
        AreaSearch = 0,
        AreaPattern = 1
    };

    VnScTracker(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScTracker() override;

    int rtti() const override { return TrackerObjectType; }

    void resetGeometry();
    // Sets the search box, then shrinks and moves the circle into it.
    void setSearchBox(const QRect& aBox);
    void setPatternBox(const QRect& aBox);
    // Sets the circle, then grows and shifts the search box around it.
    void setMarkerCircle(double aRadius, const QPoint& aCentre);
    void setPatternRectangular(bool aRectangular);
    void setPatternHidden(bool aHidden);

    QRect searchBox() const { return theSearchBox; }
    QRect patternBox() const { return thePatternBox; }
    QPoint circleCentre() const { return theCircleCentre; }
    double circleRadius() const { return theCircleRadius; }
    bool isPatternRectangular() const { return thePatternRect; }
    bool isPatternHidden() const { return thePatternHidden; }
    int dragNode() const { return theDragNode; }
    int dragArea() const { return theDragArea; }
    const QPen& activePen() const { return thePen; }
    const QPen& fadedPen() const { return theFadedPen; }

    // --- the view object -------------------------------------------------------------------------
    QPolygon areaPoints() const override;
    // The passive state shows the colour with 30 % of its saturation; black fades to a mid grey.
    void setColor(const QColor& aColor) override;
    bool isPointOnObject(const QPoint&, int* aNode, int) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    bool isBeingChanged() override { return theChanged; }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    // The pattern's extent: the box, or the circle's bounding square truncated to whole pixels.
    QRect patternBounds() const;
    QPoint patternCentre() const;
    QSize canvasSize() const;
    int hitNode(const QPoint& aPoint) const;
    int hitArea(const QPoint& aPoint) const;
    bool moveWhole(QPoint aDelta);
    bool dragNodeTo(const QPoint& aPoint);

    int theDragNode = NodeNone;
    int theDragArea = AreaNone;
    bool theChanged = false;
    QRect thePatternBox;
    QRect theSearchBox;
    QPoint theCircleCentre;
    double theCircleRadius = 0.0;
    QPoint thePressPoint;
    QPoint theLastPoint;
    bool thePatternHidden = false;
    bool thePatternRect = true;
    QPen thePen;      // selected or active
    QPen theFadedPen; // passive
};
