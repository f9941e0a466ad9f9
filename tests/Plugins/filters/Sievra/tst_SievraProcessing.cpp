// What Sievra's image filters do to a frame, against the Rastrel calls they stand for.
#include "SievraTestSupport.h"
#include "VnImageFilter.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"

#include <functional>
#include <memory>

using namespace RastrelTest;
using namespace SievraTest;

namespace {

// Every expected image in this file is computed through this one Rastrel instance; getInstance is
// given nullptr on each call.
VnRastrel* lib()
{
    return VnRastrel::getInstance(nullptr);
}

// A 4 x 3 colour frame of distinct colours, in the pipeline's red, green, blue order.
const Bytes kColours{200, 10,  30, 0,   255, 0,  20,  40, 250, 128, 64,  32,  //
                     90,  90,  90, 255, 255, 0,  0,   0,  0,   17,  200, 100, //
                     250, 240, 10, 5,   60,  70, 140, 20, 220, 255, 255, 255};

// The one channel aChannel of aSource as a new image.
std::unique_ptr<VnImage> channelOf(const VnImage& aSource, int aChannel)
{
    // The plane has the source's width and height but one channel. A failing copyChannel is
    // recorded as a test failure, yet the plane is still returned, so the caller goes on comparing
    // against whatever it holds.
    auto plane = std::make_unique<VnImage>(aSource.getWidth(), aSource.getHeight(), 1, nullptr, 4);
    EXPECT_EQ(lib()->copyChannel(&aSource, aChannel, plane.get(), 0), 0);
    return plane;
}

// Adds run() to SievraFixture, so each test hands a filter its own heap copy of a const input and
// takes ownership of whatever comes back.
class SievraProcessing : public SievraFixture
{
protected:
    // Runs a copy of anInput through the filter at aFrame; the result, and whether it is the very
    // image handed in.
    std::unique_ptr<VnImage> run(int aType, int anIndex, const VnImage& anInput, bool* aSame = nullptr,
                                 qint64 aFrame = 0)
    {
        // run owns only the returned image and never frees in itself. When a filter returns a
        // different image, the input is left to the filter, and the caller's const original stays
        // intact for later comparisons.
        auto* in = new VnImage(anInput);
        VnImage* out = imageFilter(aType, anIndex)->processImage(in, aFrame);
        // Pointer equality tells in-place processing (the very object back) from a newly made
        // result.
        if (aSame)
            *aSame = out == in;
        return std::unique_ptr<VnImage>(out);
    }
};

} // namespace

// Every channel code from 0 to 6 is tried, plain and inverted. Codes 1 to 6 pick planes[code - 1]:
// red, green, blue, then H of HLS, Y of Y'UV and S of HLS.
TEST_F(SievraProcessing, ChannelSeparation)
{
    const int index = addFilter(ChannelSeparationFilterType);
    const VnImage colour = makeImage(4, 3, 3, kColours);
    // The grey frame reuses the first 12 bytes of kColours as a 4 x 3 single-channel image.
    const VnImage grey = makeImage(4, 3, 1, Bytes(kColours.begin(), kColours.begin() + 12));
    VnImage yuv = colour, hls = colour;
    ASSERT_EQ(lib()->RGBtoYUV(&yuv), 0);
    ASSERT_EQ(lib()->RGBtoHLS(&hls), 0);
    // Code 5 is the Y of Y'UV, not the L of HLS; 4 and 6 are H and S.
    const std::unique_ptr<VnImage> planes[] = {channelOf(colour, 0), channelOf(colour, 1), channelOf(colour, 2),
                                               channelOf(hls, 0),    channelOf(yuv, 0),    channelOf(hls, 2)};
    // Guards code 5: if Y of Y'UV happened to equal L of HLS on this frame, a filter using L would
    // still pass.
    ASSERT_NE(bytesOf(*planes[4]), bytesOf(*channelOf(hls, 1)));

    for (int code = 0; code <= 6; ++code) {
        for (bool invert : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (invert ? " inverted" : ""));
            setValue(ChannelSeparationFilterType, index, "Channel", code);
            setValue(ChannelSeparationFilterType, index, "Invert", invert);

            // A grey frame is only inverted, in place, whatever the channel.
            VnImage expectedGrey = grey;
            if (invert)
                lib()->invert(&expectedGrey);
            bool same = false;
            std::unique_ptr<VnImage> out = run(ChannelSeparationFilterType, index, grey, &same);
            EXPECT_TRUE(same);
            EXPECT_EQ(bytesOf(*out), bytesOf(expectedGrey));

            // The same filter settings are reused for the colour frame straight after the grey
            // one, so the grey case cannot depend on a fresh filter.
            out = run(ChannelSeparationFilterType, index, colour, &same);
            if (code == 0) {
                // No channel: the colour frame passes untouched, even with "Invert".
                EXPECT_TRUE(same);
                EXPECT_EQ(bytesOf(*out), bytesOf(colour));
                continue;
            }
            // For example, code 4 selects planes[3], the H plane of the HLS copy, which is
            // inverted again when "Invert" is set.
            VnImage expected = *planes[code - 1];
            if (invert)
                lib()->invert(&expected);
            // A colour frame with a channel chosen must come back as a new one-channel image, not
            // the input changed in place.
            EXPECT_FALSE(same);
            ASSERT_EQ(out->getChannelNum(), 1);
            EXPECT_EQ(out->getWidth(), 4);
            EXPECT_EQ(out->getHeight(), 3);
            EXPECT_EQ(bytesOf(*out), bytesOf(expected));
        }
    }
}

TEST_F(SievraProcessing, AFrameThatCannotBeSeparatedGoesOnAsItCame)
{
    const int index = addFilter(ChannelSeparationFilterType);
    // A region smaller than the frame: the one-channel result of the frame's size cannot take it.
    VnImage colour = makeImage(4, 3, 3, kColours);
    // The region is 2 x 2 at (1, 1), while the frame is 4 x 3.
    colour.setQRoi(QRect(1, 1, 2, 2));
    for (int code = 1; code <= 6; ++code) {
        SCOPED_TRACE(code);
        setValue(ChannelSeparationFilterType, index, "Channel", code);
        bool same = false;
        std::unique_ptr<VnImage> out = run(ChannelSeparationFilterType, index, colour, &same);
        // Every code from 1 to 6 must give back the very input with its three channels and bytes
        // unchanged.
        EXPECT_TRUE(same);
        EXPECT_EQ(out->getChannelNum(), 3);
        // Still red, green, blue: never turned into Y'UV or HLS on the way.
        EXPECT_EQ(bytesOf(*out), bytesOf(colour));
    }
}

TEST_F(SievraProcessing, EnhanceComesBeforeBlur)
{
    const int index = addFilter(BlurFilterType);
    // 36 bytes make a 4 x 3 frame of three channels. Byte (1 * 4 + 1) * 3 = 15 is the red of pixel
    // (1, 1), and byte 17 is its blue.
    Bytes impulse(36, 0);
    impulse[(1 * 4 + 1) * 3] = 255; // red at (1, 1)
    impulse[(1 * 4 + 1) * 3 + 2] = 90;
    const VnImage frame = makeImage(4, 3, 3, impulse);
    // Builds the expected bytes: the maximum filter of size 3 runs only when aMax is set, and blur
    // runs only for aBlur above 1. So blur values of 0 and 1 leave the frame as it came.
    const auto maxThenBlur = [&](bool aMax, int aBlur) {
        VnImage expected = frame;
        if (aMax)
            lib()->maxFilter(&expected, 3);
        if (aBlur > 1)
            lib()->blur(&expected, aBlur);
        return bytesOf(expected);
    };
    VnImage otherOrder = frame;
    lib()->blur(&otherOrder, 3);
    lib()->maxFilter(&otherOrder, 3);
    // Proves the order is observable on this impulse; otherwise the cases below could not tell
    // enhance-then-blur from blur-then-enhance.
    ASSERT_NE(bytesOf(otherOrder), maxThenBlur(true, 3));

    const struct Case
    {
        bool enhance;
        int blur;
    } cases[] = {{false, 1}, {false, 0}, {true, 1}, {false, 3}, {true, 3}, {true, 4}, {false, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enhance << " " << c.blur);
        setValue(BlurFilterType, index, "Enhance", c.enhance);
        setValue(BlurFilterType, index, "Blur", c.blur);
        bool same = false;
        std::unique_ptr<VnImage> out = run(BlurFilterType, index, frame, &same);
        EXPECT_TRUE(same);
        EXPECT_EQ(bytesOf(*out), maxThenBlur(c.enhance, c.blur));
    }
}

TEST_F(SievraProcessing, AdaptiveThresholdMakesAGreyFrameOfTheSameImage)
{
    const int index = addFilter(AdaptiveThresholdFilterType);
    // A flat grey with one brighter corner: by how much it stands out decides its threshold.
    const auto cornered = [](int aChannels, uchar aCorner) {
        Bytes bytes(size_t(12 * aChannels), 100);
        for (int c = 0; c < aChannels; ++c)
            bytes[size_t(c)] = aCorner;
        return makeImage(4, 3, aChannels, bytes);
    };
    // Frames with more than one channel are turned to greyscale first, then thresholded with no
    // mask and the exact size and minimum passed in.
    const auto expected = [](const VnImage& aFrame, int aSize, int aMin) {
        VnImage grey = aFrame;
        if (grey.getChannelNum() != 1)
            lib()->RGBtoGrayscale(&grey);
        lib()->adaptTreshold(&grey, nullptr, aSize, aMin);
        return bytesOf(grey);
    };
    const struct Case
    {
        const char* name;
        QVariant size, min;
        int channels;
        uchar corner;
        // Worked rounding from the cases: Min 12.8 reaches the library as 13, 0.5 as 1 and 25.5 as
        // 26. Size 256 arrives as 0, because 256 wraps to 0 in 8 bits.
        int libSize, libMin, otherMin; // what the library gets; a minimum that would differ
    } cases[] = {
        {"defaults", 5, 12.8, 3, 120, 5, 13, 12},
        {"min 0.5", 11, 0.5, 3, 101, 11, 1, 0},
        {"min 25.5", 11, 25.5, 1, 137, 11, 26, 25},
        // Sizes are cut to 8 bits.
        {"size 256", 256, 12.8, 3, 123, 0, 13, 12},
        // An animated size may be even; it reaches the library as it is.
        {"size 14", 14, 3.0, 4, 104, 14, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setValue(AdaptiveThresholdFilterType, index, "Size", c.size);
        setValue(AdaptiveThresholdFilterType, index, "Min", c.min);
        const VnImage frame = cornered(c.channels, c.corner);
        // Checks that libMin and otherMin really differ on this frame, so the case can detect a
        // truncated minimum.
        ASSERT_NE(expected(frame, c.libSize, c.libMin), expected(frame, c.libSize, c.otherMin));
        bool same = false;
        std::unique_ptr<VnImage> out = run(AdaptiveThresholdFilterType, index, frame, &same);
        // The result is the same object as the input, yet holds one channel even when the input
        // had three or four.
        EXPECT_TRUE(same);
        EXPECT_EQ(out->getChannelNum(), 1);
        EXPECT_EQ(bytesOf(*out), expected(frame, c.libSize, c.libMin));
    }
}

TEST_F(SievraProcessing, MorphologyBySignedCounts)
{
    // A bright speck on the dark left, a dark hole in the bright right.
    Bytes pixels(9 * 5, 0);
    // The frame is 9 x 5 grey. Columns 5 to 8 are 220 and the rest 0, with a 255 speck at (2, 2)
    // and a 0 hole at (6, 2).
    for (int y = 0; y < 5; ++y)
        for (int x = 5; x < 9; ++x)
            pixels[size_t(y * 9 + x)] = 220;
    pixels[2 * 9 + 2] = 255;
    pixels[2 * 9 + 6] = 0;
    VnImage grey = makeImage(9, 5, 1, pixels);
    VnImage colour(9, 5, 3, nullptr, 4);
    // The colour frame is the same picture in three channels, so each case is checked on both
    // channel counts.
    ASSERT_EQ(lib()->convertChannelNum(&grey, 3, &colour), 0);
    const VnImage* frames[] = {&grey, &colour};

    using Op = std::function<void(VnImage*)>;
    const struct Case
    {
        int type, count;
        // For open/close, a negative count means close by its magnitude and a positive count means
        // open. Dilate/erode hands the signed count to dilate_erode unchanged, and 0 leaves the
        // frame alone for both.
        Op op; // null: untouched
    } cases[] = {
        {DilateErodeFilterType, -4, [](VnImage* i) { lib()->dilate_erode(i, -4); }},
        {DilateErodeFilterType, 0, nullptr},
        {DilateErodeFilterType, 13, [](VnImage* i) { lib()->dilate_erode(i, 13); }},
        {OpenCloseFilterType, -4, [](VnImage* i) { lib()->close(i, 4); }},
        {OpenCloseFilterType, 0, nullptr},
        {OpenCloseFilterType, 13, [](VnImage* i) { lib()->open(i, 13); }},
    };
    // Holds one filter per type, reused across its cases, so each case works by changing "Dilate"
    // alone.
    QMap<int, int> indexes;
    for (const Case& c : cases) {
        if (!indexes.contains(c.type))
            indexes[c.type] = addFilter(c.type);
        setValue(c.type, indexes[c.type], "Dilate", c.count);
        for (const VnImage* frame : frames) {
            SCOPED_TRACE(testing::Message() << c.type << " " << c.count << " channels " << frame->getChannelNum());
            VnImage expected = *frame;
            if (c.op) {
                c.op(&expected);
                // Makes sure each operation changes this frame, so an untouched result cannot pass
                // by accident.
                ASSERT_NE(bytesOf(expected), bytesOf(*frame));
            }
            bool same = false;
            std::unique_ptr<VnImage> out = run(c.type, indexes[c.type], *frame, &same);
            EXPECT_TRUE(same);
            EXPECT_EQ(bytesOf(*out), bytesOf(expected));
        }
    }
}

TEST_F(SievraProcessing, FiltersThatAreOffOrGonePassTheVeryFrame)
{
    const VnImage colour = makeImage(4, 3, 3, kColours);
    const struct Case
    {
        int type;
        const char* name;
        QVariant value; // a value that would change the frame
    } cases[] = {
        {ChannelSeparationFilterType, "Channel", 1}, {BlurFilterType, "Blur", 3},
        {AdaptiveThresholdFilterType, "Size", 3},    {DilateErodeFilterType, "Dilate", 1},
        {OpenCloseFilterType, "Dilate", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int index = addFilter(c.type);
        setValue(c.type, index, c.name, c.value);
        // "Enabled" 0 is set after a value that would change the frame, so the filter must skip
        // processing rather than merely hold neutral settings.
        setValue(c.type, index, "Enabled", 0);
        bool same = false;
        std::unique_ptr<VnImage> out = run(c.type, index, colour, &same);
        EXPECT_TRUE(same);
        EXPECT_EQ(bytesOf(*out), bytesOf(colour));

        // A filter whose object is gone passes frames on too; null stays null.
        std::unique_ptr<VnImageFilter> orphan(manipulator(c.type)->createImageFilter(index + 100));
        auto* in = new VnImage(colour);
        std::unique_ptr<VnImage> passed(orphan->processImage(in, 0));
        EXPECT_EQ(passed.get(), in);
        EXPECT_EQ(bytesOf(*passed), bytesOf(colour));
        // With a null frame, null comes back rather than a crash or a new image.
        EXPECT_EQ(orphan->processImage(nullptr, 0), nullptr);
        EXPECT_EQ(orphan->getFilterType(), c.type);
        EXPECT_EQ(orphan->getFilterIndex(), index + 100);
    }
}

TEST_F(SievraProcessing, AnimatedValuesAreReadAtTheFrameProcessed)
{
    const int index = addFilter(ChannelSeparationFilterType);
    // The keyframes are code 1 at frame 0 and code 3 at frame 10. Frame 9 still expects red
    // (channel 0), so the value holds between keys rather than interpolating. Frame 25 keeps blue
    // (channel 2) after the last key.
    animate(ChannelSeparationFilterType, index, "Channel", {{0, 1}, {10, 3}});
    // The current frame is set to 0, where the code is 1. The cases at frames 10 and 25 pass only
    // if the filter reads the value at the frame it is handed.
    CmdChangeFrame(0).redo();
    const VnImage colour = makeImage(4, 3, 3, kColours);
    const struct Case
    {
        qint64 frame;
        int channel;
    } cases[] = {{0, 0}, {9, 0}, {10, 2}, {25, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        std::unique_ptr<VnImage> out = run(ChannelSeparationFilterType, index, colour, nullptr, c.frame);
        EXPECT_EQ(bytesOf(*out), bytesOf(*channelOf(colour, c.channel)));
    }
}
