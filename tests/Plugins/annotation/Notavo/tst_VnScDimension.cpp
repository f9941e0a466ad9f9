// The dimension item on its own: which line carries the label, where the nodes stand, what a press
// grabs and a drag moves, its sizes at the view's zoom, and that it paints only inside its
// repaint area.
#include "MyQCanvas.h"
#include "NotavoPaintCheck.h"
#include "VnScDimension.h"

#include <QMouseEvent>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

// Writes every point in order as "(x,y)", so a whole outline compares as one string.
QString dimensionText(const QPolygon& aPoints)
{
    QString text;
    for (const QPoint& p : aPoints)
        text += QString("(%1,%2)").arg(p.x()).arg(p.y());
    return text;
}

// A left-button mouse event: a press or a move reports the button as held, and a release reports
// none. It starts unaccepted so that isAccepted tells whether the item took it.
struct DimensionMouse
{
    DimensionMouse(QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
        : event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, aModifiers)
    {
        event.setAccepted(false);
    }
    QMouseEvent event;
};

// A height line from (10, 10) to (50, 10).
class Dimension : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A height line alone, 40 long and horizontal.
        item.setPoints(QPolygon({QPoint(10, 10), QPoint(50, 10)}));
        item.updateLabel();
        item.show();
    }
    bool press(const QPoint& aPoint)
    {
        DimensionMouse m(QEvent::MouseButtonPress, aPoint);
        item.mousePressOnObject(&m.event, aPoint);
        return m.event.isAccepted();
    }
    void move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        DimensionMouse m(QEvent::MouseMove, aPoint, aModifiers);
        item.mouseMoveOnObject(&m.event, aPoint);
    }
    // A height line and aWidths width lines below it, each 60 long.
    static QPolygon lines(int aWidths)
    {
        // Height line from (100,20) to (100,200). Width i runs from x 70 to 130 at y 20+50·i, so
        // three widths lie at y 70, 120 and 170.
        QPolygon points({QPoint(100, 20), QPoint(100, 200)});
        for (int i = 1; i <= aWidths; ++i)
            points << QPoint(70, 20 + 50 * i) << QPoint(130, 20 + 50 * i);
        return points;
    }

    MyQCanvas canvas{250, 250};
    VnScDimension item{nullptr, &canvas, "4", nullptr};
};

} // namespace

TEST_F(Dimension, TheLabelSitsOnTheLineItsValueNames)
{
    struct Case
    {
        const char* theValue;
        int theWidths;
        int theLine;
    };
    // The average width shows a bare number: it stays on the height line whatever its digits.
    const Case cases[] = {
        {"W2: 12.00mm", 2, 2}, {"W2: 12.00mm", 1, 0}, {"H: 3.50mm", 3, 0}, {"W3: 1px", 3, 3}, {"", 3, 0},
        {"12.30mm", 3, 0},     {"12.00pix", 3, 0},    {"5.25pix", 3, 0},   {"31.5pix", 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theValue) + " on " + std::to_string(c.theWidths) + " widths");
        item.setPoints(lines(c.theWidths));
        item.setDisplayValue(c.theValue);
        EXPECT_EQ(item.labelLine(), c.theLine);
        const QPolygon points = item.getPoints();
        // Each line is two points, so line n is points 2n and 2n+1. The label is centred on that
        // line's middle, with its bottom 2 pixels above it.
        const QPoint middle = (points[2 * c.theLine] + points[2 * c.theLine + 1]) / 2;
        EXPECT_EQ(item.getLabelRect().center().x(), middle.x());
        EXPECT_EQ(item.getLabelRect().bottom(), middle.y() - 2);
    }
}

TEST_F(Dimension, NodesStandFourPixelsBeyondTheEnds)
{
    EXPECT_EQ(dimensionText(item.getNodes()), "(6,10)(54,10)");
    item.adjustScale(QTransform::fromScale(0.5, 0.5));
    EXPECT_EQ(dimensionText(item.getNodes()), "(6,10)(54,10)") << "whatever the zoom";
    item.setPoints(QPolygon({QPoint(10, 10), QPoint(10, 60), QPoint(0, 0), QPoint(30, 40)}));
    // The line from (0,0) to (30,40) is 50 long. Four pixels along it is (2.4,3.2), cut toward
    // zero: (-2,-3) before the start and (32,43) past the end.
    EXPECT_EQ(dimensionText(item.getNodes()), "(10,6)(10,64)(-2,-3)(32,43)");
}

TEST_F(Dimension, PressesGrabANodeALineOrNothing)
{
    struct Case
    {
        const char* theWhat;
        QPoint thePress;
        QPoint theMove;
        bool theGrabbed;
        QString thePoints;
    };
    // A press 2 pixels off a node grabs it, and the drag then puts that end exactly on the mouse.
    // A press 3 off misses. A press on the line shifts both ends by the drag, here (5,10).
    const Case cases[] = {
        {"2 right and 2 below the start's node", {8, 12}, {0, 30}, true, "(0,30)(50,10)"},
        {"on the end's node", {54, 10}, {70, 20}, true, "(10,10)(70,20)"},
        {"3 right of the end's node", {57, 10}, {70, 20}, false, "(10,10)(50,10)"},
        {"the middle of the line", {30, 10}, {35, 20}, true, "(15,20)(55,20)"},
        {"beside the line", {30, 30}, {35, 40}, false, "(10,10)(50,10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        item.setPoints(QPolygon({QPoint(10, 10), QPoint(50, 10)}));
        EXPECT_EQ(press(c.thePress), c.theGrabbed);
        move(c.theMove);
        EXPECT_EQ(dimensionText(item.getPoints()), c.thePoints);
    }
    item.hide();
    EXPECT_FALSE(press(QPoint(30, 10)));
}

TEST_F(Dimension, AnEndDraggedOntoTheOtherStaysOnePixelAside)
{
    ASSERT_TRUE(press(QPoint(54, 10)));
    move(QPoint(10, 10));
    // The dragged end lands one pixel beside the other instead of on it, so the line keeps a
    // length.
    EXPECT_EQ(dimensionText(item.getPoints()), "(10,10)(11,10)");
    move(QPoint(40, 18), Qt::ShiftModifier);
    // Shift keeps the dragged end on the horizontal through (10,10), so y 18 becomes 10.
    EXPECT_EQ(dimensionText(item.getPoints()), "(10,10)(40,10)") << "Shift snaps through the other end";
}

TEST_F(Dimension, OnlyTheGrabbedLineMoves)
{
    item.setPoints(lines(2));
    ASSERT_TRUE(press(QPoint(100, 70))) << "the first width crosses the height line here";
    move(QPoint(110, 75));
    // The drag (10,5) moves only the height line. The widths keep their places even where they
    // cross it.
    EXPECT_EQ(dimensionText(item.getPoints()), "(110,25)(110,205)(70,70)(130,70)(70,120)(130,120)")
        << "the height line comes first";
    item.moveLineBy(3, QPoint(5, 5));
    item.moveLineBy(-1, QPoint(5, 5));
    EXPECT_EQ(dimensionText(item.getPoints()), "(110,25)(110,205)(70,70)(130,70)(70,120)(130,120)");
}

TEST_F(Dimension, ZoomingOutKeepsTicksNodesFontAndHitSquareTheirScreenSize)
{
    struct Case
    {
        double theZoom;
        double theTick;
        double theRadius;
        double theFont;
        int theSelection;
    };
    // At zoom 0.5 every size is double its value at zoom 2, not four times, so zooming in does not
    // shrink them by the full factor.
    for (const Case& c : {Case{0.5, 40.0, 8.0, 16.0, 16}, Case{2.0, 20.0, 4.0, 8.0, 8}}) {
        SCOPED_TRACE(c.theZoom);
        item.adjustScale(QTransform::fromScale(c.theZoom, c.theZoom));
        EXPECT_DOUBLE_EQ(item.getTickLength(), c.theTick);
        EXPECT_DOUBLE_EQ(item.getNodeRadius(), c.theRadius);
        EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), c.theFont);
        EXPECT_EQ(item.getSelectionSize(), c.theSelection);
    }
}

TEST_F(Dimension, ALineWithoutLengthHasItsNodesOnItsEnds)
{
    // The start of a creation drag.
    item.setPoints(QPolygon({QPoint(80, 80), QPoint(80, 80)}));
    // With no direction there is nothing to step 4 pixels along, so the nodes stay on the ends.
    EXPECT_EQ(dimensionText(item.getNodes()), "(80,80)(80,80)");
    const QRect area = item.areaPoints().boundingRect();
    // The 9-pixel square around (80,80) reaches 4 pixels in every direction.
    EXPECT_TRUE(area.contains(QRect(76, 76, 9, 9)));
    EXPECT_LT(area.width(), 120) << "nothing far from the point but the label";
}

TEST_F(Dimension, AnObjectWithoutLinesReportsTheWholeCanvasBox)
{
    item.setPoints(QPolygon());
    // With no points the area is the fixed box from (0,0) to (32000,32000), yet a rectangle of the
    // canvas still does not contain the object.
    EXPECT_EQ(dimensionText(item.areaPoints()), "(32000,32000)(0,32000)(0,0)(32000,0)");
    EXPECT_FALSE(item.isRectContainsObject(QRect(0, 0, 100, 100)));
}

TEST_F(Dimension, PaintsOnlyInsideItsRepaintArea)
{
    struct Case
    {
        const char* theWhat;
        QPolygon thePoints;
        QString theValue;
    };
    const Case cases[] = {
        {"a horizontal height", {QPoint(50, 100), QPoint(180, 100)}, "H: 130.00px"},
        {"a short slanted height and a wide label", {QPoint(100, 100), QPoint(112, 95)}, "H: 13.00 a long unit"},
        {"three widths, label on the second", lines(3), "W2: 60.00px"},
        {"a width without length", {QPoint(100, 20), QPoint(100, 200), QPoint(90, 90), QPoint(90, 90)}, "W1: 0.00px"},
        {"a height without length", {QPoint(120, 120), QPoint(120, 120)}, ""},
        {"a steep line", {QPoint(100, 30), QPoint(103, 220)}, "H: 190.02px"},
    };
    // Six cases, each drawn inactive and active at three zooms, give 36 drawings. None may leave a
    // pixel outside the repaint area.
    for (const Case& c : cases) {
        for (bool active : {false, true}) {
            for (double zoom : {0.5, 1.0, 4.0}) {
                SCOPED_TRACE(std::string(c.theWhat) + (active ? ", active" : "") + " at " + std::to_string(zoom));
                item.setActive(active);
                item.setPoints(c.thePoints);
                item.setDisplayValue(c.theValue);
                EXPECT_EQ(NotavoPaintCheck::pixelsOutsideArea(item, zoom, QSize(250, 250)), 0);
            }
        }
    }
}
