// The focus-series composer and the scan's focus stacker: the focus value against a brute-force
// deviation, the selection on small pictures, the alignment, and a focus series of the device
// world's tissue against its all-in-focus rendering.
#include "SfEdfComposer.h"
#include "SfEdfCreator.h"

#include "EdfTissueSeries.h"

#include "VnImage.h"
#include "VnRastrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace EdfComposerTest {

using Pixel = std::function<int(int x, int y, int c)>;

// Builds a picture channel by channel from aPixel, addressing rows through getStep, so any row
// padding keeps whatever the constructor put there. Each value is cast to uchar, so only 0 .. 255
// survives unchanged; every caller here stays in that range.
VnImage picture(int aWidth, int aHeight, const Pixel& aPixel, int aChannels = 3)
{
    VnImage image(aWidth, aHeight, aChannels, nullptr, 4);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            for (int c = 0; c < aChannels; ++c)
                image.getData()[y * image.getStep() + aChannels * x + c] = uchar(aPixel(x, y, c));
    return image;
}

// Random grey-ish noise of a seed: every window has texture.
VnImage noise(int aWidth, int aHeight, unsigned aSeed)
{
    std::mt19937 random(aSeed);
    // One random value per pixel, shared by all channels; the lambda below adds 20 per channel
    // modulo 256, so a value of 250 gives 250, 14 and 34. The channels then differ but share the
    // same texture.
    std::vector<int> values(size_t(aWidth * aHeight));
    for (int& v : values)
        v = int(random() % 256);
    return picture(aWidth, aHeight,
                   [&](int x, int y, int c) { return (values[size_t(y * aWidth + x)] + 20 * c) % 256; });
}

VnImage flat(int aWidth, int aHeight, int aValue)
{
    return picture(aWidth, aHeight, [&](int, int, int) { return aValue; });
}

int at(const VnImage& anImage, int x, int y, int c)
{
    // Uses the picture's own channel count, so the same reader serves the one-channel and
    // three-channel pictures in these tests.
    return anImage.getData()[y * anImage.getStep() + anImage.getChannelNum() * x + c];
}

bool samePixel(const VnImage& a, int ax, int ay, const VnImage& b, int bx, int by)
{
    // Compares only the first three channels, which is all the colour pictures here hold.
    for (int c = 0; c < 3; ++c)
        if (at(a, ax, ay, c) != at(b, bx, by, c))
            return false;
    return true;
}

bool samePicture(const VnImage& a, const VnImage& b)
{
    // Size and channel count must agree before any pixel is compared.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getChannelNum() != b.getChannelNum())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!samePixel(a, x, y, b, x, y))
                return false;
    return true;
}

std::unique_ptr<VnImage> compose(const std::vector<const VnImage*>& aSeries, int aWindow, int aSmoothness,
                                 SfEdfCreator** aKeep = nullptr)
{
    // The static keeps the creator alive after the call, so a pointer handed back through aKeep
    // can still be read for its transforms. The next call to compose destroys it, which makes any
    // earlier pointer dangle.
    static std::unique_ptr<SfEdfCreator> kept;
    kept = std::make_unique<SfEdfCreator>(aWindow, aSmoothness);
    for (const VnImage* image : aSeries)
        kept->addImage(image);
    // The result belongs to the caller. The creator that made it stays in kept.
    std::unique_ptr<VnImage> result(kept->createEdf());
    if (aKeep)
        *aKeep = kept.get();
    return result;
}

// The deviation of a window worked out the long way: the squared distances of the values from
// the window's sum, then the largest whole v with (v n^2)^2 <= that sum / n^2.
int referenceFocus(const std::vector<int>& aPlane, int aWidth, int aX, int aY, int aN)
{
    long long sum = 0;
    for (int y = aY; y < aY + aN; ++y)
        for (int x = aX; x < aX + aN; ++x)
            sum += aPlane[size_t(y * aWidth + x)];
    // With area = n^2, each d equals n^2 (value - mean). The divided spread is therefore n^4 times
    // the population variance, and the loop below finds the floor of the standard deviation. For
    // example, a window of variance 100 yields 10, and a one-pixel window always yields 0.
    const long long area = (long long)aN * aN;
    long long spread = 0;
    for (int y = aY; y < aY + aN; ++y)
        for (int x = aX; x < aX + aN; ++x) {
            const long long d = area * aPlane[size_t(y * aWidth + x)] - sum;
            spread += d * d;
        }
    spread /= area;
    int v = 0;
    while ((v + 1) * area * (v + 1) * area <= spread)
        ++v;
    return v;
}

TEST(EdfFocusValue, MatchesTheDeviationOfEveryWindow)
{
    const int w = 41, h = 29;
    std::mt19937 random(7);
    // A ramp, noise and a plateau of 255 beside a checkerboard of 0 and 255, so small and the largest
    // spreads both occur; rows padded to a step of their own.
    const int step = w + 3;
    std::vector<int> plane(size_t(w * h));
    std::vector<uchar> padded(size_t(step * h), 99);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Columns 0 .. 9 are a plateau of 255, columns 10 .. 19 a deterministic ramp, and the
            // rest random. Rows 21 .. 28 of columns 0 .. 13 are then overwritten with the
            // checkerboard.
            int v = x < 10 ? 255 : (x < 20 ? (x * 13 + y * 7) % 256 : int(random() % 256));
            if (y > 20 && x < 14)
                v = (x + y) % 2 ? 255 : 0;
            plane[size_t(y * w + x)] = v;
            padded[size_t(y * step + x)] = uchar(v);
        }
    // Window sizes from one pixel, where every value is 0, up to 19, which spans the checkerboard
    // and the noise together.
    for (const int n : {1, 3, 7, 19}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> values;
        SfEdfComposer::focusValues(padded.data(), step, w, h, n, values);
        // The grid holds (w - n) x (h - n) values; for n = 7 that is 34 x 22.
        ASSERT_EQ(values.size(), size_t((w - n) * (h - n)));
        for (int y = 0; y < h - n; ++y)
            for (int x = 0; x < w - n; ++x)
                ASSERT_EQ(values[size_t(y * (w - n) + x)], referenceFocus(plane, w, x, y, n)) << x << "," << y;
    }
    // Prefilled with two entries to show that focusValues clears the vector when no window fits;
    // with n = h, h - n is 0.
    std::vector<unsigned char> none{1, 2};
    SfEdfComposer::focusValues(padded.data(), step, w, h, h, none);
    EXPECT_TRUE(none.empty()) << "no window fits";
}

TEST(EdfLightness, IsTheLightnessOfTheImageLibrarysConversion)
{
    // Every grey, the corners of the colour cube, and colours on a grid and at random, whose
    // luminance lands anywhere, steps between two lightness bytes included.
    std::vector<std::array<int, 3>> colours;
    for (int v = 0; v < 256; ++v)
        colours.push_back({v, v, v});
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
                colours.push_back({r, g, b});
    std::mt19937 random(17);
    for (int i = 0; i < 40000; ++i)
        colours.push_back({int(random() % 256), int(random() % 256), int(random() % 256)});
    // 256 greys, plus 18^3 = 5832 grid colours, plus 40000 random colours, come to 46088. That
    // fills 181 rows of 256, and the last 248 cells are padded with channel 0 at 255.
    const int w = 256, h = int(colours.size() + w - 1) / w;
    colours.resize(size_t(w * h), {255, 0, 0});
    VnImage image = picture(w, h, [&](int x, int y, int c) { return colours[size_t(y * w + x)][size_t(c)]; });
    std::vector<unsigned char> plane(size_t(w * h));
    // The lightness must be taken before the next line converts the picture in place, because
    // afterwards channel 0 holds L.
    SfEdfComposer::lightness(image, plane.data());
    ASSERT_EQ(VnRastrel::getInstance()->RGBtoLUV(&image), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(plane[size_t(y * w + x)], at(image, x, y, 0)) << x << "," << y;
}

TEST(EdfComposition, SeriesWithoutSharperPicturesGiveTheFirst)
{
    const VnImage first = noise(23, 17, 1);
    // A blurred copy has lower deviation everywhere, so it never beats the first picture.
    const VnImage blurred = [&] {
        VnImage copy = first;
        VnRastrel::getInstance()->blur(&copy, 5);
        return copy;
    }();
    const VnImage tall = noise(6, 30, 2);
    VnImage tallBlurred = tall;
    VnRastrel::getInstance()->blur(&tallBlurred, 5);
    struct Case
    {
        const char* name;
        std::vector<const VnImage*> series;
        int window;
    } cases[] = {
        {"one picture", {&first}, 7},
        {"three identical", {&first, &first, &first}, 7},
        {"then a blurred copy", {&first, &blurred}, 3},
        {"window below 1 counts as 1: every value ties", {&blurred, &first}, 0},
        {"pictures no wider than the window", {&blurred, &first}, 23},
        {"tall pictures narrower than the window", {&tallBlurred, &tall}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<VnImage> result = compose(c.series, c.window, 1);
        ASSERT_TRUE(result);
        EXPECT_TRUE(samePicture(*result, *c.series.front()));
    }
}

TEST(EdfComposition, SharperWindowsWinOnlyWhereTheWindowFits)
{
    const int w = 30, h = 22;
    // The flat picture's focus is 0 in every window; the noise's is positive wherever a window
    // fits.
    const VnImage dull = flat(w, h, 90);
    const VnImage sharp = noise(w, h, 3);
    struct Case
    {
        int window;
    } cases[] = {{3}, {7}, {19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        SfEdfCreator* creator = nullptr;
        // Smoothness 0 leaves the hard selection unblended, so every pixel must come whole from
        // one of the two pictures.
        const std::unique_ptr<VnImage> result = compose({&dull, &sharp}, c.window, 0, &creator);
        ASSERT_TRUE(result);
        // The flat picture carries no shape: its pair is not displaced.
        ASSERT_EQ(creator->transforms().size(), 1);
        EXPECT_EQ(creator->transforms()[0].dx, 0.0);
        EXPECT_EQ(creator->transforms()[0].dy, 0.0);
        EXPECT_EQ(creator->transforms()[0].scale, 1.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The selection grid covers only x < w - window and y < h - window, matching
                // focusValues' grid; beyond it the first picture is kept.
                const bool fits = x < w - c.window && y < h - c.window;
                ASSERT_TRUE(samePixel(*result, x, y, fits ? sharp : dull, x, y)) << x << "," << y;
            }
    }
}

TEST(EdfComposition, SmoothnessZeroSelectsWholePixelsAndABlurBlends)
{
    const int w = 36, h = 28;
    // One scene, sharp on the left half in the first picture and on the right half in the second.
    const VnImage sharp = noise(w, h, 5);
    VnImage blurred = sharp;
    // A 7-pixel blur, strong enough that the untouched half loses to the sharp half in every 3 x 3
    // window.
    VnRastrel::getInstance()->blur(&blurred, 7);
    const VnImage first =
        picture(w, h, [&](int x, int y, int c) { return x < w / 2 ? at(sharp, x, y, c) : at(blurred, x, y, c); });
    const VnImage second =
        picture(w, h, [&](int x, int y, int c) { return x < w / 2 ? at(blurred, x, y, c) : at(sharp, x, y, c); });
    // Counts pixels that match neither picture: index 0 for smoothness 0, index 1 for smoothness
    // 2.
    int blended[2] = {0, 0};
    for (const int smoothness : {0, 2}) {
        SCOPED_TRACE(smoothness);
        // Composed in register: the selection alone is under test.
        SfEdfComposer composer;
        composer.setParameters(3, smoothness);
        // The first flag starts a new composition, as RefusesPicturesThatDoNotFitTheFirst shows by
        // refusing a picture when it is not set.
        ASSERT_TRUE(composer.updateEdf(&first, true, false));
        ASSERT_TRUE(composer.updateEdf(&second, false, true));
        const std::unique_ptr<VnImage> result(composer.copyResult());
        ASSERT_TRUE(result);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!samePixel(*result, x, y, first, x, y) && !samePixel(*result, x, y, second, x, y))
                    ++blended[smoothness ? 1 : 0];
        // Deep inside each half the sharper picture wins outright.
        EXPECT_TRUE(samePixel(*result, 3, 10, first, 3, 10));
        // x = 28 lies in the right half (18 .. 35), and its 3 x 3 window still fits, since 28 <
        // 33.
        EXPECT_TRUE(samePixel(*result, w - 8, 10, second, w - 8, 10));
    }
    EXPECT_EQ(blended[0], 0);
    EXPECT_GT(blended[1], 0) << "the softened mask mixes the two along the seam";
}

TEST(EdfComposition, BlendRoundsLikeTheImageLibrary)
{
    // A blurred mask gives partial weights: the result must match Rastrel's alpha blend of the
    // same mask, which the rest of the system draws with.
    const int w = 24, h = 18;
    // The flat picture has focus 0 everywhere, so the mask picks the second picture wherever its
    // window has any spread.
    const VnImage first = flat(w, h, 40);
    const VnImage second =
        picture(w, h, [&](int x, int y, int c) { return x > 12 ? ((x + y + c) % 2) * 200 + 20 : 40; });
    const std::unique_ptr<VnImage> result = compose({&first, &second}, 3, 1);
    ASSERT_TRUE(result);
    // The hard selection (focus strictly above the flat picture's 0), blurred 3 x 3, then blended.
    VnImage mask(w, h, 1, nullptr, 4);
    VnImage luvImage = second;
    VnRastrel::getInstance()->RGBtoLUV(&luvImage);
    std::vector<unsigned char> values;
    std::vector<unsigned char> lightness(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lightness[size_t(y * w + x)] = uchar(at(luvImage, x, y, 0));
    // The lightness plane is packed, so its row step is simply w.
    SfEdfComposer::focusValues(lightness.data(), w, w, h, 3, values);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.getData()[y * mask.getStep() + x] =
                (x < w - 3 && y < h - 3 && values[size_t(y * (w - 3) + x)] > 0) ? 255 : 0;
    // The 3 x 3 blur turns the hard mask's edges into partial weights; these are what the rounding
    // comparison exercises.
    VnRastrel::getInstance()->blur(&mask, 3);
    VnImage overlay(w, h, 4, nullptr, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool fits = x < w - 3 && y < h - 3;
            for (int c = 0; c < 3; ++c)
                overlay.getData()[y * overlay.getStep() + 4 * x + c] = uchar(at(second, x, y, c));
            // Outside the fit region the alpha is forced to 0 even where the blur spread the mask.
            // In that region the composer must leave the first picture untouched.
            overlay.getData()[y * overlay.getStep() + 4 * x + 3] = fits ? mask.getData()[y * mask.getStep() + x] : 0;
        }
    VnImage expected = first;
    // AlphaOver draws the second picture over a copy of the first with the mask as alpha. This is
    // the exact result the composer must reproduce, byte for byte.
    ASSERT_EQ(VnRastrel::getInstance()->alphaCombine(&expected, &overlay, VnRastrel::AlphaOver), 0);
    EXPECT_TRUE(samePicture(*result, expected));
}

TEST(EdfAlignment, FindsTheShiftOfTheContent)
{
    struct Case
    {
        const char* name;
        int w, h, dx, dy;
    } cases[] = {
        {"multiple of 4", 64, 48, 3, -2},
        {"width and height no multiple of 4", 67, 51, -4, 3},
        {"no shift", 43, 38, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 20-pixel margin lets both crops read 10 pixels beyond their frame on every side,
        // which covers the shifts of up to 4 used here.
        const VnImage base = noise(c.w + 20, c.h + 20, 11);
        VnImage smooth = base;
        // Blurred so the match has a smooth peak rather than a single correlated pixel.
        VnRastrel::getInstance()->blur(&smooth, 3);
        // The previous picture's content at (x, y) lies in the current one at (x + dx, y + dy).
        const VnImage previous =
            picture(c.w, c.h, [&](int x, int y, int ch) { return at(smooth, x + 10, y + 10, ch); });
        // Shifted by -dx, -dy, so previous(x, y) equals current(x + dx, y + dy). For dx = 3,
        // previous(0, 0) and current(3, 0) both read smooth(10, ·).
        const VnImage current =
            picture(c.w, c.h, [&](int x, int y, int ch) { return at(smooth, x + 10 - c.dx, y + 10 - c.dy, ch); });
        SfEdfComposer composer;
        composer.findTransform(&previous, &current);
        ASSERT_EQ(composer.transforms().size(), 1);
        EXPECT_EQ(composer.transforms()[0].dx, c.dx);
        EXPECT_EQ(composer.transforms()[0].dy, c.dy);
        EXPECT_EQ(composer.transforms()[0].scale, 1.0);
    }
}

TEST(EdfAlignment, GivesUpWithoutAnEntry)
{
    const VnImage picture1 = noise(40, 32, 2), picture2 = noise(40, 32, 4);
    const VnImage tiny = noise(3, 3, 2), smaller = noise(20, 16, 2);
    // Already set, so the search stops before trying any candidate.
    std::atomic<bool> stop{true};
    struct Case
    {
        const char* name;
        const VnImage* previous;
        const VnImage* current;
        const std::atomic<bool>* breakFlag;
    } cases[] = {
        {"a break before the first candidate", &picture1, &picture2, &stop},
        {"a missing picture", &picture1, nullptr, nullptr},
        {"too small to hold a template", &tiny, &tiny, nullptr},
        {"the current picture smaller than the previous", &picture1, &smaller, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SfEdfComposer composer;
        // A null flag means no break is ever requested.
        composer.setBreakFlag(c.breakFlag);
        composer.findTransform(c.previous, c.current);
        EXPECT_TRUE(composer.transforms().isEmpty());
    }
}

TEST(EdfComposition, ABreakEndsTheStepWithoutComposing)
{
    const VnImage first = flat(20, 16, 50), second = noise(20, 16, 9);
    std::atomic<bool> stop{false};
    SfEdfComposer composer;
    composer.setParameters(3, 0);
    composer.setBreakFlag(&stop);
    // Only the second picture's restoration runs after the break; the first step completes
    // normally.
    ASSERT_TRUE(composer.imageRestoration(&first, true));
    ASSERT_TRUE(composer.updateEdf(&first, true, false));
    stop = true;
    ASSERT_TRUE(composer.imageRestoration(&second, false));
    EXPECT_TRUE(composer.transforms().isEmpty()) << "the sweep gave up";
    // After the break the step reports failure, and the composition keeps only the first picture.
    EXPECT_FALSE(composer.updateEdf(&second, false, true));
    const std::unique_ptr<VnImage> result(composer.copyResult());
    ASSERT_TRUE(result);
    EXPECT_TRUE(samePicture(*result, first));
}

TEST(EdfComposition, RefusesPicturesThatDoNotFitTheFirst)
{
    const VnImage first = noise(20, 16, 1), wider = noise(24, 16, 2);
    SfEdfComposer composer;
    EXPECT_FALSE(composer.updateEdf(nullptr, true, false));
    EXPECT_FALSE(composer.updateEdf(&first, false, false)) << "nothing started yet";
    ASSERT_TRUE(composer.updateEdf(&first, true, false));
    // A picture of a different width from the first is refused, and the result stays as it was.
    EXPECT_FALSE(composer.updateEdf(&wider, false, false));
    const std::unique_ptr<VnImage> result(composer.copyResult());
    EXPECT_TRUE(samePicture(*result, first));
}

TEST(EdfCreator, EmptyStackerAndReset)
{
    SfEdfCreator creator(3, 1);
    // An empty stacker yields a null result rather than an empty picture.
    EXPECT_EQ(creator.createEdf(), nullptr);
    const VnImage slice = noise(16, 12, 1);
    creator.addImage(&slice);
    std::unique_ptr<VnImage> result(creator.createEdf());
    ASSERT_TRUE(result);
    // The reset must clear both the slice count and the stored result.
    creator.reset();
    EXPECT_EQ(creator.imageCount(), 0);
    EXPECT_EQ(creator.createEdf(), nullptr);
    EXPECT_EQ(creator.copyResult(), nullptr);
}

TEST(EdfCreator, GreySlicesComposeAsColour)
{
    const VnImage grey = picture(
        16, 12, [](int x, int y, int) { return (x * 31 + y * 17) % 256; }, 1);
    SfEdfCreator creator(3, 1);
    creator.addImage(&grey);
    const std::unique_ptr<VnImage> result(creator.createEdf());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getChannelNum(), 3);
    EXPECT_EQ(at(*result, 5, 4, 0), at(grey, 5, 4, 0));
    // Channels 0 and 2 both carry the grey value, so the slice was spread to three equal channels.
    EXPECT_EQ(at(*result, 5, 4, 2), at(grey, 5, 4, 0));
}

// --- A focus series of the device world's tissue ---------------------------------------------------

using EdfTest::Series;
using EdfTest::tissueSeries;

double meanError(const VnImage& anImage, const VnImage& aTruth, int aBorder)
{
    // The mean absolute difference per channel, leaving out aBorder pixels on each side, where the
    // windows do not fit.
    double sum = 0.0;
    long count = 0;
    for (int y = aBorder; y < anImage.getHeight() - aBorder; ++y)
        for (int x = aBorder; x < anImage.getWidth() - aBorder; ++x)
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(at(anImage, x, y, c) - at(aTruth, x, y, c));
                ++count;
            }
    return sum / double(count);
}

TEST(EdfGroundTruth, TissueSeriesComposesCloseToItsSharpRendering)
{
    // The border is the window size plus a 6-pixel margin, 13 pixels in all.
    const int w = 200, h = 152, window = 7, border = window + 6;
    // The bound: a third of the error of the best single slice of the series in register.
    double bestSlice = 1e9;
    // The bound comes from the series in register, so the shifted case must meet the same bound
    // despite its misalignment.
    const Series inRegister = tissueSeries(w, h, 5, {});
    for (const VnImage& slice : inRegister.slices)
        bestSlice = std::min(bestSlice, meanError(slice, inRegister.sharp, border));
    struct Case
    {
        const char* name;
        std::vector<QPoint> shifts;
    } cases[] = {
        {"slices in register", {}},
        {"slices shifted by a few pixels", {QPoint(0, 0), QPoint(3, -2), QPoint(-2, 4), QPoint(5, 1), QPoint(1, -3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Series series = tissueSeries(w, h, 5, c.shifts);
        std::vector<const VnImage*> slices;
        for (const VnImage& slice : series.slices)
            slices.push_back(&slice);
        SfEdfCreator* creator = nullptr;
        const std::unique_ptr<VnImage> result = compose(slices, window, 1, &creator);
        ASSERT_TRUE(result);
        // Five slices give four consecutive pairs, hence four transforms.
        ASSERT_EQ(creator->transforms().size(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // Each transform is the difference between consecutive shifts. From slice 1 to slice 2
            // this is (-2, 4) - (3, -2) = (-5, 6).
            const QPoint step = c.shifts.empty() ? QPoint() : c.shifts[size_t(i + 1)] - c.shifts[size_t(i)];
            EXPECT_EQ(creator->transforms()[i].dx, step.x());
            EXPECT_EQ(creator->transforms()[i].dy, step.y());
            EXPECT_EQ(creator->transforms()[i].scale, 1.0);
        }
        const double composed = meanError(*result, series.sharp, border);
        EXPECT_LE(composed, bestSlice / 3.0) << "composed " << composed << ", best slice " << bestSlice;
    }
}

TEST(EdfGroundTruth, RedStaysRed)
{
    // A pure red series whose sharpness moves across it: red in the document's byte order (blue,
    // green, red) must come out red, whatever picture each pixel comes from.
    const int w = 40, h = 30;
    std::vector<VnImage> slices;
    for (int i = 0; i < 3; ++i)
        slices.push_back(picture(w, h, [&](int x, int y, int c) {
            // Slice i is sharp in columns 13 i .. 13 i + 12; column 39 is sharp in no slice.
            const bool sharp = x / 13 == i;
            // The sharp parts alternate 255 and 60, the soft parts are 160, and blue and green are
            // always 0.
            const int red = sharp ? ((x * 7 + y * 11) % 2 ? 255 : 60) : 160;
            return c == 2 ? red : 0;
        }));
    const std::unique_ptr<VnImage> result = compose({&slices[0], &slices[1], &slices[2]}, 3, 2);
    ASSERT_TRUE(result);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(at(*result, x, y, 0), 0);
            ASSERT_EQ(at(*result, x, y, 1), 0);
            // Any blend of 60, 160 and 255 is at least 60, so a smaller red, or any blue or green,
            // would mean the channels were mixed.
            ASSERT_GE(at(*result, x, y, 2), 60);
        }
}

} // namespace EdfComposerTest
