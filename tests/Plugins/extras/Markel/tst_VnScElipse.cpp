/*
 * Tests the measuring item built from a main axis A1-A2 and a cross axis B1-B2, as an ellipse or a
 * rectangle. setAxisPoints derives both axes, the position, the label and the handle strokes from
 * two points and an extent; adjustScale rescales handles, tolerance and font; isPointOnObject,
 * hitHandle and isRectContainsObject decide hits. Drags run as press, move and release through the
 * item's mouse handlers, and the pressed spot picks what moves: the body, a main-axis head or a
 * cross-axis head. The last test renders the canvas and checks that every painted pixel lies
 * inside the item's outline.
 */
#include "EllipseTestSupport.h"
#include "MyQCanvas.h"
#include "VnScEditor.h"
#include "VnScElipse.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>

using EllipseTest::text;

namespace {

// A mouse event at aPoint with aModifiers; the item looks only at the modifiers.
struct Mouse
{
    // A release carries no held buttons, while a press or move holds the left one, as Qt reports
    // them.
    Mouse(QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
        : event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, aModifiers)
    {
        // Cleared, so isAccepted afterwards tells whether the item took the event.
        event.setAccepted(false);
    }
    QMouseEvent event;
};

// A shown item with a main axis from (100, 100) to (200, 100) and extent 40:
// B1 (150, 80), B2 (150, 120).
class Item : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An extent of 40 puts B1 and B2 20 pixels either side of the midpoint (150, 100).
        item.setAxisPoints(QPoint(100, 100), QPoint(200, 100), 40.0);
        item.show();
    }

    bool press(const QPoint& aPoint)
    {
        Mouse m(QEvent::MouseButtonPress, aPoint);
        item.mousePressOnObject(&m.event, aPoint);
        return m.event.isAccepted();
    }
    void move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        Mouse m(QEvent::MouseMove, aPoint, aModifiers);
        item.mouseMoveOnObject(&m.event, aPoint);
    }
    void release(const QPoint& aPoint)
    {
        Mouse m(QEvent::MouseButtonRelease, aPoint);
        item.mouseReleaseOnObject(&m.event, aPoint);
    }

    // Declared before item, so the canvas exists when the item is built on it and outlives it.
    MyQCanvas canvas{400, 400};
    // "3" is the name the label shows, as " 3 ".
    VnScElipse item{nullptr, &canvas, "3", nullptr};
};

} // namespace

TEST(ElipseAxes, SetAxisPointsPlacesBothAxesTheLabelAndTheHandles)
{
    // A default QPoint, (0, 0), is what an item without axes reports.
    const QPoint none;
    // Anchor 0 is B1, 1 is A1 and 2 is A2. "Halves round up": a midpoint of 7.5 gives x 8, and
    // with extent 11 the half-extent 5.5 puts B1 at y -5 and B2 at y 6. In cross mode the two
    // points are B1 and B2 and the size is the main length: (5, -10) and (5, 10) with size 10 give
    // A1 (0, 0), A2 (10, 0) and extent 20. Points 9 apart leave the item untouched.
    const struct
    {
        const char* what;
        bool cross;
        QPoint a, b;
        double size;
        bool changes;
        QPoint a1, a2, b1, b2, pos;
        double extent, length;
        int anchor;
        QPoint hA1, hA2, hB1, hB2;
    } cases[] = {
        // clang-format off
        //  what                                     cross  a          b          size  changes
        //  A1         A2          B1          B2          pos         extent length anchor
        //  strokes A1/A2              strokes B1/B2
        {"9 apart: ignored",                         false, {0, 0},    {9, 0},    20, false,
         {}, {}, {}, {}, {}, 0, 0, 0, {}, {}, {}, {}},
        {"10 apart, short: heads inward",            false, {0, 0},    {10, 0},   20, true,
         {0, 0},     {10, 0},    {5, -10},   {5, 10},    {5, 0},     20, 10, 0,
         {-9, -3}, {-9, 3},    {3, -9}, {-3, -9}},
        {"right to left: ends swapped, B1 above",    false, {100, 50}, {40, 50},  30, true,
         {40, 50},   {100, 50},  {70, 35},   {70, 65},   {70, 50},   30, 60, 0,
         {9, 3}, {9, -3},      {-3, 9}, {3, 9}},
        {"long and wide: heads outward",             false, {0, 0},    {100, 0},  40, true,
         {0, 0},     {100, 0},   {50, -20},  {50, 20},   {50, 0},    40, 100, 0,
         {9, 3}, {9, -3},      {-3, 9}, {3, 9}},
        {"vertical: label on the upper end",         false, {50, 100}, {50, 20},  40, true,
         {50, 100},  {50, 20},   {30, 60},   {70, 60},   {50, 60},   40, 80, 2,
         {3, -9}, {-3, -9},    {9, 3}, {9, -3}},
        {"halves round up, also below zero",         false, {0, 0},    {15, 0},   11, true,
         {0, 0},     {15, 0},    {8, -5},    {8, 6},     {8, 0},     11, 15, 0,
         {-9, -3}, {-9, 3},    {3, -9}, {-3, -9}},
        {"strokes truncate toward zero",             false, {0, 0},    {40, -40}, 60, true,
         {0, 0},     {40, -40},  {-1, -41},  {41, 1},    {20, -20},  60, std::hypot(40.0, 40.0), 0,
         {9, -4}, {4, -9},     {4, 9}, {9, 4}},
        {"cross mode: the points are B1 and B2",     true,  {5, -10},  {5, 10},   10, true,
         {0, 0},     {10, 0},    {5, -10},   {5, 10},    {5, 0},     20, 10, 0,
         {-9, -3}, {-9, 3},    {3, -9}, {-3, -9}},
        {"cross mode, given from below: swapped",    true,  {5, 10},   {5, -10},  10, true,
         {0, 0},     {10, 0},    {5, -10},   {5, 10},    {5, 0},     20, 10, 0,
         {-9, -3}, {-9, 3},    {3, -9}, {-3, -9}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MyQCanvas canvas(200, 200);
        VnScElipse item(nullptr, &canvas, "1", nullptr);
        // Taken before setAxisPoints, so the checks below show the axes move the label without
        // resizing it.
        const QRect labelBefore = item.getLabelRect();
        item.setCrossMode(c.cross);
        item.setAxisPoints(c.a, c.b, c.size);
        if (!c.changes) {
            EXPECT_EQ(item.getAxisStart(), none);
            EXPECT_EQ(item.getAxisEnd(), none);
            EXPECT_EQ(item.getLength(), 0.0);
            EXPECT_EQ(item.getExtent(), 0.0);
            EXPECT_EQ(item.pos(), QPointF());
            EXPECT_EQ(item.getLabelRect(), labelBefore);
            // areaPoints supplies the outline the view repaints, so an item without axes yields no
            // points.
            EXPECT_TRUE(item.areaPoints().isEmpty()) << "an item without axes has nothing to draw";
            continue;
        }
        EXPECT_EQ(text(item.getAxisStart()), text(c.a1));
        EXPECT_EQ(text(item.getAxisEnd()), text(c.a2));
        EXPECT_EQ(text(item.getCrossStart()), text(c.b1));
        EXPECT_EQ(text(item.getCrossEnd()), text(c.b2));
        EXPECT_EQ(item.pos(), QPointF(c.pos));
        EXPECT_DOUBLE_EQ(item.getExtent(), c.extent);
        EXPECT_DOUBLE_EQ(item.getLength(), c.length);
        EXPECT_EQ(item.getLabelAnchor(), c.anchor);
        using H = VnScElipse::Handle;
        EXPECT_EQ(text(item.getHandleStroke(H::HandleA1, 0)), text(c.hA1));
        EXPECT_EQ(text(item.getHandleStroke(H::HandleA1, 1)), text(c.hA2));
        EXPECT_EQ(text(item.getHandleStroke(H::HandleB1, 0)), text(c.hB1));
        EXPECT_EQ(text(item.getHandleStroke(H::HandleB1, 1)), text(c.hB2));
        // Until the next label update the label stands on its anchor, centred on it.
        const QPoint anchor = c.anchor == 1 ? c.a1 : c.anchor == 2 ? c.a2 : c.b1;
        // Right after setAxisPoints the label's bottom lies on its anchor; updateLabel then lifts
        // it 2 pixels above.
        EXPECT_EQ(item.getLabelRect().bottom(), anchor.y());
        EXPECT_LE(std::abs(item.getLabelRect().center().x() - anchor.x()), 1);
        EXPECT_EQ(item.getLabelRect().size(), labelBefore.size());
        item.updateLabel();
        EXPECT_EQ(item.getLabelRect().bottom(), anchor.y() - 2);
    }
}

TEST_F(Item, ZoomKeepsHandlesHitSquareAndLabelOnScreenWhenZoomedOut)
{
    // At zoom 0.5 handle length, tolerance, font size and strokes all double, so they keep their
    // on-screen size; at 2.0 and back at 1.0 they keep their base values. The label bottom stays
    // at 78, 2 pixels above B1's y of 80.
    const struct
    {
        double zoom;
        double handle;
        int tolerance;
        double points;
        QPoint stroke;
    } cases[] = {
        {0.5, 20.0, 16, 16.0, {18, 6}},
        {2.0, 10.0, 8, 8.0, {9, 3}},
        {1.0, 10.0, 8, 8.0, {9, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        item.adjustScale(QTransform::fromScale(c.zoom, c.zoom));
        EXPECT_DOUBLE_EQ(item.getHandleLength(), c.handle);
        EXPECT_EQ(item.getSelTolerance(), c.tolerance);
        EXPECT_DOUBLE_EQ(item.getFont().pointSizeF(), c.points);
        EXPECT_EQ(text(item.getHandleStroke(VnScElipse::HandleA1, 0)), text(c.stroke)) << "handles follow";
        // The label was laid out again in the new font, 2 pixels over its anchor B1.
        EXPECT_EQ(item.getLabelRect().bottom(), 78);
        EXPECT_EQ(item.getLabelRect().height(), QFontMetrics(item.getFont()).boundingRect(" 3 ").height());
    }
}

TEST_F(Item, BodyIsHitExactlyAndHandlesByTheirStrokes)
{
    // Shape 0 is an ellipse and 1 a rectangle; 7 behaves as a rectangle. Handle numbers follow the
    // enum: 0 A1, 1 A2, 2 B1, 3 B2. Body hits are exact: (150, 123), 3 pixels past B2, misses.
    // (200, 100) is A2's head, yet on a rectangle it lies outside the body, since the right edge
    // is not included.
    const struct
    {
        const char* what;
        int shape;
        QPoint point;
        bool body;
        int handle; // -1: none
    } cases[] = {
        {"centre", 0, {150, 100}, true, -1},
        {"inside, near the outline", 0, {130, 115}, true, -1},
        {"on B2's head, inside", 0, {150, 117}, true, 3},
        {"3 pixels outside the outline", 0, {150, 123}, false, -1},
        {"box corner: outside an ellipse", 0, {100, 80}, false, -1},
        {"box corner: inside a rectangle", 1, {100, 80}, true, -1},
        {"just outside a rectangle's top", 1, {100, 79}, false, -1},
        {"the rectangle's right edge lies outside", 1, {200, 100}, false, 1},
        {"on the stroke of A1's head", 0, {104, 101}, true, 0},
        {"beside A1's head", 0, {100, 110}, false, -1},
        {"on B1's head", 1, {150, 82}, true, 2},
        {"on B2's head", 1, {150, 118}, true, 3},
        {"another shape value hits as a rectangle", 7, {100, 80}, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        item.setShape(c.shape);
        // Seeded with 42, so an unchanged value shows isPointOnObject never writes the node.
        int node = 42;
        EXPECT_EQ(item.isPointOnObject(c.point, &node, 100), c.body);
        EXPECT_EQ(node, 42) << "the node is not written";
        VnScElipse::Handle handle = VnScElipse::HandleA1;
        EXPECT_EQ(item.hitHandle(c.point, &handle), c.handle >= 0);
        if (c.handle >= 0) {
            EXPECT_EQ(int(handle), c.handle);
        }
    }

    // Turned: the axis from (0, 0) to (60, 80), 20 wide.
    item.setShape(1);
    item.setAxisPoints(QPoint(0, 0), QPoint(60, 80), 20.0);
    EXPECT_TRUE(item.isPointOnObject(QPoint(30, 40), nullptr, 0));
    EXPECT_TRUE(item.isPointOnObject(QPoint(26, 43), nullptr, 0)) << "5 pixels across the axis";
    EXPECT_FALSE(item.isPointOnObject(QPoint(18, 49), nullptr, 0)) << "15 pixels across the axis";
    EXPECT_FALSE(item.isPointOnObject(QPoint(63, 84), nullptr, 0)) << "beyond the axis end";
}

TEST_F(Item, RectangleSelectionNeedsAllFourAxisEndsBorderIncluded)
{
    // This rectangle has A1, A2, B1 and B2 exactly on its border; moving the left, top or bottom
    // edge in by one pixel loses one of them.
    EXPECT_TRUE(item.isRectContainsObject(QRect(QPoint(100, 80), QPoint(200, 120))));
    EXPECT_FALSE(item.isRectContainsObject(QRect(QPoint(101, 80), QPoint(200, 120))));
    EXPECT_FALSE(item.isRectContainsObject(QRect(QPoint(100, 81), QPoint(200, 120))));
    EXPECT_FALSE(item.isRectContainsObject(QRect(QPoint(100, 80), QPoint(200, 119))));
}

TEST_F(Item, ShiftSnapsAHandleDragToEveryFortyFiveDegrees)
{
    // A2 is dragged from A1 (100, 100) with Shift: near-horizontal snaps to y 100 and
    // near-vertical to x 100; nearer 30 degrees the point goes onto the diagonal keeping x, nearer
    // 60 degrees keeping y. Dragging to (50, 187) gives (13, 187), which lies left of A1, so the
    // ends swap.
    const struct
    {
        const char* what;
        QPoint to;
        QPoint a1, a2;
    } cases[] = {
        {"10 degrees: horizontal", {198, 117}, {100, 100}, {198, 100}},
        {"30 degrees: the diagonal, x kept", {187, 150}, {100, 100}, {187, 187}},
        {"-30 degrees: the diagonal upward", {187, 50}, {100, 100}, {187, 13}},
        {"60 degrees: the diagonal, y kept", {150, 187}, {100, 100}, {187, 187}},
        {"60 degrees to the left", {50, 187}, {13, 187}, {100, 100}},
        {"80 degrees: vertical", {117, 198}, {100, 100}, {100, 198}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        item.setAxisPoints(QPoint(100, 100), QPoint(200, 100), 40.0);
        ASSERT_TRUE(press(QPoint(200, 100))) << "A2's head";
        // The press alone does not mark the item changed; after the release it is.
        EXPECT_FALSE(item.isBeingChanged());
        move(c.to, Qt::ShiftModifier);
        release(c.to);
        EXPECT_EQ(text(item.getAxisStart()), text(c.a1));
        EXPECT_EQ(text(item.getAxisEnd()), text(c.a2));
        EXPECT_DOUBLE_EQ(item.getExtent(), 40.0) << "a main-axis drag keeps the extent";
        EXPECT_TRUE(item.isBeingChanged());
    }
}

TEST_F(Item, AltDragMakesBothExtentsEqual)
{
    for (int shape : {0, 1}) {
        SCOPED_TRACE(shape);
        item.setShape(shape);
        item.setAxisPoints(QPoint(100, 100), QPoint(200, 100), 40.0);
        ASSERT_TRUE(press(QPoint(200, 100)));
        // Alt with A2 dragged to (160, 100) gives a length of 60 and sets the extent to 60 too,
        // for both shapes.
        move(QPoint(160, 100), Qt::AltModifier);
        EXPECT_DOUBLE_EQ(item.getLength(), 60.0);
        EXPECT_DOUBLE_EQ(item.getExtent(), 60.0);
        release(QPoint(160, 100));
    }
}

TEST_F(Item, CrossAxisDragKeepsTheMainLengthAndTurnsTheAxis)
{
    ASSERT_TRUE(press(QPoint(150, 82))) << "B1's head";
    EXPECT_TRUE(item.isCrossMode());
    // The press alone leaves the shape.
    EXPECT_EQ(text(item.getAxisStart()), text(QPoint(100, 100)));
    EXPECT_EQ(text(item.getAxisEnd()), text(QPoint(200, 100)));
    EXPECT_DOUBLE_EQ(item.getExtent(), 40.0);

    // Moving B1 to (170, 60) keeps B2 at (150, 120): the extent becomes their distance, hypot(20,
    // 60), and the centre moves to their midpoint (160, 90). The main axis stays 100 long and is
    // turned to cross it there.
    move(QPoint(170, 60));
    EXPECT_DOUBLE_EQ(item.getLength(), 100.0);
    EXPECT_DOUBLE_EQ(item.getExtent(), std::hypot(20.0, 60.0)) << "the extent follows the handle";
    EXPECT_EQ(item.pos(), QPointF(160, 90)) << "the middle of the new cross axis";
    EXPECT_EQ(text(item.getCrossStart()), text(QPoint(170, 60)));
    EXPECT_EQ(text(item.getCrossEnd()), text(QPoint(150, 120)));
    const QPoint axis = item.getAxisEnd() - item.getAxisStart();
    const QPoint cross = item.getCrossEnd() - item.getCrossStart();
    // The axis ends are whole pixels, so perpendicularity allows a dot product below 100 and the
    // length allows 1.5 pixels.
    EXPECT_LT(std::abs(axis.x() * cross.x() + axis.y() * cross.y()), 100) << "still perpendicular";
    EXPECT_NEAR(std::hypot(axis.x(), axis.y()), 100.0, 1.5);

    release(QPoint(170, 60));
    // The release leaves cross mode, so the moves that follow reach no handle.
    EXPECT_FALSE(item.isCrossMode());
    // Moves after the release drag nothing.
    move(QPoint(10, 10));
    EXPECT_EQ(item.pos(), QPointF(160, 90));
}

TEST_F(Item, BodyPressMovesTheWholeItemAndMissesAreIgnored)
{
    ASSERT_TRUE(press(QPoint(150, 100)));
    // A body press at the centre and a move by (10, -5) shift every point: A1 goes from (100, 100)
    // to (110, 95).
    move(QPoint(160, 95));
    EXPECT_EQ(text(item.getAxisStart()), text(QPoint(110, 95)));
    EXPECT_DOUBLE_EQ(item.getExtent(), 40.0);
    release(QPoint(160, 95));

    // Moving by (-10, 5) undoes that shift, bringing A2 back to (200, 100).
    item.moveObjectBy(QPoint(-10, 5));
    EXPECT_EQ(text(item.getAxisEnd()), text(QPoint(200, 100)));
    EXPECT_TRUE(item.isBeingChanged());

    // A press off the item is not accepted, and a hidden item accepts none even on its body.
    EXPECT_FALSE(press(QPoint(5, 5)));
    item.hide();
    EXPECT_FALSE(press(QPoint(150, 100))) << "a hidden item takes no press";
}

TEST_F(Item, LabelShowsTheNameAndTheValueWhenThereIsOne)
{
    EXPECT_EQ(item.getLabelText(), " 3 ");
    const int plain = item.getLabelRect().width();
    // The value follows the name in angle brackets, which widens the label; its bottom stays 2
    // pixels above B1.
    item.setDisplayValue("12.50pix");
    EXPECT_EQ(item.getLabelText(), " 3 <12.50pix> ");
    EXPECT_GT(item.getLabelRect().width(), plain);
    EXPECT_EQ(item.getLabelRect().bottom(), 78);
    item.setDisplayValue(QString());
    EXPECT_EQ(item.getLabelText(), " 3 ");
}

// The view repaints only inside an object's outline: whatever the item draws, label included, must
// lie in it, at any angle and label width.
TEST_F(Item, OutlineHoldsEverythingTheItemDraws)
{
    const struct
    {
        QPoint a, b;
        double extent;
        QString value;
    } cases[] = {
        {{150, 200}, {250, 200}, 40, ""},
        {{150, 200}, {250, 200}, 12, "1234567.89µm²"},
        {{200, 150}, {200, 250}, 60, "1234567.89µm²"},
        {{150, 150}, {250, 230}, 20, "a long displayed value"},
        {{160, 260}, {240, 140}, 90, "a long displayed value"},
        {{190, 200}, {202, 205}, 4, "x"},
    };
    for (double zoom : {1.0, 2.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("zoom %1, %2-%3").arg(zoom).arg(text(c.a), text(c.b)).toStdString());
            item.setShape(1);
            // The scale is set before the axes, so every case is laid out in that zoom's handle
            // and font sizes.
            item.adjustScale(QTransform::fromScale(zoom, zoom));
            item.setAxisPoints(c.a, c.b, c.extent);
            item.setDisplayValue(c.value);
            item.setActive(true);
            item.show();

            // The image is 400 * zoom pixels square, so the canvas's 400 x 400 scene fills it at
            // that zoom.
            QImage image(int(400 * zoom), int(400 * zoom), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                canvas.render(&painter, QRectF(image.rect()), QRectF(0, 0, 400, 400));
            }
            QPainterPath area;
            // The outline comes from areaPoints; the 3-pixel stroke added next widens it by 1.5
            // pixels on each side.
            area.addPolygon(QPolygonF(QPolygon(item.areaPoints())));
            area.closeSubpath();
            // The outline runs through pixel centres; the pen reaches a pixel beyond it.
            QPainterPathStroker stroker;
            stroker.setWidth(3.0);
            area = area.united(stroker.createStroke(area));
            int outside = 0;
            int painted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0)
                        continue;
                    ++painted;
                    // Each painted pixel's centre is mapped back into scene units by dividing by
                    // the zoom.
                    if (!area.contains(QPointF((x + 0.5) / zoom, (y + 0.5) / zoom)))
                        ++outside;
                }
            }
            // More than 100 painted pixels shows the item really drew something, so zero pixels
            // outside means something.
            EXPECT_GT(painted, 100);
            EXPECT_EQ(outside, 0);
        }
    }
}
