#pragma once

#include <QColor>
#include <QObject>

class VnAxContainer;

// The animation graph's handle on one marker of its graph control: the marker's index in the
// control, its kind, position and drag state. A dragged marker's x snaps to multiples of its step,
// and every move a drag makes is reported by signalPositionChanged with the marker's stored
// position; positions set with setPosition() are not reported.
//
// A marker is idle or dragged: hitTest() starts a drag when the point is close enough, dragTo()
// moves only a dragged marker, endDrag() ends the drag. Invisible markers are never hit or moved.
class VnPlotMarker : public QObject
{
    Q_OBJECT

public:
    enum MarkerType
    {
        VerticalLine = 0,
        HorizontalLine = 1,
        Cross = 2
    };

    // Creates the marker in aControl (which must host a control): its index is the control's marker
    // count before, and it is shown at once in aColor, at (0, 0).
    VnPlotMarker(QObject* aParent, VnAxContainer* aControl, MarkerType aType, QColor aColor);

    // Places the marker without snapping and without a signal.
    void setPosition(double anX, double aY);
    // Starts dragging when (anX, aY) lies within aDx (vertical line), aDy (horizontal line) or both
    // (cross) of the marker, bounds included; true while the marker is dragged.
    bool hitTest(double anX, double aY, double aDx, double aDy);
    // Moves a dragged marker: y as given, x snapped to the step. Reports the move, except for a
    // vertical line whose x did not change. False when the marker is not visible and dragged.
    bool dragTo(double anX, double aY);
    // Ends the drag of a visible, dragged marker; false for any other.
    bool endDrag();
    // The multiple of the step nearest to anX, the lower one on a tie; anX itself without a step.
    double snapToStep(double anX) const;

    int getIndex() const { return theIndex; }
    MarkerType getType() const { return theType; }
    double getX() const { return theX; }
    double getY() const { return theY; }
    double getStep() const { return theStep; }
    // Snapping multiples for dragged positions; 0 turns snapping off.
    void setStep(double aStep) { theStep = aStep; }
    bool isVisible() const { return theVisible; }
    bool isDragging() const { return theDragging; }

signals:
    // The marker's stored position after a drag step.
    void signalPositionChanged(double& anX, double& aY);

private:
    int theIndex;
    MarkerType theType;
    VnAxContainer* theControl;
    double theX = 0.0;
    double theY = 0.0;
    QColor theColor;
    // The colour's opacity in the control.
    int theColorParam = 128;
    bool theVisible = true;
    double theStep = 0.001;
    bool theDragging = false;
};
