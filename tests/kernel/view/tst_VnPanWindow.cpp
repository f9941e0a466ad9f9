/*
 * Tests VnPanWindow, the thumbnail of the kernel's main image that a view can show. The PanWindow
 * fixture puts a grey image into the kernel data, sizes the canvas to it, shows the view at a
 * given viewport, zoom and scroll, and only then asks the view for its pan window. grey reads the
 * composed image, which has 3 channels whether the source has 3 or 1. The visible part, the veil,
 * is lightened half way from 100 towards 255 (177.5, about 178), and the rest keeps 100. Before
 * any refresh, or with no main image, there is no composed image.
 */
#include "ViewTestSupport.h"
#include "VnImage.h"
#include "VnPanWindow.h"
#include "VnSFKernelData.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

class PanWindow : public PlainView
{
protected:
    // The kernel's main image, one grey value, and a view of it.
    void showImage(const QSize& aSize, int aChannels, const QSize& aViewport, double aZoom, const QPoint& aScroll)
    {
        auto* image = new VnImage(aSize.width(), aSize.height(), aChannels);
        image->fillColor(100, 100, 100, true);
        VnSFKernelData::getInstance()->setImage(image);
        canvas.resize(aSize.width(), aSize.height());
        view.setCanvas(&canvas);
        view.setMaximumSize(aViewport);
        view.resize(aViewport);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.viewport()->size(), aViewport);
        // The view is shown and its viewport checked before the zoom and scroll are set, and the
        // pan window is asked for last, so the veil reflects the final viewport, zoom and scroll.
        view.setWorldMatrix(QTransform::fromScale(aZoom, aZoom));
        view.setContentsPos(aScroll.x(), aScroll.y());
        view.slotShowPanWindow();
    }

    static int grey(const VnImage* anImage, int aX, int aY)
    {
        // Takes the first channel of the pixel; the image is uniform grey, so any channel gives
        // the same value.
        return anImage->getData()[aY * anImage->getStep() + aX * anImage->getChannelNum()];
    }
};

} // namespace

TEST_F(PanWindow, VisiblePartIsLightenedHalfWay)
{
    for (int channels : {3, 1}) {
        SCOPED_TRACE(channels);
        // Hides the window left from the previous round, so the next show builds it again for the
        // new channel count.
        view.slotHidePanWindow();
        // Zoom 2 scrolled to (100, 50): the viewport shows canvas (50, 25) to (200, 125), which is
        // (25, 12) to (100, 62) of the 160 x 80 thumbnail.
        showImage(QSize(320, 160), channels, QSize(300, 200), 2.0, QPoint(100, 50));
        VnPanWindow* pan = view.getPanWindow();
        ASSERT_NE(pan, nullptr);
        ASSERT_EQ(pan->size(), QSize(160, 80));
        // The thumbnail is half the 320 x 160 image. Canvas (50, 25) to (200, 125) becomes (25,
        // 12.5) to (100, 62.5), which gives a rectangle 75 wide and 50 high from (25, 12).
        EXPECT_EQ(pan->getVeilRect(), QRect(25, 12, 75, 50));
        const VnImage* composed = pan->getComposedImage();
        ASSERT_NE(composed, nullptr);
        EXPECT_EQ(composed->getChannelNum(), 3);
        const struct
        {
            QPoint at;
            int value;
        } cases[] = {{{25, 12}, 178},  {{99, 61}, 178}, {{24, 12}, 100},
                     {{100, 30}, 100}, {{50, 62}, 100}, {{0, 0}, 100}};
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
            EXPECT_NEAR(grey(composed, c.at.x(), c.at.y()), c.value, 1);
        }
    }
}

TEST_F(PanWindow, VisiblePartPastTheEdgeVeilsTheWholeThumbnail)
{
    // The viewport is wider than the image: the visible part reaches past the thumbnail's edge.
    showImage(QSize(320, 800), 3, QSize(400, 300), 1.0, QPoint(0, 100));
    VnPanWindow* pan = view.getPanWindow();
    ASSERT_NE(pan, nullptr);
    // 320 x 800 scaled by 0.2 gives 64 x 160. The 400-pixel viewport is wider than the 320-pixel
    // image, so the veil is cut to the whole thumbnail.
    ASSERT_EQ(pan->size(), QSize(64, 160));
    EXPECT_EQ(pan->getVeilRect(), QRect(0, 0, 64, 160));
    for (const QPoint& at : {QPoint(0, 0), QPoint(63, 159), QPoint(30, 100)})
        EXPECT_NEAR(grey(pan->getComposedImage(), at.x(), at.y()), 178, 1);
}

TEST_F(PanWindow, PaintsAsAPlainFrameBeforeTheFirstRefresh)
{
    VnPanWindow pan(&view, "pan", Qt::FramelessWindowHint);
    EXPECT_EQ(pan.getComposedImage(), nullptr);
    EXPECT_EQ(pan.objectName(), "pan");
    // Without a main image a refresh leaves it so.
    VnSFKernelData::getInstance()->setImage(new VnImage());
    pan.resize(50, 50);
    pan.updatePanImage();
    EXPECT_EQ(pan.getComposedImage(), nullptr);
}
