// The viewport tool through the real view: its descriptor, drawing with the mouse, the values it
// writes back, stored viewports, contours and a camera's new resolution.
#include "ViewToolTestSupport.h"

#include "KernelFixtures.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDomDocument>
#include <QToolButton>

#include <memory>

using namespace ViewToolTest;

namespace {

// These empty fixtures only give each group of tests its own suite name. All set-up and helpers
// come from ViewToolFixture.
class ViewToolSetup : public ViewToolFixture
{
};
class ViewToolDrawing : public ViewToolFixture
{
};
class ViewToolValues : public ViewToolFixture
{
};

// Builds a four-point contour from a box's corners, in the order top-left, top-right,
// bottom-right, bottom-left. The corners stay in the box's own coordinates, and the origin is set
// separately.
VnSCSequence viewContour(const QPoint& anOrigin, const QRect& aBox)
{
    VnSCSequence contour(0, 8);
    contour.setOrigin(anOrigin);
    // Each corner is put at index getPointNum(), so it follows the one before it.
    for (const QPoint& corner : {aBox.topLeft(), aBox.topRight(), aBox.bottomRight(), aBox.bottomLeft()})
        contour.putPoint(contour.getPointNum(), corner.x(), corner.y());
    return contour;
}

} // namespace

// Checks both the registered descriptor and the one KernelFixtures builds. Both must have the view
// type and six parameters, and each parameter must have the listed metatype, keyframe kind and
// index. Only "pos" is interpolated linearly.
TEST_F(ViewToolSetup, DescriptorAgreesWithTheKernelTestsTwin)
{
    const struct
    {
        int index;
        const char* name;
        QMetaType::Type type;
        ParamDescr::KeyframeType kind;
    } rows[] = {
        {0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant},
        {1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant},
        {2, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear},
        {3, "width", QMetaType::Int, ParamDescr::KeyframeConstant},
        {4, "height", QMetaType::Int, ParamDescr::KeyframeConstant},
        {5, "offset", QMetaType::QPoint, ParamDescr::KeyframeConstant},
    };
    std::unique_ptr<VnKernelObjectDataDescr> twin(KernelFixtures::makeViewDescriptor());
    const struct
    {
        const char* name;
        const VnKernelObjectDataDescr* descriptor;
    } descriptors[] = {{"registered", descr()}, {"kernel tests' twin", twin.get()}};
    for (const auto& d : descriptors) {
        SCOPED_TRACE(d.name);
        ASSERT_NE(d.descriptor, nullptr);
        EXPECT_EQ(d.descriptor->getType(), kType);
        EXPECT_EQ(d.descriptor->getParamCount(), 6);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            ParamDescr param;
            ASSERT_TRUE(d.descriptor->getParamDescr(row.name, param));
            EXPECT_EQ(param, ParamDescr(row.type, row.kind, uint(row.index)));
        }
    }
    // Comparing the whole parameter lists also catches differences that the per-name lookups above
    // cannot see.
    EXPECT_EQ(descr()->getParams(), twin->getParams());
}

TEST_F(ViewToolSetup, OffersTheCurrentViewActionAndNoDisplayedValue)
{
    // The fixture's tool is the first viewport tool, so it holds the type registration and
    // everything checked below.
    EXPECT_TRUE(tool.isRegistered());
    EXPECT_EQ(tool.getScObjectFlags(nullptr), 189);
    ASSERT_EQ(tool.getCustomActions().size(), 1);
    EXPECT_EQ(tool.getCustomActions().first(), qMakePair(QString("Set as current view"), 0));
    EXPECT_EQ(tool.getObjectTypeNames(), QStringList{"Viewport"});
    EXPECT_EQ(tool.getObjectName(7), "Viewport");
    EXPECT_EQ(tool.getToolButton()->toolTip(), "View tool");
    EXPECT_FALSE(tool.getIconSet(QString()).isNull());
    EXPECT_TRUE(tool.getAutoCreationIconSet(QString()).isNull());
    EXPECT_EQ(tool.getCursor().hotSpot(), QPoint(15, 15));

    // A second viewport tool finds the type taken and stays inert.
    QToolBar bar;
    // The viewport type is already registered by the fixture's tool, so this one reports itself
    // unregistered and its button has no tooltip.
    VnScManipView second(&bar, nullptr);
    EXPECT_FALSE(second.isRegistered());
    EXPECT_TRUE(second.getToolButton()->toolTip().isEmpty());
}

// The expected sizes fit widths that snap down to a multiple of 32, with a 128 by 64 minimum. A
// 200-pixel drag gives 192, while drags of 100 and 130 stay at 128. With Alt, the larger drag of
// 300 gives a 288 square. Height follows the drag unsnapped, as 101 shows.
TEST_F(ViewToolDrawing, ViewportsGrowRightAndDownInWidthSteps)
{
    const QPoint at(100, 80);
    const struct
    {
        const char* name;
        QPoint drag; // from the press point; none: press and release at once
        Qt::KeyboardModifiers modifiers;
        QSize size; // the item's rectangle, right - left by bottom - top
    } cases[] = {
        {"click", QPoint(0, 0), Qt::NoModifier, QSize(128, 64)},
        {"short drag", QPoint(100, 30), Qt::NoModifier, QSize(128, 64)},
        {"width snapped down", QPoint(200, 0), Qt::NoModifier, QSize(192, 64)},
        {"height not snapped", QPoint(130, 101), Qt::NoModifier, QSize(128, 101)},
        {"Alt square of the larger", QPoint(300, 80), Qt::AltModifier, QSize(288, 288)},
        {"up and left stays minimal", QPoint(-60, -40), Qt::NoModifier, QSize(128, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting before each case means the drawn viewport is always item 1 and the undo stack
        // holds only its creation.
        w.reset();
        press(at, c.modifiers);
        // The press alone creates the pending view and makes it the current track. The release
        // then commits it.
        ASSERT_NE(tool.getNewView(), nullptr);
        EXPECT_EQ(view.getCurrentTrack(), tool.getNewView());
        // A zero drag sends no move, so the "click" case is a press and release at the same point.
        if (!c.drag.isNull())
            move(at + c.drag, c.modifiers);
        release(at + c.drag, c.modifiers);
        EXPECT_EQ(tool.getNewView(), nullptr);
        VnScView* made = item(1);
        ASSERT_NE(made, nullptr);
        const QRect rect = made->getViewRect();
        EXPECT_EQ(rect.topLeft(), at);
        // QRect's right() is left() + width() - 1, so the sizes compared here are one less than
        // rect.width() and rect.height().
        EXPECT_EQ(QSize(rect.right() - rect.left(), rect.bottom() - rect.top()), c.size);
        EXPECT_TRUE(made->isVisible());
        // Stored: the width as drawn, the height with both edges.
        const auto [pos, width, height] = stored(1);
        EXPECT_EQ(width, c.size.width());
        EXPECT_EQ(height, c.size.height() + 1);
        EXPECT_EQ(pos, at + QPoint(c.size.width() / 2, c.size.height() / 2));
        EXPECT_EQ(KernelFixtures::currentValue(kType, 1, "col").value<QColor>(), w.gridColor);
        EXPECT_TRUE(KernelFixtures::currentValue(kType, 1, "vis").toBool());
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Create object");
    }
}

TEST_F(ViewToolDrawing, NewViewportsTakeTheNextIndexAndUndoTakesThemAway)
{
    // Index 4 already exists, so the next viewport drawn must take index 5 and be named "5".
    createViewport(4, QPoint(300, 200), 128, 64);
    press(QPoint(10, 10));
    release(QPoint(10, 10));
    ASSERT_NE(item(5), nullptr);
    EXPECT_EQ(item(5)->getName(), "5");
    EXPECT_NE(object(5), nullptr);
    stack.undo();
    EXPECT_EQ(item(5), nullptr);
    EXPECT_EQ(object(5), nullptr);
    stack.redo();
    ASSERT_NE(item(5), nullptr);
    // Redo brings back the minimal 128 by 64 rectangle from the press point: (10, 10) to (138,
    // 74).
    EXPECT_EQ(item(5)->getViewRect(), QRect(QPoint(10, 10), QPoint(138, 74)));
}

TEST_F(ViewToolValues, WriteBackKeepsTheHeightAsymmetry)
{
    // An odd width loses a pixel and an even height gains one on the first write-back; after that
    // the values hold.
    const struct
    {
        int width, height;
        int firstWidth, firstHeight;
    } cases[] = {{129, 64, 128, 65}, {128, 65, 128, 65}, {200, 100, 200, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        w.reset();
        createViewport(1, QPoint(300, 200), c.width, c.height);
        ASSERT_NE(item(1), nullptr);
        // Emitting the changed signal makes the tool write the item's geometry back into the
        // stored values.
        view.emitSignalCanvasObjectChanged(item(1));
        EXPECT_EQ(stored(1), std::make_tuple(QPoint(300, 200), c.firstWidth, c.firstHeight));
        view.emitSignalCanvasObjectChanged(item(1));
        EXPECT_EQ(stored(1), std::make_tuple(QPoint(300, 200), c.firstWidth, c.firstHeight));
    }
}

TEST_F(ViewToolValues, MovedItemsStoreImagePositionsAndAnimatedOnesAKeyFrame)
{
    createViewport(1, QPoint(300, 200), 128, 64);
    createViewport(2, QPoint(100, 100), 128, 64);
    animate(2, {{0, QPoint(100, 100)}});
    const int before = stack.count();
    // Moving by (10, -5) shifts the stored centre from (300, 200) to (310, 195) as one "Change
    // object" step.
    item(1)->moveObjectBy(QPoint(10, -5));
    view.emitSignalCanvasObjectChanged(item(1));
    EXPECT_EQ(std::get<0>(stored(1)), QPoint(310, 195));
    EXPECT_EQ(stack.count(), before + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), "Change object");
    stack.undo();
    EXPECT_EQ(std::get<0>(stored(1)), QPoint(300, 200));
    // After undo the item is placed again from the centre: (300 - 64, 200 - 32) = (236, 168) for a
    // 128 by 64 viewport.
    EXPECT_EQ(item(1)->getViewRect().topLeft(), QPoint(236, 168));

    // The frame command is run directly and not pushed, so frame 7 becomes current without adding
    // an undo step.
    CmdChangeFrame(7).redo();
    item(2)->moveObjectBy(QPoint(20, 0));
    view.emitSignalCanvasObjectChanged(item(2));
    const QList<VnParamKeyframe> keys = descr()->getAnimation(object(2), "pos");
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.last().getFrame(), 7);
    // Because viewport 2 is animated, the move becomes a key frame at frame 7 with the centre
    // shifted by 20 to (120, 100).
    EXPECT_EQ(keys.last().getValue().toPoint(), QPoint(120, 100));
}

TEST_F(ViewToolValues, AClickWithoutAMoveAfterADragChangesNothing)
{
    createViewport(1, QPoint(300, 200), 256, 128);
    animate(1, {{0, QPoint(300, 200)}});
    CmdChangeFrame(7).redo();
    // Clicking the pointer's button makes it the manipulator, so the presses below go to the
    // pointer and not to the viewport tool.
    w.objectPointer.getToolButton()->click();
    ASSERT_EQ(view.getManipulator(), &w.objectPointer);
    const QRect before = item(1)->getViewRect();

    // Dragging the bottom-right corner with the pointer: one change, a key frame at frame 7.
    const int count = stack.count();
    press(before.bottomRight());
    move(before.bottomRight() + QPoint(20, 10));
    move(before.bottomRight() + QPoint(40, 20));
    release(before.bottomRight() + QPoint(40, 20));
    ASSERT_EQ(stack.count(), count + 1);
    const QRect dragged = item(1)->getViewRect();
    ASSERT_NE(dragged, before);
    // The key count is taken after the drag, so the clicks below are measured against it.
    const qsizetype keys = descr()->getAnimation(object(1), "pos").size();

    // Then clicks on each corner, an edge and the inside, none moving: no step, no key frame.
    for (const QPoint& at : {dragged.bottomRight(), dragged.topLeft(), dragged.topRight(), dragged.bottomLeft(),
                             QPoint(dragged.right(), dragged.center().y()), dragged.center()}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        press(at);
        release(at);
        EXPECT_EQ(stack.count(), count + 1);
        EXPECT_EQ(descr()->getAnimation(object(1), "pos").size(), keys);
        EXPECT_EQ(item(1)->getViewRect(), dragged);
    }
}

TEST_F(ViewToolValues, StoredViewportsGetTheNextIndex)
{
    // Index 3 is taken, so the stored object below, marked index 1, is expected to land at index 4
    // and leave index 1 empty.
    createViewport(3, QPoint(50, 60), 128, 64);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray("<Object index=\"1\" anim=\"0\"><vis><KF F=\"-1\" V=\"1\"/></vis>"
                                               "<col><KF F=\"-1\" V=\"4278190335\"/></col>"
                                               "<pos><KF F=\"-1\" V=\"13107400\"/></pos>"
                                               "<width><KF F=\"-1\" V=\"160\"/></width>"
                                               "<height><KF F=\"-1\" V=\"81\"/></height></Object>")));
    tool.constructDataObject(document.documentElement(), nullptr);
    ASSERT_NE(item(4), nullptr);
    EXPECT_EQ(item(1), nullptr);
    EXPECT_EQ(stored(4), std::make_tuple(QPoint(200, 200), 160, 81));
    // The rectangle is placed around the stored centre (200, 200): 200 - 160/2 = 120 and 200 -
    // 80/2 = 160. The height spans 80 because the stored 81 counts both edges.
    EXPECT_EQ(item(4)->getViewRect(), QRect(QPoint(120, 160), QPoint(280, 240)));
    EXPECT_EQ(item(4)->getColor(), QColor(Qt::blue));
    EXPECT_TRUE(item(4)->isVisible());
    EXPECT_EQ(stack.text(stack.count() - 1), "Create object");
    stack.undo();
    EXPECT_EQ(item(4), nullptr);
}

TEST_F(ViewToolValues, ContoursMakeViewportsUnlessTooSmall)
{
    // A 40 x 30 box at (20, 10) of a contour whose origin is (100, 50).
    const int index = tool.createObjectFromContour(viewContour(QPoint(100, 50), QRect(20, 10, 40, 30)), "ignored");
    // The rectangle is the box shifted by the origin: (100 + 20, 50 + 10) = (120, 60) to (160,
    // 90). Its stored centre is (140, 75), with a height of 30 + 1.
    ASSERT_EQ(index, 1);
    ASSERT_NE(item(1), nullptr);
    EXPECT_EQ(item(1)->getViewRect(), QRect(QPoint(120, 60), QPoint(160, 90)));
    EXPECT_EQ(view.getCurrentTrack(), item(1));
    EXPECT_EQ(stored(1), std::make_tuple(QPoint(140, 75), 40, 31));

    // A 3 x 3 box: the diagonal is below 20 pixels.
    EXPECT_EQ(tool.createObjectFromContour(viewContour(QPoint(0, 0), QRect(0, 0, 3, 3)), QString()), -1);
    EXPECT_EQ(tool.items().size(), 1);
    EXPECT_EQ(stack.count(), 1);

    // With a zero origin the box maps directly to (200, 100) to (260, 120). The stored values are
    // centre (230, 110), width 60 and height 21, and undo restores the earlier ones.
    tool.modifyObjectFromContour(viewContour(QPoint(0, 0), QRect(200, 100, 60, 20)), 1);
    EXPECT_EQ(item(1)->getViewRect(), QRect(QPoint(200, 100), QPoint(260, 120)));
    EXPECT_EQ(stored(1), std::make_tuple(QPoint(230, 110), 60, 21));
    stack.undo();
    EXPECT_EQ(stored(1), std::make_tuple(QPoint(140, 75), 40, 31));

    // Key frames built from a contour are placed at the given frame 9 and hold the centre (10 +
    // 25, 10 + 20) = (35, 30). Unlike the stored value, the height is the plain 40, and "vis" gets
    // no value.
    const VnParamKeyframeVector keys =
        tool.createKeyframesFromContour(item(1), viewContour(QPoint(0, 0), QRect(10, 10, 50, 40)), 9);
    ASSERT_EQ(keys.getSize(), 6u);
    EXPECT_EQ(keys[ViewParams::Position].getFrame(), 9);
    EXPECT_EQ(descr()->getValue(keys, "pos").toPoint(), QPoint(35, 30));
    EXPECT_EQ(descr()->getValue(keys, "width").toInt(), 50);
    EXPECT_EQ(descr()->getValue(keys, "height").toInt(), 40);
    EXPECT_FALSE(descr()->getValue(keys, "vis").isValid());
}

TEST_F(ViewToolValues, CameraResolutionScalesDefaultsWithoutUndo)
{
    // Halving the resolution maps pos (301, 200) to (150.5, 100), which rounds to (151, 100). The
    // sizes 257 and 129 truncate to 128 and 64.
    createViewport(1, QPoint(301, 200), 257, 129);
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    const int before = stack.count();
    center->emitSignalCurentResChangedByCamera(QSize(1280, 960), QSize(640, 480));
    // pos rounded half up, the sizes truncated.
    EXPECT_EQ(stored(1), std::make_tuple(QPoint(151, 100), 128, 64));
    // The rescale adds no undo step, so the undo below removes the viewport's creation itself.
    EXPECT_EQ(stack.count(), before);
    // The item is placed again around the new centre: (151 - 64, 100 - 32) = (87, 68), 128 by 64.
    EXPECT_EQ(item(1)->getViewRect(), QRect(QPoint(87, 68), QPoint(215, 132)));
    stack.undo();
    EXPECT_EQ(object(1), nullptr);
    stack.redo();

    // Without two real widths there is no factor.
    for (const auto& [oldSize, newSize] :
         {std::pair(QSize(0, 480), QSize(640, 480)), std::pair(QSize(640, 480), QSize(0, 0))}) {
        SCOPED_TRACE(testing::Message() << oldSize.width() << " -> " << newSize.width());
        const auto values = stored(1);
        center->emitSignalCurentResChangedByCamera(oldSize, newSize);
        EXPECT_EQ(stored(1), values);
    }
}
