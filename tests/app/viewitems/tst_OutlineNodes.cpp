// Node operations of the outline shared by masks and animation paths: insertion, appending (the
// drawing step, closing included), deletion, the control-point constraint, and installing outlines
// that come from files.
#include "OutlineTestSupport.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace OutlineTest;

namespace {

const QPoint A(10, 10), B(30, 10), C(50, 10), D(70, 10);
const QPoint N(40, 40); // where new nodes go

// Items off any canvas: the node operations need no view.
struct Outline
{
    // Points come three to a node: first control point, anchor, second control point. Without
    // states, each whole node gets a default record, so 7 points would ask for 2.
    explicit Outline(const QPolygon& aPoints = QPolygon(), const QVector<NodeState>& aStates = {})
    {
        mask.setPoints(aPoints, aStates.isEmpty() ? states(int(aPoints.size() / 3)) : aStates);
        mask.show();
    }
    // A drag step as a view would deliver it.
    bool moveTo(const QPoint& aPoint)
    {
        // No button changes but the left one is held, which is how a drag step arrives; the
        // event's acceptance afterwards is what moveTo reports.
        QMouseEvent event(QEvent::MouseMove, aPoint, aPoint, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        mask.mouseMoveOnObject(&event, aPoint);
        return event.isAccepted();
    }
    // The mask has no parent or canvas here, which is all the node operations need.
    VnScMask mask{nullptr, nullptr, "1", nullptr};
};

// One insertion: where it goes, the state it carries, whether control points are editable, and
// what the outline should hold afterwards.
struct InsertCase
{
    const char* name;
    // Any int, including negatives and values far past the end, both of which append.
    int index;
    bool selected;
    // Which part of the node is grabbed, -1 for none; the cases use 1 for the anchor and 2 for a
    // control point.
    int grabbedPart;
    bool controlsEditable;
    QPolygon anchorsAfter;
    int newIndex;
    int grabbed; // the outline's grabbed node afterwards
};

TEST(OutlineNodes, InsertPlacesSelectsAndGrabs)
{
    // In the grab cases, a grabbed anchor makes the new node the outline's grabbed node whether
    // controls are editable or not. A grabbed control point does so only when they are: part 2 at
    // index 0 gives grabbed 0 with editable controls and -1 without.
    const InsertCase cases[] = {
        {"before the first", 0, false, -1, true, QPolygon({N, A, B, C}), 0, -1},
        {"inside", 2, false, -1, true, QPolygon({A, B, N, C}), 2, -1},
        {"one past the end appends", 3, false, -1, true, QPolygon({A, B, C, N}), 3, -1},
        {"far past the end appends", 1000000000, false, -1, true, QPolygon({A, B, C, N}), 3, -1},
        {"a negative index appends", -1, false, -1, true, QPolygon({A, B, C, N}), 3, -1},
        {"selected: the only selected node", 1, true, -1, true, QPolygon({A, N, B, C}), 1, -1},
        {"grabbed anchor", 1, true, 1, true, QPolygon({A, N, B, C}), 1, 1},
        {"grabbed anchor without editable controls", 3, true, 1, false, QPolygon({A, B, C, N}), 3, 3},
        {"grabbed control point", 0, true, 2, true, QPolygon({N, A, B, C}), 0, 0},
        {"a control point is not grabbed without editable controls", 0, true, 2, false, QPolygon({N, A, B, C}), 0, -1},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // states(3, {2}) starts with node 2, anchor C, selected, which is the selection checked at
        // the end.
        Outline o(straight({A, B, C}), states(3, {2}));
        o.mask.setControlsEditable(c.controlsEditable);
        NodeState state;
        state.selected = c.selected;
        state.grabbedPart = c.grabbedPart;
        state.kind = NodeCorner;
        // VnScNode(N, N, N) has both control points on its anchor.
        o.mask.insertNode(VnScNode(N, N, N), c.index, state);

        EXPECT_EQ(anchors(o.mask), c.anchorsAfter);
        ASSERT_EQ(o.mask.getNodeStates().size(), 4);
        EXPECT_EQ(o.mask.getNodeStates()[c.newIndex].kind, NodeCorner);
        EXPECT_EQ(o.mask.getGrabbedNode(), c.grabbed);
        EXPECT_TRUE(o.mask.isBeingChanged());
        // The node that was selected before stays so unless the new one is selected.
        const int before = c.newIndex <= 2 ? 3 : 2;
        // A selected new node replaces the old selection rather than joining it.
        EXPECT_EQ(o.mask.getSelectedNodes(), c.selected ? QList<int>{c.newIndex} : QList<int>{before});
    }
}

TEST(OutlineNodes, InsertTakesRelativeNodesAsOffsets)
{
    Outline o(straight({A}));
    VnScNode node(N - QPoint(5, 0), N, N + QPoint(5, 0));
    // setRelative(true) rewrites the control points as offsets from the anchor, here (-5, 0) and
    // (5, 0).
    node.setRelative(true);
    EXPECT_EQ(node.first(), QPoint(-5, 0));
    node.setRelative(true); // already relative: no second shift
    EXPECT_EQ(node.second(), QPoint(5, 0));

    // Index -1 appends after A, at index 1, and the insert turns the offsets back into positions
    // around N.
    o.mask.insertNode(node, -1, NodeState());
    EXPECT_EQ(o.mask.getNode(1).first(), N - QPoint(5, 0));
    EXPECT_EQ(o.mask.getNode(1).anchor(), N);
    EXPECT_EQ(o.mask.getNode(1).second(), N + QPoint(5, 0));
    EXPECT_FALSE(o.mask.getNode(1).isRelative());
}

// One append: the outline before it, where the pointer is, which end grows, and the single node
// that ends up selected and grabbed.
struct AppendCase
{
    const char* name;
    QPolygon start;
    bool closed;
    QPoint at;
    // True grows after the last node, false before the first.
    bool atEnd;
    QPolygon anchorsAfter;
    bool closedAfter;
    int selected;    // the only selected node
    int grabbedPart; // of that node
    int kind;        // of that node
};

TEST(OutlineNodes, AppendAddsAtEitherEndOrClosesOnTheOther)
{
    const QPoint nearA = A + QPoint(2, -2); // 8 squared from A: within the mask's radius of 3
    // (0, 3) is 9 squared, exactly the radius, and still counts as on the node.
    const QPoint nearC = C + QPoint(0, 3);
    // A new node is grabbed by its second control point at the end and by its first at the start,
    // and it is symmetric. Closing grabs the node closed onto, by its first control point for node
    // 0 and its second for node 2, and makes it smooth. Only the node at the opposite end closes;
    // 4 pixels away is 16 squared, past 9.
    const AppendCase cases[] = {
        {"first node", QPolygon(), false, N, true, QPolygon({N}), false, 0, 2, NodeSymmetric},
        {"at the end", straight({A, B, C}), false, N, true, QPolygon({A, B, C, N}), false, 3, 2, NodeSymmetric},
        {"at the start", straight({A, B, C}), false, N, false, QPolygon({N, A, B, C}), false, 0, 0, NodeSymmetric},
        {"at the end onto the first node closes", straight({A, B, C}), false, nearA, true, QPolygon({A, B, C}), true, 0,
         0, NodeSmooth},
        {"at the start onto the last node closes", straight({A, B, C}), false, nearC, false, QPolygon({A, B, C}), true,
         2, 2, NodeSmooth},
        {"at the end onto the last node adds", straight({A, B, C}), false, nearC, true, QPolygon({A, B, C, nearC}),
         false, 3, 2, NodeSymmetric},
        {"a closed outline only grows", straight({A, B, C}), true, nearA, true, QPolygon({A, B, C, nearA}), true, 3, 2,
         NodeSymmetric},
        {"4 pixels away is not on the node", straight({A, B, C}), false, A + QPoint(4, 0), true,
         QPolygon({A, B, C, A + QPoint(4, 0)}), false, 3, 2, NodeSymmetric},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Node 1 starts selected; after each append the only selected node is the new or
        // closed-onto one, so the old selection is dropped.
        Outline o(c.start, states(int(c.start.size() / 3), {1}));
        // A closed outline never closes again; it only grows.
        o.mask.setClosed(c.closed);
        o.mask.appendNode(c.at, c.atEnd);

        EXPECT_EQ(anchors(o.mask), c.anchorsAfter);
        EXPECT_EQ(o.mask.isClosed(), c.closedAfter);
        EXPECT_EQ(o.mask.getSelectedNodes(), QList<int>{c.selected});
        EXPECT_EQ(o.mask.getGrabbedNode(), c.selected);
        const NodeState& state = o.mask.getNodeStates()[c.selected];
        EXPECT_EQ(state.grabbedPart, c.grabbedPart);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_TRUE(o.mask.isBeingChanged());
    }
}

TEST(OutlineNodes, ClosingPullsTheEndTangentTowardsThePointer)
{
    // The first node has a tangent of length 5; closing onto it puts its first control point on
    // the pointer and turns the second to the far side at its old length.
    QPolygon points = straight({A, B, C});
    // points[2] is node 0's second control point, 5 below A.
    points[2] = A + QPoint(0, 5);
    Outline o(points);
    // Two left of A is 4 squared, within the radius, so this append closes onto node 0.
    const QPoint at = A + QPoint(-2, 0);
    o.mask.appendNode(at, true);
    ASSERT_TRUE(o.mask.isClosed());
    EXPECT_EQ(o.mask.getNode(0).first(), at);
    // Traced: the pointer lies left of A, so the far side is to the right, and the old tangent
    // length 5 puts the second control point at A + (5, 0).
    EXPECT_EQ(o.mask.getNode(0).second(), A + QPoint(5, 0));
}

TEST(OutlineNodes, ADrawnNodePullsOutASymmetricTangent)
{
    // The drawing step: append, then drag the grabbed outgoing control point.
    Outline o(straight({A, B}));
    // Appending at the end makes node 2, symmetric, with its second control point grabbed, as the
    // append cases show.
    o.mask.appendNode(N, true);
    EXPECT_TRUE(o.moveTo(N + QPoint(6, -2)));
    const VnScNode node = o.mask.getNode(2);
    EXPECT_EQ(node.anchor(), N);
    EXPECT_EQ(node.second(), N + QPoint(6, -2));
    // Symmetric mirrors the dragged offset (6, -2) through the anchor.
    EXPECT_EQ(node.first(), N - QPoint(6, -2));
}

// selected lists the nodes to select and then delete; kindsAfter tells, by kind, which states
// survive.
struct DeleteCase
{
    const char* name;
    std::initializer_list<int> selected;
    QPolygon anchorsAfter;
    QVector<int> kindsAfter;
};

TEST(OutlineNodes, DeleteSelectedRemovesThoseNodesAndTheirStates)
{
    // Each node's kind tells its state apart.
    const DeleteCase cases[] = {
        {"none", {}, QPolygon({A, B, C, D}), {0, 1, 2, 0}},
        {"one", {1}, QPolygon({A, C, D}), {0, 2, 0}},
        {"neighbours", {1, 2}, QPolygon({A, D}), {0, 0}},
        {"first and last", {0, 3}, QPolygon({B, C}), {1, 2}},
        {"all", {0, 1, 2, 3}, QPolygon(), {}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<NodeState> s = states(4, c.selected);
        // The two corner nodes share a kind but sit at opposite ends, so the remaining kinds still
        // show which states were kept.
        s[0].kind = NodeCorner;
        s[1].kind = NodeSmooth;
        s[2].kind = NodeSymmetric;
        s[3].kind = NodeCorner;
        Outline o(straight({A, B, C, D}), s);
        o.mask.deleteSelectedNodes();
        EXPECT_EQ(anchors(o.mask), c.anchorsAfter);
        QVector<int> kinds;
        for (const NodeState& state : o.mask.getNodeStates())
            kinds << state.kind;
        EXPECT_EQ(kinds, c.kindsAfter);
        // Deleting leaves nothing selected, including when nothing was selected.
        EXPECT_TRUE(o.mask.getSelectedNodes().isEmpty());
    }
}

TEST(OutlineNodes, IndicesOutsideTheOutlineAreIgnored)
{
    Outline o(straight({A, B}));
    // Just below zero, just past the end, and both far extremes of int.
    for (int index : {-1, 2, 1000000000, -1000000000}) {
        SCOPED_TRACE(index);
        o.mask.deleteNode(index);
        o.mask.setNode(index, straight({N}));
        o.mask.setNodeSelected(index, true);
        o.mask.moveFirstControl(index, N, false);
        o.mask.moveSecondControl(index, N, true);
        // An index outside the outline gives an invalid node with a null anchor, not one of the
        // stored nodes.
        EXPECT_FALSE(o.mask.getNode(index).isValid());
        EXPECT_EQ(o.mask.getNode(index).anchor(), QPoint());
    }
    EXPECT_EQ(o.mask.getPoints(), straight({A, B}));
    EXPECT_TRUE(o.mask.getSelectedNodes().isEmpty());
    // None of the ignored calls counts as a change.
    EXPECT_FALSE(o.mask.isBeingChanged());

    // A short polygon does not replace a node either.
    o.mask.setNode(1, QPolygon({N, N}));
    EXPECT_EQ(o.mask.getNode(1).anchor(), B);
    // Three points do: the middle one becomes the anchor.
    o.mask.setNode(1, QPolygon({N, N + QPoint(1, 0), N + QPoint(2, 0)}));
    EXPECT_EQ(o.mask.getNode(1).anchor(), N + QPoint(1, 0));
}

TEST(OutlineNodes, SelectionNeedsNodeEditing)
{
    Outline o(straight({A, B, C}));
    o.mask.setNodeEditing(false);
    // With node editing off the request is dropped, not remembered for later.
    o.mask.setNodeSelected(1, true);
    EXPECT_TRUE(o.mask.getSelectedNodes().isEmpty());
    o.mask.setNodeEditing(true);
    o.mask.setNodeSelected(1, true);
    // setNodeSelected adds to the selection; selectOnlyNode replaces it, and -1 clears it.
    o.mask.setNodeSelected(2, true);
    EXPECT_EQ(o.mask.getSelectedNodes(), QList<int>({1, 2}));
    o.mask.selectOnlyNode(2);
    EXPECT_EQ(o.mask.getSelectedNodes(), QList<int>({2}));
    o.mask.selectOnlyNode(-1);
    EXPECT_TRUE(o.mask.getSelectedNodes().isEmpty());
}

// moved is the control point just placed, other is the one opposite it before the constraint, and
// expected is where that one ends up; all three are offsets from the anchor.
struct ConstraintCase
{
    const char* name;
    // An int rather than a kind, so a value from a file that matches no kind can be passed.
    int kind;
    QPoint moved; // offsets from the anchor
    QPoint other;
    QPoint expected;
};

TEST(OutlineNodes, TheOtherControlPointFollowsTheNodeKind)
{
    // Smooth keeps the other point's length but puts it opposite the moved one: moved (-3, -4)
    // points along (-0.6, -0.8), so length 10 on the far side is (6, 8). Symmetric copies the
    // moved offset mirrored; corner and unknown kinds leave the other point alone. For the
    // diagonal, (3, 1) has length about 3.16, giving about -2.24 in each part, expected as -2.
    const ConstraintCase cases[] = {
        {"smooth: moved on the anchor keeps the other", NodeSmooth, {0, 0}, {3, 4}, {3, 4}},
        // On the axes one part is exactly zero, the only exact half whole coordinates can give:
        // floor(0 + 0.5) and ceil(-0 - 0.5) both keep it at 0.
        {"smooth: left of the anchor puts it right", NodeSmooth, {-4, 0}, {0, 5}, {5, 0}},
        {"smooth: right of the anchor puts it left", NodeSmooth, {4, 0}, {0, 5}, {-5, 0}},
        {"smooth: straight below, above", NodeSmooth, {0, 3}, {5, 0}, {0, -5}},
        {"smooth: straight above, below", NodeSmooth, {0, -3}, {5, 0}, {0, 5}},
        {"smooth: up-left quadrant", NodeSmooth, {-3, -4}, {0, 10}, {6, 8}},
        {"smooth: down-right quadrant", NodeSmooth, {3, 4}, {0, 10}, {-6, -8}},
        {"smooth: up-right quadrant", NodeSmooth, {3, -4}, {10, 0}, {-6, 8}},
        {"smooth: down-left quadrant", NodeSmooth, {-3, 4}, {10, 0}, {6, -8}},
        // Lengths that are not whole: to the left each part rounds half up, to the right half down.
        {"smooth: length 2.24 to the left", NodeSmooth, {-7, 0}, {1, 2}, {2, 0}},
        {"smooth: length 2.83 to the right", NodeSmooth, {7, 0}, {2, 2}, {-3, 0}},
        {"smooth: length 2.83 downwards", NodeSmooth, {0, 7}, {2, 2}, {0, -3}},
        {"smooth: a diagonal, length 3.16", NodeSmooth, {1, 1}, {3, 1}, {-2, -2}},
        {"smooth: the same diagonal, to the left", NodeSmooth, {-1, -1}, {3, 1}, {2, 2}},
        {"smooth: a zero length stays on the anchor", NodeSmooth, {5, 5}, {0, 0}, {0, 0}},
        {"symmetric: the mirror image", NodeSymmetric, {3, -2}, {9, 9}, {-3, 2}},
        {"symmetric: on the anchor", NodeSymmetric, {0, 0}, {9, 9}, {0, 0}},
        {"corner: untouched", NodeCorner, {3, -2}, {9, 9}, {9, 9}},
        {"an unknown kind from a file: untouched", 7, {3, -2}, {9, 9}, {9, 9}},
    };
    // A non-zero anchor makes the absolute call below differ from the relative one.
    const QPoint anchor(100, 50);
    for (const ConstraintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Absolute: all three points are given on the canvas and the result comes back on the
        // canvas.
        EXPECT_EQ(VnScNodeOutline::constrainControl(anchor + c.moved, anchor, anchor + c.other, c.kind, false),
                  anchor + c.expected);
        // Relative: the same numbers are taken as offsets and the result is an offset, so no
        // anchor is added.
        EXPECT_EQ(VnScNodeOutline::constrainControl(c.moved, anchor, c.other, c.kind, true), c.expected);
    }
}

TEST(OutlineNodes, MovingAControlPointTurnsTheOtherOne)
{
    // Node 0: first control 10 left of the anchor, second 10 right; smooth.
    QPolygon points = straight({A, B});
    points[0] = A - QPoint(10, 0);
    points[2] = A + QPoint(10, 0);
    Outline o(points);

    // Moved to length 5 along (-3, 4): the second control point keeps its length 10 and turns to
    // (6, -8).
    o.mask.moveFirstControl(0, A + QPoint(-3, 4), false);
    EXPECT_EQ(o.mask.getNode(0).first(), A + QPoint(-3, 4));
    EXPECT_EQ(o.mask.getNode(0).second(), A + QPoint(6, -8));
    EXPECT_TRUE(o.mask.isBeingChanged());

    // Relative: an offset from the anchor; the second control point is dragged to the left.
    o.mask.moveSecondControl(0, QPoint(-20, 0), true);
    EXPECT_EQ(o.mask.getNode(0).second(), A + QPoint(-20, 0));
    // The first control point, now of length 5, turns to the right of A.
    EXPECT_EQ(o.mask.getNode(0).first(), A + QPoint(5, 0));
}

TEST(OutlineNodes, StoredStatesAreThreeBytesANode)
{
    // Node 0 is selected and gets a grab and a symmetric kind below, to show which fields reach
    // the bytes.
    QVector<NodeState> stored = states(2, {0});
    stored[0].grabbedPart = 1;
    stored[0].kind = NodeSymmetric;
    const QByteArray bytes = VnScNodeOutline::nodesToByteArray(stored);
    // Neither the selection nor the grab is kept.
    EXPECT_EQ(bytes, QByteArray::fromHex("ff0002ff0001"));

    // Three bytes a node, so 7 bytes make 2 nodes and the last byte is dropped.
    const QVector<NodeState> read = VnScNodeOutline::byteArrayToNodes(QByteArray::fromHex("ff0102050000ff"));
    ASSERT_EQ(read.size(), 2); // the seventh byte makes no node
    // Reading takes the selection and the grabbed part from the bytes, so a read node can come
    // back selected or grabbed although writing keeps neither.
    EXPECT_EQ(read[0].grabbedPart, -1);
    EXPECT_TRUE(read[0].selected);
    EXPECT_EQ(read[0].kind, NodeSymmetric);
    EXPECT_EQ(read[1].grabbedPart, 5);
    EXPECT_FALSE(read[1].selected);
    EXPECT_EQ(read[1].kind, NodeCorner);
    // Two bytes, fewer than one record, give no states at all.
    EXPECT_TRUE(VnScNodeOutline::byteArrayToNodes(QByteArray("\xff\x00", 2)).isEmpty());
}

// Counts only: stored points, stored states, and the whole nodes expected after installing.
struct InstallCase
{
    const char* name;
    int points;
    int states;
    int nodes;
};

// Outlines from files need not agree with themselves: an install keeps whole nodes and one state
// each, and nothing reads past the ends afterwards (AddressSanitizer watches).
TEST(OutlineNodes, ADamagedOutlineInstallsAsWholeNodes)
{
    // Whole nodes are the point count divided by three, rounded down: 7 points make 2 and 2 points
    // make none. The state count never changes that.
    const InstallCase cases[] = {
        {"points not a multiple of three", 7, 2, 2}, {"fewer states than nodes", 9, 1, 3}, {"no states", 6, 0, 2},
        {"more states than nodes", 3, 5, 1},         {"a partial node only", 2, 4, 0},     {"nothing", 0, 3, 0},
    };
    const QPoint offset(5, 7);
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        QPolygon points;
        for (int i = 0; i < c.points; ++i)
            points << QPoint(20 + 10 * i, 20 + (i % 3) * 10);
        // Every stored state is selected, grabbed and a corner, unlike the default record, so
        // defaults show which nodes got no stored state.
        QVector<NodeState> stored(c.states);
        for (NodeState& state : stored) {
            state.selected = true;
            state.grabbedPart = 1;
            state.kind = NodeCorner;
        }

        VnScMask mask(nullptr, nullptr, "1", nullptr);
        VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
        // The mask takes an offset with its points, and its anchors come out shifted by it; the
        // animation path keeps the points as given.
        mask.setGeometry(offset, points, stored);
        path.setPoints(points, stored);
        if (c.nodes > 0) {
            EXPECT_EQ(mask.getNode(0).anchor(), points[1] + offset);
            EXPECT_EQ(path.getNode(0).anchor(), points[1]);
        }
        // Both kinds of outline go through the same calls through their common base.
        for (VnScNodeOutline* outline : {static_cast<VnScNodeOutline*>(&mask), static_cast<VnScNodeOutline*>(&path)}) {
            outline->show();
            ASSERT_EQ(outline->nodeCount(), c.nodes);
            ASSERT_EQ(outline->getPoints().size(), 3 * c.nodes);
            ASSERT_EQ(outline->getNodeStates().size(), c.nodes);
            // Nodes past the stored states get the default record.
            for (int i = std::min(c.states, c.nodes); i < c.nodes; ++i) {
                EXPECT_FALSE(outline->getNodeStates()[i].selected);
                EXPECT_EQ(outline->getNodeStates()[i].kind, NodeSmooth);
                EXPECT_EQ(outline->getNodeStates()[i].grabbedPart, -1);
            }
            // Every reader and editor over the installed outline.
            for (int i = -1; i <= c.nodes + 1; ++i)
                outline->getNode(i);
            int which = -1;
            outline->controlAt(QPoint(20, 20), which);
            outline->nodeAt(QPoint(50, 30));
            outline->setClosed(true);
            outline->isPointOnObject(QPoint(40, 25), nullptr, 4);
            outline->areaPoints();
            // The results go unchecked; these calls only have to stay inside the installed points
            // and states.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            outline->mousePressOnObject(&press, QPoint(20, 20));
            outline->mouseMoveOnObject(&press, QPoint(24, 22));
            outline->mouseReleaseOnObject(&press, QPoint(24, 22));
            outline->setActive(true);
            render(*outline, QSize(120, 60));
            // Deleting and appending come last, so they run on an outline the calls above have
            // already altered.
            outline->deleteSelectedNodes();
            outline->appendNode(QPoint(90, 40), false);
        }
    }
}

} // namespace
