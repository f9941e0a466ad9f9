// Pressing, dragging and releasing masks and animation paths through the real view, as the pointer
// tool hands them the mouse.
#include "OutlineTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace OutlineTest;

namespace {

// The four corners of a 40-unit square, used as anchors throughout.
class OutlineMouse : public OutlineView
{
protected:
    const QPoint A{20, 20}, B{60, 20}, C{60, 60}, D{20, 60};
};

TEST_F(OutlineMouse, DraggingANodeMovesItAndMarksTheChangeUntilTheRelease)
{
    VnScMask* mask = tool.addMask(straight({A, B, C, D}), states(4));
    // A press on B's anchor targets the mask and selects node 1 alone. Only the move that follows
    // marks the mask as being changed.
    press(B);
    ASSERT_EQ(tool.theTarget, mask);
    EXPECT_FALSE(mask->isBeingChanged());
    EXPECT_EQ(mask->getSelectedNodes(), QList<int>{1});
    moveTo(B + QPoint(5, 3));
    EXPECT_TRUE(mask->isBeingChanged());
    release(B + QPoint(5, 3));

    EXPECT_TRUE(tool.theChangedAtRelease);
    EXPECT_FALSE(mask->isBeingChanged());
    EXPECT_EQ(mask->getGrabbedNode(), -1);
    EXPECT_EQ(anchors(*mask), QPolygon({A, B + QPoint(5, 3), C, D}));
    // A straight node's controls sit on its anchor, so the first control following the anchor
    // shows the whole node moved.
    EXPECT_EQ(mask->getNode(1).first(), B + QPoint(5, 3)); // the node moves whole

    // A press and release without a move changes nothing.
    press(C);
    release(C);
    // With no move in between, the release reports no change.
    EXPECT_FALSE(tool.theChangedAtRelease);
}

TEST_F(OutlineMouse, ShiftTogglesNodesThatThenMoveTogether)
{
    for (bool asPath : {false, true}) {
        SCOPED_TRACE(asPath ? "path" : "mask");
        VnScNodeOutline* outline = asPath ? static_cast<VnScNodeOutline*>(tool.addPath(straight({A, B, C}), states(3)))
                                          : tool.addMask(straight({A, B, C}), states(3), false);
        // A plain click on A selects node 0. Shift on C then adds node 2 instead of replacing the
        // selection.
        press(A);
        release(A);
        press(C, Qt::LeftButton, Qt::ShiftModifier);
        release(C);
        EXPECT_EQ(outline->getSelectedNodes(), QList<int>({0, 2}));
        // Dragging one selected node moves both selected anchors by (−4, 6), while B stays where
        // it was.
        drag(C, C + QPoint(-4, 6));
        EXPECT_EQ(anchors(*outline), QPolygon({A + QPoint(-4, 6), B, C + QPoint(-4, 6)}));

        // Shift on a selected node deselects it and grabs nothing.
        press(A + QPoint(-4, 6), Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(outline->getSelectedNodes(), QList<int>{2});
        EXPECT_EQ(outline->getGrabbedNode(), -1);
        release(A + QPoint(-4, 6));
        outline->hide();
    }
}

TEST_F(OutlineMouse, AltOnAMaskNodePullsOutFreshMirroredTangents)
{
    QPolygon points = straight({A, B, C});
    points[3] = B + QPoint(-10, 0); // node 1 already has tangents
    points[5] = B + QPoint(10, 0);
    VnScMask* mask = tool.addMask(points, states(3, {0}), false);

    // Alt collapses both existing tangents, at (−10, 0) and (10, 0), onto the anchor at the press
    // itself. That is why the mask already counts as changed.
    press(B, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(mask->getSelectedNodes(), QList<int>{1});
    EXPECT_EQ(mask->getNode(1).first(), B);
    EXPECT_EQ(mask->getNode(1).second(), B);
    EXPECT_TRUE(mask->isBeingChanged()); // the old tangents are gone even if no drag follows
    moveTo(B + QPoint(0, 8));
    release(B + QPoint(0, 8));

    EXPECT_EQ(mask->getNode(1).anchor(), B);
    EXPECT_EQ(mask->getNode(1).second(), B + QPoint(0, 8));
    // The drag set the second control to B + (0, 8), and the first mirrors it through the anchor,
    // which makes the node symmetric.
    EXPECT_EQ(mask->getNode(1).first(), B - QPoint(0, 8));
    EXPECT_EQ(mask->getNodeStates()[1].kind, NodeSymmetric);
    EXPECT_TRUE(tool.theChangedAtRelease);
}

TEST_F(OutlineMouse, AHandleDragTurnsTheOtherTangentUnlessAltMakesACorner)
{
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int kind;
        QPoint firstAfter; // from the anchor
    };
    // For the smooth case, dragging the second control from (10, 0) to (10, 10) turns the first
    // control to the opposite direction at its old length of 10: −(10, 10) / √200 × 10 ≈ (−7.07,
    // −7.07), which rounds to (−7, −7).
    const Case cases[] = {
        {"smooth: the other tangent turns", Qt::NoModifier, NodeSmooth, {-7, -7}},
        {"Alt: a corner, the other stays", Qt::AltModifier, NodeCorner, {-10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPolygon points = straight({A, B, C});
        points[3] = B + QPoint(-10, 0);
        points[5] = B + QPoint(10, 0);
        QVector<NodeState> s = states(3, {1});
        s[1].kind = NodeSymmetric; // a handle press makes a symmetric node smooth
        VnScMask* mask = tool.addMask(points, s, false);

        // The press lands on node 1's second control handle, so grabbedPart is 2, its index within
        // the node's three points.
        press(B + QPoint(10, 0), Qt::LeftButton, c.modifiers);
        EXPECT_EQ(mask->getGrabbedNode(), 1);
        EXPECT_EQ(mask->getNodeStates()[1].grabbedPart, 2);
        moveTo(B + QPoint(10, 10));
        release(B + QPoint(10, 10));
        EXPECT_EQ(mask->getNodeStates()[1].kind, c.kind);
        EXPECT_EQ(mask->getNode(1).second(), B + QPoint(10, 10));
        EXPECT_EQ(mask->getNode(1).first(), B + c.firstAfter);
        EXPECT_EQ(mask->getNode(1).anchor(), B);
        mask->hide();
    }
}

TEST_F(OutlineMouse, APathPullsOutNoTangents)
{
    VnScAnimPath* path = tool.addPath(straight({A, B, C}), states(3));
    // With Alt on a path, the node moves whole: all three of its points follow the drag.
    drag(B, B + QPoint(6, 0), Qt::AltModifier);
    EXPECT_EQ(path->getNode(1).first(), B + QPoint(6, 0));
    EXPECT_EQ(path->getNode(1).anchor(), B + QPoint(6, 0));
    EXPECT_EQ(path->getNode(1).second(), B + QPoint(6, 0));
    // Nor are its control handles ever grabbed.
    int which = 0;
    EXPECT_EQ(path->controlAt(B + QPoint(6, 0), which), -1);
}

TEST_F(OutlineMouse, TheRightButtonDeselectsAllAndOtherButtonsPass)
{
    VnScMask* mask = tool.addMask(straight({A, B, C}), states(3, {0, 2}), false);
    // The middle button leaves the press untargeted and the selection untouched.
    press(B, Qt::MiddleButton);
    EXPECT_EQ(tool.theTarget, nullptr);
    EXPECT_EQ(mask->getSelectedNodes(), QList<int>({0, 2}));
    release(B, Qt::MiddleButton);

    // The right button targets the mask but clears every selected node.
    press(B, Qt::RightButton);
    EXPECT_EQ(tool.theTarget, mask);
    EXPECT_TRUE(mask->getSelectedNodes().isEmpty());
    release(B, Qt::RightButton);
}

TEST_F(OutlineMouse, DraggingAPathsCurveMovesNothing)
{
    VnScAnimPath* path = tool.addPath(straight({A, B, C}), states(3, {1}));
    const QPoint onCurve = (A + B) / 2;
    // A press on the curve between nodes clears the selection. The move that follows is recorded
    // as unclaimed, so the path keeps its points.
    press(onCurve);
    ASSERT_EQ(tool.theTarget, path); // the press is the path's: it deselects
    EXPECT_TRUE(path->getSelectedNodes().isEmpty());
    moveTo(onCurve + QPoint(5, 5));
    release(onCurve + QPoint(5, 5));
    EXPECT_EQ(tool.theMovesClaimed, QList<bool>{false});
    EXPECT_FALSE(tool.theChangedAtRelease);
    EXPECT_EQ(path->getPoints(), straight({A, B, C}));
}

TEST_F(OutlineMouse, AMaskDraggedAwayFromItsNodesMovesWhole)
{
    VnScMask* mask = tool.addMask(straight({A, B, C, D}), states(4, {2}));
    for (bool onEdge : {false, true}) {
        SCOPED_TRACE(onEdge ? "on an edge" : "inside");
        const QPolygon before = mask->getPoints();
        // before[4] and before[7] are the anchors B and C, so their midpoint lies on the right
        // edge. before[1] + (20, 20) is the square's centre, (40, 40).
        const QPoint grip = onEdge ? (before[4] + before[7]) / 2 : before[1] + QPoint(20, 20);
        drag(grip, grip + QPoint(7, -4));
        EXPECT_EQ(tool.theMovesClaimed, QList<bool>{true});
        EXPECT_TRUE(tool.theChangedAtRelease);
        // Every point shifts by the drag, and the node selection is cleared.
        EXPECT_EQ(mask->getPoints(), before.translated(7, -4));
        EXPECT_TRUE(mask->getSelectedNodes().isEmpty());
    }
    // Outside it the press is not the mask's.
    press(QPoint(150, 120));
    EXPECT_EQ(tool.theTarget, nullptr);
    release(QPoint(150, 120));
}

TEST_F(OutlineMouse, ZoomedInNodesAreHitAtTheirCanvasRadius)
{
    // At zoom 4 a path's node is hit within 3 canvas units (12 screen pixels) of its anchor, and
    // the drag moves it in canvas units.
    VnScAnimPath* path = tool.addPath(straight({A, B}), states(2));
    setZoom(4.0);
    // At zoom 4 the press 3 units from B still lands on node 1. The move to B + (5, 2) is a drag
    // of (2, 2), and that is how far the anchor moves.
    press(B + QPoint(3, 0));
    EXPECT_EQ(path->getSelectedNodes(), QList<int>{1});
    moveTo(B + QPoint(5, 2));
    release(B + QPoint(5, 2));
    EXPECT_EQ(path->getNode(1).anchor(), B + QPoint(2, 2));

    // A + (4, 0) is 4 units from the anchor, which is beyond the radius of 3, but it lies on
    // segment A–B. So the press targets the path and selects no node.
    press(A + QPoint(4, 0));
    EXPECT_EQ(tool.theTarget, path);                 // on the segment
    EXPECT_TRUE(path->getSelectedNodes().isEmpty()); // but not on the node
    release(A + QPoint(4, 0));
}

TEST_F(OutlineMouse, AHiddenItemTakesNoPress)
{
    VnScMask* mask = tool.addMask(straight({A, B, C}), states(3));
    mask->hide();
    // The hidden mask does not become the target, and its selection stays empty.
    press(B);
    EXPECT_EQ(tool.theTarget, nullptr);
    release(B);
    EXPECT_TRUE(mask->getSelectedNodes().isEmpty());
}

} // namespace
