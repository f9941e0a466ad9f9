#pragma once

#include <QByteArray>
#include <QPoint>
#include <QVector>

// How a node's two control points move together.
enum NodeKind
{
    NodeCorner = 0,   // independent
    NodeSmooth = 1,   // moving one turns the other to the far side of the anchor, keeping its distance
    NodeSymmetric = 2 // the other becomes the mirror image of the moved one through the anchor
};

// The editing state of one node of an outline.
struct NodeState
{
    bool selected = false;
    int kind = NodeSmooth;
    int grabbedPart = -1; // -1 nothing, 0 first control point, 1 anchor, 2 second control point
};

// One node of an outline as a value: its first control point, anchor and second control point.
// Relative nodes hold the control points as offsets from the anchor.
class VnScNode
{
public:
    VnScNode() = default;
    VnScNode(const QPoint& aFirst, const QPoint& anAnchor, const QPoint& aSecond, int aKind = NodeSmooth)
        : theFirst(aFirst), theAnchor(anAnchor), theSecond(aSecond), theKind(aKind), theValid(true)
    {
    }

    const QPoint& first() const { return theFirst; }
    const QPoint& anchor() const { return theAnchor; }
    const QPoint& second() const { return theSecond; }
    int kind() const { return theKind; }
    bool isValid() const { return theValid; }
    bool isRelative() const { return theRelative; }
    // Control points in the node's current form (offsets when relative).
    void setFirst(const QPoint& aPoint) { theFirst = aPoint; }
    void setSecond(const QPoint& aPoint) { theSecond = aPoint; }
    // Turns the control points into offsets from the anchor or back; the current form stays.
    void setRelative(bool aRelative)
    {
        if (aRelative == theRelative)
            return;
        const QPoint shift = aRelative ? -theAnchor : theAnchor;
        theFirst += shift;
        theSecond += shift;
        theRelative = aRelative;
    }

private:
    QPoint theFirst;
    QPoint theAnchor;
    QPoint theSecond;
    int theKind = NodeSmooth;
    bool theValid = false;
    bool theRelative = false;
};

// What every outline of nodes shares to the pixel: how a node's control points move together and
// the stored form of the node states. Mask outlines, animation paths and regions all keep them.
namespace VnScNodeRules {

// The other control point of a node after one was moved: anAnchor + the turned offset for a
// smooth node, the mirror image for a symmetric one, anOther unchanged for a corner. With
// aRelative the points are offsets from the anchor, and so is the result. A smooth node keeps the
// other point's length in whole pixels; a moved point on the anchor leaves it where it is.
QPoint coupledControl(const QPoint& aMoved, const QPoint& anAnchor, const QPoint& anOther, int aKind, bool aRelative);

// The stored form of node states: three bytes a node (grabbed part -1, not selected, kind): a
// stored outline never keeps a selection or a grab.
QByteArray encodeNodeStates(const QVector<NodeState>& aStates);
// One state per three bytes (grabbed part as a signed byte, selected, kind); a byte count that is
// not a multiple of three drops the rest.
QVector<NodeState> decodeNodeStates(const QByteArray& aBytes);

} // namespace VnScNodeRules
