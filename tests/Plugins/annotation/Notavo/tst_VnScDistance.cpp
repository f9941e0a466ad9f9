// The distance item on its own: where its arrowheads, label and repaint area go, how it answers
// presses and drags, and how it follows the view's zoom.
#include "MyQCanvas.h"
#include "VnScDistance.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

QString text(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

// A mouse event at aPoint with aModifiers; the item looks only at the modifiers.
struct Mouse
{
    Mouse(QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
        : event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, aModifiers)
    {
        event.setAccepted(false);
    }
    QMouseEvent event;
};

class Distance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item.setPoints(QPoint(100, 100), QPoint(200, 100));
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
    // The leftmost and rightmost x of the repaint area.
    std::pair<int, int> areaSpan() const
    {
        const QRect r = item.areaPoints().boundingRect();
        return {r.left(), r.right()};
    }

    MyQCanvas canvas{400, 400};
    VnScDistance item{nullptr, &canvas, "3", nullptr};
};

} // namespace

TEST_F(Distance, ArrowheadsLieOnLongLinesAndOutsideShortOnes)
{
    // 100 pixels: the wings point back along the line from each tip.
    EXPECT_EQ(text(item.getWing1()), "(9,3)");
    EXPECT_EQ(text(item.getWing2()), "(9,-3)");
    EXPECT_EQ(areaSpan(), std::make_pair(100, 200));

    // 20 pixels: the heads stand outside, and the repaint area reaches one wing length beyond.
    item.setPoints(QPoint(100, 100), QPoint(120, 100));
    ASSERT_LT(item.getLabelRect().width(), 40) << "the label must not decide the area here";
    EXPECT_EQ(text(item.getWing1()), "(-9,-3)");
    EXPECT_EQ(text(item.getWing2()), "(-9,3)");
    EXPECT_EQ(areaSpan(), std::make_pair(90, 130));
}

TEST_F(Distance, ALabelWiderThanTheLineWidensTheRepaintArea)
{
    item.setDisplayValue("123456.78mm");
    item.updateLabel();
    item.setPoints(QPoint(100, 100), QPoint(140, 100));
    const int w = item.getLabelRect().width();
    ASSERT_GT(w, 40);
    const auto [left, right] = areaSpan();
    EXPECT_EQ(right - left + 1, 40 - 2 * int(std::floor((40 - w) / 2.0 + 0.5)) + 1);
    EXPECT_EQ(left + right, 240) << "centred on the middle";
}

TEST_F(Distance, TheLabelSitsAtTheMiddleTwoPixelsHigherAfterARebuild)
{
    EXPECT_EQ(item.getLabelText(), " 3 ");
    item.setDisplayValue("2.50mm");
    item.updateLabel();
    EXPECT_EQ(item.getLabelText(), " 3 <2.50mm> ");
    EXPECT_EQ(item.getLabelRect().bottom(), 98);
    // An odd sum rounds the middle upwards: (100 + 103) / 2 gives 102.
    item.setPoints(QPoint(100, 100), QPoint(103, 107));
    EXPECT_EQ(item.getLabelRect().center().x(), 102);
    EXPECT_EQ(item.getLabelRect().bottom(), 104);
}

TEST_F(Distance, ZoomingOutKeepsMarksLabelAndHitSquareTheirScreenSize)
{
    struct Case
    {
        double theZoom;
        double theMark;
        double theFont;
        int theSelection;
    };
    for (const Case& c : {Case{0.5, 20.0, 16.0, 16}, Case{2.0, 10.0, 8.0, 8}, Case{1.0, 10.0, 8.0, 8}}) {
        SCOPED_TRACE(c.theZoom);
        item.adjustScale(QTransform::fromScale(c.theZoom, c.theZoom));
        EXPECT_DOUBLE_EQ(item.getMarkLength(), c.theMark);
        EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), c.theFont);
        EXPECT_EQ(item.getSelectionSize(), c.theSelection);
    }
}

TEST_F(Distance, PressesPickAnEndTheWholeLineOrNothing)
{
    // On the start's head: the start follows, the end stays.
    ASSERT_TRUE(press(QPoint(100, 100)));
    move(QPoint(50, 60));
    EXPECT_EQ(text(item.getStart()), "(50,60)");
    EXPECT_EQ(text(item.getEnd()), "(200,100)");
    EXPECT_TRUE(item.isBeingChanged());

    // Between the heads: the whole line moves.
    item.setPoints(QPoint(100, 100), QPoint(200, 100));
    ASSERT_TRUE(press(QPoint(150, 101)));
    EXPECT_FALSE(item.isBeingChanged());
    move(QPoint(160, 111));
    EXPECT_EQ(text(item.getStart()), "(110,110)");
    EXPECT_EQ(text(item.getEnd()), "(210,110)");

    // Beside the line, or on a hidden item: the press is left to others.
    EXPECT_FALSE(press(QPoint(150, 130)));
    item.hide();
    EXPECT_FALSE(press(QPoint(160, 110)));
}

TEST_F(Distance, ShiftSnapsADraggedEndThroughTheFixedOne)
{
    struct Case
    {
        QPoint theTo;
        QPoint theSnapped;
    };
    const Case cases[] = {
        {{200, 158}, {200, 200}}, // 30 degrees: onto the diagonal, x kept
        {{158, 200}, {200, 200}}, // 60 degrees: onto the diagonal, y kept
        {{118, 200}, {100, 200}}, // 80 degrees: straight below
        {{100, 100}, {100, 100}}, // onto the fixed end: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.theTo).toStdString());
        item.setPoints(QPoint(100, 100), QPoint(200, 100));
        ASSERT_TRUE(press(QPoint(200, 100)));
        move(c.theTo, Qt::ShiftModifier);
        EXPECT_EQ(text(item.getStart()), "(100,100)");
        EXPECT_EQ(text(item.getEnd()), text(c.theSnapped));
    }
}

TEST_F(Distance, ALineWithoutLengthStillCoversItsLabelAndShowsOnceItHasOne)
{
    // The start of a creation drag: both ends on the press point.
    item.setPoints(QPoint(50, 50), QPoint(50, 50));
    EXPECT_EQ(text(item.getWing1()), "(0,0)");
    const QRect area = item.areaPoints().boundingRect();
    EXPECT_TRUE(area.contains(QRect(40, 40, 21, 21)));
    EXPECT_TRUE(area.contains(item.getLabelRect()));
    item.setPoints(QPoint(50, 50), QPoint(90, 50));
    EXPECT_EQ(item.areaPoints().boundingRect().left(), 50);
    EXPECT_EQ(item.areaPoints().boundingRect().right(), 90);
}
