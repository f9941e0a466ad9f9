// Drawing masks through the real view: clicks, free-hand strokes, closing, the rubber line and its
// Shift snapping, resuming and restarting a mask, and the ways a drawing ends.
#include "MaskTestSupport.h"

#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"

#include <QGraphicsLineItem>
#include <QTest>
#include <QToolButton>

using namespace MaskTest;

namespace {

class MaskDrawing : public MaskFixture
{
protected:
    // Node kinds as stored in "nst".
    QList<int> storedKinds(int anIndex) const
    {
        QList<int> kinds;
        // Decodes the stored bytes into node states and keeps only each node's kind.
        for (const NodeState& state : VnScManipMask::byteArrayToNodes(value(anIndex, "nst").toByteArray()))
            kinds << state.kind;
        return kinds;
    }
    // The stored outline's anchors in canvas coordinates (no region offset here).
    QPolygon storedAnchors(int anIndex) const
    {
        const QPolygon points = value(anIndex, "pts").value<QPolygon>();
        const QPoint pos = value(anIndex, "pos").toPoint();
        QPolygon result;
        // Points are stored in groups of three per node. The loop takes the middle one of each
        // group as the anchor and adds "pos" to make it absolute.
        for (int i = 1; i < points.size(); i += 3)
            result << points[i] + pos;
        return result;
    }
};

TEST_F(MaskDrawing, FirstClickCreatesOneNodeMaskThatOneUndoRemoves)
{
    VnScManipulator::theLastUsedValueName = QStringLiteral("Area");
    // A click is a press and a release at one point, and it makes mask 1 with a single node there.
    click({20, 30});

    VnScMask* mask = item(1);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(anchors(mask), QPolygon({QPoint(20, 30)}));
    EXPECT_EQ(view.getCurrentTrack(), mask);
    EXPECT_EQ(stack.count(), 1) << "the new mask is one undo step";
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(20, 30));
    // With one node, all three stored points coincide with "pos", so relative to it they are all
    // (0, 0).
    EXPECT_EQ(value(1, "pts").value<QPolygon>(), QPolygon(3)) << text(value(1, "pts").value<QPolygon>());
    EXPECT_FALSE(value(1, "cl").toBool());
    EXPECT_TRUE(value(1, "vis").toBool());
    EXPECT_EQ(value(1, "dispv").toString(), QStringLiteral("Area"));
    EXPECT_EQ(value(1, "col").value<QColor>(), w.gridColor);
    EXPECT_EQ(storedKinds(1), QList<int>({NodeSymmetric}));
    // Drawing goes on: the rubber line follows the pointer from the new node.
    EXPECT_FALSE(tool.isDrawingFinished());
    ASSERT_NE(tool.getRubberLine(), nullptr);
    EXPECT_EQ(view.getMouseGrabber(), &tool);

    // Undoing the creation also ends the drawing: the rubber line goes and the view's mouse grab
    // is released.
    stack.undo();
    EXPECT_EQ(item(1), nullptr);
    EXPECT_EQ(object(1), nullptr);
    EXPECT_EQ(tool.getRubberLine(), nullptr);
    EXPECT_EQ(view.getMouseGrabber(), nullptr);
    EXPECT_TRUE(tool.isDrawingFinished());
}

TEST_F(MaskDrawing, FreehandStrokeAddsNodeSixPixelsFromTheEndNode)
{
    // A new node is added once the pointer is 6 pixels or more from the end node. The offset (4,
    // 4) is about 5.66 away and adds none; (4, 5) is about 6.40 away and adds one.
    const struct
    {
        const char* name;
        QPoint offset; // from the first node
        int nodes;
    } cases[] = {
        {"5 right", {5, 0}, 1}, {"6 right", {6, 0}, 2}, {"6 up", {0, -6}, 2},
        {"4, 4", {4, 4}, 1},    {"4, 5", {4, 5}, 2},    {"6 left", {-6, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        press({40, 40});
        move(QPoint(40, 40) + c.offset);
        EXPECT_EQ(item(1)->nodeCount(), c.nodes);
        release(QPoint(40, 40) + c.offset);
        EXPECT_EQ(value(1, "pts").value<QPolygon>().size(), 3 * c.nodes) << "the release commits the stroke";
    }

    // Each node is the start of the next step.
    w.reset();
    press({40, 40});
    // From (40, 40), (46, 40) is 6 away and adds a node, and (50, 40) is only 4 from it. (52, 40)
    // is 6 away and adds one, (52, 45) is 5 from there, and (52, 47) is 7 away and adds the last.
    for (const QPoint& point : {QPoint(46, 40), QPoint(50, 40), QPoint(52, 40), QPoint(52, 45), QPoint(52, 47)})
        move(point);
    EXPECT_EQ(anchors(item(1)), QPolygon({QPoint(40, 40), QPoint(46, 40), QPoint(52, 40), QPoint(52, 47)}));
    release({52, 47});
}

TEST_F(MaskDrawing, StrokeOntoTheFirstNodeClosesAndEndsTheDrawing)
{
    press({20, 20});
    // The last point (21, 22) is about 2.24 pixels from the first node (20, 20). That is close
    // enough to close the outline during the move itself, before the release.
    for (const QPoint& point : {QPoint(50, 20), QPoint(50, 50), QPoint(20, 50), QPoint(21, 22)})
        move(point);
    EXPECT_TRUE(tool.isDrawingFinished());
    EXPECT_EQ(tool.getDrawnMask(), nullptr);
    release({21, 22});

    EXPECT_EQ(item(1)->nodeCount(), 4) << "closing adds no node";
    EXPECT_TRUE(value(1, "cl").toBool());
    EXPECT_EQ(storedAnchors(1), QPolygon({QPoint(20, 20), QPoint(50, 20), QPoint(50, 50), QPoint(20, 50)}));
    // The node it closed on turns smooth, pulled towards the pointer.
    EXPECT_EQ(storedKinds(1), QList<int>({NodeSmooth, NodeSymmetric, NodeSymmetric, NodeSymmetric}));
    EXPECT_EQ(tool.getRubberLine(), nullptr);
}

TEST_F(MaskDrawing, ClickOnTheOtherEndNodeClosesTheMask)
{
    for (const QPoint& point : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60)})
        click(point);
    click({21, 18}); // within 3 pixels of the first node

    EXPECT_TRUE(tool.isDrawingFinished());
    EXPECT_EQ(item(1)->nodeCount(), 3);
    EXPECT_TRUE(value(1, "cl").toBool());
    EXPECT_EQ(storedKinds(1), QList<int>({NodeSmooth, NodeSymmetric, NodeSymmetric}));
    EXPECT_EQ(tool.getRubberLine(), nullptr) << "no rubber line once the mask is closed";

    // Four pixels away is a node of its own.
    w.reset();
    // (24, 20) is 4 pixels from the first node, outside the closing distance, so it becomes a
    // fourth node and drawing goes on.
    for (const QPoint& point : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60), QPoint(24, 20)})
        click(point);
    EXPECT_FALSE(tool.isDrawingFinished());
    EXPECT_EQ(item(1)->nodeCount(), 4);
}

TEST_F(MaskDrawing, RightClickClosesWithoutANode)
{
    for (const QPoint& point : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60)})
        click(point);
    // The right press closes the item at once and adds no node at (100, 80); the stored "cl"
    // follows only on the release.
    press({100, 80}, Qt::RightButton);
    EXPECT_TRUE(item(1)->isClosed());
    EXPECT_FALSE(value(1, "cl").toBool()) << "the kernel hears of it with the release";
    release({100, 80}, Qt::RightButton);

    EXPECT_TRUE(tool.isDrawingFinished());
    EXPECT_EQ(item(1)->nodeCount(), 3);
    EXPECT_TRUE(value(1, "cl").toBool());
    EXPECT_EQ(tool.getRubberLine(), nullptr);
}

TEST_F(MaskDrawing, LeavingTheViewClosesTheMaskBeingDrawn)
{
    click({20, 20});
    click({60, 20});
    // Leaving the view ends the drawing and closes the open two-node mask, but it commits nothing.
    leaveView();

    EXPECT_TRUE(item(1)->isClosed());
    EXPECT_TRUE(tool.isDrawingFinished());
    EXPECT_EQ(tool.getRubberLine(), nullptr);
    EXPECT_EQ(view.getMouseGrabber(), nullptr);
    EXPECT_FALSE(value(1, "cl").toBool()) << "stored with the mask's next commit";

    // Leaving while idle changes nothing.
    const int steps = stack.count();
    leaveView();
    EXPECT_EQ(stack.count(), steps);
}

TEST_F(MaskDrawing, ShiftSnapsTheRubberLineAndTheNewNode)
{
    // Each case snaps the pointer relative to the anchor (60, 45). For (100, 52) the offset (40,
    // 7) is about 10 degrees, so y snaps to 45. For (90, 62) the offset (30, 17) is about 30
    // degrees, so the diagonal keeps x and y becomes 45 + 30 = 75. For (50, 28) the offset (-10,
    // -17) is about 60 degrees, so the diagonal keeps y and x becomes 60 - 17 = 43.
    const QPoint anchor(60, 45);
    const struct
    {
        const char* name;
        QPoint pointer;
        QPoint snapped;
    } cases[] = {
        {"10 degrees: horizontal", {100, 52}, {100, 45}},
        {"80 degrees: vertical", {63, 65}, {60, 65}},
        {"30 degrees down right: diagonal keeps x", {90, 62}, {90, 75}},
        {"30 degrees down left", {30, 62}, {30, 75}},
        {"60 degrees up left: diagonal keeps y", {50, 28}, {43, 28}},
        {"60 degrees up right", {70, 28}, {77, 28}},
        {"45 degrees", {80, 65}, {80, 65}},
        {"10 degrees up left: horizontal", {20, 38}, {20, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        click(anchor);
        // (Moves that do not move are not delivered.)
        move(c.pointer + QPoint(1, 1));
        ASSERT_NE(tool.getRubberLine(), nullptr);
        // Without Shift the line's end is the raw pointer position.
        EXPECT_EQ(tool.getRubberLine()->line().p2().toPoint(), c.pointer + QPoint(1, 1))
            << "without Shift the line follows";
        move(c.pointer, Qt::ShiftModifier);
        EXPECT_EQ(tool.getRubberLine()->line().p1().toPoint(), anchor);
        EXPECT_EQ(tool.getRubberLine()->line().p2().toPoint(), c.snapped)
            << text(tool.getRubberLine()->line().p2().toPoint());
        // The Shift click adds node 1 at the snapped point, not at the pointer.
        click(c.pointer, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(anchors(item(1)).value(1), c.snapped) << text(anchors(item(1)));
    }
}

TEST_F(MaskDrawing, PressOnAnEndNodeResumesTheMaskThere)
{
    const struct
    {
        const char* name;
        QPoint pressed;
        QPolygon anchors;
    } cases[] = {
        {"last node: appends", {60, 61}, {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60), QPoint(20, 70)}},
        {"first node: prepends", {19, 20}, {QPoint(20, 70), QPoint(20, 20), QPoint(60, 20), QPoint(60, 60)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        // drawMask leaves a finished three-node mask. The press lands within a pixel of one end
        // node and resumes drawing on the same mask.
        drawMask({{20, 20}, {60, 20}, {60, 60}});
        ASSERT_TRUE(tool.isDrawingFinished());
        click(c.pressed);
        EXPECT_FALSE(tool.isDrawingFinished());
        EXPECT_EQ(item(2), nullptr) << "no new mask";
        // The next node goes after the last node or before the first, depending on which end was
        // pressed, and the stored anchors follow in the same order.
        click({20, 70});
        EXPECT_EQ(anchors(item(1)), c.anchors) << text(anchors(item(1)));
        EXPECT_EQ(storedAnchors(1), c.anchors) << text(storedAnchors(1));
    }

    // Away from the end nodes a new mask begins.
    w.reset();
    drawMask({{20, 20}, {60, 20}, {60, 60}});
    // (60, 20) is the middle node, not an end, so the press starts mask 2 and leaves mask 1's
    // three nodes alone.
    click({60, 20});
    ASSERT_NE(item(2), nullptr);
    EXPECT_EQ(view.getCurrentTrack(), item(2));
    EXPECT_EQ(item(1)->nodeCount(), 3);
}

TEST_F(MaskDrawing, ControlPressDrawsTheCurrentMaskAnew)
{
    drawMask({{20, 20}, {60, 20}, {60, 60}});
    ASSERT_TRUE(value(1, "cl").toBool());
    const int steps = stack.count();

    // A Control click replaces the current mask's outline with one node at the click and opens it.
    // It stores this in one step and creates no second mask.
    click({90, 80}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(anchors(item(1)), QPolygon({QPoint(90, 80)}));
    EXPECT_FALSE(value(1, "cl").toBool());
    EXPECT_EQ(storedAnchors(1), QPolygon({QPoint(90, 80)}));
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(item(2), nullptr);

    // Drawing then goes on from that single node.
    click({100, 60});
    EXPECT_EQ(anchors(item(1)), QPolygon({QPoint(90, 80), QPoint(100, 60)}));
}

TEST_F(MaskDrawing, ToolButtonEndsTheDrawing)
{
    click({20, 20});
    click({60, 20});
    ASSERT_FALSE(tool.isDrawingFinished());

    // The tool button finishes the drawing as it stands: nothing is closed, no node is removed,
    // and the mouse grab is released.
    tool.getToolButton()->click();
    EXPECT_TRUE(tool.isDrawingFinished());
    EXPECT_EQ(tool.getDrawnMask(), nullptr);
    EXPECT_EQ(tool.getRubberLine(), nullptr);
    EXPECT_EQ(view.getMouseGrabber(), nullptr);
    EXPECT_EQ(item(1)->nodeCount(), 2) << "the mask keeps its nodes";
    EXPECT_FALSE(item(1)->isClosed()) << "and stays open";

    // Nothing holds the mouse: another tool can take over.
    w.pointer.getToolButton()->click();
    EXPECT_EQ(view.getManipulator(), &w.pointer);
    // Back on the mask tool, a press starts a new mask.
    tool.getToolButton()->click();
    click({90, 80});
    ASSERT_NE(item(2), nullptr);
    EXPECT_EQ(anchors(item(2)), QPolygon({QPoint(90, 80)}));
}

} // namespace
