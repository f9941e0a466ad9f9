/*
 * Tests the mask filter, which paints the kernel's mask objects onto frames, and the mask the
 * kernel caches between frames. The fixture resets the kernel and makes masks visible, not
 * inverted and not animated. run() hands a frame straight to a filter of index -1, outside any
 * pipeline. Masks and views are created through commands on the fixture's stack, which is cleared
 * after each test. Frames are grey with three channels, and pixel() reads their colour back.
 */
#include "KernelFixtures.h"
#include "SfImageFilterMask.h"
#include "VnImage.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QUndoStack>

#include <gtest/gtest.h>

using namespace KernelFixtures;

namespace {
// A grey frame in the pipeline's red-green-blue order.
VnImage* greyFrame(int aWidth, int aHeight)
{
    auto* image = new VnImage(aWidth, aHeight, 3, nullptr, 4);
    image->fillColor(100, 100, 100, true);
    return image;
}

QColor pixel(const VnImage* anImage, int aX, int aY)
{
    // Rows lie getStep bytes apart, which may be more than width times three, so the row offset
    // uses the step.
    const uchar* p = anImage->getData() + aY * anImage->getStep() + aX * 3;
    return QColor(p[0], p[1], p[2]);
}

const QColor grey(100, 100, 100);
// Placed at (2, 1), this square covers x 2 to 5 and y 1 to 3, edges included.
const QPolygon square({QPoint(0, 0), QPoint(3, 0), QPoint(3, 2), QPoint(0, 2)});

class MaskFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetKernel();
        kd->setMaskVisible(true);
        kd->setMaskInverted(false);
        kd->setMaskAnimated(false);
    }
    void TearDown() override { stack.clear(); }
    VnImage* run(VnImage* aFrame, qint64 aFrameNo = 0) { return filter.processImage(aFrame, aFrameNo); }

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    SfImageFilterMask filter{-1};
    QUndoStack stack;
};
} // namespace

TEST_F(MaskFilter, NullAndEmptyFrames)
{
    EXPECT_EQ(filter.getFilterType(), 2008);
    // A null frame gives null, and an empty image comes back unchanged.
    EXPECT_EQ(run(nullptr), nullptr);
    VnImage empty;
    EXPECT_EQ(run(&empty), &empty);
}

TEST_F(MaskFilter, WithoutMasksFramesPassAndTheCacheStaysInvalid)
{
    std::unique_ptr<VnImage> frame(greyFrame(10, 6));
    EXPECT_EQ(run(frame.get()), frame.get());
    EXPECT_EQ(pixel(frame.get(), 1, 1), grey);
    EXPECT_FALSE(kd->isCachedMaskValid());
}

TEST_F(MaskFilter, PaintsTheMaskColourInsideOrOutside)
{
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({2, 1}, square, Qt::red)));
    struct Case {
        bool inverted;
        QColor inside, outside;
    } cases[] = {{false, Qt::red, grey}, {true, grey, Qt::red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverted);
        kd->setMaskInverted(c.inverted);
        // An invalid colour forces the cache to be rebuilt for the new inversion while keeping the
        // mask's red.
        kd->invalidateCachedMask(QColor());
        std::unique_ptr<VnImage> frame(greyFrame(10, 6));
        run(frame.get());
        EXPECT_EQ(pixel(frame.get(), 3, 2), c.inside);
        EXPECT_EQ(pixel(frame.get(), 2, 1), c.inside);  // edges belong to the mask
        EXPECT_EQ(pixel(frame.get(), 8, 5), c.outside);
        EXPECT_EQ(pixel(frame.get(), 6, 1), c.outside);
        EXPECT_TRUE(kd->isCachedMaskValid());

        // The cached mask serves the next frame as it is.
        std::unique_ptr<VnImage> next(greyFrame(10, 6));
        // Whether the next frame reuses the cache or rebuilds it is not checked; only its inside
        // colour is.
        run(next.get());
        EXPECT_EQ(pixel(next.get(), 3, 2), c.inside);
    }
}

TEST_F(MaskFilter, HiddenMasksLeaveFramesAlone)
{
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({2, 1}, square)));
    std::unique_ptr<VnImage> first(greyFrame(10, 6));
    run(first.get());
    ASSERT_TRUE(kd->isCachedMaskValid());
    // Hiding the masks leaves the frame grey even though the cache is still valid.
    kd->setMaskVisible(false);
    std::unique_ptr<VnImage> frame(greyFrame(10, 6));
    run(frame.get());
    EXPECT_EQ(pixel(frame.get(), 3, 2), grey);
}

TEST_F(MaskFilter, ViewportMovesMasksIntoItsImage)
{
    stack.push(new CmdCreateObject(ViewType, 1, makeViewport({500, 400}, 200, 100)));
    stack.push(new CmdSetCurrentView(ViewType, 1));
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({450, 380}, QPolygon({QPoint(0, 0), QPoint(1, 0), QPoint(1, 1), QPoint(0, 1)}))));
    std::unique_ptr<VnImage> frame(greyFrame(200, 100));
    run(frame.get());
    // The expected pixels fit a view image starting at (400, 350), half of its 200 x 100 size
    // before (500, 400): the mask at (450, 380) lands at (50, 30).
    EXPECT_EQ(pixel(frame.get(), 50, 30), QColor(Qt::red));
    EXPECT_EQ(pixel(frame.get(), 51, 31), QColor(Qt::red));
    EXPECT_EQ(pixel(frame.get(), 49, 30), grey);
    EXPECT_EQ(pixel(frame.get(), 52, 32), grey);
}

TEST_F(MaskFilter, AllMasksTakeTheColourOfTheLowestIndex)
{
    stack.push(new CmdCreateObject(MaskType, 5, makeMask({6, 3}, square, Qt::blue)));
    stack.push(new CmdCreateObject(MaskType, 2, makeMask({0, 0}, square, Qt::green)));
    std::unique_ptr<VnImage> frame(greyFrame(10, 6));
    run(frame.get());
    // Mask 5 is blue and mask 2 green, yet both paint green, the colour of index 2; the square at
    // (6, 3) covers (7, 4).
    EXPECT_EQ(pixel(frame.get(), 1, 1), QColor(Qt::green));
    EXPECT_EQ(pixel(frame.get(), 7, 4), QColor(Qt::green));
    EXPECT_EQ(pixel(frame.get(), 5, 1), grey);
}

TEST_F(MaskFilter, AnimatedMasksAreRebuiltEveryFrame)
{
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({2, 1}, square)));
    kd->setMaskAnimated(true);
    std::unique_ptr<VnImage> frame(greyFrame(10, 6));
    run(frame.get());
    EXPECT_EQ(pixel(frame.get(), 3, 2), QColor(Qt::red));
    // With animation on, the mask is built for this frame only, and the cache stays invalid.
    EXPECT_FALSE(kd->isCachedMaskValid());
}

TEST_F(MaskFilter, AFrameOfAnotherSizeGetsAMaskOfItsSize)
{
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({2, 1}, square)));
    std::unique_ptr<VnImage> small(greyFrame(10, 6));
    run(small.get());
    ASSERT_TRUE(kd->isCachedMaskValid());

    // The camera changed its resolution: the mask is not combined with a frame of other size.
    std::unique_ptr<VnImage> large(greyFrame(20, 12));
    run(large.get());
    EXPECT_EQ(pixel(large.get(), 3, 2), QColor(Qt::red));
    EXPECT_EQ(pixel(large.get(), 15, 10), grey);
    // The cache is rebuilt at the new frame's width of 20.
    EXPECT_EQ(kd->getCachedMask()->getWidth(), 20);
}

TEST_F(MaskFilter, AChangeOfColourReachesTheNextFrame)
{
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({2, 1}, square)));
    std::unique_ptr<VnImage> first(greyFrame(10, 6));
    run(first.get());
    // The mask tool invalidates with the new colour.
    kd->invalidateCachedMask(Qt::blue);
    std::unique_ptr<VnImage> next(greyFrame(10, 6));
    run(next.get());
    EXPECT_EQ(pixel(next.get(), 3, 2), QColor(Qt::blue));
}
