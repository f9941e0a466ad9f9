// Hit tests of masks and animation paths: on a segment, inside a closed outline, on a node at the
// item's radius for the zoom, on a control-point handle, and the rubber band's catch and node
// selection.
#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

using namespace OutlineTest;

namespace {

struct OnObjectCase
{
    const char* name;
    QPolygon points;
    bool closed;
    QPoint at;
    bool hit;
    int segment;
};

// Each case runs on a mask and on a path, so both obey the same rules. With a tolerance of 4, a
// point 2 off a segment hits and one 3 off misses. A hit inside the outline, or on the closing
// edge, reports segment -1.
TEST(OutlineHitTests, OnASegmentOrInsideAClosedOutline)
{
    // The closing edge of this corner runs from (50, 40) back to (10, 10), and its midpoint is
    // (30, 25). That point only counts when the outline is closed.
    const QPolygon corner = straight({{10, 10}, {50, 10}, {50, 40}});
    const QPolygon square = straight({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    // One curved segment from (10, 50) to (50, 50) that rises to y = 20 in the middle.
    const QPolygon arch({{10, 50}, {10, 50}, {10, 10}, {50, 10}, {50, 50}, {50, 50}});
    // The points (20, 30) and (5, 30) lie on the row through the corners (10, 30) and (50, 30), so
    // the inside test must treat a row that touches a vertex correctly.
    const QPolygon diamond = straight({{30, 10}, {50, 30}, {30, 50}, {10, 30}});
    // A single node whose first control, anchor and second control all sit at (20, 20).
    const QPolygon lone = straight({{20, 20}});
    // First control at (60, 20) and second at (20, 60). Closing the lone node sends its only curve
    // out from the anchor and back, and the case at (30, 30) expects that loop to enclose nothing.
    QPolygon loop = lone; // a lone node whose tangents make a loop
    loop[0] = QPoint(60, 20);
    loop[2] = QPoint(20, 60);

    const OnObjectCase cases[] = {
        {"on the first segment", corner, false, {30, 10}, true, 0},
        {"on the second segment", corner, false, {50, 25}, true, 1},
        {"2 below the segment: within the square", corner, false, {30, 12}, true, 0},
        {"2 above the segment: within the square", corner, false, {30, 8}, true, 0},
        {"3 below the segment: outside", corner, false, {30, 13}, false, -1},
        {"beyond the end of a segment", corner, false, {55, 10}, false, -1},
        {"on the closing segment of an open outline", corner, false, {30, 25}, false, -1},
        {"on the closing segment of a closed one", corner, true, {30, 25}, true, -1},
        {"inside an open outline", square, false, {30, 30}, false, -1},
        {"inside a closed outline", square, true, {30, 30}, true, -1},
        {"inside, level with a corner", diamond, true, {20, 30}, true, -1},
        {"outside, level with a corner", diamond, true, {5, 30}, false, -1},
        {"inside, on a line through a corner and the origin", square, true, {40, 40}, true, -1},
        {"outside a closed outline", square, true, {60, 30}, false, -1},
        {"outside, on the line of an edge", square, true, {80, 10}, false, -1},
        {"outside, towards the origin", square, true, {5, 5}, false, -1},
        {"on the curve, not its chord", arch, false, {30, 20}, true, 0},
        {"on the chord of an open curve", arch, false, {30, 50}, false, -1},
        {"inside a closed curve", arch, true, {30, 40}, true, -1},
        {"above a closed curve", arch, true, {30, 15}, false, -1},
        {"one open node: nowhere", lone, false, {20, 20}, false, -1},
        {"one closed node: on it", lone, true, {20, 20}, true, -1},
        {"one closed node: not along its diagonals", lone, true, {60, 60}, false, -1},
        {"one closed node: not along its diagonals (2)", lone, true, {0, 40}, false, -1},
        {"a lone node's loop encloses nothing", loop, true, {30, 30}, false, -1},
        {"no nodes", QPolygon(), true, {0, 0}, false, -1},
    };
    for (const OnObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool asPath : {false, true}) {
            VnScMask mask(nullptr, nullptr, "1", nullptr);
            VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
            VnScNodeOutline& outline = asPath ? static_cast<VnScNodeOutline&>(path) : mask;
            // Each node takes three points in the order first control, anchor, second control, so
            // the node count is the point count divided by 3.
            outline.setPoints(c.points, states(int(c.points.size() / 3)));
            outline.setClosed(c.closed);
            // A value of 99 is set first, so the cases that expect -1 show that the call writes
            // the index even when it misses.
            int segment = 99;
            EXPECT_EQ(outline.isPointOnObject(c.at, &segment, 4), c.hit) << (asPath ? "path" : "mask");
            EXPECT_EQ(segment, c.segment) << (asPath ? "path" : "mask");
        }
    }
}

// Each edit must move the hit area with it, so a stale shape would fail these checks.
TEST(OutlineHitTests, AShapeChangeMovesTheHitArea)
{
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    mask.setPoints(straight({{10, 10}, {50, 10}, {50, 50}, {10, 50}}), states(4, {0, 1, 2, 3}));
    mask.setClosed(true);
    ASSERT_TRUE(mask.isPointOnObject(QPoint(30, 30), nullptr, 4));
    // After the move the square spans x 110 to 150, so (30, 30) is empty and (130, 30) is inside.
    mask.moveObjectBy(QPoint(100, 0));
    EXPECT_FALSE(mask.isPointOnObject(QPoint(30, 30), nullptr, 4));
    EXPECT_TRUE(mask.isPointOnObject(QPoint(130, 30), nullptr, 4));
    // The triangle left is (110, 10), (150, 10), (150, 50). Its closing edge from (150, 50) to
    // (110, 10) follows y = x − 100 and so passes (130, 30).
    mask.deleteNode(3);
    EXPECT_TRUE(mask.isPointOnObject(QPoint(130, 30), nullptr, 4)); // on the new closing edge
    // The closing segment is the cubic (150, 50), (150, 90), (110, 90), (110, 10). At t = 0.5 it
    // gives x = 1040 / 8 = 130 and y = 600 / 8 = 75, which is the point tested below.
    mask.moveFirstControl(0, QPoint(110, 90), false);
    mask.moveSecondControl(2, QPoint(150, 90), false);
    int segment = -1;
    EXPECT_TRUE(mask.isPointOnObject(QPoint(130, 75), &segment, 4)); // the bent closing segment
}

struct NodeRadiusCase
{
    double zoom;
    QPoint at; // from the anchor (50, 50)
    bool maskHit;
    bool pathHit;
};

TEST(OutlineHitTests, NodesAreHitWithinTheItemsRadius)
{
    // The mask's radius is 3 canvas pixels at every zoom; the path's keeps 3 screen pixels when
    // zoomed out and 3 canvas pixels when zoomed in.
    const NodeRadiusCase cases[] = {
        {1.0, {3, 0}, true, true},    {1.0, {4, 0}, false, false},  {1.0, {2, 2}, true, true},
        {1.0, {2, -3}, false, false}, {4.0, {3, 0}, true, true},    {4.0, {0, -4}, false, false},
        {0.5, {3, 0}, true, true},    {0.5, {6, 0}, false, true},   {0.5, {4, 4}, false, true},
        {0.5, {0, 7}, false, false},  {0.25, {12, 0}, false, true}, {0.25, {0, -13}, false, false},
    };
    for (const NodeRadiusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at " << c.at.x() << "," << c.at.y());
        VnScMask mask(nullptr, nullptr, "1", nullptr);
        VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
        for (VnScNodeOutline* outline : {static_cast<VnScNodeOutline*>(&mask), static_cast<VnScNodeOutline*>(&path)}) {
            outline->setPoints(straight({{10, 10}, {50, 50}}), states(2));
            outline->adjustScale(QTransform::fromScale(c.zoom, c.zoom));
        }
        // nodeAt returns the node index, here 1, or −1 when no anchor is within the radius.
        EXPECT_EQ(mask.nodeAt(QPoint(50, 50) + c.at), c.maskHit ? 1 : -1);
        EXPECT_EQ(path.nodeAt(QPoint(50, 50) + c.at), c.pathHit ? 1 : -1);
    }
}

// (12, 10) is within 3 of all three anchors and is closest to nodes 1 and 2, yet node 0 wins. The
// lowest index decides, not the distance.
TEST(OutlineHitTests, TheFirstNodeInOrderWins)
{
    VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
    path.setPoints(straight({{10, 10}, {13, 10}, {11, 10}}), states(3));
    EXPECT_EQ(path.nodeAt(QPoint(12, 10)), 0);
    // (15, 11) is 5.10 from node 0, 2.24 from node 1 and 4.12 from node 2, so only node 1 is in
    // reach.
    EXPECT_EQ(path.nodeAt(QPoint(15, 11)), 1);
}

// which names the grabbed point: 0 for the first control, 2 for the second, and −1 when nothing is
// hit.
struct HandleCase
{
    const char* name;
    double zoom;
    QPoint at;
    int node;
    int which;
};

// A handle is a square reaching 3 canvas units from its control point, edges included. (63, 73)
// hits and (64, 70) misses. At zoom 0.5 it reaches 6, so (66, 76) hits. At zoom 4 it stays at 3.
TEST(OutlineHitTests, ControlHandlesOfSelectedNodes)
{
    // Node 1 at (50, 50) with its first control point at (40, 50) and its second at (60, 70).
    QPolygon points = straight({{10, 10}, {50, 50}});
    points[3] = QPoint(40, 50);
    points[5] = QPoint(60, 70);
    const HandleCase cases[] = {
        {"on the first control point", 1.0, {40, 50}, 1, 0},
        {"on the second", 1.0, {60, 70}, 1, 2},
        {"the handle's far corner, edges included", 1.0, {63, 73}, 1, 2},
        {"the handle's near corner", 1.0, {37, 47}, 1, 0},
        {"just outside", 1.0, {64, 70}, -1, -1},
        {"zoomed out the handle keeps its screen size", 0.5, {66, 76}, 1, 2},
        {"zoomed in it keeps its canvas size", 4.0, {64, 70}, -1, -1},
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.name);
        VnScMask mask(nullptr, nullptr, "1", nullptr);
        // The second argument of states lists the selected nodes; handles only answer for those.
        mask.setPoints(points, states(2, {1}));
        mask.adjustScale(QTransform::fromScale(c.zoom, c.zoom));
        int which = 99;
        EXPECT_EQ(mask.controlAt(c.at, which), c.node);
        EXPECT_EQ(which, c.which);
    }

    // Only a selected node's handles, and only while they are editable.
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    mask.setPoints(points, states(2));
    int which = 99;
    EXPECT_EQ(mask.controlAt(QPoint(40, 50), which), -1);
    mask.setNodeSelected(1, true);
    // ASSERT is used because the checks below only mean something once this hit works.
    ASSERT_EQ(mask.controlAt(QPoint(40, 50), which), 1);
    mask.setControlsEditable(false);
    EXPECT_EQ(mask.controlAt(QPoint(40, 50), which), -1);
    // A refused handle hit also resets which to −1.
    EXPECT_EQ(which, -1);
    mask.setControlsEditable(true);
    mask.setNodeEditing(false);
    EXPECT_EQ(mask.controlAt(QPoint(40, 50), which), -1);
}

struct BandCase
{
    const char* name;
    QRect band;
    bool caught;
};

// Only the anchors' box (10, 10)–(50, 40) has to fit inside the band; the far-off control points
// are ignored.
TEST(OutlineHitTests, ARubberBandCatchesAMaskByItsAnchors)
{
    // Three nodes; node 1's control points reach far outside the anchors' box.
    QPolygon points = straight({{10, 10}, {50, 10}, {50, 40}});
    points[3] = QPoint(50, -30);
    points[5] = QPoint(90, 10);
    const BandCase cases[] = {
        {"exactly the anchors' box, edges included", QRect(QPoint(10, 10), QPoint(50, 40)), true},
        {"one pixel short on the right", QRect(QPoint(10, 10), QPoint(49, 40)), false},
        {"one pixel short at the bottom", QRect(QPoint(10, 10), QPoint(50, 39)), false},
        {"control points outside do not matter", QRect(QPoint(0, 0), QPoint(60, 60)), true},
        {"elsewhere", QRect(100, 100, 20, 20), false},
    };
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    mask.setPoints(points, states(3));
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mask.isRectContainsObject(c.band), c.caught);
    }

    // An empty mask is caught by any band; a path never is.
    VnScMask empty(nullptr, nullptr, "2", nullptr);
    // A mask with no nodes counts as caught by any band at all.
    EXPECT_TRUE(empty.isRectContainsObject(QRect(100, 100, 1, 1)));
    VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
    path.setPoints(points, states(3));
    // This band covers every point, control points included, and the path is still not caught.
    EXPECT_FALSE(path.isRectContainsObject(QRect(QPoint(0, -50), QPoint(100, 100))));
}

// The band starts at from and spans size, which may be negative or zero on either axis.
struct SelectCase
{
    const char* name;
    QPoint from;
    QSize size;
    QList<int> selected;
};

// The band takes both end points inclusively: from (10, 10) with size (40, 0) reaches x = 50 and
// so catches node 1. Its result replaces the earlier selection, so node 3 drops out. "Left only"
// covers x 45–50 and y 35–45, which holds only anchor (50, 40).
TEST(OutlineHitTests, ABandSelectsTheNodesUnderIt)
{
    // Anchors at (10, 10), (50, 10), (50, 40), (10, 40); node 3 is selected before each band.
    const SelectCase cases[] = {
        {"down and right, edges included", {10, 10}, {40, 0}, {0, 1}},
        {"up and left", {50, 40}, {-40, -30}, {0, 1, 2, 3}},
        {"left only", {50, 45}, {-5, -10}, {2}},
        {"up only", {40, 45}, {15, -40}, {1, 2}},
        {"a point on an anchor", {10, 40}, {0, 0}, {3}},
        {"nothing under it", {20, 20}, {-5, 5}, {}},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        VnScMask mask(nullptr, nullptr, "1", nullptr);
        mask.setPoints(straight({{10, 10}, {50, 10}, {50, 40}, {10, 40}}), states(4, {3}));
        mask.selectNodes(c.from, c.size);
        EXPECT_EQ(mask.getSelectedNodes(), c.selected);
    }

    // Without node editing a band selects nothing, and a path ignores bands.
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    mask.setPoints(straight({{10, 10}, {50, 10}}), states(2, {1}));
    // With node editing off, the band leaves the selection as it was, here node 1.
    mask.setNodeEditing(false);
    mask.selectNodes(QPoint(0, 0), QSize(100, 100));
    EXPECT_EQ(mask.getSelectedNodes(), QList<int>{1});
    VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
    path.setPoints(straight({{10, 10}, {50, 10}}), states(2));
    path.selectNodes(QPoint(0, 0), QSize(100, 100));
    EXPECT_TRUE(path.getSelectedNodes().isEmpty());
}

} // namespace
