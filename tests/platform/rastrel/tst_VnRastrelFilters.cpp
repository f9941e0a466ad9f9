// Grey and HLS conversions, neighbourhood filters and morphology: each operation against a plain
// per-pixel rule worked out here, on small images of random bytes.
#include "RastrelTestImages.h"
#include "VnRastrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace RastrelTest;

namespace RastrelFilterTest {

VnRastrel* lib()
{
    return VnRastrel::getInstance(nullptr);
}

Bytes randomBytes(size_t aCount, unsigned aSeed)
{
    std::mt19937 random(aSeed);
    Bytes out(aCount);
    for (uchar& b : out)
        b = uchar(random());
    return out;
}

// A packed image: width, height, channels and its bytes.
struct Plane
{
    int w, h, ch;
    Bytes px;
    int at(int anX, int aY, int aC) const { return px[size_t((aY * w + anX) * ch + aC)]; }
};

Plane planeOf(const VnImage& anImage)
{
    return {anImage.getWidth(), anImage.getHeight(), anImage.getChannelNum(), bytesOf(anImage)};
}

// Every output value from the aSize x aSize window of its pixel (an even size reaches aSize / 2
// left and up); aClip leaves out positions outside the image, otherwise they are replicated.
template <typename Reduce> Plane window(const Plane& aPlane, int aSize, bool aClip, Reduce aReduce)
{
    Plane out = aPlane;
    const int left = aSize / 2;
    for (int y = 0; y < aPlane.h; ++y)
        for (int x = 0; x < aPlane.w; ++x)
            for (int c = 0; c < aPlane.ch; ++c) {
                std::vector<int> values;
                for (int dy = 0; dy < aSize; ++dy)
                    for (int dx = 0; dx < aSize; ++dx) {
                        int xx = x - left + dx, yy = y - left + dy;
                        if (aClip && (xx < 0 || yy < 0 || xx >= aPlane.w || yy >= aPlane.h))
                            continue;
                        xx = std::clamp(xx, 0, aPlane.w - 1);
                        yy = std::clamp(yy, 0, aPlane.h - 1);
                        values.push_back(aPlane.at(xx, yy, c));
                    }
                out.px[size_t((y * aPlane.w + x) * aPlane.ch + c)] = uchar(aReduce(values, aPlane.at(x, y, c)));
            }
    return out;
}

// The mean with replicated borders, rounded half up.
int meanOf(const std::vector<int>& aValues)
{
    long sum = 0;
    for (int v : aValues)
        sum += v;
    const long n = long(aValues.size());
    return int((2 * sum + n) / (2 * n));
}

Plane boxMean(const Plane& aPlane, int aSize)
{
    return window(aPlane, aSize, false, [](const std::vector<int>& v, int) { return meanOf(v); });
}

Plane extreme(const Plane& aPlane, int aSize, bool aMax)
{
    return window(aPlane, aSize, true, [aMax](const std::vector<int>& v, int) {
        return aMax ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end());
    });
}

// aCount 3 x 3 passes: minimum for a positive count, maximum for a negative one.
Plane passes(Plane aPlane, int aCount)
{
    for (int i = 0; i < std::abs(aCount); ++i)
        aPlane = extreme(aPlane, 3, aCount < 0);
    return aPlane;
}

// The adaptive threshold of aPlane, given the means of its windows (boxMean).
Plane adaptive(const Plane& aPlane, const Plane& aMeans, double aMin)
{
    Plane out = aPlane;
    for (size_t i = 0; i < out.px.size(); ++i)
        out.px[i] = aPlane.px[i] - aMeans.px[i] > aMin ? 255 : 0;
    return out;
}

} // namespace RastrelFilterTest

using namespace RastrelFilterTest;

TEST(VnRastrelGrey, GreyIsTheYOfYUV)
{
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // Enough random colours to meet every rounding case of the weights many times.
        VnImage colour = makeImage(97, 61, channels, randomBytes(size_t(97 * 61 * channels), 11));
        VnImage yuv = colour;
        ASSERT_EQ(lib()->RGBtoYUV(&yuv), 0);
        VnImage y(97, 61, 1);
        ASSERT_EQ(lib()->copyChannel(&yuv, 0, &y, 0), 0);

        VnImage grey(97, 61, 1);
        ASSERT_EQ(lib()->RGBtoGrayscale(&colour, &grey), 0);
        EXPECT_EQ(bytesOf(grey), bytesOf(y));

        // In place the image becomes grey and keeps its region of interest.
        VnImage inPlace = colour;
        inPlace.setQRoi(QRect(3, 4, 10, 5));
        ASSERT_EQ(lib()->RGBtoGrayscale(&inPlace), 0);
        EXPECT_EQ(inPlace.getChannelNum(), 1);
        EXPECT_EQ(inPlace.getQRoi(), QRect(3, 4, 10, 5));
        EXPECT_EQ(bytesOf(inPlace), bytesOf(y));
    }
}

// The grey of anImage (3 or 4 channels) against the Y of its YUV: the first pixel that differs as
// "x,y: grey g, Y v", or an empty string.
std::string firstGreyMismatch(const VnImage& anImage)
{
    const int w = anImage.getWidth(), h = anImage.getHeight(), channels = anImage.getChannelNum();
    VnImage yuv = anImage;
    VnImage grey(w, h, 1);
    if (lib()->RGBtoYUV(&yuv) != 0 || lib()->RGBtoGrayscale(const_cast<VnImage*>(&anImage), &grey) != 0)
        return "conversion failed";
    for (int y = 0; y < h; ++y) {
        const uchar* g = grey.getData() + qsizetype(y) * grey.getStep();
        const uchar* v = yuv.getData() + qsizetype(y) * yuv.getStep();
        for (int x = 0; x < w; ++x)
            if (g[x] != v[channels * x])
                return std::to_string(x) + "," + std::to_string(y) + ": grey " + std::to_string(g[x]) + ", Y " +
                       std::to_string(v[channels * x]);
    }
    return {};
}

TEST(VnRastrelGrey, EveryColourIsTheYOfYUV)
{
    // All 2^24 colours, each rounding case once; the odd width sends the row ends through the
    // narrower loops too.
    constexpr int kWidth = 4097, kHeight = 4096;
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        VnImage colour(kWidth, kHeight, channels, nullptr, 4);
        ASSERT_FALSE(colour.isNull());
        quint32 rgb = 0;
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = colour.getData() + qsizetype(y) * colour.getStep();
            for (int x = 0; x < kWidth; ++x, ++rgb, row += channels) {
                row[0] = uchar(rgb >> 16);
                row[1] = uchar(rgb >> 8);
                row[2] = uchar(rgb);
                if (channels == 4)
                    row[3] = uchar(rgb * 7);
            }
        }
        EXPECT_EQ(firstGreyMismatch(colour), "");
    }
}

TEST(VnRastrelGrey, EveryRowWidthIsTheYOfYUV)
{
    // Widths around the wide loops' steps: each row end is met by every loop.
    for (int channels : {3, 4}) {
        for (int width = 1; width <= 52; ++width) {
            SCOPED_TRACE(testing::Message() << channels << " channels, width " << width);
            EXPECT_EQ(firstGreyMismatch(
                          makeImage(width, 2, channels, randomBytes(size_t(width * 2 * channels), unsigned(width)))),
                      "");
        }
    }
}

TEST(VnRastrelColour, HLSInBytes)
{
    const struct Case
    {
        Bytes rgb, hls;
    } cases[] = {
        {{255, 0, 0}, {0, 128, 255}},      {{0, 255, 0}, {85, 128, 255}}, {{0, 0, 255}, {171, 128, 255}},
        {{255, 255, 255}, {0, 255, 0}},    {{0, 0, 0}, {0, 0, 0}},        {{128, 64, 32}, {14, 80, 153}},
        {{10, 200, 100}, {106, 105, 231}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
        VnImage image = makeImage(1, 1, 3, c.rgb);
        ASSERT_EQ(lib()->RGBtoHLS(&image), 0);
        EXPECT_EQ(bytesOf(image), c.hls);
        ASSERT_EQ(lib()->HLStoRGB(&image), 0);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(bytesOf(image)[size_t(ch)], c.rgb[size_t(ch)], 8) << "back to RGB, channel " << ch;

        // A fourth channel is carried along both ways.
        Bytes withAlpha = c.rgb;
        withAlpha.push_back(77);
        VnImage rgba = makeImage(1, 1, 4, withAlpha);
        VnImage hls(1, 1, 4);
        ASSERT_EQ(lib()->RGBtoHLS(&rgba, &hls), 0);
        EXPECT_EQ(bytesOf(hls), (Bytes{c.hls[0], c.hls[1], c.hls[2], 77}));
        ASSERT_EQ(lib()->HLStoRGB(&hls), 0);
        EXPECT_EQ(bytesOf(hls)[3], 77);
    }
}

TEST(VnRastrelColour, HSVInBytesWithAFullTurnOf256)
{
    const struct Case
    {
        Bytes rgb, hsv;
    } cases[] = {
        {{255, 0, 0}, {0, 255, 255}},    {{0, 255, 0}, {85, 255, 255}}, {{0, 0, 255}, {171, 255, 255}},
        {{255, 255, 255}, {0, 0, 255}},  {{0, 0, 0}, {0, 0, 0}},        {{128, 64, 32}, {14, 191, 128}},
        {{255, 0, 64}, {245, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
        VnImage image = makeImage(1, 1, 3, c.rgb);
        ASSERT_EQ(lib()->RGBtoHSV(&image), 0);
        EXPECT_EQ(bytesOf(image), c.hsv);

        Bytes withAlpha = c.rgb;
        withAlpha.push_back(77);
        const VnImage rgba = makeImage(1, 1, 4, withAlpha);
        VnImage hsv(1, 1, 4);
        ASSERT_EQ(lib()->RGBtoHSV(const_cast<VnImage*>(&rgba), &hsv), 0);
        EXPECT_EQ(bytesOf(hsv), (Bytes{c.hsv[0], c.hsv[1], c.hsv[2], 77}));
    }
    VnImage grey(1, 1, 1);
    EXPECT_EQ(lib()->RGBtoHSV(&grey), VnRastrel::StsChannelMismatch);
}

TEST(VnRastrelFilters, ThresholdKeepsBothBoundsPerChannel)
{
    const int low[] = {10, 0, 100};
    const int high[] = {20, 255, 99};
    const struct Case
    {
        int channels;
        Bytes in, out;
    } cases[] = {
        // Grey: entry 0 only, both bounds inclusive.
        {1, {0, 9, 10, 20, 21, 255}, {0, 0, 255, 255, 0, 0}},
        // Colour: each channel by its own bounds; a high bound below the low one selects nothing.
        {3, {10, 0, 100, 21, 255, 99}, {255, 255, 0, 0, 255, 0}},
        // Alpha passes unchanged.
        {4, {15, 7, 200, 33, 9, 7, 7, 200}, {255, 255, 0, 33, 0, 255, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const int width = int(c.in.size()) / c.channels;
        VnImage image = makeImage(width, 1, c.channels, c.in);
        ASSERT_EQ(lib()->treshold(&image, low, high), 0);
        EXPECT_EQ(bytesOf(image), c.out);
    }
    VnImage image = makeImage(2, 1, 1, {1, 2});
    EXPECT_EQ(lib()->treshold(&image, nullptr, high), VnRastrel::StsBadArgument);
    EXPECT_EQ(bytesOf(image), (Bytes{1, 2}));
}

TEST(VnRastrelFilters, ThresholdOfLongRowsMatchesSinglePixels)
{
    // Rows long enough to be worked in blocks, with a remainder, into another image's region;
    // bounds beyond a byte are clamped, and a range wholly above the bytes selects nothing.
    const int low[] = {-5, 40, 300};
    const int high[] = {70, 400, 400};
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        Bytes in;
        for (int i = 0; i < 35 * channels; ++i)
            in.push_back(uchar(i * 37 % 256));
        const VnImage source = makeImage(35, 1, channels, in);
        VnImage target = makeImage(37, 2, channels, Bytes(size_t(37 * 2 * channels), 9));
        target.setQRoi(QRect(2, 1, 35, 1));
        ASSERT_EQ(lib()->treshold(const_cast<VnImage*>(&source), low, high, &target), 0);
        Bytes expected;
        for (int x = 0; x < 35; ++x) {
            VnImage pixel =
                makeImage(1, 1, channels, Bytes(in.begin() + x * channels, in.begin() + (x + 1) * channels));
            ASSERT_EQ(lib()->treshold(&pixel, low, high), 0);
            const Bytes one = bytesOf(pixel);
            expected.insert(expected.end(), one.begin(), one.end());
            if (channels >= 3) {
                EXPECT_EQ(one[2], 0) << "a range above every byte";
            }
        }
        EXPECT_EQ(bytesOf(target, QRect(2, 1, 35, 1)), expected);
        EXPECT_EQ(bytesOf(target, QRect(0, 0, 37, 1)), Bytes(size_t(37 * channels), 9)) << "outside the region";
        EXPECT_EQ(bytesOf(target, QRect(0, 1, 2, 1)), Bytes(size_t(2 * channels), 9)) << "outside the region";
    }
}

TEST(VnRastrelFilters, AutomaticThresholdSplitsEachChannelAtOtsusLevel)
{
    // Two clusters per channel, the second channel's the other way round.
    VnImage image = makeImage(4, 1, 3, {10, 200, 50, 12, 210, 52, 200, 11, 180, 205, 12, 185});
    int levels[3] = {-1, -1, -1};
    ASSERT_EQ(lib()->tresholdAuto(&image, levels), 0);
    EXPECT_EQ(bytesOf(image), (Bytes{0, 255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 255}));
    EXPECT_TRUE(levels[0] >= 12 && levels[0] < 200) << levels[0];
    EXPECT_TRUE(levels[1] >= 12 && levels[1] < 200) << levels[1];
    EXPECT_TRUE(levels[2] >= 52 && levels[2] < 180) << levels[2];

    // Into another image, levels not wanted: the source stays and alpha is copied.
    const VnImage rgba = makeImage(2, 1, 4, {10, 10, 10, 7, 200, 200, 200, 9});
    VnImage out(2, 1, 4);
    ASSERT_EQ(lib()->tresholdAuto(const_cast<VnImage*>(&rgba), nullptr, &out), 0);
    EXPECT_EQ(bytesOf(out), (Bytes{0, 0, 0, 7, 255, 255, 255, 9}));
    EXPECT_EQ(bytesOf(rgba), (Bytes{10, 10, 10, 7, 200, 200, 200, 9}));

    // Grey, in place: only the region is split, at its own level, reported for every channel.
    VnImage grey = makeImage(4, 2, 1, {100, 10, 200, 100, 100, 12, 210, 100});
    grey.setQRoi(QRect(1, 0, 2, 2));
    ASSERT_EQ(lib()->tresholdAuto(&grey, levels), 0);
    EXPECT_EQ(bytesOf(grey), (Bytes{100, 0, 255, 100, 100, 0, 255, 100}));
    EXPECT_TRUE(levels[0] >= 12 && levels[0] < 200) << levels[0];
    EXPECT_EQ(levels[1], levels[0]);
    EXPECT_EQ(levels[2], levels[0]);
}

TEST(VnRastrelFilters, LogicResultReplacesTheSecondOperand)
{
    const struct Case
    {
        bool isOr;
        Bytes result;
    } cases[] = {{true, {0xFF, 0xFF}}, {false, {0x0F, 0x00}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isOr ? "or" : "and");
        const VnImage first = makeImage(2, 1, 1, {0x0F, 0xF0});
        VnImage second = makeImage(2, 1, 1, {0xFF, 0x0F});
        const int status = c.isOr ? lib()->orLgc(&first, &second) : lib()->andLgc(&first, &second);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(bytesOf(second), c.result);
        EXPECT_EQ(bytesOf(first), (Bytes{0x0F, 0xF0}));

        // Regions of different sizes are refused and nothing is written.
        VnImage other = makeImage(1, 2, 1, {1, 2});
        const int refused = c.isOr ? lib()->orLgc(&first, &other) : lib()->andLgc(&first, &other);
        EXPECT_EQ(refused, VnRastrel::StsSizeMismatch);
        EXPECT_EQ(bytesOf(other), (Bytes{1, 2}));
    }
}

TEST(VnRastrelFilters, BlurIsTheReplicatedBoxMeanRoundedHalfUp)
{
    for (int channels : {1, 3}) {
        const Plane source{23, 17, channels, randomBytes(size_t(23 * 17 * channels), unsigned(channels))};
        for (int size = -1; size <= 17; ++size) {
            SCOPED_TRACE(testing::Message() << channels << " channels, size " << size);
            VnImage image = makeImage(source.w, source.h, channels, source.px);
            ASSERT_EQ(lib()->blur(&image, size), 0);
            EXPECT_EQ(bytesOf(image), size <= 1 ? source.px : boxMean(source, size).px);
        }
    }
}

TEST(VnRastrelFilters, MaximumAndMorphologyTakeOnlyPixelsInside)
{
    const Plane source{11, 7, 3, randomBytes(11 * 7 * 3, 5)};
    const VnImage original = makeImage(source.w, source.h, 3, source.px);
    for (int size = 1; size <= 6; ++size) {
        SCOPED_TRACE(testing::Message() << "maximum of " << size);
        VnImage image = original;
        ASSERT_EQ(lib()->maxFilter(&image, size), 0);
        EXPECT_EQ(bytesOf(image), size <= 1 ? source.px : extreme(source, size, true).px);
    }
    for (int count = -4; count <= 4; ++count) {
        SCOPED_TRACE(testing::Message() << "count " << count);
        VnImage image = original;
        ASSERT_EQ(lib()->dilate_erode(&image, count), 0);
        EXPECT_EQ(bytesOf(image), passes(source, count).px);
        if (count < 0)
            continue;
        VnImage opened = original, closed = original;
        ASSERT_EQ(lib()->open(&opened, count), 0);
        ASSERT_EQ(lib()->close(&closed, count), 0);
        EXPECT_EQ(bytesOf(opened), passes(passes(source, count), -count).px) << "erosions, then dilations";
        EXPECT_EQ(bytesOf(closed), passes(passes(source, -count), count).px) << "dilations, then erosions";
    }
    // Counts far beyond the image, as damaged values could ask: the image's extremes everywhere.
    for (int count : {-1000000, std::numeric_limits<int>::min(), 1000000}) {
        SCOPED_TRACE(count);
        VnImage image = original;
        ASSERT_EQ(lib()->dilate_erode(&image, count), 0);
        EXPECT_EQ(bytesOf(image), passes(source, count < 0 ? -17 : 17).px);
    }
}

TEST(VnRastrelFilters, SignsAndOrderOfTheMorphology)
{
    // A 7 x 5 grey image: a bright 1-pixel speck at (1, 2) and a dark 1-pixel hole at (5, 2) in a
    // bright 3 x 3 block.
    const Bytes speckAndHole{
        0, 0, 0, 0, 200, 200, 200, //
        0, 0, 0, 0, 200, 200, 200, //
        0, 9, 0, 0, 200, 0,   200, //
        0, 0, 0, 0, 200, 200, 200, //
        0, 0, 0, 0, 0,   0,   0,
    };
    const struct Case
    {
        const char* what;
        int (VnRastrel::*operation)(VnImage*, int, VnImage*) const;
        int count;
        uchar speck, hole, speckNeighbour;
    } cases[] = {
        {"dilation for negative counts", &VnRastrel::dilate_erode, -1, 9, 200, 9},
        {"erosion for positive counts", &VnRastrel::dilate_erode, 1, 0, 0, 0},
        {"opening removes the speck", &VnRastrel::open, 1, 0, 0, 0},
        {"closing fills the hole", &VnRastrel::close, 1, 9, 200, 0},
        {"nothing for 0", &VnRastrel::dilate_erode, 0, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnImage image = makeImage(7, 5, 1, speckAndHole);
        ASSERT_EQ((lib()->*c.operation)(&image, c.count, nullptr), 0);
        const Bytes result = bytesOf(image);
        EXPECT_EQ(result[2 * 7 + 1], c.speck);
        EXPECT_EQ(result[2 * 7 + 5], c.hole);
        EXPECT_EQ(result[1 * 7 + 2], c.speckNeighbour);
    }
}

TEST(VnRastrelFilters, AdaptiveThresholdKeepsPixelsAboveTheirMeanByMoreThanMin)
{
    const Plane source{19, 13, 1, randomBytes(19 * 13, 9)};
    const struct Case
    {
        int size;
        int window; // the odd size used
    } sizes[] = {{-5, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 5}, {5, 5}, {10, 11}, {11, 11}, {256, 257}};
    for (const Case& s : sizes) {
        // The windows' means do not depend on the minimum (the widest window makes them slow).
        const Plane means = boxMean(source, s.window);
        for (double minimum : {0.0, 0.5, 12.8, 13.0, -3.0, -2.5, 300.0, -300.0}) {
            SCOPED_TRACE(testing::Message() << "size " << s.size << ", minimum " << minimum);
            VnImage image = makeImage(source.w, source.h, 1, source.px);
            ASSERT_EQ(lib()->adaptTreshold(&image, nullptr, s.size, minimum), 0);
            EXPECT_EQ(bytesOf(image), adaptive(source, means, minimum).px);
        }
    }
}

TEST(VnRastrelFilters, RegionSeesOnlyItself)
{
    // A 4 x 3 region of a 9 x 7 image of random bytes: the result equals the operation on the
    // region cut out on its own, and nothing outside the region changes.
    const Bytes all = randomBytes(9 * 7 * 3, 21);
    const QRect region(2, 3, 4, 3);
    const struct Case
    {
        const char* what;
        std::function<int(VnImage*)> call;
    } cases[] = {
        {"blur 3", [](VnImage* i) { return lib()->blur(i, 3); }},
        {"blur 4", [](VnImage* i) { return lib()->blur(i, 4); }},
        {"maximum 3", [](VnImage* i) { return lib()->maxFilter(i, 3); }},
        {"dilation", [](VnImage* i) { return lib()->dilate_erode(i, -2); }},
        {"erosion", [](VnImage* i) { return lib()->dilate_erode(i, 2); }},
        {"opening", [](VnImage* i) { return lib()->open(i, 1); }},
        {"closing", [](VnImage* i) { return lib()->close(i, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnImage image = makeImage(9, 7, 3, all);
        VnImage alone = makeImage(9, 7, 3, all);
        alone.setQRoi(region);
        VnImage cut(region.width(), region.height(), 3);
        ASSERT_EQ(lib()->copy(&alone, &cut), 0);
        ASSERT_EQ(c.call(&cut), 0);

        image.setQRoi(region);
        ASSERT_EQ(c.call(&image), 0);
        EXPECT_EQ(bytesOf(image, region), bytesOf(cut));
        Bytes outside = bytesOf(image);
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int i = region.left() * 3; i < (region.right() + 1) * 3; ++i)
                outside[size_t(y * 9 * 3 + i)] = all[size_t(y * 9 * 3 + i)];
        EXPECT_EQ(outside, all) << "only the region changes";
    }
}
