/*
 * Tests the view's scene objects through a fixture that registers types, resets the kernel and
 * links a 200 by 100 canvas, a view and a recording tool before each test. Objects come from the
 * tool by id and rectangle, so they live on that canvas and view. The tests check how activation
 * and selection depend on each other, that repeating a state draws nothing, and how the label pen
 * follows the colour. They also check how deleting the current object clears the view, how the hit
 * outline follows geometry, and which items hide-all leaves alone.
 */
#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnRastrel.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

class ScObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTypes();
        KernelFixtures::resetKernel();
        view.setCanvas(&canvas);
        tool.setScEditor(&view);
    }

    // How often the object is drawn after anAction, once the view has painted what changed.
    int drawsAfter(RectObject* anObject, const std::function<void()>& anAction)
    {
        // The first settle flushes paints left from earlier steps so they are not counted; the
        // second lets the view paint what anAction changed before the count is read.
        settle();
        const int before = anObject->theDraws;
        anAction();
        settle();
        return anObject->theDraws - before;
    }

    static void settle()
    {
        // Makes a fixed three passes rather than waiting on a condition, so events posted while
        // earlier ones are handled get delivered too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Members are built in this order, so the toolbar exists before the tool that takes it; the
    // canvas size holds every point the tests probe, such as (105, 55).
    MyQCanvas canvas{200, 100};
    QToolBar bar;
    RecordingTool tool{kTypeA, &bar};
    VnScEditor view;
};

} // namespace

TEST_F(ScObject, ActivationSelectsAndDeselectionDeactivates)
{
    RectObject* object = tool.addObject(1, QRect(10, 10, 20, 20));
    EXPECT_FALSE(object->isSelected());
    EXPECT_FALSE(object->isActive());

    // Activating also selects and deselecting also deactivates, while selecting never activates
    // and deactivating keeps the selection.
    object->setActive(true);
    EXPECT_TRUE(object->isSelected());
    EXPECT_TRUE(object->isActive());

    object->setSelected(false);
    EXPECT_FALSE(object->isActive());
    EXPECT_FALSE(object->isSelected());

    object->setSelected(true);
    EXPECT_FALSE(object->isActive());
    object->setActive(false);
    EXPECT_TRUE(object->isSelected());
}

TEST_F(ScObject, SettingAStateItAlreadyHasChangesNothing)
{
    RectObject* object = tool.addObject(1, QRect(10, 10, 20, 20));
    // Draws are only counted from real paints, so the view must be shown and exposed; while
    // hidden, every count would be zero.
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_GT(drawsAfter(object, [&] { object->setActive(true); }), 0);
    // Once the object is active, both calls repeat states it already has, so they must not cause a
    // single draw.
    EXPECT_EQ(drawsAfter(object,
                         [&] {
                             object->setActive(true);
                             object->setSelected(true);
                         }),
              0);
    // Deselecting drops activation too, so both of the following calls are redundant.
    EXPECT_GT(drawsAfter(object, [&] { object->setSelected(false); }), 0);
    EXPECT_EQ(drawsAfter(object,
                         [&] {
                             object->setSelected(false);
                             object->setActive(false);
                         }),
              0);
}

TEST_F(ScObject, LabelPenContrastsWithTheColour)
{
    // Grey levels whose L*u*v* lightness byte is 128 and 129, found through the image library.
    VnRastrel* rastrel = VnRastrel::getInstance();
    // The first grey with each lightness is kept; the ASSERTs stop the test if the library skips
    // either value.
    int grey128 = -1, grey129 = -1;
    for (int g = 0; g < 256; ++g) {
        uchar l = 0, u = 0, v = 0;
        rastrel->calcLUV(g, g, g, l, u, v);
        if (l == 128 && grey128 < 0)
            grey128 = g;
        if (l == 129 && grey129 < 0)
            grey129 = g;
    }
    ASSERT_GE(grey128, 0);
    ASSERT_GE(grey129, 0);

    RectObject fresh(kTypeA, &tool, &canvas, &view, QRect(10, 10, 20, 20));
    RectObject* object = &fresh;
    EXPECT_EQ(object->getLabelPen().color(), QColor(255, 255, 255));
    // At lightness 128 the label stays white and at 129 it turns black, so grey128 keeps white and
    // grey129 turns black; light yellow gets black and dark blue gets white.
    const struct
    {
        QColor colour;
        QColor label;
    } cases[] = {
        {QColor(grey128, grey128, grey128), QColor(255, 255, 255)},
        {QColor(grey129, grey129, grey129), QColor(0, 0, 0)},
        {QColor(Qt::yellow), QColor(0, 0, 0)},
        {QColor(Qt::blue), QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        object->setColor(c.colour);
        EXPECT_EQ(object->getLabelPen().color(), c.label);
        EXPECT_EQ(object->getColor(), c.colour);
    }
}

TEST_F(ScObject, DeletingTheCurrentObjectLeavesNoCurrentObject)
{
    RectObject* first = tool.addObject(1, QRect(10, 10, 20, 20));
    RectObject* second = tool.addObject(2, QRect(40, 10, 20, 20));
    QSignalSpy current(&view, &VnScEditor::signalCurrentObjectChanged);

    view.setCurrentTrack(first, false);
    // The object is taken out of the tool's list first; deleting it must then clear the current
    // object, empty the selection and signal null.
    tool.objects().remove(1);
    delete first;
    EXPECT_EQ(view.getCurrentTrack(), nullptr);
    EXPECT_TRUE(view.getSelectedTracks().isEmpty());
    EXPECT_EQ(current.last().at(0).value<VnScObject*>(), nullptr);

    // A list removal keeps the current object current but unselected; it must not outlive itself.
    view.setCurrentTrack(second, false);
    view.removeFromSelection(QList<VnScObject*>{second});
    // Ensures the second half deletes a current object that is no longer selected.
    ASSERT_EQ(view.getCurrentTrack(), second);
    tool.objects().remove(2);
    delete second;
    EXPECT_EQ(view.getCurrentTrack(), nullptr);
}

TEST_F(ScObject, OutlineFollowsChangesAndMoves)
{
    RectObject* object = tool.addObject(1, QRect(10, 10, 20, 20));
    EXPECT_TRUE(object->sceneBoundingRect().contains(QRectF(10, 10, 20, 20)));
    EXPECT_EQ(canvas.collisions(QPoint(15, 15)).value(0), object);

    // (15, 15) no longer hits, and (105, 55) lies inside 100..110 by 50..60; the bound shrinks
    // below the old width of 20.
    object->setRect(QRect(100, 50, 10, 10));
    EXPECT_TRUE(canvas.collisions(QPoint(15, 15)).isEmpty());
    EXPECT_EQ(canvas.collisions(QPoint(105, 55)).value(0), object);
    EXPECT_TRUE(object->sceneBoundingRect().contains(QRectF(100, 50, 10, 10)));
    EXPECT_LT(object->sceneBoundingRect().width(), 20);

    // The outline is in canvas coordinates whatever the item's position.
    object->move(30, 40);
    EXPECT_EQ(canvas.collisions(QPoint(105, 55)).value(0), object);
    EXPECT_TRUE(object->sceneBoundingRect().contains(QRectF(100, 50, 10, 10)));
}

TEST_F(ScObject, OnlyItemsAbove1025AreViewObjects)
{
    QUndoStack stack;
    view.setUndoStack(&stack);
    RectObject* object = tool.addObject(1, QRect(10, 10, 20, 20));
    // Items of type 1024 and 1025 are shown by hand, and hide-all must leave both visible while it
    // hides the tool's object.
    RectObject image(1024, &tool, &canvas, &view, QRect(0, 0, 5, 5));
    RectObject reserved(1025, &tool, &canvas, &view, QRect(0, 0, 5, 5));
    image.show();
    reserved.show();
    // New objects start hidden.
    RectObject fresh(kTypeA, &tool, &canvas, &view, QRect(0, 0, 5, 5));
    EXPECT_FALSE(fresh.isVisible());

    view.slotHideAllScItems();
    EXPECT_FALSE(object->isVisible());
    EXPECT_TRUE(image.isVisible());
    EXPECT_TRUE(reserved.isVisible());
}
