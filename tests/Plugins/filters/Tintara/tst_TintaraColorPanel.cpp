// The colour correction panel: its controls against the filter's values, automatic white balance
// and the eyedropper over a real view and pipeline.
#include "SfGuiImageFilter.h"
#include "TintaraTestSupport.h"
#include "VnGuiColorAdjust.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>

using namespace RastrelTest;
using namespace TintaraTest;

namespace {

// A click on a colour line at contents position anAt along it.
void clickLine(QtwColorLine* aLine, int anAt)
{
    // The point is taken from the contents rectangle, so position 0 is the first pixel inside the
    // line's frame and the last one is contentsRect().width() - 1. A press and a release at the
    // same point make one click.
    const QPoint pos = aLine->contentsRect().topLeft() + QPoint(anAt, 2);
    sendMouse(aLine, QEvent::MouseButtonPress, pos);
    sendMouse(aLine, QEvent::MouseButtonRelease, pos);
}

// A filter in front of the colour correction that records the frames it sees.
class FrameRecorder : public VnImageFilter
{
public:
    FrameRecorder() : VnImageFilter(1) {}
    int getFilterType() const override { return 2999; }
    // Records the frame number and hands back the same image untouched, so the colour correction
    // after it gets exactly the frame the pipeline delivered.
    VnImage* processImage(VnImage* anImage, qint64 aFrame) override
    {
        // The pipeline calls processImage while the test polls frames() from its own loop, so both
        // sides take the same mutex before touching the list.
        std::lock_guard lock(theLock);
        theFrames << aFrame;
        return anImage;
    }
    // Returns a copy taken under the lock, so the caller never reads the list while processImage
    // is appending to it.
    QList<qint64> frames() const
    {
        std::lock_guard lock(theLock);
        return theFrames;
    }

private:
    // It is mutable so that the const frames() can lock it.
    mutable std::mutex theLock;
    QList<qint64> theFrames;
};

// Document pixels are blue, green, red.
const Bytes kRed{0, 0, 255}, kGreen{0, 255, 0}, kGrey{90, 90, 90};

// An 8 x 6 document image: red in columns 0 .. 4, green in 5 .. 7, grey in rows 4 and 5.
VnImage* documentImage()
{
    // Pixels are appended in row-major order, three bytes each, giving 8 * 6 * 3 = 144 bytes for
    // makeImage.
    Bytes pixels;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // The row test comes first, so rows 4 and 5 are grey across all eight columns. For
            // example, (6, 3) is green and (3, 5) is grey.
            const Bytes& p = y >= 4 ? kGrey : x < 5 ? kRed : kGreen;
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    return new VnImage(makeImage(8, 6, 3, pixels));
}

using ColorPanel = TintaraViewFixture;

} // namespace

TEST_F(ColorPanel, FreshPanelShowsNeutralControls)
{
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    ASSERT_NE(p, nullptr);
    // 32767 is the middle of the 0 .. 65535 scale, where the gamma lines rest when nothing is
    // adjusted.
    EXPECT_EQ(p->theCLGamma->getColor().value(), 32767);
    EXPECT_EQ(p->theCLGamma->getStartColor().value(), 32767);
    // The marker must be drawn at the start colour's place, not at some default position.
    EXPECT_EQ(p->theCLGamma->markerRect(), p->theCLGamma->markerRect(p->theCLGamma->getStartColor()));
    EXPECT_EQ(p->theCLSaturation->getColor().saturation(), 32767);
    EXPECT_EQ(p->theCLSaturation->getStartColor().saturation(), 32767);
    // With no saturation and full value the hue line starts at white, which is a neutral target.
    EXPECT_EQ(p->theCLHueAdjust->getColor().saturation(), 0);
    EXPECT_EQ(p->theCLHueAdjust->getColor().value(), 65535);
    EXPECT_EQ(p->theCLHueAdjust->getComponent(), QtwColorPicker::MidSaturation);
    EXPECT_EQ(p->theCCBRightColor->getColor().hue(), 0);
    EXPECT_EQ(p->theCCBRightColor->getComponent(), QtwColorComponentButton::Hue);
    EXPECT_FALSE(p->theTbAutoContrast->isChecked());
    EXPECT_FALSE(p->theTbAutoSaturation->isChecked());
    EXPECT_FALSE(p->theTbSrcEye->isChecked());
    EXPECT_EQ(p->windowTitle(), "Form2");
    EXPECT_EQ(p->theCLGamma->toolTip(), "Lightness gamma adjust ");
}

TEST_F(ColorPanel, GammaLinesWriteAndShowBothWays)
{
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    const struct Case
    {
        const char* name;
        QtwColorLine* line;
        bool rightEnd;
        const char* parameter;
        double gamma;
    } writes[] = {
        {"lightness at 0", p->theCLGamma, false, "VGamma", 0.001},
        {"lightness at 65535", p->theCLGamma, true, "VGamma", 2.0 * 32768 / 32767 + 1.0},
        {"saturation at 0", p->theCLSaturation, false, "SGamma", 0.001},
        {"saturation at 65535", p->theCLSaturation, true, "SGamma", 2.0 * 32768 / 32767 + 1.0},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.name);
        const int before = undoStack()->count();
        // Clicking at 0 takes each line's left end, and clicking at width - 1 takes its right end.
        clickLine(c.line, c.rightEnd ? c.line->contentsRect().width() - 1 : 0);
        // Each click adds exactly one undo command.
        EXPECT_EQ(undoStack()->count(), before + 1);
        EXPECT_DOUBLE_EQ(value(index, c.parameter).toDouble(), c.gamma);
    }
    // The last write was the lightness line's right end. 65535 - 32767 = 32768, and 2 * 32768 /
    // 32767 + 1 ≈ 3.000061.
    EXPECT_NEAR(value(index, "VGamma").toDouble(), 3.000061, 1e-6);

    // Values from elsewhere move the lines and push nothing more.
    setValues(index, {{"VGamma", 2.0}, {"SGamma", 0.5}});
    const int after = undoStack()->count();
    // Read back, gamma 2.0 sits at 49150, three quarters of the way along the line, and gamma 0.5
    // sits at 16383, a quarter of the way.
    EXPECT_EQ(p->theCLGamma->getColor().value(), 49150);
    EXPECT_EQ(p->theCLSaturation->getColor().saturation(), 16383);
    // These values fall outside the line's range, so the markers are held at its two ends instead
    // of running off.
    setValues(index, {{"VGamma", 0.0005}, {"SGamma", 1e300}});
    EXPECT_EQ(p->theCLGamma->getColor().value(), 0);
    EXPECT_EQ(p->theCLSaturation->getColor().saturation(), 65535);
    // Only one command is added across the second setValues, however far the lines moved.
    EXPECT_EQ(undoStack()->count(), after + 1);
}

TEST_F(ColorPanel, AutomaticSwitchesWriteOneAndZero)
{
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    for (const auto& [button, name] :
         {std::pair{p->theTbAutoContrast, "AutoC"}, std::pair{p->theTbAutoSaturation, "AutoS"}}) {
        SCOPED_TRACE(name);
        // A click toggles the button. Checked writes 1 and unchecked writes 0, so two clicks bring
        // the value back to where it started.
        button->click();
        EXPECT_EQ(value(index, name), QVariant(1));
        button->click();
        EXPECT_EQ(value(index, name), QVariant(0));
    }
    // Shown from the filter without a command.
    setValues(index, {{"AutoC", 1}});
    const int count = undoStack()->count();
    // The check mark follows the filter's value, and no command is pushed for it.
    EXPECT_TRUE(p->theTbAutoContrast->isChecked());
    EXPECT_EQ(undoStack()->count(), count);
}

TEST_F(ColorPanel, WhiteBalanceMirrorsTheBrightestColourOfTheRegion)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);

    // No image: nothing happens.
    int count = undoStack()->count();
    // With no image in the kernel data there is nothing to measure, so the click must add no
    // command.
    p->theTbAutoWB->click();
    EXPECT_EQ(undoStack()->count(), count);

    // Dark grey with one light orange pixel at image (3, 2); the region starts at (2, 1), so the
    // pixel lies at (1, 1) of the region, where the image itself is dark.
    Bytes pixels;
    for (int i = 0; i < 6 * 4; ++i)
        pixels.insert(pixels.end(), {30, 30, 30});
    // Row 2, column 3 of a six-pixel-wide image: (2 * 6 + 3) * 3 = 45.
    const size_t orange = size_t(2 * 6 + 3) * 3;
    // Taken as blue, green, red, this pixel is rgb(255, 220, 190), a light orange, brighter than
    // the 30 grey around it.
    pixels[orange] = 190, pixels[orange + 1] = 220, pixels[orange + 2] = 255;
    auto* image = new VnImage(makeImage(6, 4, 3, pixels));
    // The region covers columns 2 .. 5 and rows 1 .. 3. Pixel (3, 2) is inside it, so only this
    // one pixel can win as the brightest colour.
    image->setQRoi(QRect(2, 1, 4, 3));
    kd->setImage(image);

    count = undoStack()->count();
    p->theTbAutoWB->click();
    EXPECT_EQ(undoStack()->count(), count + 1);
    const QtwColor target = p->theCLHueAdjust->getColor();
    // Orange mirrored is a blue: hue between 180 and 240 degrees, at full value.
    EXPECT_GT(target.hue(), 180 * 256);
    EXPECT_LT(target.hue(), 240 * 256);
    EXPECT_GT(target.saturation(), 1000);
    EXPECT_EQ(target.value(), 65535);
    // The target must agree in all three places: the line's colour, the line's right bound and the
    // right colour button.
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor(), target);
    EXPECT_EQ(p->theCCBRightColor->getColor(), target);
    EXPECT_EQ(value(index, "TargR"), QVariant(target.red()));
    EXPECT_EQ(value(index, "TargG"), QVariant(target.green()));
    EXPECT_EQ(value(index, "TargB"), QVariant(target.blue()));
}

TEST_F(ColorPanel, EyedropperStopsTheChainAtItsOwnFilterUntilReleased)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // The first filter sits at position 0 and this panel's filter at position 1. The stop filter
    // is that position, so the pipeline runs up to this filter.
    addFilter();
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    p->theTbSrcEye->setChecked(true);
    EXPECT_EQ(pipe->getStopFilter(), 1);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);

    const int count = undoStack()->count();
    bool taken = false;
    // The panel consumes the release, which ends the mode in one step: the button is unchecked,
    // the stop filter is cleared to -1 and the cursor is restored.
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(3, 3), &taken);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(p->theTbSrcEye->isChecked());
    EXPECT_EQ(pipe->getStopFilter(), -1);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    // The panel's values go to the filter once the mode ends.
    EXPECT_EQ(undoStack()->count(), count + 1);

    // Off, the view's events are its own again.
    QSignalSpy changed(p, &VnGuiColorAdjust::signalColorAdjust);
    sendMouse(view.viewport(), QEvent::MouseButtonPress, QPoint(3, 3));
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(3, 3));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColorPanel, EyedropperPushesOneSampleFrameWhenThePipelineTakesIt)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = kd->getImageFilterPipe();
    kd->setImage(documentImage());
    const int index = addFilter();
    auto* recorder = new FrameRecorder;
    // Prepended, the recorder sits ahead of the colour correction and logs every frame that enters
    // the pipeline.
    pipe->prependFilter(recorder);
    CmdChangeFrame(5).redo();

    // A full input: no sample frame.
    pipe->blockInput(true);
    panel(index)->theTbSrcEye->setChecked(true);
    pipe->blockInput(false);
    panel(index)->theTbSrcEye->setChecked(false);
    auto* marker = new VnImage(makeImage(1, 1, 3, {1, 2, 3}));
    // A marker with a number that can't be confused with any other frame. Once it has arrived,
    // anything queued before it would have arrived too, so the list holding just 777 means nothing
    // was queued.
    ASSERT_TRUE(pipe->pushImageToInput(marker, 777, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->frames().contains(777); }, 10000));
    EXPECT_EQ(recorder->frames(), QList<qint64>({777}));

    // Taken: one frame, at the current frame number.
    panel(index)->theTbSrcEye->setChecked(true);
    // With the input open, one frame numbered 5 must follow. The wait is capped at 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->frames().size() == 2; }, 10000));
    EXPECT_EQ(recorder->frames(), QList<qint64>({777, 5}));
    panel(index)->theTbSrcEye->setChecked(false);
}

TEST_F(ColorPanel, PanelDestroyedWhileSamplingLeavesNoTrace)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    VnSFKernelData::getInstance()->setImage(documentImage());
    const int index = addFilter();
    panel(index)->theTbSrcEye->setChecked(true);
    // The only filter is at position 0.
    ASSERT_EQ(pipe->getStopFilter(), 0);
    // Removing the filter's GUI destroys the panel in the middle of sampling. The stop filter, the
    // cursor and the event interception all have to be undone along with it.
    colorManipulator()->removeFilter(colorManipulator()->getFilterGui(index));
    EXPECT_EQ(pipe->getStopFilter(), -1);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    // Nobody watches the viewport any more: its events reach it.
    bool taken = true;
    sendMouse(view.viewport(), QEvent::MouseMove, QPoint(3, 3), &taken);
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(3, 3), &taken);
    EXPECT_FALSE(taken);
}

TEST_F(ColorPanel, PanelMadeAgainByUndoStopsAtItsOwnFilter)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    const int first = addFilter();
    const int second = addFilter();
    colorManipulator()->removeFilter(colorManipulator()->getFilterGui(first));
    // The undo brings the first filter back ahead of the second. The checks below confirm both
    // positions before the eyedroppers are tried.
    undoStack()->undo();
    ASSERT_NE(panel(first), nullptr);
    ASSERT_NE(imageFilter(first), nullptr);
    ASSERT_EQ(pipe->getFilterPosition(imageFilter(first)), 0);
    ASSERT_EQ(pipe->getFilterPosition(imageFilter(second)), 1);

    // Each panel stops the chain at its own filter's current position: 0 for the restored one and
    // 1 for the other.
    panel(first)->theTbSrcEye->setChecked(true);
    EXPECT_EQ(pipe->getStopFilter(), 0);
    panel(first)->theTbSrcEye->setChecked(false);
    panel(second)->theTbSrcEye->setChecked(true);
    EXPECT_EQ(pipe->getStopFilter(), 1);
    panel(second)->theTbSrcEye->setChecked(false);
}

TEST_F(ColorPanel, EyedropperReadsThePixelUnderThePointer)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // The region starts at (2, 1): canvas (1, 2) is image (3, 3), red; canvas (4, 2) is image
    // (6, 3), green; canvas (1, 4) is image (3, 5), grey.
    VnImage* document = documentImage();
    // The region starts at (2, 1), so canvas (x, y) reads image (x + 2, y + 1).
    document->setQRoi(QRect(2, 1, 6, 5));
    kd->setImage(document);
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    p->theTbSrcEye->setChecked(true);

    bool taken = false;
    sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(4, 2)), &taken);
    EXPECT_TRUE(taken);
    EXPECT_EQ(p->theCCBRightColor->getColor().hue(), 30720);
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor().hue(), 30720);

    // A move reads by the same rule: pure red is hue 0.
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(1, 2)), &taken);
    EXPECT_TRUE(taken);
    EXPECT_EQ(p->theCCBRightColor->getColor().hue(), 0);
    // A move sets the line's start colour as well, here a fully saturated red.
    EXPECT_EQ(p->theCLHueAdjust->getStartColor().hue(), 0);
    EXPECT_EQ(p->theCLHueAdjust->getStartColor().saturation(), 65535);
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor().hue(), 0);

    // A grey keeps the hue the right end had, at no saturation.
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(4, 2)));
    // Grey has no hue of its own. The line keeps green's 30720 from the move before and drops only
    // the saturation.
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(1, 4)));
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor().saturation(), 0);
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor().hue(), 30720);

    // Outside the image nothing changes.
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(4, 2)));
    // (50, 50) lies past the image, so the green read just before it stays in place.
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(50, 50)));
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor().hue(), 30720);
    EXPECT_EQ(p->theCLHueAdjust->getRightBoundColor().saturation(), 65535);
    // Nothing is written while sampling.
    const int count = undoStack()->count();
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(1, 2)));
    // Sampling only previews. A command is pushed only when the mode ends.
    EXPECT_EQ(undoStack()->count(), count);
    p->theTbSrcEye->setChecked(false);
}

TEST_F(ColorPanel, EyedropperTakesAOnePixelFeatureWholeFromEveryScreenPixelOverIt)
{
    // One pixel rgb(90, 200, 10) at image (4, 3) on a background of 20; the region starts at
    // (2, 1), so it is canvas (2, 2), and at zoom 2 the four viewport pixels (4 .. 5, 4 .. 5).
    Bytes pixels;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Stored as blue, green, red, so this is rgb(90, 200, 10).
            const Bytes p = x == 4 && y == 3 ? Bytes{10, 200, 90} : Bytes{20, 20, 20};
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    auto* document = new VnImage(makeImage(8, 6, 3, pixels));
    // Image (4, 3) minus the region's start (2, 1) gives canvas (2, 2). At zoom 2 that covers
    // viewport pixels 4 .. 5 on each axis.
    document->setQRoi(QRect(2, 1, 6, 5));
    VnSFKernelData::getInstance()->setImage(document);
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    p->theTbSrcEye->setChecked(true);

    // As the line keeps a colour: on its own scales, a grey with the hue it had.
    const auto kept = [](const QColor& aColor) {
        QtwColor c;
        c.setRgb(aColor);
        // The expected colour makes the same round trip through QtwColor as the line's colour
        // does, so the exact comparison is fair.
        return c.toQColor();
    };
    const struct
    {
        QPoint at;
        QColor expected;
    } cases[] = {{{4, 4}, QColor(90, 200, 10)}, {{5, 4}, QColor(90, 200, 10)}, {{4, 5}, QColor(90, 200, 10)},
                 {{5, 5}, QColor(90, 200, 10)}, {{3, 4}, QColor(20, 20, 20)},  {{6, 5}, QColor(20, 20, 20)},
                 {{5, 6}, QColor(20, 20, 20)},  {{4, 3}, QColor(20, 20, 20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "viewport " << c.at.x() << "," << c.at.y());
        // Raw viewport coordinates are used here, with no mapping, because the zoom-2 mapping is
        // exactly what is being checked.
        sendMouse(view.viewport(), QEvent::MouseMove, c.at);
        EXPECT_EQ(p->theCLHueAdjust->getStartColor().toQColor(), kept(c.expected));
    }
    p->theTbSrcEye->setChecked(false);
}

TEST_F(ColorPanel, SegmentedPreviewSamplesTheProcessedImage)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    Bytes green, red;
    for (int i = 0; i < 16; ++i) {
        green.insert(green.end(), kGreen.begin(), kGreen.end());
        red.insert(red.end(), kRed.begin(), kRed.end());
    }
    // The document itself is all green, so reading red later can only come from the segmented
    // image.
    kd->setImage(new VnImage(makeImage(4, 4, 3, green)));
    const int index = addFilter();
    VnGuiColorAdjust* p = panel(index);
    for (const PreviewStyle style : {PreviewSegmented, PreviewOverlay}) {
        SCOPED_TRACE(int(style));
        CmdChangePreviewSettings(style, QColor(Qt::red)).redo();
        p->theTbSrcEye->setChecked(true);
        // The frame the pipeline delivered, red; set after the sample frame went in.
        kd->setImageSegmented(new VnImage(makeImage(4, 4, 3, red)));
        sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(1, 1)));
        // In both preview styles the eyedropper reads the processed red (hue 0, full saturation),
        // not the green document.
        EXPECT_EQ(p->theCLHueAdjust->getStartColor().hue(), 0);
        EXPECT_EQ(p->theCLHueAdjust->getStartColor().saturation(), 65535);
        p->theTbSrcEye->setChecked(false);
    }
}
