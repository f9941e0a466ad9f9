// The current view: making a viewport current sets the main image's region and re-places every
// tool's objects from the region's corner; undo, redo, reset, new media, clip frames, and
// viewports that stick out of the image or miss it.
#include "ViewToolTestSupport.h"

#include "KernelFixtures.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnMediaInfo.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QSignalSpy>

using namespace ViewToolTest;

namespace {

// Adds two helpers: the rectangle of the whole image, and the offset the pointer tool keeps for
// placing objects again.
class CurrentView : public ViewToolFixture
{
protected:
    QRect whole() const { return QRect(0, 0, kImageWidth, kImageHeight); }
    QPoint pointerOffset() const { return w.pointer.theRecreateOffset; }
};

} // namespace

TEST_F(CurrentView, MakingCurrentSetsTheRegionAndShiftsEveryTool)
{
    // The region is this viewport's rectangle: (400 - 128, 300 - 64) = (272, 236), 256 by 129. The
    // mask centre, taken relative to that corner, becomes (300 - 272, 250 - 236) = (28, 14).
    createViewport(1, QPoint(400, 300), 256, 129);
    createMask(QPoint(300, 250));
    ASSERT_EQ(maskCentre(), QPoint(300, 250));
    QSignalSpy redraws(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyStop);

    makeCurrent(1);
    EXPECT_EQ(region(), QRect(272, 236, 256, 129));
    EXPECT_EQ(tool.getCurrentView(), item(1));
    EXPECT_FALSE(item(1)->isVisible());
    EXPECT_EQ(maskCentre(), QPoint(28, 14));
    EXPECT_EQ(pointerOffset(), QPoint(272, 236));
    // Making a viewport current triggers exactly one frame redraw signal.
    EXPECT_EQ(redraws.count(), 1);
    int type = 0;
    int index = 0;
    kd()->getCurrentView(type, index);
    EXPECT_EQ(std::pair(type, index), std::pair(kType, 1));
    EXPECT_EQ(stack.text(stack.count() - 1), "Set current view");

    // Undo and redo come back through the kernel's current-view signal.
    stack.undo();
    EXPECT_EQ(region(), whole());
    EXPECT_EQ(tool.getCurrentView(), nullptr);
    EXPECT_TRUE(item(1)->isVisible());
    EXPECT_EQ(maskCentre(), QPoint(300, 250));
    EXPECT_EQ(pointerOffset(), QPoint(0, 0));
    stack.redo();
    EXPECT_EQ(region(), QRect(272, 236, 256, 129));
    EXPECT_EQ(tool.getCurrentView(), item(1));
    EXPECT_FALSE(item(1)->isVisible());
    EXPECT_EQ(maskCentre(), QPoint(28, 14));

    // Another viewport takes over; the first is shown again.
    createViewport(2, QPoint(100, 100), 128, 64);
    makeCurrent(2);
    // The second viewport's corner is (100 - 64, 100 - 32) = (36, 68).
    EXPECT_EQ(region(), QRect(36, 68, 128, 64));
    EXPECT_TRUE(item(1)->isVisible());
    EXPECT_FALSE(item(2)->isVisible());
    stack.undo();
    EXPECT_EQ(tool.getCurrentView(), item(1));
    EXPECT_TRUE(item(2)->isVisible());
    EXPECT_FALSE(item(1)->isVisible());
}

TEST_F(CurrentView, ResetGivesTheWholeImageBackAsOneUndoStep)
{
    createViewport(1, QPoint(400, 300), 256, 129);
    // The trailing false creates viewport 2 hidden. This is the case the reset check below relies
    // on.
    createViewport(2, QPoint(100, 100), 128, 64, false);
    createMask(QPoint(300, 250));
    const int before = stack.count();
    // With no current view, resetting pushes nothing.
    tool.slotResetView();
    EXPECT_EQ(stack.count(), before) << "nothing to reset";

    makeCurrent(2);
    EXPECT_FALSE(item(2)->isVisible());
    tool.slotResetView();
    EXPECT_EQ(region(), whole());
    EXPECT_EQ(tool.getCurrentView(), nullptr);
    EXPECT_FALSE(VnScManipulator::theCurrentViewAnimated);
    // A viewport the user hid stays hidden.
    EXPECT_FALSE(item(2)->isVisible());
    EXPECT_EQ(maskCentre(), QPoint(300, 250));
    // Two steps are added: one for making viewport 2 current and one for the reset, which undo
    // then reverts on its own.
    EXPECT_EQ(stack.count(), before + 2);
    EXPECT_EQ(stack.text(stack.count() - 1), "Set current view");
    stack.undo();
    EXPECT_EQ(tool.getCurrentView(), item(2));
    EXPECT_EQ(region(), QRect(36, 68, 128, 64));
}

TEST_F(CurrentView, CurrentViewportCannotBeDeletedAndPropertiesMakeCurrent)
{
    createViewport(1, QPoint(400, 300), 256, 129);
    createViewport(2, QPoint(100, 100), 128, 64);
    // "Properties" on a viewport that is not current makes it current.
    tool.editScObject(item(1), QPoint());
    ASSERT_EQ(tool.getCurrentView(), item(1));
    const int before = stack.count();
    // "Properties" on the current viewport and a foreign action number do nothing.
    tool.editScObject(item(1), QPoint());
    // Only action 0, "Set as current view", is offered, so action 1 is ignored.
    tool.actionOnScObject(item(2), QPoint(), 1);
    EXPECT_EQ(stack.count(), before);

    // The current viewport refuses removal and pushes no step. The other one is removed and comes
    // back on undo.
    tool.removeScObject(item(1));
    EXPECT_NE(item(1), nullptr);
    EXPECT_NE(object(1), nullptr);
    EXPECT_EQ(stack.count(), before);

    tool.removeScObject(item(2));
    EXPECT_EQ(item(2), nullptr);
    EXPECT_EQ(object(2), nullptr);
    stack.undo();
    EXPECT_NE(item(2), nullptr);
}

TEST_F(CurrentView, NewMediaDeletesTheCurrentItem)
{
    createViewport(1, QPoint(400, 300), 256, 129);
    createViewport(2, QPoint(100, 100), 128, 64);
    animate(1, {{0, QPoint(400, 300)}});
    makeCurrent(1);
    ASSERT_TRUE(VnScManipulator::theCurrentViewAnimated);
    bool cleaned = false;
    VnSFSignalCenter::getInstance()->emitSignalNewMediaReady(VnMediaInfo(), cleaned);
    EXPECT_EQ(item(1), nullptr);
    EXPECT_EQ(tool.getCurrentView(), nullptr);
    EXPECT_FALSE(VnScManipulator::theCurrentViewAnimated);
    EXPECT_NE(item(2), nullptr);
    // The current viewport's item is gone from the canvas too: only the other one is left.
    int viewItems = 0;
    // Canvas items are counted by the viewport type, so any leftover item of the deleted current
    // viewport would show up here.
    for (QGraphicsItem* onCanvas : w.canvas.items())
        viewItems += onCanvas->type() == kType ? 1 : 0;
    EXPECT_EQ(viewItems, 1);
}

TEST_F(CurrentView, AnimatedViewportPansWithEachArrivingFrame)
{
    createViewport(1, QPoint(200, 150), 256, 128);
    // The centre moves linearly from (200, 150) at frame 0 to (400, 250) at frame 10. At frame 5
    // it is (300, 200), so the corner is (300 - 128, 200 - 64) = (172, 136).
    animate(1, {{0, QPoint(200, 150)}, {10, QPoint(400, 250)}});
    createMask(QPoint(300, 250));
    makeCurrent(1);
    ASSERT_TRUE(VnScManipulator::theCurrentViewAnimated);
    EXPECT_EQ(region(), QRect(72, 86, 256, 128));

    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    for (const auto& [frame, corner] :
         {std::pair(qint64(5), QPoint(172, 136)), std::pair(qint64(10), QPoint(272, 186))}) {
        SCOPED_TRACE(frame);
        // The region follows the frame when it arrives. Other tools' objects are placed again only
        // when the frame-ready-stop signal comes.
        center->emitSignalFrameArrived(frame);
        EXPECT_EQ(region(), QRect(corner, QSize(256, 128)));
        center->emitSignalFrameReadyStop(frame);
        EXPECT_EQ(maskCentre(), QPoint(300, 250) - corner);
    }
}

TEST_F(CurrentView, RegionStaysInsideTheImage)
{
    // Objects of every tool are placed from the corner of the region the image really shows.
    const struct
    {
        const char* name;
        QPoint pos;
        int width, height;
        QRect region;
    } cases[] = {
        {"out left and top", {10, 10}, 128, 64, QRect(0, 0, 74, 42)},
        {"out right and bottom", {630, 470}, 128, 64, QRect(566, 438, 74, 42)},
        {"wholly outside", {-500, 50}, 128, 64, QRect(0, 0, kImageWidth, kImageHeight)},
        {"larger than the image", {320, 240}, 2048, 1024, QRect(0, 0, kImageWidth, kImageHeight)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        createViewport(1, c.pos, c.width, c.height);
        createMask(QPoint(300, 250));
        makeCurrent(1);
        EXPECT_EQ(region(), c.region);
        EXPECT_EQ(maskCentre(), QPoint(300, 250) - c.region.topLeft());
        EXPECT_EQ(pointerOffset(), c.region.topLeft());
        // The viewport keeps its own values.
        EXPECT_EQ(stored(1), std::make_tuple(c.pos, c.width, c.height));
        // Through undo and redo the same.
        stack.undo();
        stack.redo();
        EXPECT_EQ(region(), c.region);
        EXPECT_EQ(pointerOffset(), c.region.topLeft());
    }
}
