#pragma once

#include "VnScEditor.h" // the object header keeps a guarded pointer to the view
#include "VnScNode.h"
#include "VnScObject.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QVector>

#include <vector>

class QPainter;

// An outline of cubic Bezier segments through nodes that the user selects, drags and reshapes: the
// one node machinery of masks and animation paths, which add their type, drawing and drag.
//
// Node i owns three consecutive points: 3i its first control point, 3i + 1 its anchor, 3i + 2 its
// second control point. Segment i runs anchor i -> second control i -> first control i + 1 ->
// anchor i + 1; a closed outline adds the segment from the last anchor back to the first. Each
// node has a NodeState, and there is always exactly one state per node: every install of points
// and states cuts the points to whole nodes and gives nodes without a state the default record,
// because stored outlines need not agree with themselves.
//
// Handles and the node hit radius keep their screen size when the view zooms out and their canvas
// size (6 and 3) when it zooms in; the label font does the same. Every change of the outline
// repaints the old and the new area.
class VnScNodeOutline : public VnScObject
{
public:
    VnScNodeOutline(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScNodeOutline() override;

    // --- nodes -------------------------------------------------------------------------------------
    int nodeCount() const { return int(thePoints.size() / 3); }
    const QPolygon& getPoints() const { return thePoints; }
    const QVector<NodeState>& getNodeStates() const { return theNodeStates; }
    // An index without a whole node gives an invalid node at (0, 0).
    VnScNode getNode(int anIndex) const;
    // Replaces the three points of node anIndex; other indices and short polygons are ignored.
    void setNode(int anIndex, const QPolygon& aPoints);
    // Inserts before node anIndex, or appends for an index outside the outline. A selected state
    // selects the new node alone; a grabbed part grabs it (control points only while controls are
    // editable).
    void insertNode(const VnScNode& aNode, int anIndex, NodeState aState);
    // The drawing step: a new selected node at aPoint after the last node (anAtEnd) or before the
    // first, whose outgoing control point is grabbed; on an open outline a point on the node at the
    // other end closes the outline there instead.
    void appendNode(const QPoint& aPoint, bool anAtEnd);
    void deleteNode(int anIndex);
    void deleteSelectedNodes();
    // Deselects every node but anIndex (which keeps its state); -1 deselects all.
    void selectOnlyNode(int anIndex);
    // Only while node editing is on.
    void setNodeSelected(int anIndex, bool aSelected);
    // Moves a control point to aPoint (an offset from the anchor with aRelative); a smooth or
    // symmetric node turns its other control point to match.
    void moveFirstControl(int anIndex, const QPoint& aPoint, bool aRelative);
    void moveSecondControl(int anIndex, const QPoint& aPoint, bool aRelative);
    // Installs points (each moved by anOffset) and states.
    void setGeometry(const QPoint& anOffset, const QPolygon& aPoints, const QVector<NodeState>& aStates);
    void setPoints(const QPolygon& aPoints, const QVector<NodeState>& aStates);
    // The first node whose anchor lies within the hit radius of aPoint, or -1.
    int nodeAt(const QPoint& aPoint) const;
    // The selected node whose control-point handle holds aPoint (aWhich: 0 first, 2 second), or -1
    // with aWhich -1; only while node editing is on and controls are editable.
    int controlAt(const QPoint& aPoint, int& aWhich) const;
    QList<int> getSelectedNodes() const override;

    void setNodeEditing(bool anEditing);
    bool isNodeEditing() const { return theNodeEditing; }
    void setControlsEditable(bool anEditable);
    bool areControlsEditable() const { return theControlsEditable; }
    // Also marks the outline changed.
    void setClosed(bool aClosed);
    bool isClosed() const { return theClosed; }
    virtual int getMarkedSegment() const { return theMarkedSegment; }
    int getGrabbedNode() const { return theGrabbedNode; }
    double getHandleSize() const { return theHandleSize; }
    double getHandleRadius() const { return theHandleRadius; }
    const QFont& getLabelFont() const { return theLabelFont; }
    const QRect& getLabelRect() const { return theLabelRect; }

    // The other control point of a node after one was moved: anAnchor + the turned offset for a
    // smooth node, the mirror image for a symmetric one, anOther unchanged for a corner. With
    // aRelative the points are offsets from the anchor, and so is the result.
    static QPoint constrainControl(const QPoint& aMoved, const QPoint& anAnchor, const QPoint& anOther, int aKind,
                                   bool aRelative);
    // The stored form of node states: three bytes a node (grabbed part -1, not selected, kind),
    // and back (a byte count that is not a multiple of three drops the rest).
    static QByteArray nodesToByteArray(const QVector<NodeState>& aStates);
    static QVector<NodeState> byteArrayToNodes(const QByteArray& aBytes);

    // --- the view object ---------------------------------------------------------------------------
    QPolygon areaPoints() const override;
    void adjustScale(const QTransform& aMatrix) override;
    // On a segment (within the square of side aTolerance around aPoint; aSegment receives its
    // index), on the closing segment, or inside a closed outline of two nodes or more.
    bool isPointOnObject(const QPoint& aPoint, int* aSegment, int aTolerance) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    bool isBeingChanged() override { return theChanged; }
    void updateLabel() override;

protected:
    // The node hit radius in canvas units.
    virtual double nodeRadius() const { return theHandleRadius; }
    // The pointer's step since the last press or drag step, which aPoint becomes.
    QPoint dragStep(const QPoint& aPoint);
    // A drag step of the grabbed node: its anchor moves every selected node, a control point moves
    // alone. False when nothing is grabbed, so the event stays unclaimed.
    bool dragGrabbedNode(const QPoint& aDelta);
    // Moves every point.
    void translateOutline(const QPoint& aDelta);
    // The node handles in device pixels, 6 x 6 at every zoom: for selected nodes the tangents and
    // filled control squares, then every anchor as a circle, filled when selected. aToDevice maps
    // canvas to device coordinates; the painter draws untransformed.
    void drawHandles(QPainter& aPainter, const QTransform& aToDevice) const;

    int theGrabbedNode = -1;
    int theMarkedSegment = -1;
    QPoint theGrabPos; // the last press on the item
    QPoint theDragPos; // the last press or drag step
    bool theNodeEditing = true;
    QFont theLabelFont;
    int theLabelPointSize;
    bool theChanged = false;
    bool theControlsEditable = true;
    bool theClosed = false;
    QRect theLabelRect;
    double theHandleSize = 6.0;
    double theHandleRadius = 3.0;

private:
    // One segment as the hit tests see it: its polyline and that polyline's bounds.
    struct Flat
    {
        QPolygon theLine;
        QRect theBox;
    };

    bool isNode(int anIndex) const { return anIndex >= 0 && anIndex < nodeCount(); }
    void install(QPolygon aPoints, QVector<NodeState> aStates);
    void moveControl(int anIndex, const QPoint& aPoint, bool aRelative, int aPart);
    // Every change of the points goes through here: the hit tests' polylines are made anew.
    void outlineChanged() { theFlat.clear(); }
    // Segments 0 .. nodes - 2, then the closing segment: flattened once per shape of the outline.
    const std::vector<Flat>& flattened() const;

    QVector<NodeState> theNodeStates;
    QPolygon thePoints;
    mutable std::vector<Flat> theFlat;
};
