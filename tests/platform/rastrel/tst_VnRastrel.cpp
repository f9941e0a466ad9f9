/*
 * Checks the image operations of the shared VnRastrel object against exact bytes on small images
 * built with makeImage, filledImage and ramp, and read back with bytesOf and rawBytes. Every call
 * goes through rastrel(), the one instance. The areas covered are alpha composition, argument
 * refusal, copies and regions of interest, in-place against target forms, geometry, channel and
 * colour conversion, value arithmetic, painting, histograms, contours, Bezier division and a
 * magnitude spectrum. Many tests set a region first and then expect the operation to read and
 * write only inside it; bytesOf(image, rect) picks out that rectangle for comparison.
 */
#include "RastrelTestImages.h"
#include "VnRastrel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace RastrelTest;

namespace {

VnRastrel* rastrel()
{
    // Every test shares this one object; passing nullptr and passing nothing give the same
    // pointer, as the next test checks.
    return VnRastrel::getInstance(nullptr);
}

// A 5 x 3 grey image of zeros with a filled rectangle of aValue.
VnImage withRectangle(int aWidth, int aHeight, const QRect& aRect, uchar aValue = 255)
{
    // The image is aWidth by aHeight with one channel of zeros. The rectangle is filled through a
    // temporary region, which is then reset to the whole image so later calls see all of it.
    VnImage image = filledImage(aWidth, aHeight, 1, 0);
    image.setQRoi(aRect);
    image.fillColor(aValue, aValue, aValue, false);
    image.setQRoi(QRect());
    return image;
}

} // namespace

TEST(VnRastrelInstance, OneObjectForEveryCaller)
{
    EXPECT_EQ(VnRastrel::getInstance(nullptr), VnRastrel::getInstance());
}

// --- Alpha composition ---------------------------------------------------------------------------

TEST(VnRastrelAlpha, AlphaCombineGivesExactBytes)
{
    // For alpha 128, base (0, 255, 100) and overlay (255, 0, 200): 255 · 128 / 255 = 128, 255 ·
    // 127 / 255 = 127, and (100 · 127 + 200 · 128) / 255 = 150.7, giving 150. For alpha 1, 255 ·
    // 254 / 255 = 254 and 255 · 1 / 255 = 1.
    struct Case
    {
        uchar alpha;
        Bytes base;     // one 3-channel pixel
        Bytes overlay;  // its colour
        Bytes expected; // round(base * (255 - a) / 255 + overlay * a / 255)
    } cases[] = {
        {0, {10, 200, 255}, {250, 0, 77}, {10, 200, 255}},    {255, {10, 200, 255}, {250, 0, 77}, {250, 0, 77}},
        {128, {0, 255, 100}, {255, 0, 200}, {128, 127, 150}}, {128, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {1, {0, 255, 0}, {255, 0, 0}, {1, 254, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        // Every pixel of a 5 x 3 frame the same; the overlay in 4 channels.
        Bytes base, overlay;
        // Fifteen copies fill the 5 × 3 frame, and each overlay pixel gets the case's alpha as its
        // fourth byte.
        for (int i = 0; i < 15; ++i) {
            base.insert(base.end(), c.base.begin(), c.base.end());
            overlay.insert(overlay.end(), c.overlay.begin(), c.overlay.end());
            overlay.push_back(c.alpha);
        }
        Bytes expected;
        for (int i = 0; i < 15; ++i)
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        const VnImage layer = makeImage(5, 3, 4, overlay);

        VnImage inPlace = makeImage(5, 3, 3, base);
        // With no result image, the blend is written back into inPlace itself.
        ASSERT_EQ(rastrel()->alphaCombine(&inPlace, &layer, VnRastrel::AlphaOver, nullptr), 0);
        EXPECT_EQ(bytesOf(inPlace), expected);

        VnImage source = makeImage(5, 3, 3, base);
        VnImage result(5, 3, 3);
        // The source is blended into a separate result here, and the bytes must equal the in-place
        // blend above.
        ASSERT_EQ(rastrel()->alphaCombine(&source, &layer, VnRastrel::AlphaAtop, &result), 0);
        EXPECT_EQ(bytesOf(result), expected);
        EXPECT_EQ(bytesOf(source), base) << "the source stays when a result image is given";
    }
}

// The vector loops work in blocks of pixels and finish a row one pixel at a time; frames wide
// and narrow, whole or cut by a region, in place or not, must all give the per-pixel result.
TEST(VnRastrelAlpha, BlockLoopsMatchThePixelRuleForEveryWidth)
{
    std::mt19937 random(7);
    // Widths just below, at and above multiples of 16 and 32, plus odd large ones, leave every
    // length of per-pixel remainder at some width.
    for (int width : {1, 2, 15, 16, 17, 31, 33, 47, 64, 65, 130, 301}) {
        for (int channels : {3, 4}) {
            SCOPED_TRACE(QString("width %1, %2 channels").arg(width).arg(channels).toStdString());
            // Big enough at the widest to be split over threads.
            const int height = width > 200 ? 300 : 3;
            // Two extra columns let the region (1, 0, width, height) start one pixel in, so
            // processed rows begin off the buffer start and stop short of its last column. The
            // reference leaves columns 0 and width + 1 as they were.
            Bytes base(size_t(width + 2) * size_t(height) * size_t(channels));
            Bytes overlay(size_t(width) * size_t(height) * 4);
            for (uchar& b : base)
                b = uchar(random());
            for (uchar& b : overlay)
                b = uchar(random());
            VnImage image = makeImage(width + 2, height, channels, base);
            image.setQRoi(QRect(1, 0, width, height));
            const VnImage layer = makeImage(width, height, 4, overlay);

            Bytes blended = base, swapped = base;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // at indexes the pixel in the wider image, shifted one column right for the
                    // region; over indexes the matching overlay pixel, whose fourth byte is its
                    // alpha.
                    const size_t at = size_t((y * (width + 2) + x + 1) * channels);
                    const size_t over = size_t((y * width + x) * 4);
                    const int a = overlay[over + 3];
                    for (int c = 0; c < 3; ++c)
                        blended[at + c] = uchar((base[at + c] * (255 - a) + overlay[over + c] * a + 127) / 255);
                    // swapRB reference: only the first and third bytes of each region pixel trade
                    // places, so any fourth channel stays.
                    std::swap(swapped[at], swapped[at + 2]);
                }
            }
            // result starts as a copy of image, so the columns outside the region already hold
            // base bytes to compare with.
            VnImage result = image;
            ASSERT_EQ(rastrel()->alphaCombine(&image, &layer, 0, &result), 0);
            EXPECT_EQ(bytesOf(result), blended);
            VnImage inPlace = image;
            ASSERT_EQ(rastrel()->alphaCombine(&inPlace, &layer, 0), 0);
            EXPECT_EQ(bytesOf(inPlace), blended);

            VnImage exchanged = image;
            ASSERT_EQ(rastrel()->swapRB(&exchanged), 0);
            EXPECT_EQ(bytesOf(exchanged), swapped);
            VnImage exchangedInto = image;
            // image is still unchanged here, because every earlier call wrote into a copy or a
            // separate result.
            ASSERT_EQ(rastrel()->swapRB(&image, &exchangedInto), 0);
            EXPECT_EQ(bytesOf(exchangedInto), swapped);
        }
    }
}

TEST(VnRastrelAlpha, FourChannelImageKeepsItsAlphaAndRegionsAreHonoured)
{
    // The overlay's region (2, 1, 3, 1) is three pixels of its middle row, the size of the 3 × 1
    // image. Every overlay byte is 255, so opaque white covers the colour, while the image's own
    // alpha bytes 7, 8 and 9 stay.
    VnImage image = makeImage(3, 1, 4, {10, 10, 10, 7, 10, 10, 10, 8, 10, 10, 10, 9});
    VnImage overlay = makeImage(5, 3, 4, Bytes(5 * 3 * 4, 255));
    overlay.setQRoi(QRect(2, 1, 3, 1));
    ASSERT_EQ(rastrel()->alphaCombine(&image, &overlay, 0), 0);
    EXPECT_EQ(bytesOf(image), (Bytes{255, 255, 255, 7, 255, 255, 255, 8, 255, 255, 255, 9}));
}

TEST(VnRastrelAlpha, CopyToBlendsByAlphaAndClipsAtTheEdges)
{
    // A 2 x 2 tile, alpha 255 on the left column and 0 on the right one, drawn into a 5 x 3
    // white mosaic at several places, partly outside.
    const VnImage tile = makeImage(2, 2, 4, {1, 2, 3, 255, 9, 9, 9, 0, 4, 5, 6, 255, 9, 9, 9, 0});
    // At (3, −1) only the tile's second row lands inside, so (3, 0) takes 4, 5, 6. At (−1, 0) the
    // opaque column falls outside and the visible one has alpha 0, so nothing changes.
    struct Case
    {
        int x, y;
        std::vector<QPoint> drawn; // pixels that take the tile's left column, top first
    } cases[] = {
        {0, 0, {QPoint(0, 0), QPoint(0, 1)}},
        {4, 2, {QPoint(4, 2)}},
        {-1, 0, {}},
        {3, -1, {QPoint(3, 0)}},
        {5, 0, {}},
        {-7, -7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("(%1, %2)").arg(c.x).arg(c.y).toStdString());
        VnImage mosaic = filledImage(5, 3, 3, 255);
        ASSERT_EQ(rastrel()->copyTo(&tile, &mosaic, c.x, c.y), 0);
        Bytes expected = bytesOf(filledImage(5, 3, 3, 255));
        for (const QPoint& p : c.drawn) {
            // The tile row sets the colour: row 0 of the left column is 1, 2, 3 and row 1 is 4, 5,
            // 6.
            const int row = p.y() - c.y; // row of the tile
            for (int ch = 0; ch < 3; ++ch)
                expected[size_t((p.y() * 5 + p.x()) * 3 + ch)] = uchar(row == 0 ? 1 + ch : 4 + ch);
        }
        EXPECT_EQ(bytesOf(mosaic), expected);
    }
    VnImage grey = filledImage(5, 3, 1, 0);
    const VnImage greyTile = filledImage(2, 2, 1, 9);
    // A one-channel tile has no alpha and is copied as it is, clipped at the right edge. At (4, 1)
    // only column 4 of rows 1 and 2 takes 9, which are bytes 9 and 14.
    ASSERT_EQ(rastrel()->copyTo(&greyTile, &grey, 4, 1), 0);
    EXPECT_EQ(bytesOf(grey), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9}));
}

// --- Checks: no access outside the buffers -------------------------------------------------------

TEST(VnRastrelChecks, MismatchedImagesAreRefusedAndLeftAlone)
{
    // Each image has its own fill value, so a stray write into any of them shows up as a changed
    // byte.
    VnImage rgb = filledImage(5, 3, 3, 1);
    VnImage rgbSmall = filledImage(4, 3, 3, 2);
    VnImage rgba = filledImage(5, 3, 4, 3);
    VnImage rgbaSmall = filledImage(3, 3, 4, 4);
    VnImage grey = filledImage(5, 3, 1, 5);
    VnImage greySmall = filledImage(5, 2, 1, 6);
    VnImage empty;
    VnImage emptyRoi = filledImage(5, 3, 3, 7);
    // The region (9, 9, 2, 2) lies wholly outside the 5 × 3 image, which makes its region empty.
    emptyRoi.setQRoi(QRect(9, 9, 2, 2));
    int low[3] = {0, 0, 0}, high[3] = {255, 255, 255};
    uint counts[256];
    const uchar value[4] = {1, 2, 3, 4};
    const uint factors[4] = {1, 2, 3, 4};
    VnRastrel* r = rastrel();
    const std::vector<VnImage*> all = {&rgb, &rgbSmall, &rgba, &rgbaSmall, &grey, &greySmall, &emptyRoi};

    // Each case makes one call with a wrong size or channel count, a missing pointer, an
    // out-of-range parameter or an empty input.
    struct Case
    {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"copy: sizes", [&] { return r->copy(&rgb, &rgbSmall); }},
        {"copy: channels", [&] { return r->copy(&rgb, &rgba); }},
        {"copy: null target", [&] { return r->copy(&rgb, nullptr); }},
        {"copy: empty source", [&] { return r->copy(&empty, &rgb); }},
        {"copy: empty region", [&] { return r->copy(&emptyRoi, &rgb); }},
        {"copyChannel: sizes", [&] { return r->copyChannel(&grey, 0, &greySmall, 0); }},
        {"copyChannel: source channel", [&] { return r->copyChannel(&grey, 1, &rgb, 0); }},
        {"copyChannel: target channel", [&] { return r->copyChannel(&grey, 0, &rgb, 3); }},
        {"copyChannel: negative channel", [&] { return r->copyChannel(&rgb, -1, &grey, 0); }},
        {"copyTo: channels", [&] { return r->copyTo(&grey, &rgb, 0, 0); }},
        {"copyTo: onto itself", [&] { return r->copyTo(&rgba, &rgba, 0, 0); }},
        {"alphaCombine: sizes", [&] { return r->alphaCombine(&rgb, &rgbaSmall, 0); }},
        {"alphaCombine: overlay without alpha", [&] { return r->alphaCombine(&rgba, &rgb, 0); }},
        {"alphaCombine: grey image", [&] { return r->alphaCombine(&grey, &rgba, 0); }},
        {"alphaCombine: result size", [&] { return r->alphaCombine(&rgb, &rgba, 0, &rgbSmall); }},
        {"alphaCombine: result channels", [&] { return r->alphaCombine(&rgb, &rgba, 0, &rgba); }},
        {"alphaCombine: kind", [&] { return r->alphaCombine(&rgb, &rgba, 1); }},
        {"fillColor: no value", [&] { return r->fillColor(&rgb, nullptr); }},
        {"paintPolygon: no value", [&] { return r->paintPolygon(&grey, QPolygon{QPoint(0, 0)}, nullptr); }},
        {"paintPolygon: null image", [&] { return r->paintPolygon(&empty, QPolygon{QPoint(0, 0)}, value); }},
        {"invert: result size", [&] { return r->invert(&grey, &greySmall); }},
        {"invert: result channels", [&] { return r->invert(&rgb, &rgba); }},
        {"resize: channels", [&] { return r->resize(&rgb, &rgba, 0); }},
        {"resize: scale type", [&] { return r->resize(&rgb, &rgbSmall, 7); }},
        {"resize: into itself", [&] { return r->resize(&rgb, &rgb, 0); }},
        {"mirror: direction", [&] { return r->mirror(&rgb, 3); }},
        {"mirror: result size", [&] { return r->mirror(&rgb, 1, &rgbSmall); }},
        {"convertChannelNum: count", [&] { return r->convertChannelNum(&rgb, 2); }},
        {"convertChannelNum: result channels", [&] { return r->convertChannelNum(&grey, 3, &rgba); }},
        {"convertChannelNum: result size", [&] { return r->convertChannelNum(&grey, 3, &rgbSmall); }},
        {"swapRB: grey", [&] { return r->swapRB(&grey); }},
        {"swapRB: result size", [&] { return r->swapRB(&rgb, &rgbSmall); }},
        {"grayToRGB: four channels", [&] { return r->grayToRGB(&rgba); }},
        {"grayToRGB: result channels", [&] { return r->grayToRGB(&grey, &rgba); }},
        {"RGBtoYUV: grey", [&] { return r->RGBtoYUV(&grey); }},
        {"YUVtoRGB: result size", [&] { return r->YUVtoRGB(&rgb, &rgbSmall); }},
        {"minMax: no arrays", [&] { return r->minMax(&rgb, nullptr, high); }},
        {"minMax: empty", [&] { return r->minMax(&empty, low, high); }},
        {"mulC: no factors", [&] { return r->mulC(&rgb, nullptr, false); }},
        {"mulC: result size", [&] { return r->mulC(&rgb, factors, false, &rgbSmall); }},
        {"mulC: result channels", [&] { return r->mulC(&rgb, factors, false, &rgba); }},
        {"add: sizes", [&] { return r->add(&grey, &greySmall); }},
        {"add: channels", [&] { return r->add(&rgb, &rgba); }},
        {"add: result size", [&] { return r->add(&rgb, &rgb, &rgbSmall); }},
        {"add: nothing to add", [&] { return r->add(&rgb, &empty); }},
        {"contrast: no arrays", [&] { return r->contrast(&rgb, low, nullptr); }},
        {"contrast: result size", [&] { return r->contrast(&rgb, low, high, &rgbSmall); }},
        {"createHistogram: colour", [&] { return r->createHistogram(counts, nullptr, &rgb, nullptr, 0, 256); }},
        {"createHistogram: mask size", [&] { return r->createHistogram(counts, nullptr, &grey, &greySmall, 0, 256); }},
        {"createHistogram: bins", [&] { return r->createHistogram(counts, nullptr, &grey, nullptr, 0, 257); }},
        {"createHistogram: no counts", [&] { return r->createHistogram(nullptr, nullptr, &grey, nullptr, 0, 256); }},
        {"calcLUV: out of range",
         [&] {
             uchar l, u, v;
             // 256 lies outside the 0 to 255 range of a colour component.
             return r->calcLUV(256, 0, 0, l, u, v);
         }},
        {"shiftLUV: grey", [&] { return r->shiftLUV(&grey, 3, -3); }},
        {"shiftLUV: result size", [&] { return r->shiftLUV(&rgb, 3, -3, &rgbSmall); }},
        {"RGBtoGrayscale: grey", [&] { return r->RGBtoGrayscale(&grey); }},
        {"RGBtoGrayscale: result channels", [&] { return r->RGBtoGrayscale(&rgb, &rgba); }},
        {"RGBtoGrayscale: result size", [&] { return r->RGBtoGrayscale(&rgb, &greySmall); }},
        {"RGBtoHLS: grey", [&] { return r->RGBtoHLS(&grey); }},
        {"RGBtoHLS: result channels", [&] { return r->RGBtoHLS(&rgb, &rgba); }},
        {"HLStoRGB: result size", [&] { return r->HLStoRGB(&rgba, &rgbaSmall); }},
        {"maxFilter: result size", [&] { return r->maxFilter(&rgb, 3, &rgbSmall); }},
        {"maxFilter: window", [&] { return r->maxFilter(&rgb, VnRastrel::kMaxWindow + 1); }},
        {"blur: result channels", [&] { return r->blur(&grey, 5, &rgb); }},
        {"blur: window", [&] { return r->blur(&grey, VnRastrel::kMaxWindow + 1); }},
        {"blur: empty region", [&] { return r->blur(&emptyRoi, 3); }},
        {"dilate_erode: result size", [&] { return r->dilate_erode(&grey, -2, &greySmall); }},
        {"open: result size", [&] { return r->open(&rgba, 2, &rgbaSmall); }},
        {"close: result channels", [&] { return r->close(&rgb, 2, &rgba); }},
        {"adaptTreshold: colour", [&] { return r->adaptTreshold(&rgb, nullptr, 5, 1.0); }},
        {"adaptTreshold: result size", [&] { return r->adaptTreshold(&grey, &greySmall, 5, 1.0); }},
        {"adaptTreshold: window", [&] { return r->adaptTreshold(&grey, nullptr, VnRastrel::kMaxWindow + 1, 1.0); }},
        {"adaptTreshold: no minimum", [&] { return r->adaptTreshold(&grey, nullptr, 5, std::nan("")); }},
    };
    // The snapshot is taken once. Every case must return a negative status and leave all seven
    // images exactly as they were, so a refused call never writes part of a result.
    std::vector<Bytes> before;
    for (VnImage* image : all)
        before.push_back(rawBytes(*image));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.call(), 0);
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(rawBytes(*all[i]), before[i]) << "image " << i << " was touched";
    }
}

// --- Copies, regions and in-place forms ----------------------------------------------------------

TEST(VnRastrelCopy, CopyTakesTheSourceRegionIntoTheTargetRegion)
{
    VnImage source = makeImage(5, 3, 3, ramp(5, 3, 3));
    source.setQRoi(QRect(1, 1, 3, 2));
    VnImage target(3, 2, 3);
    // The source region (1, 1, 3, 2) has the size of the 3 × 2 target, which has no region and so
    // is filled whole.
    ASSERT_EQ(rastrel()->copy(&source, &target), 0);
    EXPECT_EQ(bytesOf(target), bytesOf(source, QRect(1, 1, 3, 2)));

    VnImage framed = filledImage(5, 3, 3, 0);
    framed.setQRoi(QRect(2, 0, 3, 2));
    // With both regions set, the 3 × 2 source region lands in the target region (2, 0, 3, 2). The
    // two columns left of it keep their zeros: 2 × 3 pixels × 3 channels = 18 bytes.
    ASSERT_EQ(rastrel()->copy(&source, &framed), 0);
    EXPECT_EQ(bytesOf(framed, QRect(2, 0, 3, 2)), bytesOf(source, QRect(1, 1, 3, 2)));
    EXPECT_EQ(bytesOf(framed, QRect(0, 0, 2, 3)), Bytes(18, 0)) << "outside the target region";

    VnImage whole = makeImage(5, 3, 1, ramp(5, 3, 1));
    VnImage copy(5, 3, 1);
    ASSERT_EQ(rastrel()->copy(&whole, &copy), 0);
    EXPECT_EQ(bytesOf(copy), ramp(5, 3, 1));
}

TEST(VnRastrelCopy, CopyChannelMovesOneChannel)
{
    // ramp with start 100 gives pixel p the value 100 + p. Copying it into channel 3 replaces the
    // alpha and leaves the fill value 9 in the colour channels.
    const VnImage coverage = makeImage(5, 3, 1, ramp(5, 3, 1, 100));
    VnImage layer = filledImage(5, 3, 4, 9);
    ASSERT_EQ(rastrel()->copyChannel(&coverage, 0, &layer, 3), 0);
    const Bytes result = bytesOf(layer);
    for (int p = 0; p < 15; ++p) {
        EXPECT_EQ(result[size_t(p * 4 + 3)], uchar(100 + p));
        EXPECT_EQ(result[size_t(p * 4)], 9);
    }
    // Channel 2 of a region into a grey image of the region's size.
    VnImage colour = makeImage(5, 3, 3, ramp(5, 3, 3));
    colour.setQRoi(QRect(3, 2, 2, 1));
    VnImage grey(2, 1, 1);
    ASSERT_EQ(rastrel()->copyChannel(&colour, 2, &grey, 0), 0);
    // ramp gives each byte its own index. Channel 2 of pixel (3, 2) is therefore (2 · 5 + 3) · 3 +
    // 2 = 41, and of pixel (4, 2) it is 44.
    EXPECT_EQ(bytesOf(grey), (Bytes{(2 * 5 + 3) * 3 + 2, (2 * 5 + 4) * 3 + 2}));
}

TEST(VnRastrelInPlace, NullOutputAndOutputImageGiveTheSameResult)
{
    // Each case runs one operation into a separate 3 × 2 result and again in place with a null
    // target, on the same region. channels picks 1, 3 or 4 so each channel path is reached.
    struct Case
    {
        const char* name;
        int channels;
        std::function<int(VnImage*, VnImage*)> call;
    } cases[] = {
        {"invert grey", 1, [](VnImage* a, VnImage* b) { return rastrel()->invert(a, b); }},
        {"invert colour", 3, [](VnImage* a, VnImage* b) { return rastrel()->invert(a, b); }},
        {"invert with alpha", 4, [](VnImage* a, VnImage* b) { return rastrel()->invert(a, b); }},
        {"swapRB", 3, [](VnImage* a, VnImage* b) { return rastrel()->swapRB(a, b); }},
        {"swapRB with alpha", 4, [](VnImage* a, VnImage* b) { return rastrel()->swapRB(a, b); }},
        {"mirror left-right", 3, [](VnImage* a, VnImage* b) { return rastrel()->mirror(a, 0, b); }},
        {"mirror upside down", 4, [](VnImage* a, VnImage* b) { return rastrel()->mirror(a, 1, b); }},
        {"mirror both", 1, [](VnImage* a, VnImage* b) { return rastrel()->mirror(a, 2, b); }},
        {"RGBtoYUV", 3, [](VnImage* a, VnImage* b) { return rastrel()->RGBtoYUV(a, b); }},
        {"YUVtoRGB", 4, [](VnImage* a, VnImage* b) { return rastrel()->YUVtoRGB(a, b); }},
        {"mulC", 3,
         [](VnImage* a, VnImage* b) {
             const uint factors[3] = {255, 128, 0};
             return rastrel()->mulC(a, factors, false, b);
         }},
        {"mulC with alpha", 4,
         [](VnImage* a, VnImage* b) {
             const uint factors[4] = {300, 1, 255, 17};
             return rastrel()->mulC(a, factors, true, b);
         }},
        {"add", 3,
         [](VnImage* a, VnImage* b) {
             const VnImage other = makeImage(3, 2, 3, ramp(3, 2, 3, 230));
             return rastrel()->add(a, &other, b);
         }},
        {"contrast", 3,
         [](VnImage* a, VnImage* b) {
             const int low[3] = {10, 0, 30}, high[3] = {40, 255, 20};
             return rastrel()->contrast(a, low, high, b);
         }},
        {"RGBtoHLS", 3, [](VnImage* a, VnImage* b) { return rastrel()->RGBtoHLS(a, b); }},
        {"HLStoRGB with alpha", 4, [](VnImage* a, VnImage* b) { return rastrel()->HLStoRGB(a, b); }},
        {"maxFilter", 3, [](VnImage* a, VnImage* b) { return rastrel()->maxFilter(a, 3, b); }},
        {"blur odd", 1, [](VnImage* a, VnImage* b) { return rastrel()->blur(a, 3, b); }},
        {"blur even", 4, [](VnImage* a, VnImage* b) { return rastrel()->blur(a, 2, b); }},
        {"dilation", 3, [](VnImage* a, VnImage* b) { return rastrel()->dilate_erode(a, -1, b); }},
        {"erosion", 1, [](VnImage* a, VnImage* b) { return rastrel()->dilate_erode(a, 2, b); }},
        {"opening", 3, [](VnImage* a, VnImage* b) { return rastrel()->open(a, 1, b); }},
        {"closing", 4, [](VnImage* a, VnImage* b) { return rastrel()->close(a, 1, b); }},
        {"adaptive threshold", 1, [](VnImage* a, VnImage* b) { return rastrel()->adaptTreshold(a, b, 3, 0.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The operation on the region (1, 1, 3, 2) of a 5 x 3 ramp.
        const QRect region(1, 1, 3, 2);
        // The region covers columns 1 to 3 of rows 1 and 2 of the 5 × 3 ramp, matching the 3 × 2
        // result.
        VnImage source = makeImage(5, 3, c.channels, ramp(5, 3, c.channels, 20));
        source.setQRoi(region);
        VnImage result(3, 2, c.channels);
        ASSERT_EQ(c.call(&source, &result), 0);
        EXPECT_EQ(bytesOf(source), ramp(5, 3, c.channels, 20)) << "the source stays";

        // The copy is expected to keep source's region; the in-place result inside it must match
        // result byte for byte.
        VnImage inPlace = source;
        ASSERT_EQ(c.call(&inPlace, nullptr), 0);
        EXPECT_EQ(bytesOf(inPlace, region), bytesOf(result));
        // Outside the region nothing changes.
        Bytes outside = bytesOf(inPlace);
        Bytes expected = ramp(5, 3, c.channels, 20);
        // Every byte inside the region is reset to the original ramp, so the comparison below
        // checks only the bytes outside. For 3 channels, a row's region bytes run from 1 · 3 = 3
        // to 3 · 3 + 2 = 11.
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int i = region.left() * c.channels; i <= region.right() * c.channels + c.channels - 1; ++i)
                outside[size_t(y * 5 * c.channels + i)] = expected[size_t(y * 5 * c.channels + i)];
        EXPECT_EQ(outside, expected);
        // Without this, a case that changed nothing would still pass, because an untouched region
        // also matches an untouched copy.
        EXPECT_NE(bytesOf(result), bytesOf(source, region)) << "the operation did something";
    }
}

TEST(VnRastrelGeometry, MirrorDirections)
{
    // 3 x 2: row 0 = a b c, row 1 = d e f.
    const Bytes pixels{1, 2, 3, 4, 5, 6};
    // Direction 0 reverses each row, 1 reverses the order of rows, and 2 does both.
    struct Case
    {
        int direction;
        Bytes expected;
    } cases[] = {{0, {3, 2, 1, 6, 5, 4}}, {1, {4, 5, 6, 1, 2, 3}}, {2, {6, 5, 4, 3, 2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        VnImage image = makeImage(3, 2, 1, pixels);
        ASSERT_EQ(rastrel()->mirror(&image, c.direction), 0);
        EXPECT_EQ(bytesOf(image), c.expected);
    }
    // A bottom-up colour frame of odd height turns top-down; twice is the identity.
    VnImage frame = makeImage(5, 3, 3, ramp(5, 3, 3));
    ASSERT_EQ(rastrel()->mirror(&frame, VnRastrel::MirrorUpsideDown), 0);
    // After one flip, the top row of the frame holds what was its bottom row.
    EXPECT_EQ(bytesOf(frame, QRect(0, 0, 5, 1)), bytesOf(makeImage(5, 3, 3, ramp(5, 3, 3)), QRect(0, 2, 5, 1)));
    ASSERT_EQ(rastrel()->mirror(&frame, VnRastrel::MirrorUpsideDown), 0);
    EXPECT_EQ(bytesOf(frame), ramp(5, 3, 3));
}

TEST(VnRastrelGeometry, ResizeScalesRegionIntoTargetRegion)
{
    // Shrinking 4 × 2 to 2 × 1 averages 2 × 2 blocks: (0 + 100 + 200 + 0) / 4 = 75 and (10 + 20 +
    // 30 + 50) / 4 = 27.5, giving 28. Enlarging by nearest neighbour repeats each pixel as a 2 × 2
    // block.
    struct Case
    {
        const char* name;
        int type;
        int width, height;
        Bytes source;
        int toWidth, toHeight;
        Bytes expected;
    } cases[] = {
        {"area average when shrinking", 0, 4, 2, {0, 100, 10, 20, 200, 0, 30, 50}, 2, 1, {75, 28}},
        {"quality shrink is an area average too", 2, 4, 2, {0, 100, 10, 20, 200, 0, 30, 50}, 2, 1, {75, 28}},
        {"smooth shrink to more than half interpolates", 0, 3, 1, {0, 90, 180}, 2, 1, {23, 158}},
        {"quality shrink to more than half is an area average", 2, 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
        {"nearest neighbour enlarging", 1, 2, 1, {10, 200}, 4, 2, {10, 10, 200, 200, 10, 10, 200, 200}},
        {"constant stays constant", 2, 3, 3, Bytes(9, 77), 7, 5, Bytes(35, 77)},
        {"constant stays constant, smooth", 0, 3, 3, Bytes(9, 77), 5, 6, Bytes(30, 77)},
    };
    // For the 3 → 2 quality shrink, each target pixel covers 1.5 source pixels: (0 · 1 + 90 · 0.5)
    // / 1.5 = 30 and (90 · 0.5 + 180 · 1) / 1.5 = 150. Type 0 gives 23 and 158 instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VnImage source = makeImage(c.width, c.height, 1, c.source);
        VnImage target(c.toWidth, c.toHeight, 1);
        ASSERT_EQ(rastrel()->resize(&source, &target, c.type), 0);
        EXPECT_EQ(bytesOf(target), c.expected);
    }
    // Region to region: the 2 x 2 corner of a frame doubled into the middle of another.
    VnImage frame = makeImage(5, 3, 1, ramp(5, 3, 1));
    frame.setQRoi(QRect(0, 0, 2, 1));
    VnImage canvas = filledImage(6, 4, 1, 0);
    canvas.setQRoi(QRect(1, 1, 4, 2));
    ASSERT_EQ(rastrel()->resize(&frame, &canvas, VnRastrel::ScaleNearest), 0);
    // The region (0, 0, 2, 1) holds 0 and 1. Scaled by nearest neighbour into the 4 × 2 canvas
    // region, each becomes a 2 × 2 block in columns 1 to 4 of rows 1 and 2, and every byte outside
    // stays 0.
    EXPECT_EQ(bytesOf(canvas), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(VnRastrelChannels, ConvertChannelNum)
{
    struct Case
    {
        const char* name;
        int from;
        Bytes pixel;
        int to;
        Bytes expected;
    } cases[] = {
        {"3 to 4 adds an opaque alpha", 3, {1, 2, 3}, 4, {1, 2, 3, 255}},
        {"4 to 3 drops alpha", 4, {1, 2, 3, 4}, 3, {1, 2, 3}},
        {"1 to 3 repeats grey", 1, {9}, 3, {9, 9, 9}},
        {"1 to 4", 1, {9}, 4, {9, 9, 9, 255}},
        {"3 to 1 weighs red, green, blue", 3, {255, 0, 0}, 1, {76}},
        {"4 to 1", 4, {0, 0, 255, 0}, 1, {29}},
        {"same count", 3, {1, 2, 3}, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed;
        for (int i = 0; i < 15; ++i)
            packed.insert(packed.end(), c.pixel.begin(), c.pixel.end());
        Bytes expected;
        for (int i = 0; i < 15; ++i)
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());

        VnImage image = makeImage(5, 3, c.from, packed);
        // The region covers only 2 × 2 pixels, yet every pixel must be converted and the region
        // kept, so an in-place change of channel count covers the whole buffer.
        image.setQRoi(QRect(1, 1, 2, 2));
        ASSERT_EQ(rastrel()->convertChannelNum(&image, c.to), 0);
        EXPECT_EQ(image.getChannelNum(), c.to);
        // The new row step is a multiple of 4 bytes; 5 pixels × 3 channels = 15 bytes takes at
        // least 16.
        EXPECT_EQ(image.getStep() % 4, 0);
        EXPECT_EQ(image.getQRoi(), QRect(1, 1, 2, 2)) << "in place keeps the region";
        EXPECT_EQ(bytesOf(image), expected) << "in place converts the whole image";

        VnImage source = makeImage(5, 3, c.from, packed);
        VnImage target(5, 3, c.to);
        // The target form writes into an image already allocated with the new channel count.
        ASSERT_EQ(rastrel()->convertChannelNum(&source, c.to, &target), 0);
        EXPECT_EQ(bytesOf(target), expected);
    }
}

TEST(VnRastrelChannels, GrayToRGBInPlaceAndIntoATarget)
{
    VnImage grey = makeImage(5, 3, 1, ramp(5, 3, 1));
    VnImage rgb(5, 3, 3);
    // Each grey value p is repeated in all three channels of the target.
    ASSERT_EQ(rastrel()->grayToRGB(&grey, &rgb), 0);
    const Bytes result = bytesOf(rgb);
    for (int p = 0; p < 15; ++p)
        EXPECT_EQ((Bytes{result[size_t(3 * p)], result[size_t(3 * p + 1)], result[size_t(3 * p + 2)]}),
                  (Bytes{uchar(p), uchar(p), uchar(p)}));
    // The in-place form turns grey itself into three channels holding the same bytes as the target
    // form.
    ASSERT_EQ(rastrel()->grayToRGB(&grey), 0);
    EXPECT_EQ(grey.getChannelNum(), 3);
    EXPECT_EQ(bytesOf(grey), result);
    ASSERT_EQ(rastrel()->grayToRGB(&grey), 0) << "three channels are already there";
    EXPECT_EQ(bytesOf(grey), result);
}

// --- Values and colour ---------------------------------------------------------------------------

TEST(VnRastrelColour, YUVConversions)
{
    // A grey keeps Y equal to its value and U and V at 128, so only the three primaries check the
    // colour weights.
    struct Case
    {
        Bytes rgb;
        Bytes yuv;
    } cases[] = {
        {{0, 0, 0}, {0, 128, 128}},   {{255, 255, 255}, {255, 128, 128}}, {{100, 100, 100}, {100, 128, 128}},
        {{255, 0, 0}, {76, 91, 255}}, {{0, 255, 0}, {150, 54, 0}},        {{0, 0, 255}, {29, 239, 103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.rgb[0]).arg(c.rgb[1]).arg(c.rgb[2]).toStdString());
        VnImage image = makeImage(1, 1, 3, c.rgb);
        ASSERT_EQ(rastrel()->RGBtoYUV(&image), 0);
        EXPECT_EQ(bytesOf(image), c.yuv);
    }
    // Colours whose U and V stay in range come back within one step.
    for (const Bytes& rgb : {Bytes{120, 80, 60}, Bytes{30, 200, 90}, Bytes{200, 190, 10}, Bytes{90, 90, 160}}) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]).toStdString());
        VnImage image = makeImage(1, 1, 3, rgb);
        ASSERT_EQ(rastrel()->RGBtoYUV(&image), 0);
        ASSERT_EQ(rastrel()->YUVtoRGB(&image), 0);
        const Bytes back = bytesOf(image);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[size_t(c)], rgb[size_t(c)], 1);
    }
}

TEST(VnRastrelColour, CalcLUVInBytes)
{
    // l, u and v are expected bytes. White, black and mid grey share u = 97 and v = 136, so every
    // grey lands at the same chroma bytes.
    struct Case
    {
        int r, g, b;
        int l, u, v;    // -1: not checked
        bool darkLabel; // L below 129: the text pen of an object turns white
    } cases[] = {
        {255, 255, 255, 255, 97, 136, false}, {0, 0, 0, 0, 97, 136, true},          {0, 0, 255, 82, -1, -1, true},
        {255, 255, 0, 248, -1, -1, false},    {128, 128, 128, 137, 97, 136, false}, {255, 0, 0, 136, -1, -1, false},
        {0, 0, 128, 33, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.r).arg(c.g).arg(c.b).toStdString());
        uchar l = 0, u = 0, v = 0;
        ASSERT_EQ(rastrel()->calcLUV(c.r, c.g, c.b, l, u, v), 0);
        EXPECT_EQ(l, c.l);
        if (c.u >= 0) {
            EXPECT_EQ(u, c.u);
            EXPECT_EQ(v, c.v);
        }
        // darkLabel depends only on l: mid grey at 137 counts as light, pure blue at 82 as dark.
        EXPECT_EQ(l < 129, c.darkLabel);
    }
}

TEST(VnRastrelValues, MulCRoundsAndSaturates)
{
    // A factor of 255 means 1. 100 × 128 / 255 = 50.2 gives 50. 1 × 127 / 255 = 0.498 gives 0, but
    // 1 × 128 / 255 = 0.502 gives 1. 200 × 300 / 255 = 235.3 gives 235, and 200 × 510 / 255 = 400
    // saturates to 255. The last case's product needs more than 32 bits and still saturates.
    const struct Case
    {
        uchar value;
        uint factor;
        uchar expected; // value x factor / 255, rounded, at most 255
    } cases[] = {
        {200, 255, 200}, {200, 0, 0}, {100, 128, 50},  {255, 128, 128}, {1, 127, 0},
        {1, 128, 1},     {0, 77, 0},  {200, 300, 235}, {200, 510, 255}, {255, 0xFFFFFFFF, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.value) << " x " << c.factor);
        VnImage image = filledImage(5, 3, 1, c.value);
        const uint factor[1] = {c.factor};
        ASSERT_EQ(rastrel()->mulC(&image, factor, false), 0);
        EXPECT_EQ(bytesOf(image), Bytes(15, c.expected));
    }
    // Each channel by its own factor; the fourth only when asked.
    const uint factors[4] = {255, 0, 128, 0};
    // With withAlpha false, the alpha byte 200 survives a factor of 0; with true it becomes 0.
    for (const bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha);
        VnImage image = makeImage(1, 1, 4, {100, 100, 100, 200});
        ASSERT_EQ(rastrel()->mulC(&image, factors, withAlpha), 0);
        EXPECT_EQ(bytesOf(image), (Bytes{100, 0, 50, uchar(withAlpha ? 0 : 200)}));
    }
}

TEST(VnRastrelValues, AddSaturatesInEveryChannel)
{
    VnImage first = makeImage(2, 1, 4, {1, 100, 200, 255, 0, 128, 127, 10});
    const VnImage second = makeImage(2, 1, 4, {2, 155, 100, 1, 0, 128, 128, 20});
    // Every byte, alpha included, is summed and clipped at 255: 100 + 155 = 255, 200 + 100 = 300
    // gives 255, 255 + 1 gives 255, and alpha 10 + 20 = 30.
    ASSERT_EQ(rastrel()->add(&first, &second), 0);
    EXPECT_EQ(bytesOf(first), (Bytes{3, 255, 255, 255, 0, 255, 255, 30}));
}

TEST(VnRastrelColour, MinMaxAndContrastStretch)
{
    // Channel 0 spans 50..150, channel 1 is constant 70, channel 2 spans 0..255.
    VnImage image = makeImage(3, 1, 3, {50, 70, 0, 100, 70, 128, 150, 70, 255});
    int low[3] = {-1, -1, -1}, high[3] = {-1, -1, -1};
    ASSERT_EQ(rastrel()->minMax(&image, low, high), 0);
    EXPECT_EQ((std::vector<int>(low, low + 3)), (std::vector<int>{50, 70, 0}));
    EXPECT_EQ((std::vector<int>(high, high + 3)), (std::vector<int>{150, 70, 255}));
    // contrast maps low..high linearly onto 0..255, so channel 0 value 100 gives (100 − 50) · 255
    // / 100 = 127.5, which becomes 128. Channel 1, with low = high = 70, keeps its value.
    ASSERT_EQ(rastrel()->contrast(&image, low, high), 0);
    EXPECT_EQ(bytesOf(image), (Bytes{0, 70, 0, 128, 70, 128, 255, 70, 255})) << "a constant channel stays";

    // Luminance only: the chroma ranges set to 0..255 leave those channels alone.
    VnImage yuv = makeImage(2, 1, 3, {60, 10, 200, 90, 20, 220});
    int yLow[3] = {60, 0, 0}, yHigh[3] = {90, 255, 255};
    // Y from 60 to 90 stretches to 0 and 255, while the 0..255 chroma ranges map each value onto
    // itself.
    ASSERT_EQ(rastrel()->contrast(&yuv, yLow, yHigh), 0);
    EXPECT_EQ(bytesOf(yuv), (Bytes{0, 10, 200, 255, 20, 220}));

    // A grey image fills all three entries; values outside the range clamp.
    VnImage grey = makeImage(5, 3, 1, ramp(5, 3, 1, 10));
    grey.setQRoi(QRect(1, 1, 2, 2));
    // ramp with start 10 gives pixel p the value 10 + p. The region holds pixels 6, 7, 11 and 12,
    // so 16 to 22, and one channel writes the same range into all three entries.
    ASSERT_EQ(rastrel()->minMax(&grey, low, high), 0);
    EXPECT_EQ((std::vector<int>(low, low + 3)), (std::vector<int>{16, 16, 16}));
    EXPECT_EQ((std::vector<int>(high, high + 3)), (std::vector<int>{22, 22, 22}));
    int narrowLow[3] = {16, 0, 0}, narrowHigh[3] = {20, 0, 0};
    ASSERT_EQ(rastrel()->contrast(&grey, narrowLow, narrowHigh), 0);
    // With 16..20: 16 gives 0, 17 gives 255 / 4 = 63.75 rounded to 64, and 21 and 22 lie above 20
    // and clamp to 255.
    EXPECT_EQ(bytesOf(grey, QRect(1, 1, 2, 2)), (Bytes{0, 64, 255, 255}));

    // Alpha takes no part.
    VnImage rgba = makeImage(2, 1, 4, {10, 10, 10, 0, 20, 20, 20, 255});
    ASSERT_EQ(rastrel()->minMax(&rgba, low, high), 0);
    // Alpha bytes of 0 and 255 would be the extremes if counted; high[2] is 20 because only the
    // colour channels are read.
    EXPECT_EQ(high[2], 20);
    ASSERT_EQ(rastrel()->contrast(&rgba, low, high), 0);
    // Stretching 10..20 gives 0 and 255 in each colour channel, while the alpha bytes come through
    // unchanged.
    EXPECT_EQ(bytesOf(rgba), (Bytes{0, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(VnRastrelColour, MinMaxFindsExtremesAnywhereInWideRows)
{
    // Rows long enough to be read in blocks with some pixels left over; the extremes sit once in a
    // block and once among the pixels left over, in the second row of a region, and alpha holds
    // values beyond both.
    for (const int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        const int width = 62, height = 3;
        std::mt19937 random(5);
        Bytes pixels(size_t(width * height * channels));
        // Background values of 40 to 199 leave the planted 10 + c and 250 + c as the only
        // extremes.
        for (uchar& value : pixels)
            value = uchar(40 + random() % 160);
        const auto at = [&](int x, int y, int c) -> uchar& { return pixels[size_t((y * width + x) * channels + c)]; };
        const int used = std::min(channels, 3);
        for (int c = 0; c < used; ++c) {
            // In row 2, the region's second row, channel c has its minimum at x = 1 + 5c and its
            // maximum at x = 61 − c, the last pixels of the row.
            at(1 + 5 * c, 2, c) = uchar(10 + c);
            at(width - 1 - c, 2, c) = uchar(250 + c);
        }
        if (channels == 4) {
            at(3, 2, 3) = 0;
            at(width - 5, 2, 3) = 255;
        }
        // A 0 at (30, 0) lies in row 0, above the region, so it must not lower the minimum.
        at(30, 0, 0) = 0; // outside the region
        VnImage image = makeImage(width, height, channels, pixels);
        image.setQRoi(QRect(1, 1, width - 1, height - 1));
        int low[3] = {-1, -1, -1}, high[3] = {-1, -1, -1};
        ASSERT_EQ(rastrel()->minMax(&image, low, high), 0);
        for (int c = 0; c < 3; ++c) {
            // With one channel, used − 1 = 0, so all three entries carry channel 0's extremes.
            EXPECT_EQ(low[c], 10 + std::min(c, used - 1));
            EXPECT_EQ(high[c], 250 + std::min(c, used - 1));
        }
    }
}

// --- Painting ------------------------------------------------------------------------------------

TEST(VnRastrelPaint, PaintPolygonFillsInsideTheRegionOnly)
{
    const uchar cover[4] = {255, 255, 255, 0};
    VnImage coverage = filledImage(5, 3, 1, 0);
    ASSERT_EQ(
        rastrel()->paintPolygon(&coverage, QPolygon{QPoint(1, 0), QPoint(3, 0), QPoint(3, 1), QPoint(1, 1)}, cover), 0);
    // The corner points themselves are filled: columns 1 to 3 of rows 0 and 1 take 255.
    EXPECT_EQ(bytesOf(coverage), (Bytes{0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0}));

    // Coordinates are relative to the region, and the region clips.
    VnImage framed = filledImage(5, 3, 1, 0);
    framed.setQRoi(QRect(2, 1, 3, 2));
    // In region coordinates the polygon spans x from −50 to 0. After clipping, only region column
    // 0 (image column 2) is filled, in rows 1 and 2, which are bytes 7 and 12 of the image.
    ASSERT_EQ(rastrel()->paintPolygon(
                  &framed, QPolygon{QPoint(-50, -50), QPoint(0, -50), QPoint(0, 50), QPoint(-50, 50)}, cover),
              0);
    EXPECT_EQ(bytesOf(framed, QRect(0, 0, 5, 3)), (Bytes{0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}));

    const uchar colour[4] = {1, 2, 3, 4};
    VnImage rgba = filledImage(5, 3, 4, 0);
    rgba.setQRoi(QRect(4, 2, 1, 1));
    // Only the one-pixel region at (4, 2) gets the four bytes; the other 14 pixels, 56 bytes, stay
    // 0.
    ASSERT_EQ(rastrel()->fillColor(&rgba, colour), 0);
    const Bytes all = bytesOf(rgba);
    EXPECT_EQ(Bytes(all.end() - 4, all.end()), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(all.begin(), all.end() - 4), Bytes(56, 0));
}

// --- Statistics ----------------------------------------------------------------------------------

TEST(VnRastrelStatistics, HistogramCountsEveryPixelInsideMaskOrOutline)
{
    // Values 0..14 in a 5 x 3 image; the mask selects the values 1, 2, 6, 7.
    const VnImage image = makeImage(5, 3, 1, ramp(5, 3, 1));
    // Mask bytes 1 and 9 select a pixel just as 255 does, so any nonzero byte counts.
    const VnImage mask = makeImage(5, 3, 1, {0, 1, 9, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0});
    // With 16 bins, each bin spans 256 / 16 = 16 values, so all 15 values 0 to 14 fall into bin 0.
    // An empty counts list stands for one count in each of the first 15 bins.
    struct Case
    {
        const char* name;
        std::function<int(uint*, double*)> call;
        int bins;
        std::vector<std::pair<int, uint>> counts; // non-zero bins
        double mean;
    } cases[] = {
        {"whole image",
         [&](uint* c, double* m) { return rastrel()->createHistogram(c, m, &image, nullptr, 5000, 256); },
         256,
         {},
         7.0},
        {"mask",
         [&](uint* c, double* m) { return rastrel()->createHistogram(c, m, &image, &mask, 5000, 256); },
         256,
         {{1, 1}, {2, 1}, {6, 1}, {7, 1}},
         4.0},
        {"outline",
         [&](uint* c, double* m) {
             // The four points form a 2 × 2 square relative to the origin (3, 1). It covers pixels
             // (3, 1), (4, 1), (3, 2) and (4, 2), values 8, 9, 13 and 14, with mean 11.
             VnSCSequence outline(4, 8);
             outline.putPoint(0, 0, 0);
             outline.putPoint(1, 1, 0);
             outline.putPoint(2, 1, 1);
             outline.putPoint(3, 0, 1);
             outline.setOrigin(QPoint(3, 1));
             return rastrel()->createHistogram(c, m, &image, outline, 100000, 256);
         },
         256,
         {{8, 1}, {9, 1}, {13, 1}, {14, 1}},
         11.0},
        {"16 bins",
         [&](uint* c, double* m) { return rastrel()->createHistogram(c, m, &image, nullptr, 5000, 16); },
         16,
         {{0, 15}},
         7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every bin starts at 12345, so the histogram must overwrite the bins it puts nothing
        // into, not only add to the others.
        std::vector<uint> counts(size_t(c.bins), 12345);
        double mean = -1.0;
        ASSERT_EQ(c.call(counts.data(), &mean), 0);
        EXPECT_DOUBLE_EQ(mean, c.mean);
        std::vector<uint> expected(size_t(c.bins), 0);
        if (c.counts.empty())
            std::fill(expected.begin(), expected.begin() + 15, 1u);
        for (const auto& [bin, count] : c.counts)
            expected[size_t(bin)] = count;
        EXPECT_EQ(counts, expected);
    }
}

TEST(VnRastrelStatistics, MeanInOutlineAveragesEveryChannelInOnePass)
{
    // Channel k of pixel i holds i + 20 k; the outline takes in the values 8, 9, 13 and 14.
    std::vector<uchar> bytes;
    for (int i = 0; i < 15; ++i)
        bytes.insert(bytes.end(), {uchar(i), uchar(i + 20), uchar(i + 40)});
    const VnImage image = makeImage(5, 3, 3, bytes);
    VnSCSequence outline(4, 8);
    outline.putPoint(0, 0, 0);
    outline.putPoint(1, 1, 0);
    outline.putPoint(2, 1, 1);
    outline.putPoint(3, 0, 1);
    outline.setOrigin(QPoint(3, 1));
    double means[3] = {-1, -1, -1};
    // Channel k of the four pixels averages 11 + 20k: 31 for channel 1 and 51 for channel 2.
    ASSERT_EQ(rastrel()->meanInOutline(means, &image, outline), 0);
    EXPECT_DOUBLE_EQ(means[0], 11.0);
    EXPECT_DOUBLE_EQ(means[1], 31.0);
    EXPECT_DOUBLE_EQ(means[2], 51.0);

    // Wholly outside the region: nothing is averaged.
    outline.setOrigin(QPoint(40, 40));
    // An outline at (40, 40) covers no pixel of the 5 × 3 image, and the means are set to 0
    // instead of keeping their last values.
    ASSERT_EQ(rastrel()->meanInOutline(means, &image, outline), 0);
    EXPECT_EQ(means[0], 0.0);
    // A missing output array is a bad argument, while a missing image gives the null-image status.
    EXPECT_EQ(rastrel()->meanInOutline(nullptr, &image, outline), VnRastrel::StsBadArgument);
    EXPECT_EQ(rastrel()->meanInOutline(means, nullptr, outline), VnRastrel::StsNullImage);
}

// --- Contours ------------------------------------------------------------------------------------

TEST(VnRastrelContours, FloodFillFindsADrawnSquare)
{
    // The 20 × 20 square at (10, 8) is filled into a background of 30, and each seed lies inside
    // it, corners (29, 27) and (10, 8) included. When the seed is in the background, that area is
    // too large and no contour comes back.
    struct Case
    {
        const char* name;
        int channels;
        QRect roi; // null: whole image
        QPoint seed;
        QRect outline; // bounding rectangle of the contour in image coordinates; null: none
    } cases[] = {
        {"grey", 1, QRect(), QPoint(15, 12), QRect(10, 8, 20, 20)},
        {"colour", 3, QRect(), QPoint(29, 27), QRect(10, 8, 20, 20)},
        {"with alpha", 4, QRect(), QPoint(10, 8), QRect(10, 8, 20, 20)},
        {"seed in a region", 1, QRect(5, 4, 40, 30), QPoint(10, 10), QRect(10, 8, 20, 20)},
        {"background is too large", 1, QRect(), QPoint(2, 2), QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnImage image = filledImage(50, 40, c.channels, 30);
        image.setQRoi(QRect(10, 8, 20, 20));
        image.fillColor(200, 100, 50, false);
        image.setQRoi(c.roi);
        VnSCSequence contour(3, 8);
        const int lower[3] = {1, 1, 1}, upper[3] = {1, 1, 1};
        // The largest size passed is the region's width: 50 for the whole image, 40 for the
        // region.
        ASSERT_EQ(
            rastrel()->findFloodFillSeq(contour, &image, c.seed, 5, image.getRoiSize().width(), lower, upper, false),
            0);
        if (c.outline.isNull()) {
            EXPECT_TRUE(contour.isEmpty());
            continue;
        }
        ASSERT_FALSE(contour.isEmpty());
        EXPECT_EQ(contour.getPointArray(true).boundingRect(), c.outline);
        // Points are stored relative to the origin at the square's top-left pixel;
        // getPointArray(true) adds it back for image coordinates.
        EXPECT_EQ(contour.getOrigin(), c.outline.topLeft());
        EXPECT_EQ(contour.calculateBoundingRect(), QRect(0, 0, 20, 20));
        // The contour runs through the border pixels, so its polygon is 19 wide and 19 high while
        // the pixel box is 20 × 20.
        EXPECT_DOUBLE_EQ(contour.calculateArea(), 19.0 * 19.0) << "the polygon through the border pixels";
        EXPECT_EQ(contour.calculateCoG(), QPoint(10, 10));
    }
}

TEST(VnRastrelContours, FloodFillToleranceAndBounds)
{
    // A horizontal ramp 0, 10, 20, ... 90 in a 10 x 4 grey image.
    Bytes packed;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            packed.push_back(uchar(10 * x));
    const VnImage image = makeImage(10, 4, 1, packed);
    // The seed (5, 1) has value 50. A fixed range compares each pixel with the seed, so 20 below
    // and 10 above admits 30 to 60, columns 3 to 6. A floating range compares neighbours, so every
    // step of 10 joins. A maxSize of 4 must reject the 4 × 4 area.
    struct Case
    {
        const char* name;
        int lower, upper;
        bool floating;
        int minSize, maxSize;
        int width; // of the found area; 0: none
    } cases[] = {
        {"tolerance 1 keeps one column", 1, 1, false, 1, 100, 1},
        {"20 below and 10 above the seed", 20, 10, false, 1, 100, 4},
        {"floating range follows the ramp", 10, 10, true, 1, 100, 10},
        {"smaller than the least size", 1, 1, false, 5, 100, 0},
        {"larger than the limit", 20, 10, false, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnSCSequence contour;
        const int lower[3] = {c.lower, c.lower, c.lower}, upper[3] = {c.upper, c.upper, c.upper};
        ASSERT_EQ(
            rastrel()->findFloodFillSeq(contour, &image, QPoint(5, 1), c.minSize, c.maxSize, lower, upper, c.floating),
            0);
        EXPECT_EQ(contour.isEmpty() ? 0 : contour.calculateBoundingRect().width(), c.width);
    }
    VnSCSequence contour;
    contour.putPoint(0, 1, 1);
    // x = 10 is one past the last column of the 10-wide image, so the call fails, yet contour,
    // which held a point, is emptied.
    EXPECT_LT(rastrel()->findFloodFillSeq(contour, &image, QPoint(10, 0), 1, 100, nullptr, nullptr, false), 0);
    EXPECT_TRUE(contour.isEmpty()) << "cleared even when the seed is outside";
    ASSERT_EQ(rastrel()->findFloodFillSeq(contour, &image, QPoint(0, 0), 1, 100, nullptr, nullptr, false), 0);
    EXPECT_EQ(contour.calculateBoundingRect(), QRect(0, 0, 1, 4)) << "no tolerances: the seed's value only";
}

TEST(VnRastrelContours, ContourSequenceListsObjectsInReadingOrder)
{
    // Three squares and one speck on black; a band selects part of the image.
    VnImage image = withRectangle(60, 40, QRect(40, 5, 10, 10));
    // These add an 8 × 8 and a 12 × 6 square and a 2 × 2 speck to the 10 × 10 square at (40, 5).
    for (const QRect& r : {QRect(5, 5, 8, 8), QRect(20, 25, 12, 6), QRect(55, 35, 2, 2)}) {
        image.setQRoi(r);
        image.fillColor(255, 255, 255, false);
    }
    image.setQRoi(QRect());
    // Boxes are expected sorted by top edge, then left: (5, 5), then (40, 5), then (20, 25). The 2
    // × 2 speck is below the least size of 5 every time. A maxSize of 12 leaves only the 8 × 8
    // square, and the band (15, 3, 40, 30) drops the square at x = 5.
    struct Case
    {
        const char* name;
        QRect band;
        int maxSize;
        bool dark;
        std::vector<QRect> boxes; // in image coordinates
    } cases[] = {
        {"all objects", QRect(), 48, false, {QRect(5, 5, 8, 8), QRect(40, 5, 10, 10), QRect(20, 25, 12, 6)}},
        {"in a band", QRect(15, 3, 40, 30), 48, false, {QRect(40, 5, 10, 10), QRect(20, 25, 12, 6)}},
        {"upper bound", QRect(), 12, false, {QRect(5, 5, 8, 8)}},
        {"dark objects: the background is too large", QRect(), 48, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.setQRoi(c.band);
        // The list starts with one entry. The expected boxes show the call replaces the list
        // rather than appending to it.
        QList<VnSCSequence> contours{VnSCSequence(2, 8)};
        ASSERT_EQ(rastrel()->findContourSeq(contours, &image, 5, c.maxSize, c.dark, false), 0);
        std::vector<QRect> boxes;
        for (const VnSCSequence& contour : contours)
            boxes.push_back(contour.getPointArray(true).boundingRect());
        EXPECT_EQ(boxes, c.boxes);
    }
    image.setQRoi(QRect());
    const VnImage colour(60, 40, 3);
    QList<VnSCSequence> contours;
    // A three-channel image is refused.
    EXPECT_LT(rastrel()->findContourSeq(contours, &colour, 5, 48, false, false), 0);
}

TEST(VnRastrelContours, FindContourPicksTheMostSimilarObject)
{
    // The reference is a 12 x 12 square; the image holds a 30 x 6 bar and a 13 x 13 square.
    const VnImage reference = withRectangle(40, 40, QRect(10, 10, 12, 12));
    QList<VnSCSequence> found;
    // A maxSize of 0 is passed here, and the single square is still found.
    ASSERT_EQ(rastrel()->findContourSeq(found, &reference, 5, 0, false, false), 0);
    ASSERT_EQ(found.size(), 1);

    VnImage image = withRectangle(60, 40, QRect(2, 2, 30, 6));
    image.setQRoi(QRect(40, 20, 13, 13));
    image.fillColor(255, 255, 255, false);
    image.setQRoi(QRect());
    VnSCSequence best;
    float score = -1.0f;
    // The 13 × 13 square is picked over the 30 × 6 bar. Its score lies between 0, the value of a
    // perfect self match below, and 0.2.
    ASSERT_EQ(rastrel()->findContour(&image, &found.front(), 0, 5, 100, best, score), 0);
    ASSERT_FALSE(best.isEmpty());
    EXPECT_EQ(best.getPointArray(true).boundingRect(), QRect(40, 20, 13, 13));
    EXPECT_GE(score, 0.0f);
    EXPECT_LT(score, 0.2f);

    ASSERT_EQ(rastrel()->findContour(&reference, &found.front(), 0, 5, 100, best, score), 0);
    EXPECT_NEAR(score, 0.0f, 1e-6f) << "the reference's own image matches perfectly";

    const VnImage blank = filledImage(20, 20, 1, 0);
    ASSERT_EQ(rastrel()->findContour(&blank, &found.front(), 0, 5, 100, best, score), 0);
    // With no object in the image, best is empty and the score is 1.
    EXPECT_TRUE(best.isEmpty());
    EXPECT_EQ(score, 1.0f);
    EXPECT_LT(rastrel()->findContour(&image, nullptr, 0, 5, 100, best, score), 0);
    // A null reference and a third argument of 9 are both refused.
    EXPECT_LT(rastrel()->findContour(&image, &found.front(), 9, 5, 100, best, score), 0);
}

// --- Bezier outlines -----------------------------------------------------------------------------

TEST(VnRastrelBezier, DivisionKeepsTheEndPoints)
{
    // Two nodes: (0,0) with its second control point at (10,0), (30,0) with its first at (20,0).
    const QPolygon line{QPoint(-5, 0), QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(30, 0), QPoint(35, 0)};
    // Points come in threes: first control point, anchor, second control point. Ten divisions of
    // the open curve give 11 points from anchor (0, 0) to anchor (30, 0). Closing it adds 10 more
    // back to (0, 0), making 21, and 0 divisions keeps only the two anchors.
    struct Case
    {
        const char* name;
        int divisions;
        bool closed;
        int count;
        QPoint last;
    } cases[] = {
        {"open", 10, false, 11, QPoint(30, 0)},
        {"closed returns to the start", 10, true, 21, QPoint(0, 0)},
        {"no division is one piece", 0, false, 2, QPoint(30, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPolygon curve = VnRastrel::divideBezierCurve(line, c.divisions, c.closed);
        ASSERT_EQ(curve.size(), c.count);
        EXPECT_EQ(curve.first(), QPoint(0, 0));
        EXPECT_EQ(curve.last(), c.last);
    }
    // Evenly placed control points make evenly spaced points on the straight line.
    const QPolygon open = VnRastrel::divideBezierCurve(line, 10, false);
    // Control points 10 apart along a straight line give a point every 30 / 10 = 3 units.
    for (int i = 0; i < open.size(); ++i)
        EXPECT_EQ(open[i], QPoint(3 * i, 0));

    // Two points are not a whole node, so the result is empty. Three points make one node, and a
    // closed curve of one node is just its anchor (2, 2).
    EXPECT_TRUE(VnRastrel::divideBezierCurve(QPolygon{QPoint(1, 1), QPoint(2, 2)}, 10, true).isEmpty());
    EXPECT_EQ(VnRastrel::divideBezierCurve(QPolygon{QPoint(1, 1), QPoint(2, 2), QPoint(3, 3)}, 10, true),
              QPolygon{QPoint(2, 2)});
}

TEST(VnRastrelBezier, SquareOutlineMeasures)
{
    // Anchors (0,0), (10,0), (10,10), (0,10) with their control points on the corners.
    QPolygon nodes;
    // Each corner is its own anchor and both of its control points, so each side comes out
    // straight.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)})
        nodes << corner << corner << corner;
    const QPolygon curve = VnRastrel::divideBezierCurve(nodes, 10, true);
    // QPolygon::boundingRect counts both end points, so corners at 0 and 10 give an 11 × 11
    // rectangle.
    EXPECT_EQ(curve.boundingRect(), QRect(0, 0, 11, 11));
    VnSCSequence sequence(int(curve.size()), 8);
    for (int i = 0; i < curve.size(); ++i)
        sequence.putPoint(i, curve[i].x(), curve[i].y());
    // Area 10 × 10 = 100 and perimeter 4 × 10 = 40 show the points lie on the square's edges.
    EXPECT_DOUBLE_EQ(sequence.calculateArea(), 100.0);
    EXPECT_DOUBLE_EQ(sequence.calculatePerimeter(true), 40.0);
    EXPECT_EQ(sequence.calculateCoG(), QPoint(5, 5));
}

// --- Spectrum ----------------------------------------------------------------------------------------

TEST(VnRastrelSpectrum, MagnitudesOfKnownSignals)
{
    const double pi = std::acos(-1.0);
    // count / 2 + count % 2 bins are written: 4 samples give 2, 5 and 6 give 3, 7 give 4. A
    // constant gives |count · value| at bin 0, e.g. 4 · 2 = 8. A cosine of amplitude 3 at bin 2 of
    // 8 gives 3 · 8 / 2 = 12. A unit sine at bin 3 of 7 gives 7 / 2 = 3.5.
    struct Case
    {
        const char* name;
        std::vector<double> signal;
        std::vector<double> magnitudes;
    };
    std::vector<double> cosine8(8), sine7(7);
    for (int n = 0; n < 8; ++n)
        cosine8[n] = 3.0 * std::cos(2.0 * pi * 2 * n / 8.0);
    for (int n = 0; n < 7; ++n)
        sine7[n] = std::sin(2.0 * pi * 3 * n / 7.0);
    const Case cases[] = {
        {"one sample", {-2.5}, {2.5}},
        {"constant, even count", {2.0, 2.0, 2.0, 2.0}, {8.0, 0.0}},
        {"constant, odd count", {-1.0, -1.0, -1.0, -1.0, -1.0}, {5.0, 0.0, 0.0}},
        {"cosine of amplitude 3 at bin 2 of 8", cosine8, {0.0, 0.0, 12.0, 0.0}},
        {"sine at the last bin of an odd count", sine7, {0.0, 0.0, 0.0, 3.5}},
        {"impulse", {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One slot past the expected bins holds −7, so a write beyond the last bin shows up.
        std::vector<double> out(c.magnitudes.size() + 1, -7.0);
        ASSERT_EQ(rastrel()->dft(c.signal.data(), out.data(), int(c.signal.size())), VnRastrel::StsOk);
        for (size_t k = 0; k < c.magnitudes.size(); ++k)
            EXPECT_NEAR(out[k], c.magnitudes[k], 1e-9) << "bin " << k;
        EXPECT_EQ(out.back(), -7.0) << "written past the last bin";
    }
}

TEST(VnRastrelSpectrum, AgreesWithTheDefinitionAndWorksInPlace)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    const double pi = std::acos(-1.0);
    // Even and odd counts, some of them prime (3, 17, 101).
    for (int count : {2, 3, 16, 17, 100, 101}) {
        SCOPED_TRACE(count);
        std::vector<double> signal(count);
        for (double& v : signal)
            v = value(random);
        std::vector<double> inPlace = signal;
        // count / 2 + count % 2 bins: 8 for 16 and 9 for 17.
        std::vector<double> out(count / 2 + count % 2);
        ASSERT_EQ(rastrel()->dft(signal.data(), out.data(), count), VnRastrel::StsOk);
        // The in-place call overwrites its input with magnitudes, and its first bins must equal
        // the separate output exactly.
        ASSERT_EQ(rastrel()->dft(inPlace.data(), inPlace.data(), count), VnRastrel::StsOk);
        for (size_t k = 0; k < out.size(); ++k) {
            // A direct sum of the definition, real and imaginary parts, whose magnitude must match
            // within 1e-9.
            double re = 0.0, im = 0.0;
            for (int n = 0; n < count; ++n) {
                re += signal[n] * std::cos(2.0 * pi * double(k) * n / count);
                im -= signal[n] * std::sin(2.0 * pi * double(k) * n / count);
            }
            EXPECT_NEAR(out[k], std::hypot(re, im), 1e-9) << "bin " << k;
            EXPECT_DOUBLE_EQ(inPlace[k], out[k]) << "bin " << k;
        }
    }
}

// Lengths with a large prime factor, as two key frames 100002 frames apart give: a constant and a
// cosine, whose spectra are known, so the check stays as fast as the transform should be.
TEST(VnRastrelSpectrum, LongSignalsOfAnyLength)
{
    const double pi = std::acos(-1.0);
    for (int count : {100003, 2 * 50021, 100000}) {
        SCOPED_TRACE(count);
        std::vector<double> constant(count, -0.5), cosine(count);
        for (int n = 0; n < count; ++n)
            cosine[n] = 2.0 * std::cos(2.0 * pi * 1234.0 * n / count);
        // The bin count is 50002 for 100003, and half the count for 100002 and 100000.
        const int bins = count / 2 + count % 2;
        std::vector<double> out(bins);
        ASSERT_EQ(rastrel()->dft(constant.data(), out.data(), count), VnRastrel::StsOk);
        // A constant −0.5 has magnitude 0.5 · count at bin 0 and 0 elsewhere, e.g. 50001.5 for
        // 100003. The tolerance grows with count.
        EXPECT_NEAR(out[0], 0.5 * count, 1e-6 * count);
        EXPECT_NEAR(out[bins - 1], 0.0, 1e-6 * count);
        ASSERT_EQ(rastrel()->dft(cosine.data(), cosine.data(), count), VnRastrel::StsOk);
        // A cosine of amplitude 2 at bin 1234 gives 2 · count / 2 = count there, and nearly 0 at
        // bin 0 and at the neighbouring bin 1233.
        EXPECT_NEAR(cosine[1234], double(count), 1e-6 * count);
        EXPECT_NEAR(cosine[0], 0.0, 1e-6 * count);
        EXPECT_NEAR(cosine[1233], 0.0, 1e-6 * count);
    }
}

TEST(VnRastrelSpectrum, RefusesMissingBuffersAndEmptySignals)
{
    double in[2] = {1.0, 2.0};
    double out[1] = {-1.0};
    EXPECT_EQ(rastrel()->dft(nullptr, out, 2), VnRastrel::StsNullImage);
    EXPECT_EQ(rastrel()->dft(in, nullptr, 2), VnRastrel::StsNullImage);
    // A zero or negative count is a bad argument, and out keeps its −1, so a refused call writes
    // nothing.
    EXPECT_EQ(rastrel()->dft(in, out, 0), VnRastrel::StsBadArgument);
    EXPECT_EQ(rastrel()->dft(in, out, -3), VnRastrel::StsBadArgument);
    EXPECT_EQ(out[0], -1.0);
}

TEST(VnRastrelYuv, WideRowsConvertAsSinglePixelsDo)
{
    // Rows of 16 pixels and more take a vector path; a single pixel never does.
    std::mt19937 random(17);
    VnRastrel* r = VnRastrel::getInstance(nullptr);
    for (int channels : {3, 4}) {
        for (bool toYuv : {true, false}) {
            SCOPED_TRACE(testing::Message() << channels << (toYuv ? " to Y'UV" : " to RGB"));
            // 37 pixels per row leave 5 over after two runs of 16, so the vector path and the
            // per-pixel finish both run in every row.
            Bytes pixels(size_t(37 * 3 * channels));
            for (uchar& p : pixels)
                p = uchar(random() % 256);
            VnImage wide = makeImage(37, 3, channels, pixels);
            ASSERT_EQ(toYuv ? r->RGBtoYUV(&wide) : r->YUVtoRGB(&wide), 0);
            for (int i = 0; i < 37 * 3; ++i) {
                VnImage one = makeImage(1, 1, channels,
                                        Bytes(pixels.begin() + i * channels, pixels.begin() + (i + 1) * channels));
                ASSERT_EQ(toYuv ? r->RGBtoYUV(&one) : r->YUVtoRGB(&one), 0);
                // Each pixel converted alone must match the same pixel of the wide image byte for
                // byte.
                ASSERT_EQ(bytesOf(one), bytesOf(wide, QRect(i % 37, i / 37, 1, 1))) << "pixel " << i;
            }
        }
    }
}
