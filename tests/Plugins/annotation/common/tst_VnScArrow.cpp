// The callout on its own: where its arrow leaves the label for each place of the tip, its head,
// presses and drags, show modes, fonts at the view's zoom, and that it paints only inside its
// repaint area.
#include "MyQCanvas.h"
#include "NotavoPaintCheck.h"
#include "VnScArrow.h"

#include <QMouseEvent>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

// Prints a point as "(x,y)", so a failed comparison shows both coordinates.
QString arrowText(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

// A left-button mouse event at one point: a release carries no pressed buttons, and any other type
// carries the left button.
struct ArrowMouse
{
    ArrowMouse(QEvent::Type aType, const QPoint& aPoint)
        : event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier)
    {
        // Starts unaccepted, so press can tell afterwards whether the callout took the event.
        event.setAccepted(false);
    }
    QMouseEvent event;
};

// The label "1 #1" anchored at (100, 100): the middle of its bottom edge.
class Arrow : public ::testing::Test
{
protected:
    // Every test starts from the same callout: label anchored at (100,100), tip 60 pixels straight
    // below it, shown.
    void SetUp() override
    {
        item.setText("1 #1");
        item.setLabelPos(QPoint(100, 100));
        item.setTip(QPoint(100, 160));
        item.show();
    }
    // True when the item accepted the press, meaning some part of the callout was grabbed at
    // aPoint.
    bool press(const QPoint& aPoint)
    {
        ArrowMouse m(QEvent::MouseButtonPress, aPoint);
        item.mousePressOnObject(&m.event, aPoint);
        return m.event.isAccepted();
    }
    void move(const QPoint& aPoint)
    {
        ArrowMouse m(QEvent::MouseMove, aPoint);
        item.mouseMoveOnObject(&m.event, aPoint);
    }

    // The same 250 by 250 size is passed to pixelsOutsideArea in the paint checks below.
    MyQCanvas canvas{250, 250};
    VnScArrow item{nullptr, &canvas, "Counter", nullptr};
};

} // namespace

TEST_F(Arrow, TheLabelStandsOnItsAnchor)
{
    const QRect label = item.getLabelRect();
    // A label wider than 10 keeps the anchor checks below from passing on an empty rectangle.
    ASSERT_GT(label.width(), 10);
    EXPECT_EQ(label.bottom(), 100);
    EXPECT_EQ(label.left(), 100 - label.width() / 2);
    EXPECT_EQ(arrowText(item.getLabelPos()), "(100,100)");
}

TEST_F(Arrow, TheArrowLeavesTheLabelOnTheTipsSide)
{
    const QRect r = item.getLabelRect();
    // The label's bottom is at 100, so level is halfway between its top and bottom; with a height
    // of 20 it is 90.
    const int level = 100 - (r.height()) / 2;
    struct Case
    {
        const char* theWhere;
        QPoint theTip;
        QPoint theStart;
        bool theInside;
    };
    // A tip beside the label starts the arrow 2 pixels outside that side at mid height; below, at
    // the anchor; above, at the top edge over x = 100.
    const Case cases[] = {
        {"right, level with the label", {r.right() + 40, r.top() + 2}, {r.right() + 2, level}, false},
        {"left, level with the label", {r.left() - 40, r.top() + 2}, {r.left() - 2, level}, false},
        {"below", {100, 160}, {100, 100}, false},
        {"above", {100, 40}, {100, r.top()}, false},
        {"inside: the label box alone", {r.left() + 1, r.top() + 1}, {100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhere);
        item.setTip(c.theTip);
        EXPECT_EQ(arrowText(item.getArrowStart()), arrowText(c.theStart));
        const QRect area = item.areaPoints().boundingRect();
        // A tip inside the label draws no arrow, so the area is the label alone; otherwise it must
        // also cover the tip and the arrow's start.
        if (c.theInside) {
            EXPECT_EQ(area, r);
        } else {
            EXPECT_TRUE(area.contains(r));
            EXPECT_TRUE(area.contains(c.theTip));
            EXPECT_TRUE(area.contains(c.theStart));
        }
    }
}

TEST_F(Arrow, ATipOnTheAnchorGivesAnArrowWithoutLengthOrHead)
{
    item.setTip(QPoint(100, 100));
    // With length 0 the head has no direction, so both wings are left at (0,0), and painting still
    // stays inside the area.
    EXPECT_EQ(item.getArrowLength(), 0.0);
    EXPECT_EQ(arrowText(item.getWing1()), "(0,0)");
    EXPECT_EQ(arrowText(item.getWing2()), "(0,0)");
    EXPECT_EQ(NotavoPaintCheck::pixelsOutsideArea(item, 1.0, QSize(250, 250)), 0);
}

TEST_F(Arrow, PressesDragTheTipOrTheWholeCallout)
{
    // The head points down at (100, 160).
    ASSERT_TRUE(press(QPoint(100, 158)));
    move(QPoint(130, 170));
    EXPECT_EQ(arrowText(item.getTip()), "(130,170)");
    EXPECT_EQ(arrowText(item.getLabelPos()), "(100,100)");
    EXPECT_TRUE(item.isBeingChanged());

    const QRect before = item.getLabelRect();
    // A press on the label moves the whole callout: with the move of (10,-5) the anchor goes from
    // (100,100) to (110,95) and the tip from (130,170) to (140,165).
    ASSERT_TRUE(press(before.center()));
    EXPECT_FALSE(item.isBeingChanged());
    move(before.center() + QPoint(10, -5));
    EXPECT_EQ(item.getLabelRect(), before.translated(10, -5));
    EXPECT_EQ(arrowText(item.getLabelPos()), "(110,95)");
    EXPECT_EQ(arrowText(item.getTip()), "(140,165)");

    // Away from every part nothing is accepted, and a hidden callout accepts no press at all.
    EXPECT_FALSE(press(QPoint(200, 20)));
    item.hide();
    EXPECT_FALSE(press(item.getLabelRect().center()));
}

TEST_F(Arrow, WithTheTextAloneOnlyTheLabelCanBeGrabbed)
{
    // In text-only mode the tip and arrow line are no longer hit targets, and the object is only
    // the label, so the label rectangle contains it.
    item.setShowMode(VnScArrow::ShowText);
    EXPECT_FALSE(press(QPoint(100, 158))) << "the tip's former place";
    EXPECT_FALSE(press(QPoint(100, 130))) << "the arrow's former line";
    EXPECT_TRUE(press(item.getLabelRect().center()));
    EXPECT_TRUE(item.isRectContainsObject(item.getLabelRect()));
    item.setShowMode(VnScArrow::ShowArrow | VnScArrow::ShowText);
    EXPECT_FALSE(item.isRectContainsObject(item.getLabelRect())) << "the arrow reaches beyond the label";
}

TEST_F(Arrow, AnEmptyTextKeepsABoxToClickOn)
{
    item.setText(QString());
    // An empty text becomes four spaces, so the label keeps a width to press on.
    EXPECT_EQ(item.getText(), "    ");
    EXPECT_GT(item.getLabelRect().width(), 4);
    EXPECT_TRUE(press(item.getLabelRect().center()));
}

TEST_F(Arrow, ZoomingOutKeepsHeadFontAndHitSquareTheirScreenSize)
{
    struct Case
    {
        double theZoom;
        double theMark;
        double theFont;
        int theSelection;
    };
    // At half zoom the head, font and selection square are doubled to 20, 20 and 16; at zoom 2
    // they stay at 10, 10 and 8, so only zooming out enlarges them.
    for (const Case& c : {Case{0.5, 20.0, 20.0, 16}, Case{2.0, 10.0, 10.0, 8}}) {
        SCOPED_TRACE(c.theZoom);
        item.adjustScale(QTransform::fromScale(c.theZoom, c.theZoom));
        EXPECT_DOUBLE_EQ(item.getMarkLength(), c.theMark);
        EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), c.theFont);
        EXPECT_EQ(item.getSelectionSize(), c.theSelection);
        EXPECT_EQ(item.getLabelRect().bottom(), 100) << "the label stays on its anchor";
    }
}

TEST_F(Arrow, AFontSetWhileZoomedOutKeepsTheZoom)
{
    // At zoom 0.5 the stored size stays 12 and the drawn font is 12 / 0.5 = 24; back at zoom 1 it
    // is 12 again.
    item.adjustScale(QTransform::fromScale(0.5, 0.5));
    QFont font("Sans");
    font.setPointSize(12);
    item.setFont(font);
    EXPECT_EQ(item.getFontSize(), 12);
    EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), 24.0);
    item.adjustScale(QTransform::fromScale(1.0, 1.0));
    EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), 12.0);
}

TEST_F(Arrow, AFontWithoutAUsablePointSizeTakesTheNearestOne)
{
    struct Case
    {
        const char* theWhat;
        QFont theFont;
        int theSize;
    };
    QFont pixels("Sans");
    pixels.setPixelSize(14);
    QFont huge("Sans");
    huge.setPointSize(100000);
    // A font sized in pixels has no point size and gets 10; a point size of 100000 is cut to
    // kMaxFontSize.
    for (const Case& c : {Case{"sized in pixels", pixels, 10}, Case{"far too large", huge, VnScArrow::kMaxFontSize}}) {
        SCOPED_TRACE(c.theWhat);
        item.setFont(c.theFont);
        EXPECT_EQ(item.getFontSize(), c.theSize);
        EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), double(c.theSize));
    }
}

TEST_F(Arrow, PaintsOnlyInsideItsRepaintArea)
{
    const QRect r = item.getLabelRect();
    struct Case
    {
        const char* theWhat;
        QPoint theTip;
        int theMode;
    };
    // Modes as given by the case names: 3 draws arrow and text, 1 the arrow alone, 2 the text
    // alone.
    const Case cases[] = {
        {"right", {r.right() + 60, r.top() + 3}, 3},
        {"just right", {r.right() + 1, r.bottom() - 1}, 3},
        {"left", {r.left() - 50, r.top() + 1}, 3},
        {"below", {40, 200}, 3},
        {"above", {180, 20}, 3},
        {"inside", {r.left() + 2, r.top() + 2}, 3},
        {"on the anchor", {100, 100}, 3},
        {"arrow alone", {160, 160}, 1},
        {"text alone", {160, 160}, 2},
    };
    for (const Case& c : cases) {
        // The item is not rebuilt between runs, so each run sets activity, mode and tip again
        // before painting at that zoom.
        for (bool active : {false, true}) {
            for (double zoom : {0.5, 1.0, 4.0}) {
                SCOPED_TRACE(std::string(c.theWhat) + (active ? ", active" : "") + " at " + std::to_string(zoom));
                item.setActive(active);
                item.setShowMode(c.theMode);
                item.setTip(c.theTip);
                // Any pixel painted outside the repaint area counts; each combination must paint
                // none.
                EXPECT_EQ(NotavoPaintCheck::pixelsOutsideArea(item, zoom, QSize(250, 250)), 0);
            }
        }
    }
}
