// The pointer through the real view: picking, Shift, bands, locks, drags, double clicks and keys.
#include "PointerTestSupport.h"

#include <QGraphicsRectItem>
#include <QTest>

using namespace PointerTest;

namespace {

using PointerSelection = PointerFixture;

} // namespace

// Each click at the same point picks the next object behind the current one and wraps round from
// the back to the front.
TEST_F(PointerSelection, ClicksWhereThreeObjectsOverlapCycleThroughThem)
{
    // Front-most first: 1 over 2 over 3; all meet at (50, 50).
    toolA.add(1, QRect(40, 40, 30, 30))->setZ(3);
    toolA.add(2, QRect(30, 30, 30, 30))->setZ(2);
    toolA.add(3, QRect(45, 20, 30, 40))->setZ(1);
    // (50, 50) lies inside all three rectangles; higher Z is in front.
    const QStringList expected = names({"1300/1", "1300/2", "1300/3", "1300/1"});
    for (const QString& next : expected) {
        click(QPoint(50, 50));
        EXPECT_EQ(current(), next);
        EXPECT_EQ(selection(), QStringList{next}) << "a plain click selects the picked object alone";
    }
}

TEST_F(PointerSelection, AnAnimationPathTakesAClickOnlyWhereNoOtherObjectDoes)
{
    // An animated object and its path's node in front of its centre; the path reaches beyond it.
    toolA.add(1, QRect(40, 40, 30, 30))->setZ(1);
    // The path spans x 50 to 90, in front of the object at Z 2 and reaching 20 pixels past its
    // right edge at 70.
    paths.add(1, QRect(50, 50, 40, 10))->setZ(2);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        click(QPoint(55, 55));
        EXPECT_EQ(current(), "1300/1") << "the object, also when it is already current";
    }
    // The context menu at the object's centre keeps the object current.
    EXPECT_TRUE(contextMenu(QPoint(55, 55)));
    EXPECT_EQ(current(), "1300/1");

    // (85, 55) lies in the path only, so the path becomes current.
    click(QPoint(85, 55));
    EXPECT_EQ(current(), "1200/1") << "beside the object the path is reached";
    EXPECT_TRUE(contextMenu(QPoint(55, 55)));
    EXPECT_EQ(current(), "1300/1") << "a current path does not keep the object's menu from it";

    // A drag from the object's centre moves the object, not the path.
    press(QPoint(55, 55));
    move(QPoint(65, 60));
    release(QPoint(65, 60));
    EXPECT_EQ(toolA.item(1)->theRect.topLeft(), QPoint(50, 45));
    EXPECT_EQ(paths.item(1)->theRect.topLeft(), QPoint(50, 50));
}

TEST_F(PointerSelection, ShiftKeepsAddsOrRemovesAsThePartOfTheSelectionClickedAsks)
{
    struct Case
    {
        const char* theName;
        QStringList theSelected; // before the click; the first is current
        QPoint theClick;
        bool theShift;
        QStringList theSelection; // after
        QString theCurrent;
    };
    // Objects 1, 2 and 3 side by side; clicks at their middles.
    const QPoint one(20, 20), two(70, 20), three(120, 20);
    // A current of "-" means no current object.
    const QList<Case> cases = {
        {"Shift on the current object of several drops it", names({"1300/1", "1300/2"}), one, true, names({"1300/2"}),
         "-"},
        {"Shift on another selected object drops it", names({"1300/1", "1300/2"}), two, true, names({"1300/1"}),
         "1300/1"},
        {"a plain click on a selected object makes it current, keeping the others", names({"1300/1", "1300/2"}), two,
         false, names({"1300/1", "1300/2"}), "1300/2"},
        {"Shift on an unselected object adds it", names({"1300/1", "1300/2"}), three, true,
         names({"1300/1", "1300/2", "1300/3"}), "1300/3"},
        {"a plain click on an unselected object selects it alone", names({"1300/1", "1300/2"}), three, false,
         names({"1300/3"}), "1300/3"},
    };
    toolA.add(1, QRect(10, 10, 20, 20));
    toolA.add(2, QRect(60, 10, 20, 20));
    toolA.add(3, QRect(110, 10, 20, 20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        // The helper sets the selection, with its first object current, before each click.
        select(c.theSelected);
        ASSERT_EQ(selection(), c.theSelected);

        click(c.theClick, c.theShift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(selection(), c.theSelection);
        EXPECT_EQ(current(), c.theCurrent);
        // A click on an object never starts a band.
        EXPECT_FALSE(pointer.band().isActive());
    }
}

TEST_F(PointerSelection, LockedObjectsAreNeitherPickedNorMoved)
{
    DragObject* front = toolA.add(1, QRect(10, 10, 40, 40));
    front->setZ(2);
    DragObject* below = toolA.add(2, QRect(20, 20, 40, 40));
    front->setLocked(true);
    // Object 1 is in front and covers (30, 30), yet being locked it gets no press, and object 2
    // below is picked.
    click(QPoint(30, 30));
    EXPECT_EQ(current(), "1300/2") << "the click goes through the locked object";
    EXPECT_EQ(front->thePresses, 0);

    // Several selected, one locked: a drag moves the others only.
    view.setCurrentTrack(front, false);
    view.setCurrentTrack(below, true);
    ASSERT_EQ(selection().size(), 2);
    // The drag of (5, 8) moves below from (20, 20) to (25, 28) while the locked front stays at
    // (10, 10).
    press(QPoint(30, 30));
    move(QPoint(35, 38));
    release(QPoint(35, 38));
    EXPECT_EQ(front->theRect, QRect(10, 10, 40, 40));
    EXPECT_EQ(below->theRect, QRect(25, 28, 40, 40));
}

TEST_F(PointerSelection, ABandDrawsTwoOutlinesThatFollowThePointerAndGoOnRelease)
{
    // A press on empty canvas starts a band.
    press(QPoint(200, 150));
    ASSERT_TRUE(pointer.band().isActive());
    QGraphicsRectItem* solid = pointer.band().solid();
    QGraphicsRectItem* dotted = pointer.band().dotted();
    // A white solid outline lies below a cosmetic dotted one.
    EXPECT_EQ(solid->pen().color(), QColor(255, 255, 255));
    EXPECT_EQ(dotted->pen().style(), Qt::DotLine);
    EXPECT_TRUE(dotted->pen().isCosmetic());
    EXPECT_LT(solid->zValue(), dotted->zValue());
    move(QPoint(150, 120)); // up and to the left
    // The band's rectangle is normalised, so dragging up and left still gives a top-left of (150,
    // 120).
    EXPECT_EQ(pointer.band().rect(), QRect(QPoint(150, 120), QPoint(200, 150)));
    EXPECT_EQ(solid->rect(), dotted->rect());
    EXPECT_EQ(solid->rect().topLeft(), QPointF(150, 120));
    release(QPoint(150, 120));
    EXPECT_FALSE(pointer.band().isActive());
    // After the release neither outline is left among the canvas items.
    int rectangles = 0;
    for (QGraphicsItem* item : canvas.items())
        rectangles += item->type() == QGraphicsRectItem::Type;
    EXPECT_EQ(rectangles, 0);
}

TEST_F(PointerSelection, BandReleaseSelectsObjectsOrNodesAsItsModifiersSay)
{
    struct Case
    {
        const char* theName;
        QStringList theSelected; // before; the first is current
        QRect theBand;
        Qt::KeyboardModifiers theModifiers;
        QStringList theSelection;
        QString theCurrent;
        QList<int> theNodes; // of object 1
    };
    // Objects 1 and 2 side by side, object 3 further right, an animation path inside every band.
    const QRect aroundOneTwo(5, 5, 110, 60), aroundThree(140, 5, 50, 60), empty(250, 200, 40, 40),
        cornerOfOne(5, 5, 10, 10);
    // A band catches only objects it wholly holds: cornerOfOne overlaps object 1's corner but
    // counts as holding no object and picks node 0 there. The animation paths lie inside both
    // object bands, yet no expected selection holds one, so bands never catch paths.
    const QList<Case> cases = {
        {"a plain band selects what it holds and drops the current object",
         names({"1300/3"}),
         aroundOneTwo,
         Qt::NoModifier,
         names({"1300/1", "1300/2"}),
         "-",
         {}},
        {"Shift adds what it holds",
         names({"1300/3"}),
         aroundOneTwo,
         Qt::ShiftModifier,
         names({"1300/3", "1300/1", "1300/2"}),
         "1300/3",
         {}},
        {"Shift and Alt take what it holds out",
         names({"1300/3", "1300/1", "1300/2"}),
         aroundOneTwo,
         Qt::ShiftModifier | Qt::AltModifier,
         names({"1300/3"}),
         "1300/3",
         {}},
        {"over no object it selects the nodes of the one selected object",
         names({"1300/1"}),
         cornerOfOne,
         Qt::NoModifier,
         names({"1300/1"}),
         "1300/1",
         {0}},
        {"over no object and no node it clears the selection", names({"1300/1"}), empty, Qt::NoModifier, {}, "-", {}},
        {"over no object with Shift it keeps the selection",
         names({"1300/1", "1300/3"}),
         empty,
         Qt::ShiftModifier,
         names({"1300/1", "1300/3"}),
         "1300/1",
         {}},
        {"a plain band over one object starts a new selection",
         names({"1300/1", "1300/2"}),
         aroundThree,
         Qt::NoModifier,
         names({"1300/3"}),
         "-",
         {}},
    };
    toolA.add(1, QRect(10, 10, 40, 40));
    toolA.add(2, QRect(60, 10, 40, 40));
    toolA.add(3, QRect(150, 10, 30, 40));
    paths.add(1, QRect(20, 20, 5, 5));
    paths.add(2, QRect(160, 20, 5, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        // Object 1 persists through the cases, so its selected nodes are cleared before each.
        toolA.item(1)->theSelectedNodes.clear();
        select(c.theSelected);

        // The modifiers are held through the press, the move and the release.
        press(c.theBand.topLeft(), c.theModifiers);
        move(c.theBand.bottomRight(), c.theModifiers);
        release(c.theBand.bottomRight(), c.theModifiers);
        // Objects of one height are caught in no particular order.
        QStringList selected = selection(), expected = c.theSelection;
        selected.sort();
        expected.sort();
        EXPECT_EQ(selected, expected);
        EXPECT_EQ(current(), c.theCurrent);
        const QList<int>& nodes = toolA.item(1)->theSelectedNodes;
        EXPECT_EQ(std::vector<int>(nodes.cbegin(), nodes.cend()),
                  std::vector<int>(c.theNodes.cbegin(), c.theNodes.cend()));
    }
}

TEST_F(PointerSelection, DraggingTwoObjectsIsOneUndoStepThatCommitsBothWhicheverIsCurrent)
{
    for (int currentIndex : {1, 2}) {
        SCOPED_TRACE(currentIndex == 1 ? "current first in the selection" : "current second in the selection");
        stack.clear();
        KernelFixtures::resetKernel();
        // Objects of types 1300 and 1301 from two different tools.
        DragObject* one = toolA.add(1, QRect(10, 10, 20, 20));
        DragObject* two = toolB.add(1, QRect(60, 10, 20, 20));
        view.setCurrentTrack(one, false);
        view.setCurrentTrack(two, true);
        // Either object is made current again while staying in the selection.
        view.setCurrentTrack(currentIndex == 1 ? one : two, true);
        ASSERT_EQ(selection(), names({"1300/1", "1301/1"}));

        // The drag starts at the middle of the current object.
        const QPoint grab = currentIndex == 1 ? QPoint(20, 20) : QPoint(70, 20);
        // The two moves add up to (5, 7), so object one goes from (10, 10) to (15, 17) and two
        // from (60, 10) to (65, 17).
        press(grab);
        move(grab + QPoint(3, 4));
        move(grab + QPoint(5, 7));
        release(grab + QPoint(5, 7));

        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Change objects");
        EXPECT_EQ(toolA.kernelPos(1), QPoint(15, 17));
        EXPECT_EQ(toolB.kernelPos(1), QPoint(65, 17));
        EXPECT_EQ(one->theReleases + two->theReleases, 1) << "the current object alone gets the release, once";
        // A single undo returns both objects.
        stack.undo();
        EXPECT_EQ(toolA.kernelPos(1), QPoint(10, 10));
        EXPECT_EQ(toolB.kernelPos(1), QPoint(60, 10));
    }
}

TEST_F(PointerSelection, ADragOfTheOneSelectedObjectGoesThroughTheObjectAndAClickChangesNothing)
{
    DragObject* one = toolA.add(1, QRect(10, 10, 20, 20));
    // A click on the object's middle without a move leaves no undo step and keeps the pointer's
    // cursor.
    click(QPoint(20, 20));
    EXPECT_EQ(stack.count(), 0) << "a click without a move announces nothing";
    EXPECT_EQ(view.viewport()->cursor().shape(), pointer.getCursor().shape());

    press(QPoint(20, 20));
    // While the press lasts, the size-all cursor shows.
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::SizeAllCursor);
    move(QPoint(30, 25));
    release(QPoint(30, 25));
    // The move of (10, 5) reaches the object and the kernel, as one undo step, and the cursor
    // returns on release.
    EXPECT_EQ(one->theRect, QRect(20, 15, 20, 20));
    EXPECT_EQ(toolA.kernelPos(1), QPoint(20, 15));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(view.viewport()->cursor().shape(), pointer.getCursor().shape());
}

TEST_F(PointerSelection, RightButtonPressesAndDragsAreLeftToTheContextMenu)
{
    DragObject* one = toolA.add(1, QRect(10, 10, 20, 20));
    view.setCurrentTrack(one, false);
    // Neither the right-button press nor the drag reaches the object or starts a band.
    press(QPoint(20, 20), Qt::NoModifier, Qt::RightButton);
    move(QPoint(40, 40));
    release(QPoint(40, 40), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(one->thePresses, 0);
    EXPECT_EQ(one->theRect, QRect(10, 10, 20, 20));
    EXPECT_FALSE(pointer.band().isActive());
}

TEST_F(PointerSelection, DoubleClickOpensThePropertiesOfTheFirstVisibleObjectThatTakesIt)
{
    // The front object is hidden, the middle one refuses double clicks, and toolB's object at the
    // back takes them.
    DragObject* hidden = toolA.add(1, QRect(10, 10, 40, 40), false);
    hidden->setZ(3);
    DragObject* refusing = toolA.add(2, QRect(10, 10, 40, 40));
    refusing->setZ(2);
    refusing->theTakesRight = false;
    toolB.add(1, QRect(10, 10, 40, 40))->setZ(1);

    // Without a current object a double click opens nothing.
    doubleClick(QPoint(20, 20));
    EXPECT_TRUE(toolA.theLog.isEmpty() && toolB.theLog.isEmpty()) << "without a current object nothing opens";

    view.setCurrentTrack(refusing, false);
    // The hidden and the refusing objects are passed over, so toolB's object gets the edit at the
    // global press point.
    doubleClick(QPoint(20, 20));
    EXPECT_TRUE(toolA.theLog.isEmpty());
    EXPECT_EQ(toolB.theLog, QStringList{"edit 1301/1"});
    EXPECT_EQ(toolB.theLastGlobal, view.viewport()->mapToGlobal(QPoint(20, 20)));
}

TEST_F(PointerSelection, KeysWithControlOrAltStayWithThePointer)
{
    struct Case
    {
        Qt::KeyboardModifiers theModifiers;
        bool theTaken;
    };
    // Control or Alt alone, and Alt with Shift, are taken; Control with Shift, Shift alone and no
    // modifier are not.
    const Case cases[] = {{Qt::ControlModifier, true},
                          {Qt::AltModifier, true},
                          {Qt::AltModifier | Qt::ShiftModifier, true},
                          {Qt::ControlModifier | Qt::ShiftModifier, false},
                          {Qt::ShiftModifier, false},
                          {Qt::NoModifier, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.theModifiers));
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_A, c.theModifiers);
            // A new QEvent starts out accepted, so it is ignored first and only the handler's own
            // accept counts.
            event.ignore();
            if (type == QEvent::KeyPress)
                pointer.keyPressEvent(&event);
            else
                pointer.keyReleaseEvent(&event);
            EXPECT_EQ(event.isAccepted(), c.theTaken);
        }
    }
}

TEST_F(PointerSelection, HoldingControlOverAnotherToolMakesThePointerCurrentUntilItsRelease)
{
    // The pointer's switch modifier is the Control key.
    EXPECT_EQ(pointer.getSwitchModifier(), int(Qt::Key_Control));
    zoom.getToolButton()->click();
    ASSERT_EQ(view.getManipulator(), &zoom);
    // While zoom is current, holding Control makes the pointer current, and releasing it gives
    // zoom back; both switches are waited for, since neither need happen at once.
    key(true, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(waitForCurrent(&pointer));
    key(false, Qt::Key_Control);
    EXPECT_TRUE(waitForCurrent(&zoom));
}
