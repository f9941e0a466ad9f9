#pragma once

#include "VnScEditor.h" // VnScObject keeps a guarded pointer to the view
#include "VnScNode.h"
#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QVector>

#include <vector>

// One region on the image view: an outline of cubic Bezier segments through a list of nodes, open
// or closed, with a label above its first node showing the object's name and displayed value. The
// user selects nodes, drags anchors and control points, pulls a symmetric pair of control points
// out of an anchor with Alt and snaps control points to 45-degree directions with Shift. The region
// tool adds nodes while the user draws, reads the outline back into undo commands, and hands
// free-hand strokes to the spline fitting, which rebuilds the node list through this object.
//
// Points are absolute canvas coordinates, three a node: the control point before, the anchor and
// the control point after. Segment k runs from anchor k to anchor k+1; a closed outline adds the
// segment from the last anchor back to the first, which operations taking a segment index call -1.
class VnScRegion : public VnScObject
{
public:
    static constexpr int RegionObjectType = 1103;
    // Anchors are picked within this many canvas pixels at every zoom.
    static constexpr double kPickRadius = 3.0;

    VnScRegion(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScRegion() override;

    int rtti() const override { return RegionObjectType; }
    QPolygon areaPoints() const override;
    QList<int> getSelectedNodes() const override;
    void adjustScale(const QTransform& aMatrix) override;
    bool isPointOnObject(const QPoint& aPoint, int* aSegment, int aTolerance) override;
    bool isRectContainsObject(const QRect& aRect) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    // With Shift, a dragged control point is snapped in place: aPoint is what the drag used.
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, QPoint& aPoint);
    void moveObjectBy(const QPoint& anOffset) override;
    bool isBeingChanged() override { return theChanged; }
    void selectNodes(const QPoint& aPoint, const QSize& aSize) override;
    void updateLabel() override;
    // Reset to -1 on every release; nothing else changes it.
    virtual int getMarkedNode() const { return theMarkedNode; }

    // --- nodes -------------------------------------------------------------------------------------
    int nodeCount() const { return int(thePoints.size() / 3); }
    // A copy of node k; an invalid smooth node at (0,0) when k is not a node.
    VnScNode getNode(int anIndex) const;
    // Overwrites node k's three points (a relative node is placed at its anchor); states stay.
    void setNode(int anIndex, const VnScNode& aNode);
    // Inserts before node anIndex, or appends for an index outside the list.
    void insertNode(const VnScNode& aNode, int anIndex, NodeState aState);
    void removeNode(int anIndex);
    void removeSelectedNodes();
    void setNodeSelected(int anIndex, bool aSelected);
    // Unselects every node but aKeep (-1: every node) and drops their grabs.
    void unselectNodesExcept(int aKeep);
    // The lowest node whose anchor lies within the pick radius of aPoint, else -1.
    int getNodeAt(const QPoint& aPoint) const;
    // The selected node whose control point square holds aPoint (aPart 0 before, 2 after), else -1.
    int getHandleAt(const QPoint& aPoint, int& aPart) const;
    // Moves node k's control point; a smooth or symmetric node turns the other one to match. With
    // aRelative, aPoint is an offset from the anchor.
    void setControlBefore(int anIndex, const QPoint& aPoint, bool aRelative);
    void setControlAfter(int anIndex, const QPoint& aPoint, bool aRelative);
    // The pen's click: closes an open outline on its other end's anchor, else adds a node at aPoint
    // after the last node (anAtEnd) or before the first, grabbed by its control point on the
    // drawing side.
    void addPoint(const QPoint& aPoint, bool anAtEnd);

    // --- the whole outline ---------------------------------------------------------------------------
    void setClosed(bool aClosed);
    bool isClosed() const { return theClosed; }
    void setPoints(const QPolygon& aPoints, const QVector<NodeState>& aStates);
    // The same with points relative to anOffset, where the item itself moves: the kernel keeps a
    // region's points relative to its reference point.
    void setPoints(const QPoint& anOffset, const QPolygon& aPoints, const QVector<NodeState>& aStates);
    const QPolygon& getPoints() const { return thePoints; }
    const QVector<NodeState>& getNodeStates() const { return theNodeStates; }
    void setChanged(bool aChanged) { theChanged = aChanged; }
    // While the pencil draws, control points take no part in editing.
    void setHandlesEnabled(bool anEnabled) { theHandlesEnabled = anEnabled; }
    bool areHandlesEnabled() const { return theHandlesEnabled; }
    int getCurrentNode() const { return theCurrentNode; }
    // The outline as the hit tests see it: every segment flattened, the closing one too.
    const QPolygon& flattenedOutline() const;

    // --- label and sizes ---------------------------------------------------------------------------
    QString getLabelText() const;
    QRect getLabelRect() const { return theLabelRect; }
    const QFont& getLabelFont() const { return theLabelFont; }
    double getHandleSize() const { return theHandleSize; }
    double getOutlineWidth() const { return theDrawPen.widthF(); }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    bool isNode(int anIndex) const { return anIndex >= 0 && 3 * qsizetype(anIndex) < thePoints.size(); }
    void setControl(int anIndex, const QPoint& aPoint, bool aRelative, int aPart);
    // Every geometric change ends here: the flattened outline is taken anew when next needed.
    void outlineChanged();
    void install(const QPolygon& aPoints, const QVector<NodeState>& aStates);
    // The flattened segments: one polyline per segment, the closing one last when closed.
    const std::vector<QPolygon>& flattened() const;
    // Whether aPoint lies inside the flattened closed outline, by the even-odd rule.
    bool isInsideOutline(const QPoint& aPoint) const;

    QPolygon thePoints;
    QVector<NodeState> theNodeStates;
    int theCurrentNode = -1;
    int theMarkedNode = -1;
    QPoint theLastPos;
    QFont theLabelFont;
    double theBaseFontSize = 0.0;
    bool theChanged = false;
    bool theHandlesEnabled = true;
    bool theClosed = false;
    QRect theLabelRect;
    double theHandleSize = 6.0;

    // Kept until the geometry changes: the hit tests run over every region on each press.
    mutable std::vector<QPolygon> theFlatSegments;
    mutable QPolygon theFlatOutline; // the closed outline as one polygon, for the inside test
    mutable QRect theFlatBounds;
    mutable bool theFlatValid = false;
};
