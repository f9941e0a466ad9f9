// How a mask item's state reaches the kernel: the commit rules, deleting nodes or masks, and one
// colour for all masks.
#include "MaskTestSupport.h"

#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPixelOrder.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QTest>

using namespace MaskTest;

namespace {

class MaskCommits : public MaskFixture
{
};

TEST_F(MaskCommits, CommitWritesWhatChangedInImageCoordinates)
{
    // Each case starts from a square mask around (140, 80) whose first anchor is (130, 70). It
    // makes one change to the item and signals it, then checks whether an undo step was pushed and
    // what "pos" and "pts" hold.
    const struct
    {
        const char* name;
        QRect region; // of the main image (300 x 200)
        qint64 frame; // -1: not animated
        std::function<void(VnScMask*)> change;
        bool committed;
        QPoint pos;      // stored afterwards, image coordinates
        QPolygon points; // stored afterwards
    } cases[] = {
        {"unchanged", {}, -1, [](VnScMask*) {}, false, {140, 80}, straight(square(10))},
        {"moved",
         {},
         -1,
         [](VnScMask* aMask) {
             // A move shifts only the centre, (140, 80) + (5, 3) = (145, 83), while the points
             // relative to it stay those of the square.
             aMask->moveObjectBy({5, 3});
         },
         true,
         {145, 83},
         straight(square(10))},
        {"reshaped",
         {},
         -1,
         [](VnScMask* aMask) {
             // Node 2, the corner at (150, 90), goes to (160, 90). The expected centre (143, 81)
             // is the trapezoid's area centroid (142.67, 80.67) rounded, and each point is stored
             // relative to it, e.g. (130, 70) - (143, 81) = (-13, -11).
             aMask->setNode(2, QPolygon({QPoint(160, 90), QPoint(160, 90), QPoint(160, 90)}));
         },
         true,
         {143, 81},
         straight({QPoint(-13, -11), QPoint(7, -11), QPoint(17, 9), QPoint(-13, 9)})},
        // One control point a pixel off moves the centre by less than half a pixel: the point must
        // still be stored.
        {"first control point",
         {},
         -1,
         [](VnScMask* aMask) {
             // Only the first control point moves, from (130, 70) to (131, 70). Its stored form is
             // (131, 70) - (140, 80) = (-9, -10), while the anchors and the centre stay.
             aMask->setNode(0, QPolygon({QPoint(131, 70), QPoint(130, 70), QPoint(130, 70)}));
         },
         true,
         {140, 80},
         QPolygon({QPoint(-9, -10)}) + straight(square(10)).mid(1)},
        {"moved in a region from (100, 50)",
         {100, 50, 120, 90},
         -1,
         [](VnScMask* aMask) {
             // With the region at (100, 50) the item works in region coordinates, yet "pos" is
             // stored in image coordinates, so the expected values match the case without a
             // region.
             aMask->moveObjectBy({5, 3});
         },
         true,
         {145, 83},
         straight(square(10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with w.reset() and a new 300 x 200 image, so mask index 1 is free again
        // and the previous case's region is gone.
        w.reset();
        kd()->setImage(new VnImage(300, 200, 3));
        kd()->getImage()->setQRoi(c.region);
        createMask(1, {140, 80}, square(10));
        VnScMask* mask = item(1);
        ASSERT_NE(mask, nullptr);
        // The item's anchors are region-relative: with the region at (100, 50) the first anchor
        // (130, 70) shows as (30, 20), and with an empty region it stays (130, 70).
        ASSERT_EQ(anchors(mask).value(0), QPoint(130, 70) - kd()->getImage()->getQRoi().topLeft());
        c.change(mask);
        const int steps = stack.count();
        view.emitSignalCanvasObjectChanged(mask);
        // A commit shows as one more undo step, and the unchanged case must push none.
        EXPECT_EQ(stack.count(), steps + (c.committed ? 1 : 0));
        EXPECT_EQ(value(1, "pos").toPoint(), c.pos) << text(value(1, "pos").toPoint());
        EXPECT_EQ(value(1, "pts").value<QPolygon>(), c.points) << text(value(1, "pts").value<QPolygon>());
    }
}

TEST_F(MaskCommits, AnimatedMaskGetsAKeyFrameAtTheCurrentFrame)
{
    createMask(1, {40, 30}, square(10));
    // The key at frame 0 makes the mask animated. After the frame change to 7, the moved mask must
    // add a key there rather than change the default.
    animate(1, {{0, {40, 30}, square(10)}});
    stack.push(new CmdChangeFrame(7));
    item(1)->moveObjectBy({5, 0});
    view.emitSignalCanvasObjectChanged(item(1));

    const QList<VnParamKeyframe> keys = descr()->getAnimation(object(1), "pos");
    ASSERT_EQ(keys.size(), 3) << "default, frame 0, frame 7";
    EXPECT_EQ(keys[0].getValue().toPoint(), QPoint(40, 30)) << "the default stays";
    EXPECT_EQ(keys[1].getValue().toPoint(), QPoint(40, 30));
    EXPECT_EQ(keys[2].getFrame(), 7);
    EXPECT_EQ(keys[2].getValue().toPoint(), QPoint(45, 30));
}

TEST_F(MaskCommits, DeleteRemovesSelectedNodesOrTheWholeMask)
{
    // Only mask 1 is made current; mask 2 shows that Delete touches the current mask alone.
    // Selecting no node or every node removes the whole mask, and any other selection removes just
    // the selected nodes.
    const struct
    {
        const char* name;
        QList<int> selected;
        int nodesLeft; // -1: the mask is gone
    } cases[] = {
        {"none selected", {}, -1},
        {"some selected", {1, 2}, 2},
        {"all selected", {0, 1, 2, 3}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        createMask(1, {40, 30}, square(10));
        createMask(2, {90, 60}, square(10));
        VnScMask* mask = item(1);
        view.setCurrentTrack(mask, false);
        // Every node's selection is set explicitly, so the case with no selection has all four
        // deselected.
        for (int node = 0; node < mask->nodeCount(); ++node)
            mask->setNodeSelected(node, c.selected.contains(node));
        const int steps = stack.count();
        keyRelease(Qt::Key_Delete);

        EXPECT_EQ(stack.count(), steps + 1);
        if (c.nodesLeft < 0) {
            EXPECT_EQ(item(1), nullptr);
            EXPECT_EQ(object(1), nullptr);
            // The removal is a single step, so one undo restores the mask with all four nodes.
            stack.undo();
            ASSERT_NE(item(1), nullptr) << "one undo brings it back";
            EXPECT_EQ(item(1)->nodeCount(), 4);
        } else {
            ASSERT_NE(item(1), nullptr);
            // The square around (40, 30) has anchors (30, 20), (50, 20), (50, 40) and (30, 40).
            // Removing nodes 1 and 2 leaves the first and the last, and "pts" keeps three points
            // per node, six in all.
            EXPECT_EQ(anchors(item(1)), QPolygon({QPoint(30, 20), QPoint(30, 40)})) << text(anchors(item(1)));
            EXPECT_EQ(value(1, "pts").value<QPolygon>().size(), 3 * c.nodesLeft);
        }
        EXPECT_NE(item(2), nullptr) << "other masks stay";
    }

    // With a modifier held the key is only taken.
    w.reset();
    createMask(1, {40, 30}, square(10));
    view.setCurrentTrack(item(1), false);
    keyRelease(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_NE(item(1), nullptr);
}

TEST_F(MaskCommits, RecolouringOneMaskRecoloursAllInOneStep)
{
    for (int index : {1, 2, 3})
        createMask(index, {20 * index, 40}, square(10), true, Qt::red);
    // No frame goes through from here on, and those on their way are out: the mask filter would
    // rebuild the cache at once.
    VnImageFilterPipe* pipe = kd()->getImageFilterPipe();
    pipe->blockInput(true);
    ASSERT_TRUE(QTest::qWaitFor([pipe] { return pipe->getTicketStates().isEmpty(); }, 20000));
    // A cached mask the filter would otherwise keep composing.
    auto* cached = new VnImage(4, 3, 4);
    cached->fillColor(0, 0, 0, true);
    kd()->setCachedMask(cached);
    ASSERT_TRUE(kd()->isCachedMaskValid());
    const int steps = stack.count();

    // Recolouring item 2 alone must recolour all three masks, the tool's mask colour and the
    // cached mask, with exactly one undo step.
    tool.setColorScObject(item(2), Qt::blue);
    EXPECT_EQ(stack.count(), steps + 1);
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(item(index)->getColor(), QColor(Qt::blue));
        EXPECT_EQ(value(index, "col").value<QColor>(), QColor(Qt::blue));
    }
    EXPECT_EQ(tool.getMaskColor(), QColor(Qt::blue));
    // The colour change marks the cached mask invalid, but it keeps the image and recolours it to
    // blue, as the bytes below show.
    EXPECT_FALSE(kd()->isCachedMaskValid());
    const VnImage* mask = kd()->getCachedMask();
    ASSERT_NE(mask, nullptr);
    // Pipeline order: red, green, blue.
    EXPECT_EQ(mask->getData()[0], 0);
    EXPECT_EQ(mask->getData()[2], 255);
    // Input is unblocked only after the cached bytes have been read.
    pipe->blockInput(false);

    // One undo takes all three masks and the tool colour back to red.
    stack.undo();
    for (int index : {1, 2, 3})
        EXPECT_EQ(item(index)->getColor(), QColor(Qt::red));
    EXPECT_EQ(tool.getMaskColor(), QColor(Qt::red));

    // The same colour again is no step.
    stack.redo();
    tool.setColorScObject(item(1), Qt::blue);
    EXPECT_EQ(stack.count(), steps + 1);
}

} // namespace
