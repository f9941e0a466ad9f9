// The colour correction filter on frames: which steps run, in which order, on which channels.
#include "TintaraTestSupport.h"
#include "VnRastrel.h"

#include <QString>

#include <algorithm>
#include <array>
#include <memory>

using namespace RastrelTest;
using namespace TintaraTest;

namespace {

// 5 x 3 red, green, blue pixels, saturated colours near the gamut's edge among them, so that
// L*u*v* and HLS round trips both change bytes.
const Bytes kColours{0,  235, 255, 255, 0,   0,   20,  255, 225, 128, 64, 32, 200, 150, 100,
                     10, 20,  30,  250, 250, 240, 60,  200, 90,  0,   0,  0,  255, 255, 255,
                     33, 90,  170, 240, 30,  140, 120, 120, 10,  70,  60, 50, 180, 40,  220};

// 5 x 3 grey values from 50 to 150.
const Bytes kGreys{50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 145, 150, 55, 65, 75};

VnImage* colourFrame()
{
    return new VnImage(makeImage(5, 3, 3, kColours));
}

VnImage* greyFrame()
{
    return new VnImage(makeImage(5, 3, 1, kGreys));
}

VnRastrel* filterRastrel()
{
    return VnRastrel::getInstance();
}

// The HLS bytes of a frame, as three lists of channel values.
std::array<Bytes, 3> hlsChannels(const VnImage& aFrame)
{
    VnImage hls = aFrame;
    filterRastrel()->RGBtoHLS(&hls);
    const Bytes bytes = bytesOf(hls);
    std::array<Bytes, 3> channels;
    for (size_t i = 0; i < bytes.size(); ++i)
        channels[i % 3].push_back(bytes[i]);
    return channels;
}

} // namespace

TEST_F(TintaraFixture, DefaultsConvertNothing)
{
    // The fixture loses bytes through either round trip, so any conversion would show.
    VnImage luv = makeImage(5, 3, 3, kColours);
    filterRastrel()->RGBtoLUV(&luv);
    filterRastrel()->LUVtoRGB(&luv);
    ASSERT_NE(bytesOf(luv), kColours);
    VnImage hls = makeImage(5, 3, 3, kColours);
    filterRastrel()->RGBtoHLS(&hls);
    filterRastrel()->HLStoRGB(&hls);
    ASSERT_NE(bytesOf(hls), kColours);

    const int index = addFilter();
    std::unique_ptr<VnImage> colour(colourFrame());
    EXPECT_EQ(process(index, colour.get()), colour.get());
    EXPECT_EQ(bytesOf(*colour), kColours);
    std::unique_ptr<VnImage> grey(greyFrame());
    EXPECT_EQ(process(index, grey.get()), grey.get());
    EXPECT_EQ(bytesOf(*grey), kGreys);

    // Gammas within the band around 1 are no gamma step; a grey target is white's chroma.
    setValues(index, {{"VGamma", 1.0005}, {"SGamma", 0.9995}, {"TargR", 32768}, {"TargG", 32768}, {"TargB", 32768}});
    process(index, colour.get());
    EXPECT_EQ(bytesOf(*colour), kColours);

    // Off, the frame passes untouched whatever the values.
    setValues(index, {{"Enabled", 0}, {"VGamma", 3.0}, {"TargR", 0}});
    process(index, colour.get());
    EXPECT_EQ(bytesOf(*colour), kColours);
}

TEST_F(TintaraFixture, GreyFrameGetsTheLightnessCurveOutsideItsBandAndTheStretch)
{
    const auto curve = [](const Bytes& aGreys, double aGamma) {
        VnImage image = makeImage(5, 3, 1, aGreys);
        filterRastrel()->lut(&image, aGamma);
        return bytesOf(image);
    };
    Bytes stretched;
    for (uchar g : kGreys)
        stretched.push_back(uchar(std::floor((g - 50) * 255.0 / 100.0 + 0.5)));

    const struct Case
    {
        const char* name;
        double vGamma;
        int autoC;
        Bytes expected;
    } cases[] = {
        {"inside the band: untouched", 1.0005, 0, kGreys},
        {"0.5 darkens", 0.5, 0, curve(kGreys, 0.5)},
        {"gamma 2 brightens", 2.0, 0, curve(kGreys, 2.0)},
        {"stretched, then the curve however close to 1", 1.0005, 1, curve(stretched, 1.0005)},
        {"stretched and brightened", 2.0, 1, curve(stretched, 2.0)},
        {"saturation gamma does nothing to grey", 1.0, 0, kGreys},
    };
    const int index = addFilter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setValues(index, {{"VGamma", c.vGamma}, {"AutoC", c.autoC}, {"SGamma", 3.0}, {"TargR", 0}});
        std::unique_ptr<VnImage> grey(greyFrame());
        process(index, grey.get());
        EXPECT_EQ(bytesOf(*grey), c.expected);
    }
    ASSERT_NE(curve(kGreys, 0.5), kGreys);
}

TEST_F(TintaraFixture, WhiteTargetNeverConverts)
{
    const int index = addFilter();
    setValues(index, {{"VGamma", 2.0}, {"SGamma", 0.5}});
    std::unique_ptr<VnImage> frame(colourFrame());
    process(index, frame.get());
    // Exactly the HLS path alone.
    VnImage expected = makeImage(5, 3, 3, kColours);
    const double gammas[3] = {1.0, 2.0, 0.5};
    filterRastrel()->RGBtoHLS(&expected);
    filterRastrel()->lut3(&expected, gammas);
    filterRastrel()->HLStoRGB(&expected);
    EXPECT_EQ(bytesOf(*frame), bytesOf(expected));
}

TEST_F(TintaraFixture, TargetMovesWhiteTowardsIt)
{
    const int index = addFilter();
    // A reddish target.
    setValues(index, {{"TargR", 65535}, {"TargG", 50000}, {"TargB", 45000}});
    std::unique_ptr<VnImage> frame(new VnImage(makeImage(1, 1, 3, {255, 255, 255})));
    process(index, frame.get());
    const Bytes white = bytesOf(*frame);
    EXPECT_EQ(white[0], 255);
    EXPECT_LT(white[1], 250);
    EXPECT_LT(white[2], white[1]);

    // A fourth channel is carried through.
    std::unique_ptr<VnImage> withAlpha(new VnImage(makeImage(1, 1, 4, {255, 255, 255, 77})));
    process(index, withAlpha.get());
    EXPECT_EQ(bytesOf(*withAlpha), Bytes({white[0], white[1], white[2], 77}));
}

TEST_F(TintaraFixture, AutomaticSaturationAloneStretchesOnlySaturation)
{
    const int index = addFilter();
    setValues(index, {{"AutoS", 1}});
    // Muted colours of several hues and lightnesses: saturation far from both ends.
    std::unique_ptr<VnImage> frame(new VnImage(makeImage(
        3, 2, 3, {150, 120, 110, 110, 140, 120, 120, 125, 160, 170, 150, 140, 100, 110, 130, 140, 140, 120})));
    const auto before = hlsChannels(*frame);
    ASSERT_LT(*std::max_element(before[2].begin(), before[2].end()), 200);
    process(index, frame.get());
    const auto after = hlsChannels(*frame);

    EXPECT_LE(*std::min_element(after[2].begin(), after[2].end()), 2);
    EXPECT_GE(*std::max_element(after[2].begin(), after[2].end()), 253);
    ASSERT_GT(*std::min_element(before[2].begin(), before[2].end()), 0);
    // Hue and lightness keep their values but for the HLS round trip.
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < before[size_t(c)].size(); ++i) {
            SCOPED_TRACE(QString("channel %1 pixel %2").arg(c).arg(i).toStdString());
            // Greys have no hue to keep.
            if (before[2][i] == 0 || (c == 0 && after[2][i] < 10))
                continue;
            EXPECT_NEAR(after[size_t(c)][i], before[size_t(c)][i], c == 0 ? 4 : 2);
        }
    }
}
