#include "VnPrimitives.h"

#include <gtest/gtest.h>

#include <vector>

// The reduction to 8 bits rounds to nearest over the full range; shifting loses what passes bit 15.
TEST(Primitives, ShiftAndScaleTo8Bits)
{
    struct Case
    {
        quint16 value;
        int shift;
        uchar expected;
    };
    const Case cases[] = {{0, 0, 0},      {128, 0, 0},    {129, 0, 1},    {65535, 0, 255}, {32896, 0, 128},
                          {4095, 4, 255}, {2048, 4, 128}, {0x8001, 1, 0}, {1, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        quint16 sample[2] = {c.value, 0};
        ASSERT_TRUE(VnPrimitives::shiftLeft16u(sample, 4, 1, 1, c.shift));
        uchar out[4] = {};
        ASSERT_TRUE(VnPrimitives::scale16uTo8u(sample, 4, out, 4, 1, 1));
        EXPECT_EQ(out[0], c.expected);
    }
    quint16 sample[2] = {};
    EXPECT_FALSE(VnPrimitives::shiftLeft16u(sample, 4, 1, 1, 17));
    uchar out[4];
    EXPECT_FALSE(VnPrimitives::scale16uTo8u(sample, 2, out, 4, 2, 1)) << "a step shorter than the row";
}

// L*, u* and v* are spread over the sample range; u* = v* = 0 (grey) sits at 134/354 and 140/262 of it.
TEST(Primitives, LuvOfLinearRgb)
{
    struct Case
    {
        quint16 rgb[3];
        quint16 luv[3];
    };
    const Case cases[] = {
        {{65535, 65535, 65535}, {65535, 24808, 35018}},
        {{0, 0, 0}, {0, 24808, 35018}},
    };
    for (const Case& c : cases) {
        quint16 luv[3];
        ASSERT_TRUE(VnPrimitives::rgb16uToLuv16u(c.rgb, 6, luv, 6, 1, 1));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(luv[i], c.luv[i], 2) << i;
    }
    // Back from 8-bit L*u*v*: grey stays grey, red stays red.
    const uchar greyLuv[3] = {128, uchar(134.0 / 354 * 255 + 0.5), uchar(140.0 / 262 * 255 + 0.5)};
    uchar grey[3];
    ASSERT_TRUE(VnPrimitives::luv8uToRgb8u(greyLuv, 3, grey, 3, 1, 1));
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], grey[2], 2);
    const quint16 red16[3] = {65535, 0, 0};
    quint16 redLuv16[3];
    ASSERT_TRUE(VnPrimitives::rgb16uToLuv16u(red16, 6, redLuv16, 6, 1, 1));
    uchar redLuv[3];
    ASSERT_TRUE(VnPrimitives::scale16uTo8u(redLuv16, 6, redLuv, 3, 3, 1));
    uchar red[3];
    ASSERT_TRUE(VnPrimitives::luv8uToRgb8u(redLuv, 3, red, 3, 1, 1));
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 16);
    EXPECT_LT(red[2], 16);
}

TEST(Primitives, MeanToneMapping)
{
    struct Case
    {
        std::vector<float> values;
        std::vector<uchar> expected;
    };
    // Mean 350: v x 255 / 700, rounded half up and clamped.
    const Case cases[] = {
        {{700, 700, 700, 700}, {128, 128, 128, 128}}, // the mean lands in the middle
        {{0, 0, 0, 0}, {0, 0, 0, 0}},                 // all black stays black
        {{100, 300, 0, 1000}, {36, 109, 0, 255}},
    };
    for (const Case& c : cases) {
        std::vector<uchar> out(4);
        ASSERT_TRUE(VnPrimitives::toneMapMean32fTo8u(c.values.data(), 16, out.data(), 4, 4, 1));
        EXPECT_EQ(out, c.expected);
    }
}
