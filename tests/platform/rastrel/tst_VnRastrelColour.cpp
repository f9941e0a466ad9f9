// L*u*v* of images and of single colours, the colour twist, gamma curves and located extremes.
#include "RastrelTestImages.h"
#include "VnRastrel.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

using namespace RastrelTest;

namespace {

// Every test in this file reaches the library through this one getInstance result, so all calls
// share the same instance.
VnRastrel* luvRastrel()
{
    return VnRastrel::getInstance();
}

// Colours of the whole cube in steps of aStep (the last step ends on 255), plus random ones.
Bytes cubeSample(int aStep, int aRandom)
{
    Bytes out;
    // Steps by aStep but stops at 255, so the top of each axis is always sampled; after 255 it
    // returns 256 to end the loop. For example, a step of 100 gives 0, 100, 200, 255 and then
    // stops.
    const auto next = [aStep](int v) { return v == 255 ? 256 : std::min(255, v + aStep); };
    for (int r = 0; r < 256; r = next(r))
        for (int g = 0; g < 256; g = next(g))
            for (int b = 0; b < 256; b = next(b))
                out.insert(out.end(), {uchar(r), uchar(g), uchar(b)});
    // A fixed seed of 11 makes the random colours the same on every run, so a failure can be
    // repeated.
    std::mt19937 random(11);
    // Each random colour takes three bytes, so aRandom colours need aRandom * 3 draws.
    for (int i = 0; i < aRandom * 3; ++i)
        out.push_back(uchar(random() % 256));
    return out;
}

VnImage rowImage(const Bytes& aPixels, int aChannels = 3)
{
    // Puts every pixel in one row: the width is the byte count divided by the channel count, so 6
    // bytes at 3 channels give a 2 x 1 image.
    return makeImage(int(aPixels.size()) / aChannels, 1, aChannels, aPixels);
}

// Many colours as rows of 1024 pixels (the last row padded with black); bytesOf gives them back
// in order, padding last.
VnImage blockImage(Bytes aPixels)
{
    constexpr int width = 1024;
    // Rounds the row count up. For cubeSample(3, 200000), there are 86^3 + 200000 = 836056
    // colours, which is 816.5 rows, so 817 rows are used.
    const int height = int((aPixels.size() / 3 + width - 1) / width);
    // The black padding never reaches a comparison, because the test loops stop at the size of the
    // original colour list.
    aPixels.resize(size_t(width) * size_t(height) * 3, 0);
    return makeImage(width, height, 3, aPixels);
}

} // namespace

// Compares the whole-image conversion with calcLUV pixel by pixel, byte for byte. It then compares
// the conversion back with calcRGB in the same way.
TEST(VnRastrelLuv, ImagePixelsConvertExactlyAsSingleColours)
{
    const Bytes colours = cubeSample(3, 200000);
    VnImage image = blockImage(colours);
    // Converts in place; a status of 0 means success here and throughout.
    ASSERT_EQ(luvRastrel()->RGBtoLUV(&image), 0);
    const Bytes luv = bytesOf(image);
    int mismatches = 0;
    for (size_t i = 0; i < colours.size(); i += 3) {
        uchar l, u, v;
        luvRastrel()->calcLUV(colours[i], colours[i + 1], colours[i + 2], l, u, v);
        if (luv[i] != l || luv[i + 1] != u || luv[i + 2] != v) {
            // Reports the first four mismatching colours only, but counts every mismatch.
            if (++mismatches < 5)
                ADD_FAILURE() << int(colours[i]) << " " << int(colours[i + 1]) << " " << int(colours[i + 2]);
        }
    }
    EXPECT_EQ(mismatches, 0);

    // Converts back in place and checks against calcRGB applied to the L*u*v* bytes, not the
    // original colours. Loss from the round trip is therefore not judged here.
    ASSERT_EQ(luvRastrel()->LUVtoRGB(&image), 0);
    const Bytes back = bytesOf(image);
    mismatches = 0;
    for (size_t i = 0; i < luv.size(); i += 3) {
        uchar r, g, b;
        luvRastrel()->calcRGB(luv[i], luv[i + 1], luv[i + 2], r, g, b);
        if (back[i] != r || back[i + 1] != g || back[i + 2] != b)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

// The colour that L*u*v* bytes stand for, worked out directly in double precision.
void luvReference(int anL, int aU, int aV, int* anRgb)
{
    // The white point used here is D65 in XYZ.
    const double xn = 0.950456, yn = 1.0, zn = 1.088754;
    // These are the u' and v' chromaticities of that white, used to rebuild u' and v' from u* and
    // v*.
    const double un = 4.0 * xn / (xn + 15.0 * yn + 3.0 * zn), vn = 9.0 * yn / (xn + 15.0 * yn + 3.0 * zn);
    // Undoes the byte scaling: L runs 0..100, u runs -134..220 and v runs -140..122 over bytes
    // 0..255.
    const double l = anL * 100.0 / 255.0, u = aU * 354.0 / 255.0 - 134.0, v = aV * 262.0 / 255.0 - 140.0;
    double x = 0, y = 0, z = 0;
    // L byte 0 leaves X, Y and Z at 0, which gives black. This also avoids dividing by 13 * l.
    if (anL > 0) {
        // Above kappa * epsilon (about 8), Y comes from the cube law; below it, from the linear
        // segment.
        y = l > 903.3 * 0.008856 ? std::pow((l + 16.0) / 116.0, 3.0) : l / 903.3;
        const double up = u / (13.0 * l) + un, vp = v / (13.0 * l) + vn;
        // When v' is near zero, X and Z stay 0 instead of dividing by it.
        if (vp > 1e-9) {
            x = y * 9.0 * up / (4.0 * vp);
            z = y * (12.0 - 3.0 * up - 20.0 * vp) / (4.0 * vp);
        }
    }
    // Converts XYZ to linear sRGB; values outside the gamut are clamped below.
    const double linear[3] = {3.240479 * x - 1.537150 * y - 0.498535 * z, -0.969256 * x + 1.875992 * y + 0.041556 * z,
                              0.055648 * x - 0.204043 * y + 1.057311 * z};
    for (int c = 0; c < 3; ++c) {
        const double k = std::clamp(linear[c], 0.0, 1.0);
        // Applies the sRGB transfer curve, then rounds half up to a byte.
        const double e = k <= 0.0031308 ? 12.92 * k : 1.055 * std::pow(k, 1.0 / 2.4) - 0.055;
        anRgb[c] = int(std::floor(e * 255.0 + 0.5));
    }
}

TEST(VnRastrelLuv, CalcRGBInvertsTheScaling)
{
    int worst = 0;
    // A grid with steps of 3 in L and 5 in u and v covers every corner of the byte cube, since 255
    // divides by both.
    for (int l = 0; l < 256; l += 3) {
        for (int u = 0; u < 256; u += 5) {
            for (int v = 0; v < 256; v += 5) {
                uchar rgb[3];
                ASSERT_EQ(luvRastrel()->calcRGB(l, u, v, rgb[0], rgb[1], rgb[2]), 0);
                int reference[3];
                luvReference(l, u, v, reference);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(rgb[c] - reference[c]));
            }
        }
    }
    // calcRGB may differ from the double-precision reference by at most 1 in any channel.
    EXPECT_LE(worst, 1);

    // White and black come back as they were, ordinary colours within 2; colours near the edge of
    // the gamut cannot, since 8-bit u and v cannot hold their chroma finely enough.
    const struct Case
    {
        int r, g, b;
        int within;
    } cases[] = {{255, 255, 255, 0}, {0, 0, 0, 0},       {255, 0, 0, 0},
                 {128, 64, 32, 2},   {200, 150, 100, 2}, {90, 120, 160, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.r).arg(c.g).arg(c.b).toStdString());
        uchar l, u, v, r, g, b;
        luvRastrel()->calcLUV(c.r, c.g, c.b, l, u, v);
        luvRastrel()->calcRGB(l, u, v, r, g, b);
        EXPECT_NEAR(r, c.r, c.within);
        EXPECT_NEAR(g, c.g, c.within);
        EXPECT_NEAR(b, c.b, c.within);
    }
}

TEST(VnRastrelLuv, AlphaIsCarriedAndGreyAndBadArgumentsRefused)
{
    // Two RGBA pixels, white and black, with alpha values 7 and 200.
    VnImage image = makeImage(2, 1, 4, {255, 255, 255, 7, 0, 0, 0, 200});
    ASSERT_EQ(luvRastrel()->RGBtoLUV(&image), 0);
    // White and black both get u 97 and v 136, the bytes for zero chroma: (0 + 134) * 255 / 354 =
    // 96.5 and 140 * 255 / 262 = 136.3. The alpha bytes pass through unchanged.
    EXPECT_EQ(bytesOf(image), Bytes({255, 97, 136, 7, 0, 97, 136, 200}));
    ASSERT_EQ(luvRastrel()->LUVtoRGB(&image), 0);
    EXPECT_EQ(bytesOf(image), Bytes({255, 255, 255, 7, 0, 0, 0, 200}));
    // Into another image as well.
    VnImage target = filledImage(2, 1, 4, 1);
    // With a second image, the result is written there instead of in place.
    ASSERT_EQ(luvRastrel()->RGBtoLUV(&image, &target), 0);
    EXPECT_EQ(bytesOf(target), Bytes({255, 97, 136, 7, 0, 97, 136, 200}));

    VnImage grey = filledImage(2, 2, 1, 9);
    // A one-channel image is refused in both directions with StsChannelMismatch.
    EXPECT_EQ(luvRastrel()->RGBtoLUV(&grey), VnRastrel::StsChannelMismatch);
    EXPECT_EQ(luvRastrel()->LUVtoRGB(&grey), VnRastrel::StsChannelMismatch);
    uchar r, g, b;
    // L 256 and u -1 lie outside a byte and are refused with StsBadArgument.
    EXPECT_EQ(luvRastrel()->calcRGB(256, 0, 0, r, g, b), VnRastrel::StsBadArgument);
    EXPECT_EQ(luvRastrel()->calcRGB(0, -1, 0, r, g, b), VnRastrel::StsBadArgument);
}

// shiftLUV must give exactly the bytes of three steps: RGBtoLUV, a twist that adds the offsets to
// u and v, then LUVtoRGB.
TEST(VnRastrelLuv, ShiftLUVGivesTheBytesOfItsThreeSteps)
{
    const Bytes colours = cubeSample(17, 3000);
    const struct Case
    {
        int u, v;
    } cases[] = {{9, -6}, {0, 0}, {-40, 25}, {200, -200}, {-300, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.u).arg(c.v).toStdString());
        VnImage stepwise = blockImage(colours);
        const float twist[3][4] = {
            {1, 0, 0, 0}, {0, 1, 0, float(std::clamp(c.u, -255, 255))}, {0, 0, 1, float(std::clamp(c.v, -255, 255))}};
        ASSERT_EQ(luvRastrel()->RGBtoLUV(&stepwise), 0);
        ASSERT_EQ(luvRastrel()->colorTwist(&stepwise, twist), 0);
        ASSERT_EQ(luvRastrel()->LUVtoRGB(&stepwise), 0);
        VnImage shifted = blockImage(colours);
        ASSERT_EQ(luvRastrel()->shiftLUV(&shifted, c.u, c.v), 0);
        EXPECT_EQ(bytesOf(shifted), bytesOf(stepwise));
    }

    // Into another image, in the regions only, a fourth channel carried.
    VnImage four = makeImage(3, 1, 4, {200, 100, 50, 1, 10, 20, 30, 2, 255, 255, 255, 3});
    // The source region covers pixels 1 and 2.
    four.setQRoi(QRect(1, 0, 2, 1));
    VnImage target = filledImage(3, 1, 4, 7);
    // The target region covers pixels 0 and 1, so it is offset from the source region.
    target.setQRoi(QRect(0, 0, 2, 1));
    ASSERT_EQ(luvRastrel()->shiftLUV(&four, 9, -6, &target), 0);
    // Writing into a target leaves the source bytes unchanged.
    EXPECT_EQ(bytesOf(four), Bytes({200, 100, 50, 1, 10, 20, 30, 2, 255, 255, 255, 3})) << "the source";
    const float twist[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 9}, {0, 0, 1, -6}};
    ASSERT_EQ(luvRastrel()->RGBtoLUV(&four), 0);
    ASSERT_EQ(luvRastrel()->colorTwist(&four, twist), 0);
    ASSERT_EQ(luvRastrel()->LUVtoRGB(&four), 0);
    // The two target-region pixels must equal the stepwise result of the two source-region pixels.
    EXPECT_EQ(bytesOf(target, QRect(0, 0, 2, 1)), bytesOf(four, QRect(1, 0, 2, 1)));
    // The third target pixel lies outside its region and keeps its fill value of 7.
    EXPECT_EQ(bytesOf(target, QRect(2, 0, 1, 1)), Bytes(4, 7)) << "outside the target region";
}

TEST(VnRastrelLuv, ColorTwistAddsRoundsAndSaturatesInTheRegion)
{
    // Each row gives one output channel: weights for R, G and B, then an added constant.
    const float shift[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 20}, {0, 0, 1, -30}};
    const float mix[3][4] = {{0.5f, 0.5f, 0, 0.25f}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    const struct Case
    {
        const char* name;
        const float (*twist)[4];
        Bytes in, out;
    } cases[] = {
        {"shift", shift, {10, 240, 20, 100, 100, 200}, {10, 255, 0, 100, 120, 170}},
        {"mix, rounded", mix, {3, 4, 9, 255, 255, 0}, {4, 9, 3, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnImage image = rowImage(c.in);
        ASSERT_EQ(luvRastrel()->colorTwist(&image, c.twist), 0);
        EXPECT_EQ(bytesOf(image), c.out);
    }
    // Only the region changes, and a fourth channel keeps its values.
    VnImage four = makeImage(2, 1, 4, {10, 10, 10, 1, 10, 10, 10, 2});
    four.setQRoi(QRect(1, 0, 1, 1));
    ASSERT_EQ(luvRastrel()->colorTwist(&four, shift), 0);
    // Only the second pixel changes, to (10, 30, 0); 10 - 30 saturates to 0 and alpha 2 is kept.
    EXPECT_EQ(bytesOf(four), Bytes({10, 10, 10, 1, 10, 30, 0, 2}));
}

TEST(VnRastrelCurves, GammaCurvesBrightenDarkenAndKeepAtOne)
{
    const Bytes all = ramp(256, 1, 1);
    VnImage same = rowImage(all, 1);
    // A gamma of 1.0 must map all 256 values onto themselves.
    ASSERT_EQ(luvRastrel()->lut(&same, 1.0), 0);
    EXPECT_EQ(bytesOf(same), all);

    const struct Case
    {
        double gamma;
        uchar in, out;
    } cases[] = {
        {2.0, 64, 128}, // 255 (64 / 255)^(1/2) = 127.7
        {0.5, 128, 64}, // 255 (128 / 255)^2 = 64.25
        {3.0, 0, 0},    {3.0, 255, 255}, {0.001, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("gamma %1 at %2").arg(c.gamma).arg(c.in).toStdString());
        VnImage image = rowImage({c.in}, 1);
        ASSERT_EQ(luvRastrel()->lut(&image, c.gamma), 0);
        EXPECT_EQ(bytesOf(image)[0], c.out);
    }

    // One gamma per channel; alpha keeps its values.
    VnImage colour = makeImage(1, 1, 4, {64, 64, 128, 64});
    const double gammas[3] = {1.0, 2.0, 0.5};
    // Red takes gamma 1 and stays 64, green takes gamma 2 (64 becomes 128), and blue takes gamma
    // 0.5 (128 becomes 64). Alpha 64 is untouched.
    ASSERT_EQ(luvRastrel()->lut3(&colour, gammas), 0);
    EXPECT_EQ(bytesOf(colour), Bytes({64, 128, 64, 64}));
}

TEST(VnRastrelCurves, GammaThatIsNoPositiveNumberIsRefusedAndChangesNothing)
{
    // Zero, negative, NaN and infinite gammas must each return StsBadArgument and leave the pixel
    // bytes as they were.
    for (const double gamma : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(gamma);
        VnImage image = rowImage({10, 20, 30});
        EXPECT_EQ(luvRastrel()->lut(&image, gamma), VnRastrel::StsBadArgument);
        EXPECT_EQ(bytesOf(image), Bytes({10, 20, 30}));
    }
}

TEST(VnRastrelValues, FindMinMaxGivesFirstPositionsInTheRegion)
{
    // 4 x 3, two channels of interest: channel 1 holds the values below.
    const Bytes values{9, 1, 9, 5, 0, 9, 9, 7, 9, 9, 9, 9};
    Bytes pixels;
    for (uchar v : values)
        pixels.insert(pixels.end(), {uchar(255 - v), v, 3});
    VnImage image = makeImage(4, 3, 3, pixels);
    int low = 0, high = 0;
    QPoint lowAt, highAt;
    ASSERT_EQ(luvRastrel()->findMinMax(&image, 1, low, high, lowAt, highAt), 0);
    // Read as rows, channel 1 is 9 1 9 5 / 0 9 9 7 / 9 9 9 9. The minimum 0 lies at column 0 of
    // row 1, and the first 9 lies at the corner.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(lowAt, QPoint(0, 1));
    EXPECT_EQ(high, 9);
    EXPECT_EQ(highAt, QPoint(0, 0));

    // Positions are relative to the region's corner.
    image.setQRoi(QRect(1, 1, 3, 2));
    ASSERT_EQ(luvRastrel()->findMinMax(&image, 1, low, high, lowAt, highAt), 0);
    // Inside the 3 x 2 region the values are 9 9 7 / 9 9 9, so the minimum 7 is at (2, 0) and the
    // first 9 at (0, 0).
    EXPECT_EQ(low, 7);
    EXPECT_EQ(lowAt, QPoint(2, 0));
    EXPECT_EQ(high, 9);
    EXPECT_EQ(highAt, QPoint(0, 0));

    // With three channels, channel indexes 3 and -1 are both refused.
    EXPECT_EQ(luvRastrel()->findMinMax(&image, 3, low, high, lowAt, highAt), VnRastrel::StsBadArgument);
    EXPECT_EQ(luvRastrel()->findMinMax(&image, -1, low, high, lowAt, highAt), VnRastrel::StsBadArgument);
}
