// The viewport item: its label, presses on a hidden item, sizes kept on the screen when zoomed
// out, moving, and resizing with Shift held.
#include "ViewTestSupport.h"
#include "VnScView.h"
#include "VnScViewGeometry.h"

#include <QMouseEvent>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Each test gets one item on PlainView's canvas and view, made on first use.
class ViewItem : public ViewTest::PlainView
{
protected:
    // A shown item named "3" from (0, 0) to (256, 128).
    VnScView& item()
    {
        // Made once, so every call to item() in a test reaches the same item and sees its earlier
        // changes.
        if (!theItem) {
            theItem = std::make_unique<VnScView>(nullptr, &canvas, QStringLiteral("3"), &view);
            theItem->setViewRect(QPoint(0, 0), QPoint(256, 128));
            theItem->show();
        }
        return *theItem;
    }

    static bool press(VnScView& anItem, const QPoint& aPoint)
    {
        QMouseEvent event(QEvent::MouseButtonPress, aPoint, aPoint, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // A QEvent starts out accepted, so without this reset an ignored press would still look
        // taken.
        event.setAccepted(false);
        anItem.mousePressOnObject(&event, aPoint);
        return event.isAccepted();
    }

    static void move(VnScView& anItem, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        QMouseEvent event(QEvent::MouseMove, aPoint, aPoint, Qt::NoButton, Qt::LeftButton, aModifiers);
        anItem.mouseMoveOnObject(&event, aPoint);
    }

    std::unique_ptr<VnScView> theItem;
};

TEST_F(ViewItem, LabelShowsTheNameAndTheDisplayedValue)
{
    // The name is padded with a space on each side; after updateLabel, a display value follows it
    // in angle brackets.
    EXPECT_EQ(item().labelText(), QStringLiteral(" 3 "));
    item().setDisplayValue(QStringLiteral("12 px"));
    item().updateLabel();
    EXPECT_EQ(item().labelText(), QStringLiteral(" 3 <12 px> "));
    // The label stands centred 2 pixels above the top edge.
    EXPECT_EQ(item().getLabelRect().bottom(), -2);
    EXPECT_NEAR(item().getLabelRect().center().x(), 128, 1);
}

TEST_F(ViewItem, HiddenItemIgnoresPresses)
{
    EXPECT_TRUE(press(item(), QPoint(100, 60)));
    item().hide();
    EXPECT_FALSE(press(item(), QPoint(100, 60)));
    EXPECT_FALSE(press(item(), QPoint(256, 128)));
}

TEST_F(ViewItem, ZoomedOutMarksLabelAndHitZonesKeepTheirScreenSize)
{
    // At half scale each mark doubles in canvas units, so it looks the same on the screen: corner
    // length 20, font 16 points, hit square 16.
    item().adjustScale(QTransform::fromScale(0.5, 0.5));
    EXPECT_EQ(item().getCornerLength(), 20);
    EXPECT_EQ(item().getLabelFont().pointSize(), 16);
    EXPECT_EQ(item().getHitSize(), 16);
    // A press 7 canvas pixels off the right edge is caught by the larger square.
    EXPECT_TRUE(press(item(), QPoint(263, 64)));
    EXPECT_EQ(item().getDragMode(), VnScViewGeometry::DragRight);
    // Scaling by 2 after 0.5 gives back 10, 8 and 8, the sizes at scale 1.
    item().adjustScale(QTransform::fromScale(2.0, 2.0));
    EXPECT_EQ(item().getCornerLength(), 10);
    EXPECT_EQ(item().getLabelFont().pointSize(), 8);
    EXPECT_EQ(item().getHitSize(), 8);
}

TEST_F(ViewItem, PressInsideMovesTheWholeRectangle)
{
    ASSERT_TRUE(press(item(), QPoint(100, 60)));
    EXPECT_FALSE(item().isBeingChanged());
    // The rectangle moves by the offset from the press: (111, 70) - (100, 60) = (11, 10), which
    // gives (11, 10) to (267, 138).
    move(item(), QPoint(110, 65));
    move(item(), QPoint(111, 70));
    EXPECT_TRUE(item().isBeingChanged());
    EXPECT_EQ(item().getViewRect(), QRect(QPoint(11, 10), QPoint(267, 138)));
    // A press well outside the rectangle is not taken.
    EXPECT_FALSE(press(item(), QPoint(400, 300)));
}

TEST_F(ViewItem, EveryPressStartsUnchangedAndTheReleaseEndsTheChange)
{
    const struct
    {
        const char* name;
        QPoint at;
    } presses[] = {{"corner", {256, 128}}, {"edge", {256, 64}}, {"inside", {100, 60}}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.name);
        item().setViewRect(QPoint(0, 0), QPoint(256, 128));
        // A move that the item saw without its release, as for an item moved in a selection.
        ASSERT_TRUE(press(item(), QPoint(100, 60)));
        move(item(), QPoint(110, 60));
        move(item(), QPoint(100, 60));
        ASSERT_TRUE(item().isBeingChanged());
        // Whatever the press catches, corner, edge or inside, it clears the leftover change.
        ASSERT_TRUE(press(item(), c.at));
        EXPECT_FALSE(item().isBeingChanged());

        move(item(), c.at + QPoint(40, 20));
        EXPECT_TRUE(item().isBeingChanged());
        QMouseEvent release(QEvent::MouseButtonRelease, c.at, c.at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        item().mouseReleaseOnObject(&release, c.at);
        EXPECT_TRUE(release.isAccepted());
        EXPECT_FALSE(item().isBeingChanged());
    }
}

struct ShiftCase
{
    const char* name;
    QPoint to;
    QRect expected;
};

TEST_F(ViewItem, ShiftHoldsTheDraggedCornerToAxesAndDiagonals)
{
    const ShiftCase cases[] = {
        {"near horizontal", {200, 30}, QRect(QPoint(0, 0), QPoint(192, 128))},
        {"near diagonal", {200, 150}, QRect(QPoint(0, 0), QPoint(192, 200))},
        {"near vertical", {20, 200}, QRect(QPoint(0, 0), QPoint(256, 200))},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        item().setViewRect(QPoint(0, 0), QPoint(256, 128));
        // (256, 128) is the bottom-right corner, so both of its edges are dragged.
        ASSERT_TRUE(press(item(), QPoint(256, 128)));
        ASSERT_EQ(item().getDragMode(), VnScViewGeometry::DragRight | VnScViewGeometry::DragBottom);
        move(item(), c.to, Qt::ShiftModifier);
        // Near horizontal keeps the bottom at 128 and snaps the width to 192; near vertical keeps
        // the width at 256 and moves the bottom to 200; near diagonal moves both.
        EXPECT_EQ(item().getViewRect(), c.expected);
    }
}

} // namespace
