// The colour threshold on frames: which path a frame takes and what comes back, each case against
// the Rastrel calls that make the same mask on the same small frame.
#include "RastrelTestImages.h"
#include "SfFilterManipBase.h"
#include "SfImageFilterColorSelect.h"
#include "TintaraFilters.h"
#include "TintaraTestSupport.h"
#include "VnKernelObjectDataDescr.h"
#include "VnParamKeyframeVector.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"

#include <QColor>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace RastrelTest;
using namespace Tintara;
using namespace TintaraTest;

namespace {

// 5 x 3 colours: reds on both sides of hue 0, greys, and a few mixed colours.
const Bytes kThresholdColours{255, 0,   0,   250, 10,  30,  240, 30,  5,   0,   255, 0,   0,   0,   255,
                              128, 128, 128, 200, 200, 200, 30,  30,  30,  255, 255, 255, 0,   0,   0,
                              128, 64,  32,  10,  200, 100, 90,  180, 220, 60,  60,  20,  230, 120, 250};
const Bytes kThresholdGreys{50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 145, 150, 55, 65, 255};

// Exposes the processing of a filter that is on, with the values handed in.
class ThresholdProbe : public SfImageFilterColorSelect
{
public:
    ThresholdProbe() : SfImageFilterColorSelect(1) {}
    using SfImageFilterColorSelect::process;
};

VnRastrel* thresholdRastrel()
{
    return VnRastrel::getInstance();
}

// The defaults with some values changed, by name.
VnParamKeyframeVector thresholdValues(const QList<QPair<const char*, QVariant>>& aChanges)
{
    const SfFilterDescr& row = filterDescr(ColorThresholdFilterType);
    std::unique_ptr<VnKernelObjectDataDescr> descr(SfFilterManipBase::makeDataDescr(row));
    VnParamKeyframeVector values = descr->createKeyframeVector();
    for (const SfFilterParam& param : row.theParams)
        descr->setValue(values, param.theName, param.theDefault);
    for (const auto& change : aChanges)
        EXPECT_TRUE(descr->setValue(values, change.first, change.second)) << change.first;
    return values;
}

// The mask path by hand: grey, thresholded, opened or closed, blurred.
VnImage greyMask(const VnImage& aFrame, const std::function<void(VnImage*)>& aThreshold)
{
    VnImage grey = aFrame;
    if (grey.getChannelNum() > 1)
        thresholdRastrel()->RGBtoGrayscale(&grey);
    aThreshold(&grey);
    return grey;
}

// The overlay path by hand from a one-channel mask: aDest over the frame (or the background).
VnImage overlaid(const VnImage& aFrame, const VnImage& aMask, const QColor& aDest, const QColor* aBkgr)
{
    VnImage out = aFrame;
    if (out.getChannelNum() == 1)
        (void)out.convertToRGB();
    if (aBkgr)
        out.fillColor(aBkgr->red(), aBkgr->green(), aBkgr->blue(), false);
    VnImage overlay(out.getWidth(), out.getHeight(), 4);
    overlay.fillColor(aDest.red(), aDest.green(), aDest.blue(), true);
    thresholdRastrel()->copyChannel(&aMask, 0, &overlay, 3);
    thresholdRastrel()->alphaCombine(&out, &overlay, VnRastrel::AlphaOver);
    return out;
}

// The per-channel selection of a frame in a model's bytes (already converted), joined by and.
VnImage joined(const VnImage& aConverted, const int* aLow, const int* aHigh, std::initializer_list<int> aChannels)
{
    VnImage bytes = aConverted;
    thresholdRastrel()->treshold(&bytes, aLow, aHigh);
    VnImage mask(bytes.getWidth(), bytes.getHeight(), 1);
    mask.fillColor(255, 255, 255, true);
    VnImage channel(bytes.getWidth(), bytes.getHeight(), 1);
    for (int c : aChannels) {
        thresholdRastrel()->copyChannel(&bytes, c, &channel, 0);
        thresholdRastrel()->andLgc(&channel, &mask);
    }
    return mask;
}

// The frame filled with one grey value, as the uniform result gives it.
VnImage filled(const VnImage& aFrame, int aValue)
{
    VnImage out = aFrame;
    out.fillColor(aValue, aValue, aValue, false);
    return out;
}

// The same with each channel split at its automatic level.
VnImage joinedAuto(const VnImage& aConverted, std::initializer_list<int> aChannels)
{
    VnImage bytes = aConverted;
    thresholdRastrel()->tresholdAuto(&bytes, nullptr);
    const int top[3] = {255, 255, 255};
    return joined(bytes, top, top, aChannels);
}

} // namespace

TEST(TintaraThresholdFilter, FramesComeBackAsTheMaskOrOverlayOfTheirRange)
{
    const VnImage colour = makeImage(5, 3, 3, kThresholdColours);
    const VnImage grey = makeImage(5, 3, 1, kThresholdGreys);
    const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0);
    VnImage hsv = colour;
    thresholdRastrel()->RGBtoHSV(&hsv);

    // The reds at the top of the hue line, in red over the frame, up to hue bound aHigh.
    const auto hueEnd = [&](int aHigh) -> QList<QPair<const char*, QVariant>> {
        return {{"AThr", false}, {"Model", 2},   {"HLo", 88000},     {"HHi", aHigh},
                {"SHi", 65535},  {"LHi", 65535}, {"DestColor", red}, {"UseBkgr", false}};
    };
    const std::function<VnImage()> redsAtTheHueEnd = [&] {
        const int lo[3] = {244, 0, 0}, hi[3] = {255, 255, 255};
        return overlaid(colour, joined(hsv, lo, hi, {2, 0, 1}), red, nullptr);
    };
    const struct Case
    {
        const char* name;
        const VnImage* frame;
        QList<QPair<const char*, QVariant>> values;
        std::function<VnImage()> expected;
    } cases[] = {
        {"defaults: automatic grey mask",
         &colour,
         {},
         [&] { return greyMask(colour, [](VnImage* g) { thresholdRastrel()->tresholdAuto(g, nullptr); }); }},
        {"grey bounds, white on black",
         &colour,
         {{"AThr", false}},
         [&] {
             return greyMask(colour, [](VnImage* g) {
                 const int lo[3] = {127, 0, 0}, hi[3] = {255, 0, 0};
                 thresholdRastrel()->treshold(g, lo, hi);
             });
         }},
        {"grey bounds, black on white",
         &colour,
         {{"AThr", false}, {"DestColor", black}, {"BkgrColor", white}},
         [&] {
             return greyMask(colour, [](VnImage* g) {
                 const int lo[3] = {127, 0, 0}, hi[3] = {255, 0, 0};
                 thresholdRastrel()->treshold(g, lo, hi);
                 thresholdRastrel()->invert(g);
             });
         }},
        {"both white with background: filled white",
         &colour,
         {{"BkgrColor", white}},
         [&] { return filled(colour, 255); }},
        {"HSL hue up to a full turn keeps the reds at its end", &colour, hueEnd(92160), redsAtTheHueEnd},
        {"HSL hue bound 92159 is the same", &colour, hueEnd(92159), redsAtTheHueEnd},
        {"RGB needs all three channels in range",
         &colour,
         {{"AThr", false}, {"Model", 1}, {"RLo", 51200}, {"GLo", 0}, {"GHi", 12800}, {"BLo", 0}, {"BHi", 12800}},
         [&] {
             // (230, 120, 250) and the greys pass red alone; only the reds pass all three.
             const int lo[3] = {200, 0, 0}, hi[3] = {255, 50, 50};
             const QColor bk(0, 0, 0);
             return overlaid(colour, joined(colour, lo, hi, {0, 2, 1}), white, &bk);
         }},
        {"grey frame on the colour path comes back RGB",
         &grey,
         {{"UseBkgr", false}, {"Model", 1}},
         [&] {
             VnImage rgb = grey;
             (void)rgb.convertToRGB();
             VnImage bytes = rgb;
             thresholdRastrel()->tresholdAuto(&bytes, nullptr);
             VnImage mask(5, 3, 1);
             thresholdRastrel()->copyChannel(&bytes, 0, &mask, 0);
             return overlaid(grey, mask, white, nullptr);
         }},
        {"both white without background: white over the frame",
         &colour,
         {{"BkgrColor", white}, {"UseBkgr", false}},
         [&] {
             VnImage g = colour;
             thresholdRastrel()->RGBtoGrayscale(&g);
             thresholdRastrel()->tresholdAuto(&g, nullptr);
             return overlaid(colour, g, white, nullptr);
         }},
        {"Smooth 1 blurs the mask with size 3, Open 1 opens it",
         &colour,
         {{"Smooth", 1}, {"Open", 1}},
         [&] {
             return greyMask(colour, [](VnImage* g) {
                 thresholdRastrel()->tresholdAuto(g, nullptr);
                 thresholdRastrel()->open(g, 1);
                 thresholdRastrel()->blur(g, 3);
             });
         }},
        {"Open -1 closes the mask, a negative Smooth blurs nothing",
         &colour,
         {{"Smooth", -2}, {"Open", -1}},
         [&] {
             return greyMask(colour, [](VnImage* g) {
                 thresholdRastrel()->tresholdAuto(g, nullptr);
                 thresholdRastrel()->close(g, 1);
             });
         }},
        {"both black with background: filled black",
         &colour,
         {{"DestColor", black}},
         [&] { return filled(colour, 0); }},
        {"both black without background: black over the frame",
         &colour,
         {{"DestColor", black}, {"UseBkgr", false}},
         [&] {
             const VnImage g = greyMask(colour, [](VnImage* m) { thresholdRastrel()->tresholdAuto(m, nullptr); });
             return overlaid(colour, g, black, nullptr);
         }},
        {"white on black in RGB: automatic levels of all three channels",
         &colour,
         {{"Model", 1}},
         [&] {
             const QColor bk(0, 0, 0);
             return overlaid(colour, joinedAuto(colour, {0, 2, 1}), white, &bk);
         }},
        {"black on white in HSL: the automatic value alone",
         &colour,
         {{"Model", 2}, {"DestColor", black}, {"BkgrColor", white}},
         [&] { return overlaid(colour, joinedAuto(hsv, {2}), black, &white); }},
        {"a model from damaged data passes the frame", &colour, {{"Model", 3}}, [&] { return colour; }},
        {"a pure red destination arrives red: red first, as frames are",
         &grey,
         {{"AThr", false}, {"Model", 1}, {"RLo", 0}, {"GLo", 0}, {"BLo", 0}, {"DestColor", red}, {"UseBkgr", false}},
         [&] {
             Bytes reds;
             for (int i = 0; i < 15; ++i)
                 reds.insert(reds.end(), {255, 0, 0});
             return makeImage(5, 3, 3, reds);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThresholdProbe probe;
        auto* frame = new VnImage(*c.frame);
        std::unique_ptr<VnImage> out(probe.process(frame, thresholdValues(c.values)));
        ASSERT_EQ(out.get(), frame);
        const VnImage expected = c.expected();
        EXPECT_EQ(out->getChannelNum(), expected.getChannelNum());
        EXPECT_EQ(bytesOf(*out), bytesOf(expected));
    }
}

// Through the kernel, as a worker runs it: without its object or switched off the frame passes as
// it is, and only a null frame gives null.
TEST_F(TintaraFixture, ThresholdPassesFramesItDoesNotProcess)
{
    const VnImage colour = makeImage(5, 3, 3, kThresholdColours);
    const int index = addThreshold();
    VnImageFilter* filter = thresholdFilter(index);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->processImage(nullptr, 0), nullptr);

    // On, with the defaults: the frame becomes the one-channel mask.
    std::unique_ptr<VnImage> frame(new VnImage(colour));
    EXPECT_EQ(filter->processImage(frame.get(), 0), frame.get());
    EXPECT_EQ(frame->getChannelNum(), 1);

    setThresholdValues(index, {{"Enabled", 0}});
    frame.reset(new VnImage(colour));
    EXPECT_EQ(filter->processImage(frame.get(), 0), frame.get());
    EXPECT_EQ(bytesOf(*frame), bytesOf(colour));

    // A filter whose object is gone (an image filter a worker still holds).
    SfImageFilterColorSelect orphan(index + 100);
    frame.reset(new VnImage(colour));
    EXPECT_EQ(orphan.processImage(frame.get(), 0), frame.get());
    EXPECT_EQ(bytesOf(*frame), bytesOf(colour));
}
