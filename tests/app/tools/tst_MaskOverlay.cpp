// The overlay over the raw image, when it and the items are shown, and the re-run of the main image
// through the frame pipeline after a change of the masks.
#include "MaskTestSupport.h"

#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QTest>
#include <QToolButton>

using namespace MaskTest;

namespace {

class MaskOverlay : public MaskFixture
{
protected:
    // Alpha of the overlay at image pixel (x, y).
    int alphaAt(int aX, int aY) const
    {
        // The overlay holds four bytes per pixel with alpha at offset 3, so pixel (6, 4) is read
        // at 4 * step + 6 * 4 + 3; with no overlay it returns -1, which no expected alpha matches,
        // so the check fails instead of dereferencing null.
        const VnImage* overlay = tool.getOverlayImage();
        return overlay ? overlay->getData()[aY * overlay->getStep() + aX * 4 + 3] : -1;
    }
    // Drains the pipeline; afterwards framesBefore() sees only what follows.
    void drain()
    {
        // The log is cleared only after the drain, so frames delivered while draining are not left
        // in it for later checks.
        framesBefore(-100);
        w.processed.clear();
    }
};

TEST_F(MaskOverlay, TintsTheMasksOrAllButThemWhenInverted)
{
    // With plain masks the mask area is tinted at alpha 128 and the rest stays at 0; with inverted
    // masks the two values swap.
    const struct
    {
        const char* name;
        bool inverted;
        int inside;
        int outside;
    } cases[] = {{"plain", false, 128, 0}, {"inverted", true, 0, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset state, so the first case's mask and inversion do not carry
        // over.
        w.reset();
        kd()->setImage(new VnImage(12, 9, 3));
        // Inversion is set before the mask exists, so the overlay is built with it from the start.
        tool.slotInvertMasks(c.inverted);
        EXPECT_EQ(kd()->isMaskInverted(), c.inverted);
        createMask(1, {6, 4}, square(2), true, QColor(200, 100, 50));
        tool.setColorScObject(item(1), QColor(200, 100, 50));

        const VnImage* overlay = tool.getOverlayImage();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(QSize(overlay->getWidth(), overlay->getHeight()), QSize(12, 9));
        EXPECT_EQ(alphaAt(6, 4), c.inside);
        // (4, 2) is two pixels left of and above the centre (6, 4), the corner of square(2), and
        // it must count as inside.
        EXPECT_EQ(alphaAt(4, 2), c.inside) << "edges belong to the mask";
        EXPECT_EQ(alphaAt(0, 0), c.outside);
        EXPECT_EQ(alphaAt(11, 8), c.outside);
        // The colour in the raw image's order: blue, green, red.
        EXPECT_EQ(overlay->getData()[0], 50);
        EXPECT_EQ(overlay->getData()[1], 100);
        EXPECT_EQ(overlay->getData()[2], 200);
        EXPECT_TRUE(tool.getOverlayItem()->isVisible());
    }
}

TEST_F(MaskOverlay, FollowsTheRegionOfInterest)
{
    auto* image = new VnImage(40, 30, 3);
    image->setQRoi(QRect(10, 5, 20, 15));
    kd()->setImage(image);
    createMask(1, {20, 12}, square(2));
    // The mask is given at image point (20, 12), which on the canvas is (20 - 10, 12 - 5) = (10,
    // 7); its first anchor is that centre's corner at (8, 5).
    EXPECT_EQ(anchors(item(1)).value(0), QPoint(8, 5)) << "canvas = image - region origin";

    const VnImage* overlay = tool.getOverlayImage();
    ASSERT_NE(overlay, nullptr);
    // The overlay covers the whole 40 x 30 image and carries the region, rather than being cut to
    // the region's 20 x 15.
    EXPECT_EQ(QSize(overlay->getWidth(), overlay->getHeight()), QSize(40, 30)) << "the whole image";
    EXPECT_EQ(overlay->getQRoi(), QRect(10, 5, 20, 15));
    EXPECT_EQ(alphaAt(20, 12), 128);
    // (10, 7) is the mask's canvas position; as an image pixel it lies outside the mask, so canvas
    // coordinates must not be used to index the overlay.
    EXPECT_EQ(alphaAt(10, 7), 0) << "not at the canvas position";
}

TEST_F(MaskOverlay, ShownOnlyOverTheRawImageWithMasksShown)
{
    const struct
    {
        const char* name;
        PreviewStyle style;
        bool masksShown;
        bool shown;
    } cases[] = {
        {"raw image, masks shown", PreviewPlain, true, true},
        {"raw image, masks hidden", PreviewPlain, false, false},
        {"processed image", PreviewSegmented, true, false},
        {"processed as overlay", PreviewOverlay, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        // Two masks with the second current, so the hidden cases can show that hiding drops the
        // current mask.
        createMask(1, {40, 30}, square(2));
        createMask(2, {60, 30}, square(2));
        view.setCurrentTrack(item(2), false);
        tool.slotShowMasks(c.masksShown);
        // The preview style is changed through the undo stack, as the application does, so the
        // tool reacts to the command and not to a direct call.
        stack.push(new CmdChangePreviewSettings(c.style, Qt::red));

        EXPECT_EQ(kd()->isMaskVisible(), c.masksShown);
        EXPECT_EQ(tool.getOverlayItem()->isVisible(), c.shown);
        EXPECT_EQ(tool.getOverlayImage() != nullptr, c.shown);
        EXPECT_EQ(item(1)->isVisible(), c.shown);
        EXPECT_EQ(item(2)->isVisible(), c.shown);
        EXPECT_EQ(tool.getToolButton()->isEnabled(), c.shown);
        if (!c.shown) {
            EXPECT_EQ(view.getCurrentTrack(), nullptr) << "a hidden mask is not current";
        }

        // Back to the raw image with masks shown, everything returns.
        tool.slotShowMasks(true);
        stack.push(new CmdChangePreviewSettings(PreviewPlain, Qt::red));
        EXPECT_TRUE(tool.getOverlayItem()->isVisible());
        EXPECT_TRUE(item(1)->isVisible());
        EXPECT_TRUE(tool.getToolButton()->isEnabled());
    }

    // Without masks there is no overlay.
    w.reset();
    createMask(1, {40, 30}, square(2));
    // Undoing the only mask's creation leaves no masks, so no overlay image is kept and its item
    // is hidden.
    stack.undo();
    EXPECT_EQ(tool.getOverlayImage(), nullptr);
    EXPECT_FALSE(tool.getOverlayItem()->isVisible());
}

TEST_F(MaskOverlay, AnotherPreviewStyleMakesThePointerCurrent)
{
    // Even in the middle of a drawing, whose rubber line holds the mouse.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The click starts a drawing, and the tool holds the mouse grab for its rubber line.
    ASSERT_EQ(view.getMouseGrabber(), &tool);
    stack.push(new CmdChangePreviewSettings(PreviewSegmented, Qt::red));
    // The switch to the pointer is waited for rather than checked at once, since it need not
    // happen inside the push.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.getManipulator() == &w.pointer; }, 5000));
    EXPECT_TRUE(tool.isDrawingFinished());
    EXPECT_FALSE(tool.getToolButton()->isEnabled());

    // With another tool current, nothing is clicked.
    stack.push(new CmdChangePreviewSettings(PreviewPlain, Qt::red));
    stack.push(new CmdChangePreviewSettings(PreviewOverlay, Qt::red));
    // The pointer is already current, so changing the style must not click its button again.
    EXPECT_FALSE(w.pointer.getToolButton()->isDown()) << "no click animation started";
    EXPECT_EQ(view.getManipulator(), &w.pointer);
}

TEST_F(MaskOverlay, MaskChangeFeedsTheMainImageToThePipelineWhenItCan)
{
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        QList<qint64> frames;
    } cases[] = {
        {"accepted", [] {}, {3}},
        {"pipeline refuses", [] { kd()->getImageFilterPipe()->blockInput(true); }, {}},
        {"no main image", [] { kd()->setImage(new VnImage()); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        // Frame 3 is made current and its processing drained, so only frames caused by the mask
        // change are counted later.
        stack.push(new CmdChangeFrame(3));
        drain();
        // A cached mask is planted so the failing cases can show it gets invalidated.
        kd()->setCachedMask(new VnImage(4, 3, 4));
        c.arrange();
        createMask(1, {40, 30}, square(2));
        if (c.frames.isEmpty()) {
            EXPECT_FALSE(kd()->isCachedMaskValid()) << "the next frame, live or not, gets the new masks";
        }
        // Input is unblocked in every case, so the refusing case does not leave the pipeline
        // blocked for the next one and the following count can run.
        kd()->getImageFilterPipe()->blockInput(false);
        EXPECT_EQ(framesBefore(-101), c.frames);
    }
}

TEST_F(MaskOverlay, RedMaskIsRedOnScreenAndInTheProcessedFrame)
{
    kd()->setImage(new VnImage(24, 18, 3));
    kd()->getImage()->fillColor(0, 0, 0, true);
    // As the document shows a new image.
    w.imageItem->setImage(VnCanvasImage::DocumentImage, nullptr);
    drain();
    // A red square of half-size 6 centred on (12, 9) on the black 24 x 18 image.
    createMask(1, {12, 9}, square(6), true, Qt::red);
    tool.setColorScObject(item(1), Qt::red);
    // The node handles of an active mask would cover the pixels looked at.
    item(1)->setActive(false);
    view.setCurrentTrack(nullptr, false);
    // The overlay is rebuilt after the active state and the current track were changed.
    tool.updateMaskImage();

    const QImage screen = view.viewport()->grab().toImage();
    const QColor inside = screen.pixelColor(12, 9);
    // Thresholds rather than exact values: the tint is half-opaque (alpha 128) over black, so the
    // screen's red is near 128 while green and blue stay near 0.
    EXPECT_GT(inside.red(), 100);
    EXPECT_LT(inside.green(), 30);
    EXPECT_LT(inside.blue(), 30);
    EXPECT_LT(screen.pixelColor(23, 17).red(), 30) << "outside the mask the raw image shows";

    framesBefore(-101);
    const VnImage* frame = nullptr;
    // The last delivered frame 0 whose image is 24 pixels wide is taken; entries with no image are
    // skipped.
    for (const auto& delivered : w.processed) {
        if (delivered.first == 0 && delivered.second && delivered.second->getWidth() == 24)
            frame = delivered.second.get();
    }
    ASSERT_NE(frame, nullptr);
    // Back in the document's order: blue, green, red.
    const uchar* pixel = frame->getData() + 9 * frame->getStep() + 12 * 3;
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    const uchar* outside = frame->getData() + 17 * frame->getStep() + 23 * 3;
    // At (23, 17), outside the mask, the black image stays black in the red byte.
    EXPECT_EQ(outside[2], 0);
}

} // namespace
