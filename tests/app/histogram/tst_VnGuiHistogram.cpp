/*
 * Tests for the histogram widget: how it turns per-value counts into heights, which pixels it
 * counts, how it draws three curves and which frames it follows. Heights are kept in three blocks
 * of 256 values: red from 0, green from 256, blue from 512. The helpers build small three- or
 * four-channel images with known counts and read the heights back into vectors for comparison. The
 * fixture's kernel and preview style are shared by every widget, so each test sets the kernel's
 * main and segmented images and the style before it shows, hides or signals. Drawing tests grab
 * the widget at a fixed contents size and look for curve pixels at computed rows.
 */
#include "AppTestSupport.h"
#include "KernelFixtures.h"
#include "SfGuiMainWindow.h"
#include "VnGuiHistogram.h"
#include "VnImage.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDockWidget>
#include <QImage>
#include <QSignalSpy>

#include <array>
#include <climits>
#include <vector>

namespace {

using Pixel = std::array<uchar, 3>; // blue, green, red, as document images hold them

// A width x height image of three channels (or aChannels) from pixels in row order; a fourth
// channel is 255.
VnImage* makeImage(int aWidth, int aHeight, const std::vector<Pixel>& aPixels, int aChannels = 3)
{
    // Rows are addressed through the image's step, not through width times channels.
    auto* image = new VnImage(aWidth, aHeight, aChannels, nullptr, 4);
    for (int y = 0; y < aHeight; ++y) {
        uchar* row = image->getData() + y * image->getStep();
        for (int x = 0; x < aWidth; ++x) {
            // aPixels must hold at least aWidth times aHeight entries, since it is indexed without
            // a bounds check.
            const Pixel& p = aPixels[size_t(y * aWidth + x)];
            for (int c = 0; c < aChannels; ++c)
                row[x * aChannels + c] = c < 3 ? p[size_t(c)] : 255;
        }
    }
    return image;
}

// 5 x 3: red is 0 everywhere (15 times), green 0 five times, blue 0 twice; every other value of a
// channel appears once. So value 0 has a different height in each block.
VnImage* distinctChannels(int aChannels = 3)
{
    // Pixel order is blue, green, red, so blue is 0 for i below 2, green for i below 5, and red
    // for all 15.
    std::vector<Pixel> pixels;
    for (int i = 0; i < 15; ++i)
        pixels.push_back({uchar(i < 2 ? 0 : 100 + i), uchar(i < 5 ? 0 : 200 + i), 0});
    return makeImage(5, 3, pixels, aChannels);
}

// 5 x 3, one colour.
VnImage* uniform(uchar aBlue, uchar aGreen, uchar aRed)
{
    return makeImage(5, 3, std::vector<Pixel>(15, Pixel{aBlue, aGreen, aRed}));
}

// Returns an empty vector while no histogram has been set, because getHistogram answers null until
// then.
std::vector<unsigned int> heightsOf(const VnGuiHistogram& aHistogram)
{
    const unsigned int* heights = aHistogram.getHistogram();
    return heights ? std::vector<unsigned int>(heights, heights + VnGuiHistogram::kHeights)
                   : std::vector<unsigned int>();
}

// The heights a uniform 5 x 3 image gives: 15 of one value in each block.
std::vector<unsigned int> uniformHeights(uchar aBlue, uchar aGreen, uchar aRed)
{
    std::vector<unsigned int> heights(VnGuiHistogram::kHeights, 0);
    // Each block gets all 15 pixels at one value, and every other entry stays 0.
    heights[aRed] = heights[256 + aGreen] = heights[512 + aBlue] = VnGuiHistogram::heightOf(15);
    return heights;
}

class Histogram : public AppTest::ProgramTest
{
protected:
    VnSFKernelData* kernel() { return VnSFKernelData::getInstance(); }
    // Runs the command's redo directly, with no undo stack, so the style changes at once for every
    // widget.
    void setStyle(PreviewStyle aStyle) { CmdChangePreviewSettings(aStyle, QColor(Qt::red)).redo(); }
};

// --- heights -------------------------------------------------------------------------------------

TEST_F(Histogram, heightIsTheTruncatedLogarithmOfTheCountTimesAThousand)
{
    // Worked values: ln 2 is 0.6931, giving 693; ln 10 is 2.3026, giving 2302. Counts 0 and 1 both
    // give 0.
    const struct
    {
        unsigned int theCount;
        unsigned int theHeight;
    } cases[] = {{0, 0},           {1, 0}, {2, 693}, {3, 1098}, {10, 2302}, {1000, 6907}, {1920 * 1080, 14544},
                 {UINT_MAX, 22180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theCount);
        EXPECT_EQ(VnGuiHistogram::heightOf(c.theCount), c.theHeight);
    }
}

TEST_F(Histogram, setHistogramStoresEveryHeightAndKeepsTheLargest)
{
    VnGuiHistogram histogram;
    // A new widget has no histogram at all, not a zeroed one.
    EXPECT_EQ(histogram.getHistogram(), nullptr);
    std::vector<unsigned int> counts(VnGuiHistogram::kHeights, 1);
    counts[0] = 2;          // first red value
    counts[300] = 1000;     // a green one
    // UINT_MAX gives the largest possible height, 22180.
    counts[767] = UINT_MAX; // the last blue value
    histogram.setHistogram(counts.data());
    std::vector<unsigned int> expected(VnGuiHistogram::kHeights, 0);
    expected[0] = 693;
    expected[300] = 6907;
    expected[767] = 22180;
    EXPECT_EQ(heightsOf(histogram), expected);
    EXPECT_EQ(histogram.getMaximum(), 22180u);

    // A later histogram's maximum is its own, not the larger of both.
    counts.assign(VnGuiHistogram::kHeights, 0);
    counts[5] = 3;
    histogram.setHistogram(counts.data());
    EXPECT_EQ(histogram.getMaximum(), 1098u);
    counts.assign(VnGuiHistogram::kHeights, 1);
    histogram.setHistogram(counts.data());
    // All counts of 1 give heights of 0, so the maximum drops to 0.
    EXPECT_EQ(histogram.getMaximum(), 0u);
}

// --- counting ------------------------------------------------------------------------------------

TEST_F(Histogram, countsChannelTwoAsRedOneAsGreenZeroAsBlue)
{
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        VnGuiHistogram histogram;
        std::unique_ptr<VnImage> image(distinctChannels(channels));
        histogram.computeHistogram(image.get());
        const std::vector<unsigned int> heights = heightsOf(histogram);
        // Checked first so the indexing below cannot run past the end.
        ASSERT_EQ(heights.size(), size_t(VnGuiHistogram::kHeights));
        EXPECT_EQ(heights[0], VnGuiHistogram::heightOf(15));  // red 0
        EXPECT_EQ(heights[256], VnGuiHistogram::heightOf(5)); // green 0
        EXPECT_EQ(heights[512], VnGuiHistogram::heightOf(2)); // blue 0
        EXPECT_EQ(histogram.getMaximum(), VnGuiHistogram::heightOf(15));

        // A region of interest (a viewport) is what is counted: its 9 pixels hold green 0 three
        // times and blue 0 never.
        image->setQRoi(QRect(2, 0, 3, 3));
        histogram.computeHistogram(image.get());
        const std::vector<unsigned int> region = heightsOf(histogram);
        EXPECT_EQ(region[0], VnGuiHistogram::heightOf(9));
        EXPECT_EQ(region[256], VnGuiHistogram::heightOf(3));
        EXPECT_EQ(region[512], 0u);
    }
}

TEST_F(Histogram, anImageWithoutRedGreenAndBlueKeepsTheLastHistogram)
{
    VnGuiHistogram histogram;
    std::unique_ptr<VnImage> first(uniform(1, 2, 3));
    histogram.computeHistogram(first.get());
    const std::vector<unsigned int> last = heightsOf(histogram);
    ASSERT_EQ(last, uniformHeights(1, 2, 3));

    const struct
    {
        const char* theName;
        std::unique_ptr<VnImage> theImage;
    } cases[] = {
        {"grey", std::make_unique<VnImage>(5, 3, 1, nullptr, 4)},
        {"two channels", std::make_unique<VnImage>(5, 3, 2, nullptr, 4)},
        {"no pixels", std::make_unique<VnImage>()},
        {"none", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // Only images that have pixels are filled; the empty image and the null pointer are passed
        // as they are.
        if (c.theImage && !c.theImage->isNull())
            c.theImage->fillColor(9, 9, 9, true);
        // Neither grey, two-channel, empty nor null input may change the stored heights.
        histogram.computeHistogram(c.theImage.get());
        EXPECT_EQ(heightsOf(histogram), last);
    }
}

// --- drawing -------------------------------------------------------------------------------------

// The widget drawn as it would be on screen, at a contents width of aWidth and height 100 (the
// frame is 2 pixels wide on each side).
QImage drawn(VnGuiHistogram& aHistogram, int aWidth)
{
    aHistogram.setMinimumWidth(0); // the drawing serves any width; the dock keeps 260 at least
    // Four extra pixels in each direction leave room for the 2-pixel frame on each side, so the
    // contents are aWidth by 100.
    aHistogram.resize(aWidth + 4, 104);
    return aHistogram.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The curves' pens, by their colour names ("green" is a darker green than Qt::green).
const QColor RED(QStringLiteral("red"));
const QColor GREEN(QStringLiteral("green"));
const QColor BLUE(QStringLiteral("blue"));

bool isColour(const QImage& anImage, int aX, int aY, const QColor& aColour)
{
    return anImage.pixelColor(aX, aY) == aColour;
}

TEST_F(Histogram, countsOfZeroAndOneDrawFlatLinesBelowTheContents)
{
    VnGuiHistogram histogram;
    std::vector<Pixel> pixels;
    for (int i = 0; i < 15; ++i)
        pixels.push_back({uchar(i), uchar(20 + i), uchar(40 + i)});
    std::unique_ptr<VnImage> image(makeImage(5, 3, pixels));
    histogram.computeHistogram(image.get());
    // A maximum of 0 is the case where all curves lie flat.
    ASSERT_EQ(histogram.getMaximum(), 0u);
    const QImage picture = drawn(histogram, 512);
    const QRect contents = histogram.contentsRect();
    // Blue is drawn last, over red and green, along the row below the contents.
    for (int x = contents.left(); x <= contents.left() + 510; ++x)
        ASSERT_TRUE(isColour(picture, x, contents.bottom() + 1, BLUE)) << x;
    // No curve colour may appear anywhere inside the contents.
    for (int y = contents.top(); y <= contents.bottom(); ++y)
        for (int x = contents.left(); x <= contents.right(); ++x)
            for (const QColor& colour : {RED, GREEN, BLUE})
                ASSERT_FALSE(isColour(picture, x, y, colour)) << x << "," << y;
}

TEST_F(Histogram, eachValueHasARunAndAStepAboveTwoHundredFiftySixPixelsAndEverySecondIsSkippedBelow)
{
    // Blue alternates between two heights: even values 6907 (the top of the contents), odd ones
    // 2302 (row 68); red and green are 0 and lie below the contents.
    std::vector<unsigned int> counts(VnGuiHistogram::kHeights, 0);
    for (int v = 0; v < 256; ++v)
        counts[size_t(512 + v)] = v % 2 == 0 ? 1000 : 10;
    // Rows follow from the contents top at 2: 6907 is the maximum, so it lands on row 2; (6907 -
    // 2302) * 100 / 6907 truncates to 66, and 2 + 66 gives 68.
    const int even = 2, odd = 68;

    VnGuiHistogram histogram;
    histogram.setHistogram(counts.data());
    QImage picture = drawn(histogram, 512);
    const int left = histogram.contentsRect().left();
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const int y = v % 2 == 0 ? even : odd;
        // At 512 pixels each value owns two columns, starting at left + 2v.
        EXPECT_TRUE(isColour(picture, left + 2 * v, y, BLUE)); // where the value's run starts
        // The last value is checked only where its run starts.
        if (v < 255)
            EXPECT_TRUE(isColour(picture, left + 2 * v + 1, y, BLUE)); // one pixel further
    }

    // At 128 pixels two values share each column, and only the even ones are drawn.
    picture = drawn(histogram, 128);
    int oddPixels = 0;
    for (int x = 0; x < picture.width(); ++x)
        oddPixels += isColour(picture, x, odd, BLUE);
    EXPECT_EQ(oddPixels, 0) << "odd values are skipped at 128 pixels";
    for (int x = left; x < left + 128; ++x)
        EXPECT_TRUE(isColour(picture, x, even, BLUE)) << x;
}

TEST_F(Histogram, eachCurveStartsAtItsOwnChannelsFirstValueInItsColour)
{
    VnGuiHistogram histogram;
    std::unique_ptr<VnImage> image(distinctChannels());
    histogram.computeHistogram(image.get());
    const QImage picture = drawn(histogram, 512);
    const QRect contents = histogram.contentsRect();
    // Heights 2708 (red 0, the maximum), 1609 (green 0) and 693 (blue 0), scaled to 100 rows.
    const struct
    {
        QColor theColour;
        int theY;
    } starts[] = {{RED, 2}, {GREEN, 42}, {BLUE, 76}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.theColour.name().toStdString());
        EXPECT_TRUE(isColour(picture, contents.left(), s.theY, s.theColour));
        // Nothing else of that curve in the first column.
        for (int y = contents.top(); y <= contents.bottom() + 1; ++y)
            if (y != s.theY)
                EXPECT_FALSE(isColour(picture, contents.left(), y, s.theColour)) << y;
    }
}

// --- following the frames ------------------------------------------------------------------------

TEST_F(Histogram, shownInThePlainStyleItFollowsTheMainImage)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    kernel()->setImage(uniform(1, 2, 3));
    VnGuiHistogram histogram;
    QSignalSpy visible(&histogram, &VnGuiHistogram::signalToVisible);
    histogram.show();
    // Showing the widget counts the kernel's current image at once and emits signalToVisible with
    // true.
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3)) << "counted when shown";
    ASSERT_EQ(visible.count(), 1);
    EXPECT_TRUE(visible.at(0).at(0).toBool());

    kernel()->setImage(uniform(4, 5, 6));
    // Both the playout and the stop signal make it recount the kernel's main image.
    center->emitSignalFrameReadyPlayout(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(4, 5, 6));
    kernel()->setImage(uniform(7, 8, 9));
    center->emitSignalFrameReadyStop(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(7, 8, 9));
    // Processed frames are not what the plain style shows.
    kernel()->setImageSegmented(uniform(10, 11, 12));
    center->emitSignalProcessedFrameReady(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(7, 8, 9));
}

TEST_F(Histogram, hiddenItCountsNoFrames)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    kernel()->setImage(uniform(1, 2, 3));
    VnGuiHistogram histogram;
    histogram.show();
    // The spy is made after show, so it sees only the hide and its false.
    QSignalSpy visible(&histogram, &VnGuiHistogram::signalToVisible);
    histogram.hide();
    ASSERT_EQ(visible.count(), 1);
    EXPECT_FALSE(visible.at(0).at(0).toBool());

    kernel()->setImage(uniform(4, 5, 6));
    // The segmented image is also set, so processed frames are ignored while hidden too.
    kernel()->setImageSegmented(uniform(4, 5, 6));
    center->emitSignalFrameReadyPlayout(0);
    center->emitSignalFrameReadyStop(0);
    center->emitSignalProcessedFrameReady(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3));

    // Shown again, it counts the frame shown now and follows the next ones.
    histogram.show();
    EXPECT_EQ(heightsOf(histogram), uniformHeights(4, 5, 6));
    histogram.hide();
    histogram.show();
    kernel()->setImage(uniform(7, 8, 9));
    center->emitSignalFrameReadyPlayout(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(7, 8, 9));
}

TEST_F(Histogram, theProcessedStylesFollowTheSegmentedImage)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    for (PreviewStyle style : {PreviewSegmented, PreviewOverlay}) {
        SCOPED_TRACE(int(style));
        // The style is global, so each pass starts again from plain before the widget is shown.
        setStyle(PreviewPlain);
        kernel()->setImage(uniform(1, 2, 3));
        kernel()->setImageSegmented(uniform(4, 5, 6));
        VnGuiHistogram histogram;
        histogram.show();
        // Changing the style while the widget is shown recounts from the segmented image
        // immediately.
        setStyle(style);
        EXPECT_TRUE(histogram.isProcessedMode());
        EXPECT_EQ(heightsOf(histogram), uniformHeights(4, 5, 6)) << "counted at the change";

        kernel()->setImage(uniform(7, 8, 9));
        center->emitSignalFrameReadyPlayout(0);
        EXPECT_EQ(heightsOf(histogram), uniformHeights(4, 5, 6)) << "raw frames are not shown";
        kernel()->setImageSegmented(uniform(10, 11, 12));
        center->emitSignalProcessedFrameReady(0);
        EXPECT_EQ(heightsOf(histogram), uniformHeights(10, 11, 12));

        // Back to plain: the main image again.
        setStyle(PreviewPlain);
        EXPECT_FALSE(histogram.isProcessedMode());
        // Returning to plain recounts the main image, which by now is the one set during this
        // pass.
        EXPECT_EQ(heightsOf(histogram), uniformHeights(7, 8, 9));
    }
}

TEST_F(Histogram, aStyleChangeWhileHiddenTakesEffectAtTheNextShow)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    kernel()->setImage(uniform(1, 2, 3));
    kernel()->setImageSegmented(uniform(4, 5, 6));
    VnGuiHistogram histogram;
    histogram.show();
    histogram.hide();
    // The style changes while the widget is hidden; the mode follows at once, but nothing is
    // counted.
    setStyle(PreviewOverlay);
    EXPECT_TRUE(histogram.isProcessedMode());
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3)) << "nothing counted while hidden";

    histogram.show();
    EXPECT_EQ(heightsOf(histogram), uniformHeights(4, 5, 6));
    kernel()->setImageSegmented(uniform(7, 8, 9));
    center->emitSignalProcessedFrameReady(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(7, 8, 9));
}

TEST_F(Histogram, loadedMediaIsCountedEvenWhileHiddenInThePlainStyleOnly)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    // The widget is never shown, so only the media-loaded signal can make it count.
    VnGuiHistogram histogram; // never shown
    kernel()->setImage(uniform(1, 2, 3));
    center->emitSignalMediaLoaded();
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3));

    // In a processed style, even loaded media is not counted while hidden.
    setStyle(PreviewOverlay);
    kernel()->setImage(uniform(4, 5, 6));
    center->emitSignalMediaLoaded();
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3));
}

TEST_F(Histogram, framesWithoutCountablePixelsKeepTheLastHistogram)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    kernel()->setImageSegmented(uniform(1, 2, 3));
    VnGuiHistogram histogram;
    histogram.show();
    setStyle(PreviewSegmented);
    ASSERT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3));

    // A segmented image without pixels is ignored, and the last heights stay.
    kernel()->setImageSegmented(new VnImage());
    center->emitSignalProcessedFrameReady(0);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3)) << "segmented image without pixels";

    setStyle(PreviewPlain);
    EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3)) << "kernel image is still the one";
    // One- and two-channel main images are ignored on both the playout and the media-loaded
    // signal.
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto* image = new VnImage(5, 3, channels, nullptr, 4);
        if (!image->isNull())
            image->fillColor(9, 9, 9, true);
        kernel()->setImage(image);
        center->emitSignalFrameReadyPlayout(0);
        center->emitSignalMediaLoaded();
        EXPECT_EQ(heightsOf(histogram), uniformHeights(1, 2, 3));
    }
}

TEST_F(Histogram, theHistogramDockHoldsItAndHidingTheDockStopsTheCounting)
{
    auto window = makeWindow();
    VnGuiHistogram* histogram = window->getHistogram();
    ASSERT_NE(histogram, nullptr);
    EXPECT_EQ(window->getHistogramDock()->widget(), histogram);
    // The blank image of the start is a medium loaded in the plain style: counted while hidden.
    std::vector<unsigned int> blank(VnGuiHistogram::kHeights, 0);
    // The start image is 640 by 480 with every channel at 0, so all 307200 pixels land on value 0
    // of each block.
    blank[0] = blank[256] = blank[512] = VnGuiHistogram::heightOf(640 * 480);
    EXPECT_EQ(heightsOf(*histogram), blank);

    window->show();
    ASSERT_TRUE(histogram->isVisible());
    kernel()->setImage(uniform(1, 2, 3));
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyPlayout(0);
    EXPECT_EQ(heightsOf(*histogram), uniformHeights(1, 2, 3));

    // Hiding the dock hides the widget inside it, which stops the counting.
    window->getHistogramDock()->hide();
    EXPECT_FALSE(histogram->isVisible());
    kernel()->setImage(uniform(4, 5, 6));
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyPlayout(0);
    EXPECT_EQ(heightsOf(*histogram), uniformHeights(1, 2, 3));
    window->getHistogramDock()->show();
    // Showing the dock again recounts the frame shown now.
    EXPECT_EQ(heightsOf(*histogram), uniformHeights(4, 5, 6));
}

} // namespace
