#pragma once

#include <QPoint>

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
