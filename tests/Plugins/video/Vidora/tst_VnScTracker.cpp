// The tracker item alone on a canvas: its geometry setters, its colours and the presses and drags
// that edit its boxes.
#include "MyQCanvas.h"
#include "VnScEditor.h"
#include "VnScTracker.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A QRect built from two corners includes both, so box(0, 0, 63, 63) is 64 pixels wide.
QRect box(int aX1, int aY1, int aX2, int aY2)
{
    return QRect(QPoint(aX1, aY1), QPoint(aX2, aY2));
}

// A shown, active tracker on a 200 x 150 canvas with the search box (20,20)-(100,80) around the
// pattern box (40,40)-(60,60).
class Tracker : public ::testing::Test
{
protected:
    // Looping tests call this again to reset the boxes, the visibility and the active state. It
    // does not touch the pattern's shape or hidden flag, so those tests set them each time.
    void SetUp() override
    {
        item.setSearchBox(box(20, 20, 100, 80));
        item.setPatternBox(box(40, 40, 60, 60));
        item.show();
        item.setActive(true);
    }

    bool press(const QPoint& aPoint, Qt::MouseButton aButton = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(aPoint), QPointF(aPoint), aButton, aButton, Qt::NoModifier);
        // Starting unaccepted means a true result can only come from the item accepting the press.
        e.setAccepted(false);
        item.mousePressOnObject(&e, aPoint);
        return e.isAccepted();
    }
    bool move(const QPoint& aPoint)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(aPoint), QPointF(aPoint), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        // Starting accepted means a false result can only come from the item ignoring the move.
        e.setAccepted(true);
        item.mouseMoveOnObject(&e, aPoint);
        return e.isAccepted();
    }
    void release(const QPoint& aPoint)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        item.mouseReleaseOnObject(&e, aPoint);
    }
    void useCircle(double aRadius, const QPoint& aCentre)
    {
        item.setPatternRectangular(false);
        item.setMarkerCircle(aRadius, aCentre);
    }

    // The canvas is declared first because the item is built on it; its 200 x 150 size bounds the
    // drags.
    MyQCanvas canvas{200, 150};
    VnScTracker item{nullptr, &canvas, QString(), nullptr};
};

} // namespace

TEST(TrackerGeometry, StartsWithTheDefaultBoxesAndFitsCircleAndSearchBoxToEachOther)
{
    MyQCanvas canvas(200, 150);
    VnScTracker fresh(nullptr, &canvas, QString(), nullptr);
    EXPECT_EQ(fresh.rtti(), 1109);
    EXPECT_EQ(fresh.searchBox(), box(0, 0, 63, 63));
    EXPECT_EQ(fresh.patternBox(), box(16, 16, 47, 47));
    EXPECT_EQ(fresh.circleCentre(), QPoint(31, 31));
    EXPECT_EQ(fresh.circleRadius(), 16.0);
    EXPECT_TRUE(fresh.isPatternRectangular());
    EXPECT_FALSE(fresh.isPatternHidden());
    EXPECT_FALSE(fresh.isBeingChanged());
    EXPECT_EQ(fresh.dragNode(), -1);
    EXPECT_EQ(fresh.activePen().color(), QColor(Qt::black));
    EXPECT_EQ(fresh.activePen().capStyle(), Qt::SquareCap);
    EXPECT_EQ(fresh.activePen().joinStyle(), Qt::BevelJoin);
    // The area reaches 3 px beyond each side of the 64 x 64 search box, from -3 to 66.
    EXPECT_EQ(fresh.areaPoints(), QPolygon({QPoint(-3, -3), QPoint(66, -3), QPoint(66, 66), QPoint(-3, 66)}));

    // Search boxes set on the default circle (31,31) radius 16.
    const struct
    {
        const char* what;
        QRect search;
        QPoint centre;
        double radius;
    } searches[] = {
        {"room enough, circle moved in from the left and top", box(100, 100, 179, 179), QPoint(116, 116), 16.0},
        {"narrow and low: radius halved twice, moved in from the right and bottom", box(0, 0, 19, 9), QPoint(14, 4),
         5.0},
        {"odd width halves downwards", box(0, 0, 30, 30), QPoint(15, 15), 15.0},
        {"the default box keeps the circle", box(0, 0, 63, 63), QPoint(31, 31), 16.0},
    };
    // In the first case the circle keeps radius 16 and its centre moves to 100 + 16 = 116. In the
    // second, the radius-5 circle is pushed in to end on the right and bottom edges: 14 + 5 = 19
    // and 4 + 5 = 9. In the third, 15 + 15 = 30 reaches the last column of the 31-pixel box.
    for (const auto& c : searches) {
        SCOPED_TRACE(c.what);
        VnScTracker t(nullptr, &canvas, QString(), nullptr);
        t.setSearchBox(c.search);
        EXPECT_EQ(t.searchBox(), c.search);
        EXPECT_EQ(t.circleCentre(), c.centre);
        EXPECT_EQ(t.circleRadius(), c.radius);
        EXPECT_EQ(t.patternBox(), box(16, 16, 47, 47)); // the box is the user's: never fitted
    }

    // Circles set on the default search box (0,0)-(63,63).
    const struct
    {
        const char* what;
        double radius;
        QPoint centre;
        QRect search;
    } circles[] = {
        {"small circle right of the box shifts it right", 2.0, QPoint(100, 50), box(39, 0, 102, 63)},
        {"large circle grows the box, then shifts it", 40.0, QPoint(50, 50), box(11, 11, 90, 90)},
        {"circle over the corner shifts it up-left", 5.0, QPoint(2, 3), box(-3, -2, 60, 61)},
    };
    // The 64-pixel box is moved until the circle fits. 100 + 2 = 102 becomes the right edge, and 2
    // - 5 and 3 - 5 give a left of -3 and a top of -2. The radius-40 circle needs 80 pixels, so
    // the box grows to 11..90, with its right edge at 50 + 40.
    for (const auto& c : circles) {
        SCOPED_TRACE(c.what);
        VnScTracker t(nullptr, &canvas, QString(), nullptr);
        t.setMarkerCircle(c.radius, c.centre);
        EXPECT_EQ(t.searchBox(), c.search);
        EXPECT_EQ(t.circleCentre(), c.centre);
        EXPECT_EQ(t.circleRadius(), c.radius);
    }
}

TEST(TrackerColour, TheFadedPenKeepsHueAndValueWithAThirdOfTheSaturation)
{
    MyQCanvas canvas(50, 50);
    const struct
    {
        const char* what;
        QColor colour;
        QColor faded;
    } cases[] = {
        {"black fades to a mid grey", Qt::black, QColor::fromHsv(0, 0, 85)},
        {"red", QColor::fromHsv(0, 255, 255), QColor::fromHsv(0, 76, 255)},
        {"a dim blue", QColor::fromHsv(220, 200, 120), QColor::fromHsv(220, 60, 120)},
        {"white stays white", Qt::white, Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VnScTracker t(nullptr, &canvas, QString(), nullptr);
        t.setColor(c.colour);
        EXPECT_EQ(t.activePen().color(), c.colour);
        // Colours are compared by rgb(), so the colour spec stored does not matter. The expected
        // saturations are three tenths of the original rounded down, 255 to 76 and 200 to 60,
        // while black's value becomes 85.
        EXPECT_EQ(t.fadedPen().color().rgb(), c.faded.rgb());
        EXPECT_EQ(t.fadedPen().color().alpha(), 255);
    }
}

TEST_F(Tracker, APressGrabsTheNodeOrAreaUnderIt)
{
    // Rect keeps the rectangular pattern, Circle swaps it for a circle of radius 10 at (60, 50),
    // and Hidden hides the pattern.
    enum Pattern
    {
        Rect,
        Circle,
        Hidden
    };
    // Nodes seen here are 0 to 3 for the search corners clockwise from top-left, 4 and 6 for the
    // pattern's top-left and bottom-right, and 8 for the circle's rim; area 0 is the search box
    // and area 1 the pattern. A point on a box's edge counts as outside it. The rim at radius 10
    // is grabbed 15 from the centre but not 17.
    const struct
    {
        const char* what;
        Pattern pattern;
        bool active;
        QPoint at;
        int node, area;
    } cases[] = {
        {"2 px up-left of the search box's top-left corner", Rect, true, {18, 18}, 0, 0},
        {"3 px up-left misses it", Rect, true, {17, 17}, -1, -1},
        {"1 px right of the top-right corner", Rect, true, {101, 21}, 1, 0},
        {"2 px right of the top-right corner misses it", Rect, true, {102, 20}, -1, -1},
        {"bottom-right corner", Rect, true, {100, 80}, 2, 0},
        {"bottom-left corner", Rect, true, {20, 80}, 3, 0},
        {"pattern top-left corner", Rect, true, {38, 38}, 4, 1},
        {"pattern bottom-right corner", Rect, true, {60, 60}, 6, 1},
        {"inside the pattern", Rect, true, {50, 50}, -1, 1},
        {"on the pattern's edge: the search box", Rect, true, {40, 50}, -1, 0},
        {"between the boxes", Rect, true, {30, 50}, -1, 0},
        {"on the search box's edge: nothing", Rect, true, {20, 50}, -1, -1},
        {"inactive: corners cannot be grabbed", Rect, false, {21, 21}, -1, 0},
        {"circle's rim", Circle, true, {75, 50}, 8, 1},
        {"circle's centre", Circle, true, {60, 50}, -1, 1},
        {"outside the rim's reach", Circle, true, {77, 50}, -1, 0},
        {"hidden pattern: its inside is the search box", Hidden, true, {50, 50}, -1, 0},
        {"hidden pattern: its corners are not grabbed", Hidden, true, {38, 38}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the boxes and the state left by the previous case's press.
        SetUp();
        item.setPatternRectangular(true);
        item.setPatternHidden(c.pattern == Hidden);
        if (c.pattern == Circle)
            useCircle(10.0, QPoint(60, 50));
        item.setActive(c.active);
        // The press is accepted exactly when it lands in an area.
        EXPECT_EQ(press(c.at), c.area != -1);
        EXPECT_EQ(item.dragNode(), c.node);
        EXPECT_EQ(item.dragArea(), c.area);
        // In no case does a press alone set isBeingChanged; the drag test shows that a move does.
        EXPECT_FALSE(item.isBeingChanged());
        // The release clears the grab before the next case.
        release(c.at);
    }
}

TEST_F(Tracker, ARightButtonOrAHiddenTrackerIgnoresThePressAndTheDrag)
{
    for (const bool hidden : {false, true}) {
        // The first pass sends a right press to a shown tracker, the second a left press to a
        // hidden one.
        SCOPED_TRACE(hidden ? "hidden" : "right button");
        SetUp();
        item.setVisible(!hidden);
        EXPECT_FALSE(press(QPoint(50, 50), hidden ? Qt::LeftButton : Qt::RightButton));
        // Without an accepted press the move is ignored as well, and both boxes keep the fixture's
        // values.
        EXPECT_FALSE(move(QPoint(70, 60)));
        EXPECT_FALSE(item.isBeingChanged());
        EXPECT_EQ(item.patternBox(), box(40, 40, 60, 60));
        EXPECT_EQ(item.searchBox(), box(20, 20, 100, 80));
    }
}

TEST_F(Tracker, DragsKeepThePatternInsideTheSearchBoxAndTheSearchBoxOnTheCanvas)
{
    const struct
    {
        const char* what;
        bool circle;
        QPoint from, to;
        QRect search, pattern;
        QPoint centre;
    } cases[] = {
        {"search corner past the pattern stops at its edge",
         false,
         {20, 20},
         {50, 45},
         box(40, 40, 100, 80),
         box(40, 40, 60, 60),
         {}},
        {"search corner off the canvas stops at 0",
         false,
         {20, 20},
         {-10, -5},
         box(0, 0, 100, 80),
         box(40, 40, 60, 60),
         {}},
        {"bottom-right corner stops at the canvas size",
         false,
         {100, 80},
         {300, 300},
         box(20, 20, 200, 150),
         box(40, 40, 60, 60),
         {}},
        {"pattern corner stops at the search box",
         false,
         {40, 40},
         {10, 10},
         box(20, 20, 100, 80),
         box(20, 20, 60, 60),
         {}},
        {"pattern corner stops at its opposite corner",
         false,
         {40, 40},
         {70, 70},
         box(20, 20, 100, 80),
         box(60, 60, 60, 60),
         {}},
        {"the search box pushes the pattern along",
         false,
         {30, 50},
         {60, 50},
         box(50, 20, 130, 80),
         box(50, 40, 70, 60),
         {}},
        {"the search box stops at the canvas before meeting the pattern",
         false,
         {90, 50},
         {40, 50},
         box(0, 20, 80, 80),
         box(40, 40, 60, 60),
         {}},
        {"the pattern carries the search box",
         false,
         {50, 50},
         {55, 47},
         box(25, 17, 105, 77),
         box(45, 37, 65, 57),
         {}},
        {"the pattern carries it only as far as the canvas",
         false,
         {50, 50},
         {250, 50},
         box(120, 20, 200, 80),
         box(140, 40, 160, 60),
         {}},
        {"the rim grows the search box", true, {70, 50}, {60, 10}, box(20, 10, 100, 90), box(40, 40, 60, 60), {60, 50}},
        {"the search box pushes the circle",
         true,
         {90, 70},
         {130, 70},
         box(60, 20, 140, 80),
         box(50, 40, 70, 60),
         {70, 50}},
    };
    // Dragging the top-left search corner from (20, 20) to (50, 45) stops at the pattern's corner
    // (40, 40). Pressing between the boxes at (30, 50) and moving 30 right puts the search box at
    // 50..130 and pushes the pattern's left edge from 40 to 50. From (90, 50) to (40, 50), the
    // search box can move only 20 before reaching 0. The rim dragged to (60, 10) is 40 from the
    // centre (60, 50), so the search box becomes 50 ± 40 vertically.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        item.setPatternRectangular(true);
        if (c.circle)
            useCircle(10.0, QPoint(60, 50));
        // The move only means something after an accepted press.
        ASSERT_TRUE(press(c.from));
        EXPECT_TRUE(move(c.to));
        EXPECT_TRUE(item.isBeingChanged());
        EXPECT_EQ(item.searchBox(), c.search);
        EXPECT_EQ(item.patternBox(), c.pattern);
        if (c.circle) {
            EXPECT_EQ(item.circleCentre(), c.centre);
        }
        release(c.to);
        EXPECT_FALSE(item.isBeingChanged());
        EXPECT_EQ(item.dragNode(), -1);
        EXPECT_EQ(item.dragArea(), -1);
    }
}

TEST_F(Tracker, AMoveThatCannotMoveAnythingChangesNothing)
{
    // The search box at the right edge of the canvas, dragged further right.
    item.setSearchBox(box(120, 20, 200, 80));
    item.setPatternBox(box(140, 40, 160, 60));
    // The press lands inside the pattern, which would carry the search box, but the box already
    // touches x = 200, the canvas width.
    ASSERT_TRUE(press(QPoint(150, 50)));
    // Nothing can move, so the move is ignored and no change starts.
    EXPECT_FALSE(move(QPoint(170, 50)));
    EXPECT_FALSE(item.isBeingChanged());
    EXPECT_EQ(item.searchBox(), box(120, 20, 200, 80));
    // The pointer's way back counts from where the last handled move left it.
    EXPECT_TRUE(move(QPoint(140, 50)));
    EXPECT_EQ(item.searchBox(), box(110, 20, 190, 80));
}
