// The region item on its own: its node list, how control points move together, the pen's clicks,
// hit tests, sizes across zooms and the mouse.
#include "MyQCanvas.h"
#include "VnScEditor.h"
#include "VnScRegion.h"

#include <QMouseEvent>
#include <QTransform>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QPoint& aPoint, std::ostream* aStream)
{
    *aStream << "(" << aPoint.x() << "," << aPoint.y() << ")";
}

namespace {

// A mouse event at aPoint; the item reads the button and the modifiers.
struct RegionMouse
{
    RegionMouse(QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
                Qt::MouseButton aButton = Qt::LeftButton)
        : event(aType, QPointF(aPoint), QPointF(aPoint), aType == QEvent::MouseMove ? Qt::NoButton : aButton,
                aType == QEvent::MouseButtonRelease ? Qt::NoButton : aButton, aModifiers)
    {
        event.setAccepted(false);
    }
    QMouseEvent event;
};

// A node whose control points lie on its anchor: a polyline corner.
QPolygon regionPlainPoints(const QPolygon& anAnchors)
{
    QPolygon points;
    for (const QPoint& a : anAnchors)
        points << a << a << a;
    return points;
}

QVector<int> regionAnchorXs(const VnScRegion& aRegion)
{
    QVector<int> xs;
    for (int i = 0; i < aRegion.nodeCount(); ++i)
        xs << aRegion.getNode(i).anchor().x();
    return xs;
}

class Region : public ::testing::Test
{
protected:
    void SetUp() override { item.show(); }
    void setAnchors(const QPolygon& anAnchors, bool aClosed = false)
    {
        item.setPoints(regionPlainPoints(anAnchors), QVector<NodeState>(anAnchors.size()));
        item.setClosed(aClosed);
    }
    bool press(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
               Qt::MouseButton aButton = Qt::LeftButton)
    {
        RegionMouse m(QEvent::MouseButtonPress, aPoint, aModifiers, aButton);
        item.mousePressOnObject(&m.event, aPoint);
        return m.event.isAccepted();
    }
    QPoint move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        RegionMouse m(QEvent::MouseMove, aPoint, aModifiers);
        QPoint p = aPoint;
        item.mouseMoveOnObject(&m.event, p);
        return p;
    }
    void release(const QPoint& aPoint)
    {
        RegionMouse m(QEvent::MouseButtonRelease, aPoint);
        item.mouseReleaseOnObject(&m.event, aPoint);
    }

    MyQCanvas canvas{400, 400};
    VnScRegion item{nullptr, &canvas, "7", nullptr};
};

} // namespace

TEST_F(Region, NodesAreInsertedRemovedAndSelectedByIndex)
{
    struct Case
    {
        const char* theWhat;
        int theIndex;
        QVector<int> theXs;
    };
    const Case cases[] = {
        {"append at -1", -1, {10, 20, 30, 99}},
        {"before the first", 0, {99, 10, 20, 30}},
        {"in the middle", 2, {10, 20, 99, 30}},
        {"beyond the end appends", 3, {10, 20, 30, 99}},
        {"far beyond the end appends", 40, {10, 20, 30, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        setAnchors({QPoint(10, 0), QPoint(20, 0), QPoint(30, 0)});
        item.insertNode(VnScNode(QPoint(98, 0), QPoint(99, 0), QPoint(100, 0), NodeCorner), c.theIndex, NodeState());
        EXPECT_EQ(regionAnchorXs(item), c.theXs);
        ASSERT_EQ(item.getNodeStates().size(), 4);
        const int at = int(c.theXs.indexOf(99));
        EXPECT_EQ(item.getNode(at).first(), QPoint(98, 0));
        EXPECT_EQ(item.getNode(at).second(), QPoint(100, 0));
        EXPECT_TRUE(item.isBeingChanged());
    }

    // Out of range: nothing changes, and a missing node is invalid.
    setAnchors({QPoint(10, 0), QPoint(20, 0)});
    item.removeNode(2);
    item.removeNode(-1);
    item.setNode(5, VnScNode(QPoint(1, 1), QPoint(1, 1), QPoint(1, 1)));
    item.setNodeSelected(7, true);
    EXPECT_EQ(regionAnchorXs(item), (QVector<int>{10, 20}));
    EXPECT_TRUE(item.getSelectedNodes().isEmpty());
    const VnScNode missing = item.getNode(2);
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.anchor(), QPoint(0, 0));
    EXPECT_EQ(missing.kind(), int(NodeSmooth));

    // Hidden nodes take no selection.
    item.setNodesVisible(false);
    item.setNodeSelected(0, true);
    item.selectNodes(QPoint(0, -5), QSize(100, 10));
    EXPECT_TRUE(item.getSelectedNodes().isEmpty());
    item.setNodesVisible(true);

    // A selected new node is the only selected one, and a grabbed one becomes current.
    item.setNodeSelected(0, true);
    item.insertNode(VnScNode(QPoint(5, 5), QPoint(5, 5), QPoint(5, 5)), 1, NodeState{true, NodeSmooth, 2});
    EXPECT_EQ(item.getSelectedNodes(), (QList<int>{1}));
    EXPECT_EQ(item.getCurrentNode(), 1);

    // While the pencil draws, a new node takes no control point grab.
    item.setHandlesEnabled(false);
    item.insertNode(VnScNode(QPoint(6, 6), QPoint(6, 6), QPoint(6, 6)), -1, NodeState{false, NodeSmooth, 2});
    EXPECT_EQ(item.getNodeStates().last().grabbedPart, -1);
    item.insertNode(VnScNode(QPoint(7, 7), QPoint(7, 7), QPoint(7, 7)), -1, NodeState{false, NodeSmooth, 1});
    EXPECT_EQ(item.getNodeStates().last().grabbedPart, 1);

    // Removing the selected nodes looks at the index that moved up, too.
    setAnchors({QPoint(10, 0), QPoint(20, 0), QPoint(30, 0), QPoint(40, 0)});
    item.setNodeSelected(1, true);
    item.setNodeSelected(2, true);
    item.removeSelectedNodes();
    EXPECT_EQ(regionAnchorXs(item), (QVector<int>{10, 40}));
}

TEST_F(Region, ADamagedOutlineKeepsWholeNodesAndAStateEach)
{
    QPolygon points = regionPlainPoints({QPoint(1, 1), QPoint(9, 9)});
    points << QPoint(50, 50); // a third of a node
    item.setPoints(points, QVector<NodeState>(5));
    EXPECT_EQ(item.nodeCount(), 2);
    EXPECT_EQ(item.getPoints().size(), 6);
    EXPECT_EQ(item.getNodeStates().size(), 2);

    item.setPoints(regionPlainPoints({QPoint(1, 1), QPoint(9, 9), QPoint(3, 3)}), {});
    ASSERT_EQ(item.getNodeStates().size(), 3);
    EXPECT_EQ(item.getNodeStates()[2].kind, int(NodeSmooth));
    // Pressing on a node whose state was missing is safe.
    EXPECT_TRUE(press(QPoint(3, 3)));
}

TEST_F(Region, ControlPointsMoveTogetherByNodeKind)
{
    struct Case
    {
        const char* theWhat;
        int theKind;
        QPoint theBefore;   // offset of the control point before, from the anchor
        QPoint theMoved;    // new offset of the control point after
        QPoint theExpected; // offset of the control point before afterwards
    };
    const Case cases[] = {
        {"corner: independent", NodeCorner, QPoint(-10, 0), QPoint(3, 4), QPoint(-10, 0)},
        {"symmetric: the mirror image", NodeSymmetric, QPoint(-10, 0), QPoint(3, 4), QPoint(-3, -4)},
        {"smooth: opposite, keeping its length", NodeSmooth, QPoint(-10, 0), QPoint(3, 4), QPoint(-6, -8)},
        // 10 at 45 degrees: 7.07 rounds to 7 on both axes, towards the anchor's far side.
        {"smooth: whole pixels", NodeSmooth, QPoint(0, 10), QPoint(5, 5), QPoint(-7, -7)},
        {"smooth, moved left", NodeSmooth, QPoint(0, 10), QPoint(-5, 5), QPoint(7, -7)},
        {"smooth, moved straight down", NodeSmooth, QPoint(10, 0), QPoint(0, 5), QPoint(0, -10)},
        {"smooth, moved onto the anchor", NodeSmooth, QPoint(-10, 0), QPoint(0, 0), QPoint(-10, 0)},
    };
    const QPoint anchor(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        item.setPoints(QPolygon({anchor + c.theBefore, anchor, anchor}), {NodeState{false, c.theKind, -1}});
        item.setControlAfter(0, anchor + c.theMoved, false);
        EXPECT_EQ(item.getNode(0).second() - anchor, c.theMoved);
        EXPECT_EQ(item.getNode(0).first() - anchor, c.theExpected);
        // The relative form reads offsets from the anchor.
        item.setControlAfter(0, c.theMoved, true);
        EXPECT_EQ(item.getNode(0).second() - anchor, c.theMoved);
    }
}

TEST_F(Region, PenClicksAddNodesAndCloseOnTheOtherEnd)
{
    // The first click adds the first node whichever end it is meant for.
    item.addPoint(QPoint(10, 10), false);
    ASSERT_EQ(item.nodeCount(), 1);
    EXPECT_EQ(item.getNodeStates()[0].kind, int(NodeSymmetric));
    EXPECT_EQ(item.getNodeStates()[0].grabbedPart, 0);
    EXPECT_TRUE(item.getNodeStates()[0].selected);

    // A one-node outline clicked on its node while appending closes.
    item.addPoint(QPoint(11, 11), true);
    EXPECT_EQ(item.nodeCount(), 1);
    EXPECT_TRUE(item.isClosed());
    EXPECT_EQ(item.getCurrentNode(), 0);
    EXPECT_EQ(item.getNodeStates()[0].grabbedPart, 0);
    EXPECT_EQ(item.getNodeStates()[0].kind, int(NodeSmooth));
    EXPECT_EQ(item.getNode(0).first(), QPoint(11, 11));

    // Appending: a click on the last node adds another node; the first one closes.
    setAnchors({QPoint(10, 10), QPoint(50, 10)});
    item.addPoint(QPoint(50, 11), true);
    EXPECT_EQ(item.nodeCount(), 3);
    EXPECT_FALSE(item.isClosed());
    EXPECT_EQ(item.getSelectedNodes(), (QList<int>{2}));
    item.addPoint(QPoint(9, 9), true);
    EXPECT_EQ(item.nodeCount(), 3);
    EXPECT_TRUE(item.isClosed());
    EXPECT_EQ(item.getSelectedNodes(), (QList<int>{0}));

    // Prepending: the last node closes, grabbed by its control point after.
    setAnchors({QPoint(10, 10), QPoint(50, 10)});
    item.addPoint(QPoint(30, 40), false);
    EXPECT_EQ(regionAnchorXs(item), (QVector<int>{30, 10, 50}));
    EXPECT_EQ(item.getNodeStates()[0].grabbedPart, 0);
    item.addPoint(QPoint(52, 12), false);
    EXPECT_TRUE(item.isClosed());
    EXPECT_EQ(item.getCurrentNode(), 2);
    EXPECT_EQ(item.getNodeStates()[2].grabbedPart, 2);
    EXPECT_EQ(item.getNode(2).second(), QPoint(52, 12));

    // A closed outline only grows.
    item.addPoint(QPoint(30, 40), true);
    EXPECT_EQ(item.nodeCount(), 4);
}

TEST_F(Region, HitsFollowTheOutlineAndItsInsideByTheEvenOddRule)
{
    // A U of straight segments: its notch lies outside.
    const QPolygon u = {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200), QPoint(170, 200),
                        QPoint(170, 130), QPoint(130, 130), QPoint(130, 200), QPoint(100, 200)};
    struct Case
    {
        const char* theWhat;
        QPolygon theAnchors;
        bool theClosed;
        QPoint thePoint;
        bool theHit;
    };
    const Case cases[] = {
        {"inside a closed U's arm", u, true, QPoint(115, 180), true},
        {"in the U's notch, outside", u, true, QPoint(150, 180), false},
        {"beside the U", u, true, QPoint(250, 150), false},
        {"inside an open U", u, false, QPoint(115, 180), false},
        {"on an open outline's segment", u, false, QPoint(150, 101), true},
        // The canvas origin lies inside: a ray from it would see the outline once.
        {"in a region around the origin",
         {QPoint(-50, -50), QPoint(50, -50), QPoint(50, 50), QPoint(-50, 50)},
         true,
         QPoint(20, 20),
         true},
        {"beside a region around the origin",
         {QPoint(-50, -50), QPoint(50, -50), QPoint(50, 50), QPoint(-50, 50)},
         true,
         QPoint(80, 80),
         false},
        {"on the closing segment", {QPoint(0, 0), QPoint(100, 0), QPoint(100, 100)}, true, QPoint(50, 51), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        setAnchors(c.theAnchors, c.theClosed);
        int segment = -5;
        EXPECT_EQ(item.isPointOnObject(c.thePoint, &segment, 4), c.theHit);
    }

    // One curved segment closed by a straight one: the line from the canvas origin to a point between
    // them crosses the curve's flattened outline more than once.
    item.setPoints(QPolygon({QPoint(200, 100), QPoint(200, 100), QPoint(200, 300), QPoint(200, 100), QPoint(200, 300),
                             QPoint(200, 300)}),
                   {NodeState{false, NodeCorner, -1}, NodeState{false, NodeCorner, -1}});
    item.setClosed(true);
    // The straight segment bends to the left, reaching x = 125 halfway.
    item.setControlAfter(0, QPoint(100, 100), false);
    item.setControlBefore(1, QPoint(100, 300), false);
    EXPECT_TRUE(item.isPointOnObject(QPoint(150, 200), nullptr, 4)) << "between the curve and the chord";
    EXPECT_FALSE(item.isPointOnObject(QPoint(100, 200), nullptr, 4)) << "beyond the bulge";
    EXPECT_FALSE(item.isPointOnObject(QPoint(250, 200), nullptr, 4)) << "beyond the chord";

    // The segment index names the first segment that was hit; the closing one leaves it alone.
    setAnchors({QPoint(0, 0), QPoint(100, 0), QPoint(100, 100)}, true);
    int segment = -5;
    ASSERT_TRUE(item.isPointOnObject(QPoint(100, 50), &segment, 4));
    EXPECT_EQ(segment, 1);
    segment = -5;
    ASSERT_TRUE(item.isPointOnObject(QPoint(50, 51), &segment, 4));
    EXPECT_EQ(segment, -5);
}

TEST_F(Region, ControlSquaresGrowWhenZoomedOutWhileThePickRadiusStays)
{
    struct Case
    {
        double theZoom;
        double theHandle;
        double theFont;
        double thePen;
    };
    for (const Case& c : {Case{0.5, 12.0, 16.0, 4.0}, Case{2.0, 6.0, 8.0, 1.0}, Case{1.0, 6.0, 8.0, 2.0}}) {
        SCOPED_TRACE(c.theZoom);
        item.adjustScale(QTransform::fromScale(c.theZoom, c.theZoom));
        EXPECT_DOUBLE_EQ(item.getHandleSize(), c.theHandle);
        EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), c.theFont);
        EXPECT_DOUBLE_EQ(item.getOutlineWidth(), c.thePen);
    }

    // Anchor at (100,100), control point after at (130,100), node selected.
    item.setPoints(QPolygon({QPoint(70, 100), QPoint(100, 100), QPoint(130, 100)}), {NodeState{true, NodeSmooth, -1}});
    int part = -1;
    item.adjustScale(QTransform::fromScale(0.5, 0.5));
    EXPECT_EQ(item.getHandleAt(QPoint(135, 105), part), 0);
    EXPECT_EQ(part, 2);
    EXPECT_EQ(item.getHandleAt(QPoint(137, 100), part), -1);
    EXPECT_EQ(item.getNodeAt(QPoint(103, 100)), 0);
    EXPECT_EQ(item.getNodeAt(QPoint(103, 101)), -1);
    item.adjustScale(QTransform::fromScale(4.0, 4.0));
    EXPECT_EQ(item.getHandleAt(QPoint(133, 103), part), 0);
    EXPECT_EQ(item.getHandleAt(QPoint(134, 100), part), -1);
    EXPECT_EQ(item.getNodeAt(QPoint(103, 100)), 0);

    // While the pencil draws, or with hidden nodes, no control point is grabbed.
    item.setHandlesEnabled(false);
    EXPECT_EQ(item.getHandleAt(QPoint(130, 100), part), -1);
    item.setHandlesEnabled(true);
    item.setNodesVisible(false);
    EXPECT_EQ(item.getHandleAt(QPoint(130, 100), part), -1);
}

TEST_F(Region, TheLowerIndexWinsAndContainmentLooksAtAnchorsOnly)
{
    setAnchors({QPoint(100, 100), QPoint(104, 100)});
    EXPECT_EQ(item.getNodeAt(QPoint(102, 100)), 0);
    EXPECT_EQ(item.getNodeAt(QPoint(104, 102)), 1);

    item.setPoints(
        QPolygon({QPoint(0, 0), QPoint(10, 10), QPoint(10, 10), QPoint(20, 20), QPoint(20, 20), QPoint(90, 90)}),
        QVector<NodeState>(2));
    EXPECT_TRUE(item.isRectContainsObject(QRect(QPoint(10, 10), QPoint(20, 20))));
    EXPECT_FALSE(item.isRectContainsObject(QRect(QPoint(11, 10), QPoint(20, 20))));
}

TEST_F(Region, DragsMoveTheGrabbedPartAndShiftSnapsControlPoints)
{
    item.setPoints(QPolygon({QPoint(80, 100), QPoint(100, 100), QPoint(120, 100), QPoint(180, 100), QPoint(200, 100),
                             QPoint(220, 100)}),
                   {NodeState{false, NodeSmooth, -1}, NodeState{false, NodeSmooth, -1}});

    // A press on an anchor selects it alone; the drag moves its three points.
    ASSERT_TRUE(press(QPoint(101, 100)));
    EXPECT_EQ(item.getSelectedNodes(), (QList<int>{0}));
    move(QPoint(111, 105));
    EXPECT_EQ(item.getNode(0).first(), QPoint(90, 105));
    EXPECT_EQ(item.getNode(1).anchor(), QPoint(200, 100));
    EXPECT_TRUE(item.isBeingChanged());
    release(QPoint(111, 105));
    EXPECT_FALSE(item.isBeingChanged());
    EXPECT_EQ(item.getCurrentNode(), -1);
    EXPECT_EQ(item.getMarkedNode(), -1);

    // Shift snaps a control point dragged 30 degrees from its anchor onto the diagonal, by its y.
    ASSERT_TRUE(press(QPoint(130, 105)));
    ASSERT_EQ(item.getCurrentNode(), 0);
    EXPECT_EQ(item.getNodeStates()[0].grabbedPart, 2);
    const QPoint snapped = move(QPoint(110 + 35, 105 + 20), Qt::ShiftModifier);
    EXPECT_EQ(snapped, QPoint(145, 140));
    EXPECT_EQ(item.getNode(0).second(), QPoint(145, 140));
    release(snapped);

    // Shift on a node toggles it; Alt pulls a symmetric pair out of its anchor.
    ASSERT_TRUE(press(QPoint(200, 100), Qt::ShiftModifier));
    EXPECT_EQ(item.getSelectedNodes(), (QList<int>{0, 1}));
    ASSERT_TRUE(press(QPoint(200, 100), Qt::ShiftModifier));
    EXPECT_EQ(item.getSelectedNodes(), (QList<int>{0}));
    release(QPoint(200, 100));
    ASSERT_TRUE(press(QPoint(200, 100), Qt::AltModifier));
    EXPECT_EQ(item.getNode(1).first(), QPoint(200, 100));
    move(QPoint(210, 90));
    EXPECT_EQ(item.getNode(1).second(), QPoint(210, 90));
    EXPECT_EQ(item.getNode(1).first(), QPoint(190, 110));
    release(QPoint(210, 90));

    // On the outline between nodes the whole region moves.
    setAnchors({QPoint(100, 100), QPoint(200, 100)});
    ASSERT_TRUE(press(QPoint(150, 101)));
    EXPECT_TRUE(item.getSelectedNodes().isEmpty());
    move(QPoint(150, 111));
    EXPECT_EQ(item.getNode(1).anchor(), QPoint(200, 110));

    // Off the region, or hidden: the press is left to others.
    EXPECT_FALSE(press(QPoint(150, 300)));
    item.hide();
    EXPECT_FALSE(press(QPoint(200, 110)));
}
