/*
 * Tests VnFrameConversion's from8Bit and from16Bit, which turn a camera sample buffer into a
 * three-channel VnImage stored blue, green, red. samples() builds the input bytes from a value
 * function, and each Case gives the geometry, bit depth, flags, row step and probes. The loop
 * copies the bytes into a buffer of exactly the described size, fills a Samples description and
 * checks the probed pixels within a tolerance. An empty probe list means the conversion must
 * refuse the input and return null.
 */
#include "VnFrameConversion.h"

#include "VnImage.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Sample bytes of a frame: aValue(x, y, channel) for every sample, rows aStep bytes apart, the
// padding filled with a value no pixel has, so that reading it shows.
QByteArray samples(int aWidth, int aHeight, int aChannels, int aBytes, int aStep,
                   const std::function<int(int, int, int)>& aValue)
{
    // The whole buffer is first filled with 0xA5 and the pixels then overwrite their bytes, so
    // only the row padding keeps the marker.
    QByteArray data(aStep * aHeight, char(0xA5));
    for (int y = 0; y < aHeight; ++y) {
        for (int x = 0; x < aWidth; ++x) {
            for (int c = 0; c < aChannels; ++c) {
                const int value = aValue(x, y, c);
                // Example: a 16-bit colour pixel at x=2, y=1, channel 1, with step 20, lands at 20
                // + (2*3 + 1)*2 = 34.
                const int at = y * aStep + (x * aChannels + c) * aBytes;
                if (aBytes == 1) {
                    data[at] = char(value);
                } else {
                    // 16-bit samples are copied in the machine's byte order; every value used fits
                    // in 16 bits.
                    const quint16 sample = quint16(value);
                    std::memcpy(data.data() + at, &sample, 2);
                }
            }
        }
    }
    return data;
}

// Channel 0 of the input is red, and the probes expect it in the output's third byte.
int red(int, int, int aChannel, int aFull)
{
    return aChannel == 0 ? aFull : 0;
}

// Expected output bytes in blue, green, red order, each allowed to differ by tolerance.
struct Probe
{
    int x, y;
    int blue, green, red;
    int tolerance;
};

struct Case
{
    const char* name;
    int width, height, channels;
    // 12 means 12-bit values held in 16-bit samples: 4095 maps to 255, and 2048 maps to 128.
    int bits; // 0: 8-bit data; otherwise the significant bits of 16-bit data
    unsigned flags;
    int step; // bytes between rows in the data given
    std::function<int(int, int, int)> value;
    std::vector<Probe> probes; // empty: no image
    // Taken off the copied buffer, so the conversion sees a size smaller than the description
    // needs.
    int shorten = 0;           // bytes missing from the end of the data
    // Copied into Samples::sourceStep; the "rows padded" case sets 4 for a 3-byte row.
    int sourceStep = 0;        // the step the description gives (0: the default)
};
} // namespace

TEST(FrameConversion, CameraSamplesBecomeBlueGreenRedFrames)
{
    using namespace VnFrameConversion;
    // The grey ramp 0, 40, 80 ... reaches 240 at x=6, the last pixel of the 7-wide case.
    auto ramp = [](int x, int, int) { return 40 * x; };
    // Values 100 to 150 over six pixels; automatic contrast must stretch them to 0 and 255.
    auto lowContrast = [](int x, int, int) { return 100 + 10 * x; };
    auto blackAndWhite = [](int x, int, int) { return x == 0 ? 0 : 255; };
    const Case cases[] = {
        {"8-bit colour, odd width: red stays red",
         5,
         3,
         3,
         0,
         0,
         15,
         [](int x, int y, int c) { return red(x, y, c, 255); },
         {{0, 0, 0, 0, 255, 0}, {4, 2, 0, 0, 255, 0}}},
        {"8-bit colour, channels in their places",
         2,
         1,
         3,
         0,
         0,
         6,
         [](int, int, int c) { return 10 + c; },
         {{1, 0, 12, 11, 10, 0}}},
        {"8-bit grey, width not a multiple of 4",
         7,
         2,
         1,
         0,
         0,
         7,
         ramp,
         {{0, 0, 0, 0, 0, 0}, {6, 1, 240, 240, 240, 0}}},
        {"8-bit grey, rows padded by the camera", 3, 2, 1, 0, 0, 4, ramp, {{2, 1, 80, 80, 80, 0}}, 0, 4},
        {"8-bit grey, automatic contrast stretches the range",
         6,
         1,
         1,
         0,
         AutoContrast,
         6,
         lowContrast,
         {{0, 0, 0, 0, 0, 0}, {5, 0, 255, 255, 255, 0}}},
        {"8-bit colour, automatic contrast keeps a full range",
         2,
         1,
         3,
         0,
         AutoContrast,
         6,
         blackAndWhite,
         {{0, 0, 0, 0, 0, 2}, {1, 0, 255, 255, 255, 2}}},
        {"8-bit colour, automatic contrast keeps red red",
         3,
         2,
         3,
         0,
         AutoContrast,
         9,
         [](int x, int y, int c) { return red(x, y, c, 255); },
         {{1, 1, 0, 0, 255, 1}}},
        // Black and white span the luminance already, so the stretch changes nothing: the primaries,
        // their mixtures and a grey ramp come back as they were, saturated ones too.
        {"8-bit colour, automatic contrast keeps saturated colours and greys",
         13,
         1,
         3,
         0,
         AutoContrast,
         39,
         [](int x, int, int c) {
             // One colour per x over the 13-pixel row, given as red, green, blue; the probes start
             // at x=2 after black and white.
             static const int colours[13][3] = {{0, 0, 0},      {255, 255, 255}, {255, 0, 0},     {0, 255, 0},
                                                {0, 0, 255},    {255, 255, 0},   {0, 255, 255},   {255, 0, 255},
                                                {255, 128, 0},  {64, 64, 64},    {128, 128, 128}, {192, 192, 192},
                                                {250, 250, 250}};
             return colours[x][c];
         },
         {{2, 0, 0, 0, 255, 1},
          {3, 0, 0, 255, 0, 1},
          {4, 0, 255, 0, 0, 1},
          {5, 0, 0, 255, 255, 1},
          {6, 0, 255, 255, 0, 1},
          {7, 0, 255, 0, 255, 1},
          {8, 0, 0, 128, 255, 1},
          {9, 0, 64, 64, 64, 1},
          {10, 0, 128, 128, 128, 1},
          {11, 0, 192, 192, 192, 1},
          {12, 0, 250, 250, 250, 1}}},
        // Luminance 50 .. 200 stretched to 0 .. 255: the reddish pixel (luminance 95) moves with
        // it by -18 in every channel, as the round trip through Y'UV gives it.
        {"8-bit colour, automatic contrast stretches the luminance and keeps the colour",
         3,
         1,
         3,
         0,
         AutoContrast,
         9,
         [](int x, int, int c) { return x == 0   ? 50
                                        : x == 1 ? 200
                                                 : (c == 0 ? 200 : 50); },
         {{0, 0, 0, 0, 0, 1}, {1, 0, 255, 255, 255, 1}, {2, 0, 32, 32, 182, 1}}},
        {"12-bit grey: 4095 becomes 255",
         3,
         2,
         1,
         12,
         0,
         8,
         [](int x, int, int) { return x == 0 ? 4095 : 2048 * (x - 1); },
         {{0, 0, 255, 255, 255, 0}, {1, 0, 0, 0, 0, 0}, {2, 1, 128, 128, 128, 0}}},
        {"16 significant bits: no shift",
         2,
         1,
         1,
         16,
         0,
         4,
         [](int x, int, int) { return x ? 32768 : 65535; },
         {{0, 0, 255, 255, 255, 0}, {1, 0, 128, 128, 128, 0}}},
        {"12-bit colour, odd width: red stays red",
         3,
         2,
         3,
         12,
         0,
         20,
         [](int x, int y, int c) { return red(x, y, c, 4095); },
         {{0, 0, 0, 0, 255, 0}, {2, 1, 0, 0, 255, 0}}},
        {"tone mapping a uniform grey gives 255 / 2 at any level",
         4,
         2,
         1,
         12,
         ToneMapping,
         8,
         [](int, int, int) { return 700; },
         {{0, 0, 128, 128, 128, 0}, {3, 1, 128, 128, 128, 0}}},
        {"tone mapping an all-black frame keeps it black",
         4,
         1,
         1,
         12,
         ToneMapping,
         8,
         [](int, int, int) { return 0; },
         {{2, 0, 0, 0, 0, 0}}},
        {"tone mapping colour keeps red red",
         3,
         2,
         3,
         12,
         ToneMapping,
         20,
         [](int x, int y, int c) { return red(x, y, c, 3000); },
         {{1, 1, 0, 0, 222, 12}}},
        {"8-bit data one byte short of its description",
         5,
         3,
         3,
         0,
         0,
         15,
         [](int x, int y, int c) { return red(x, y, c, 255); },
         {},
         1},
        // The last row's padding is not needed: 8 + 6 bytes are, 13 are there.
        {"16-bit data one byte short of its description", 3, 2, 1, 12, 0, 8, ramp, {}, 3},
        {"two channels", 2, 2, 2, 0, 0, 4, ramp, {}},
        {"more than 16 significant bits", 2, 1, 1, 17, 0, 4, ramp, {}},
        {"a step shorter than a row", 4, 2, 1, 0, 0, 4, ramp, {}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two bytes per sample for any nonzero bit depth. The 12-bit grey case, with step 8 for 3
        // pixels, therefore has 2 padding bytes per row.
        const QByteArray data = samples(c.width, c.height, c.channels, c.bits ? 2 : 1, c.step, c.value);
        // The camera's buffer holds exactly what it says, so reading past it shows under AddressSanitizer.
        std::vector<char> buffer(data.begin(), data.end() - c.shorten);
        Samples input;
        input.data = buffer.data();
        input.size = qint64(buffer.size());
        input.width = c.width;
        input.height = c.height;
        input.channels = c.channels;
        input.sourceStep = c.sourceStep;
        // The 16-bit path also takes the significant bit count; the unique_ptr frees the image, or
        // holds null when the input is refused.
        std::unique_ptr<VnImage> image(c.bits ? from16Bit(input, c.bits, c.flags) : from8Bit(input, c.flags));
        if (c.probes.empty()) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        // Output size matches the input, and the output always has three channels, even for
        // one-channel grey input.
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), c.height);
        EXPECT_EQ(image->getChannelNum(), 3);
        for (const Probe& p : c.probes) {
            // Rows are addressed by the image's own step, not by 3 * width, so padding in the
            // image does not shift a probe.
            const uchar* pixel = image->getData() + p.y * image->getStep() + 3 * p.x;
            EXPECT_NEAR(pixel[0], p.blue, p.tolerance) << "blue at " << p.x << "," << p.y;
            EXPECT_NEAR(pixel[1], p.green, p.tolerance) << "green at " << p.x << "," << p.y;
            EXPECT_NEAR(pixel[2], p.red, p.tolerance) << "red at " << p.x << "," << p.y;
        }
    }
}
