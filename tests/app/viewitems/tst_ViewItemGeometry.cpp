// The viewport rectangle's arithmetic: segment crossings, which corner or edge the pointer holds
// (corners before edges) and the resize rules (width snapping, minimum sizes).
#include "VnScViewGeometry.h"

#include <gtest/gtest.h>

using namespace VnScViewGeometry;

namespace {

// Two segments, a1 to a2 and b1 to b2, and whether they are expected to meet.
struct CrossingCase
{
    const char* name;
    QPoint a1, a2, b1, b2;
    bool meet;
};

TEST(ViewItemGeometry, SegmentsMeetUnlessOneLiesWhollyOnOneSide)
{
    // The segment (0, 0)-(4, 4) against the line through (10, 0) and (0, 10): its ends have x + y
    // of 0 and 8, both below 10 and wholly on one side, so they miss. Segments on one line never
    // lie strictly on one side, so they count as meeting even when apart.
    const CrossingCase cases[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"parallel apart", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false},
        {"end on the other", {0, 0}, {10, 0}, {5, 0}, {5, 8}, true},
        {"ends touching", {0, 0}, {10, 10}, {10, 10}, {20, 0}, true},
        {"would cross beyond an end", {0, 0}, {4, 4}, {10, 0}, {0, 10}, false},
        {"one line, overlapping", {0, 0}, {10, 0}, {5, 0}, {20, 0}, true},
        {"one line, apart", {0, 0}, {10, 0}, {30, 0}, {40, 0}, true},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.meet);
        // Swapping the segments must not change the answer.
        EXPECT_EQ(segmentsIntersect(c.b1, c.b2, c.a1, c.a2), c.meet);
    }
}

struct HitCase
{
    const char* name;
    QPoint at;
    // Side of the square around the pointer. The cases fit a reach of half the side: 8 catches
    // 258, 2 past the right edge, but not 262, which 16 reaches.
    int size;
    int corner;
    int edge;
};

TEST(ViewItemGeometry, CornerZonesComeBeforeEdges)
{
    const QRect rect(QPoint(0, 0), QPoint(256, 128));
    const HitCase cases[] = {
        {"top-left corner", {2, 2}, 8, DragLeft | DragTop, DragLeft},
        {"left edge inside the corner zone", {3, 8}, 8, DragLeft | DragTop, DragLeft},
        {"top-right corner", {254, 3}, 8, DragRight | DragTop, DragRight},
        {"bottom-left corner", {1, 126}, 8, DragLeft | DragBottom, DragLeft},
        {"bottom-right corner", {253, 125}, 8, DragRight | DragBottom, DragRight},
        {"left edge", {0, 60}, 8, 0, DragLeft},
        {"right edge", {258, 64}, 8, 0, DragRight},
        {"top edge", {128, -3}, 8, 0, DragTop},
        {"bottom edge", {128, 130}, 8, 0, DragBottom},
        {"inside", {128, 64}, 8, 0, 0},
        {"beyond the square", {262, 64}, 8, 0, 0},
        {"reached by a larger square", {262, 64}, 16, 0, DragRight},
        {"corner zone ends at its length", {1, 20}, 8, 0, DragLeft},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // hitCorner gets a corner length of 10, so (3, 8) lies within the corner zone while (1,
        // 20) falls back to the left edge. Inside the corner zones, hitEdge still names the left
        // or right edge.
        EXPECT_EQ(hitCorner(rect, 10, c.at, c.size), c.corner);
        EXPECT_EQ(hitEdge(rect, c.at, c.size), c.edge);
    }
}

struct ResizeCase
{
    const char* name;
    int mode;
    QPoint to;
    QRect expected;
};

TEST(ViewItemGeometry, ResizingSnapsTheWidthAndKeepsMinimumSizes)
{
    const QRect rect(QPoint(0, 0), QPoint(256, 100));
    // The minimums shown are a width of 128 and a height of 64; a drag that would go below one
    // leaves that side where it was. Widths come out as multiples of 32 here: 300 gives 288, and a
    // left edge at -100 gives -96, a width of 352.
    const ResizeCase cases[] = {
        {"right edge snaps down", DragRight, {300, 50}, QRect(QPoint(0, 0), QPoint(288, 100))},
        {"right edge below the minimum stays", DragRight, {100, 50}, rect},
        {"right edge at the minimum", DragRight, {128, 50}, QRect(QPoint(0, 0), QPoint(128, 100))},
        {"left edge snaps from the right", DragLeft, {-100, 50}, QRect(QPoint(-96, 0), QPoint(256, 100))},
        {"bottom too close stays", DragBottom, {50, 40}, rect},
        {"bottom at the minimum follows", DragBottom, {50, 64}, QRect(QPoint(0, 0), QPoint(256, 64))},
        {"top too close stays", DragTop, {50, 50}, rect},
        {"top far enough follows", DragTop, {50, -20}, QRect(QPoint(0, -20), QPoint(256, 100))},
        {"bottom-right corner", DragRight | DragBottom, {200, 150}, QRect(QPoint(0, 0), QPoint(192, 150))},
        {"top-left corner", DragLeft | DragTop, {100, 20}, QRect(QPoint(128, 20), QPoint(256, 100))},
        {"a move changes nothing here", DragMove, {500, 500}, rect},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The top-left case combines both rules: a width of 156 snaps down to 128, the minimum, so
        // the left edge lands at 128 rather than 100.
        EXPECT_EQ(resized(rect, c.mode, c.to), c.expected);
    }
}

} // namespace
