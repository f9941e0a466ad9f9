/*
 * Turns the threshold filter's values into a selection of the frame, in place. Bounds are rescaled
 * from their stored 16-bit scales to bytes. The model's channels of a copy are thresholded and
 * combined into a one-channel mask. That mask is opened or closed, blurred, and becomes the alpha
 * of an overlay in the destination colour. Two cases skip the overlay: equal destination and
 * background colours, and a black-and-white grey result.
 */
#include "SfImageFilterColorSelect.h"

#include "SfFilterValues.h"
#include "TintaraFilters.h"
#include "VnImage.h"
#include "VnRastrel.h"

#include <QColor>
#include <QRect>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Tintara;

namespace {

int selectInt(const VnParamKeyframeVector& aValues, ColorSelectParam aParam)
{
    return SfFilterValues::roundedInt(SfFilterValues::at(aValues, aParam));
}

// Opening and closing beyond the frame's size change nothing more, and stored sizes may be
// anything: the count is kept where negating it cannot overflow.
int selectMorphCount(int aOpen)
{
    return std::clamp(aOpen, -VnRastrel::kMaxWindow, VnRastrel::kMaxWindow);
}

// The mask's blur window 2 x Smooth + 1, 0 for a negative size; too wide a window is refused by
// the blur, which then leaves the mask as it is.
int selectBlurSize(int aSmooth)
{
    // Example: Smooth 3 gives a window of 7, Smooth 0 gives 1, and any negative Smooth gives -1,
    // which selectOpenAndSmooth takes as no blur.
    const int smooth = std::clamp(aSmooth, -1, VnRastrel::kMaxWindow);
    return 2 * smooth + 1;
}

void selectOpenAndSmooth(VnRastrel* aRastrel, VnImage* aMask, int anOpen, int aBlurSize)
{
    // Closing fills small holes and opening removes small specks; either runs before the blur, so
    // the blur softens the cleaned edges.
    if (anOpen < 0)
        aRastrel->close(aMask, -anOpen, nullptr);
    else if (anOpen > 0)
        aRastrel->open(aMask, anOpen, nullptr);
    if (aBlurSize > 0)
        aRastrel->blur(aMask, aBlurSize, nullptr);
}

bool selectIsColour(const QColor& aColor, int aValue)
{
    // True only when all three channels equal aValue, that is pure black or pure white.
    return aColor.red() == aValue && aColor.green() == aValue && aColor.blue() == aValue;
}

} // namespace

SfImageFilterColorSelect::SfImageFilterColorSelect(int aFilterIndex)
    : SfImageFilterBase(ColorThresholdFilterType, aFilterIndex)
{
}

int SfImageFilterColorSelect::byteBound(int aStored)
{
    // Example: 32767 gives 127, 65535 gives 255, and a negative stored bound gives 0.
    return std::clamp(aStored >> 8, 0, 255);
}

int SfImageFilterColorSelect::hueBound(int aStored)
{
    // Example: 46080 / 360 gives 128, and 92160 gives 256, which is clamped to 255.
    return std::clamp(aStored / 360, 0, 255);
}

VnImage* SfImageFilterColorSelect::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    const int model = selectInt(aValues, SelectModel);
    // Only stored data can hold another model, and no bounds belong to it.
    if (model < SelectModelGrey || model > SelectModelHsl)
        return anImage;

    VnRastrel* r = rastrel();
    const QColor dest = SfFilterValues::at(aValues, SelectDestColor).value<QColor>();
    const QColor bkgr = SfFilterValues::at(aValues, SelectBkgrColor).value<QColor>();
    const int openCount = selectMorphCount(selectInt(aValues, SelectOpen));
    const int blurSize = selectBlurSize(selectInt(aValues, SelectSmooth));
    const bool autoThreshold = SfFilterValues::at(aValues, SelectAThr).toBool();
    const bool useBkgr = SfFilterValues::at(aValues, SelectUseBkgr).toBool();
    const int inputChannels = anImage->getChannelNum();

    const bool bothBlack = selectIsColour(dest, 0) && selectIsColour(bkgr, 0);
    const bool bothWhite = selectIsColour(dest, 255) && selectIsColour(bkgr, 255);
    // With equal colours and the background in use, selected and unselected pixels end up alike,
    // so the whole frame is filled without thresholding.
    if ((bothBlack || bothWhite) && useBkgr) {
        anImage->fillColor(dest.red(), dest.green(), dest.blue(), false);
        return anImage;
    }

    const bool blackOnWhite = selectIsColour(dest, 0) && selectIsColour(bkgr, 255);
    const bool whiteOnBlack = selectIsColour(dest, 255) && selectIsColour(bkgr, 0);
    // Here the thresholded grey frame is itself the result, cleaned like a mask. It stands as it
    // is for white on black and is inverted for black on white.
    if ((blackOnWhite || whiteOnBlack) && model == SelectModelGrey && useBkgr) {
        if (inputChannels > 1)
            r->RGBtoGrayscale(anImage, nullptr);
        if (autoThreshold) {
            r->tresholdAuto(anImage, nullptr, nullptr);
        } else {
            const int lo[3] = {byteBound(selectInt(aValues, SelectGrLo)), 0, 0};
            const int hi[3] = {byteBound(selectInt(aValues, SelectGrHi)), 0, 0};
            r->treshold(anImage, lo, hi, nullptr);
        }
        selectOpenAndSmooth(r, anImage, openCount, blurSize);
        if (blackOnWhite)
            r->invert(anImage, nullptr);
        return anImage;
    }

    if (inputChannels == 1)
        (void)anImage->convertToRGB();
    const int width = anImage->getWidth();
    const int height = anImage->getHeight();
    // Thresholding works on a copy, so the frame's own colours survive to be overlaid.
    auto copy = std::make_unique<VnImage>(*anImage);
    if (model == SelectModelHsl)
        r->RGBtoHSV(anImage, copy.get());
    else if (model == SelectModelGrey)
        r->RGBtoGrayscale(copy.get(), nullptr);

    // The work images see the frame's region, as every operation on the frame does.
    const QRect region = anImage->getQRoi();
    auto mask = std::make_unique<VnImage>(width, height, 1, nullptr, 4);
    // The mask starts at zero, so OR-ing the first channel into it copies that channel.
    mask->fillColor(0, 0, 0, true);
    mask->setQRoi(region);
    if (autoThreshold) {
        r->tresholdAuto(copy.get(), nullptr, nullptr);
    } else if (model == SelectModelGrey) {
        const int lo[3] = {byteBound(selectInt(aValues, SelectGrLo)), 0, 0};
        const int hi[3] = {byteBound(selectInt(aValues, SelectGrHi)), 0, 0};
        r->treshold(copy.get(), lo, hi, nullptr);
    } else if (model == SelectModelRgb) {
        const int lo[3] = {byteBound(selectInt(aValues, SelectRLo)), byteBound(selectInt(aValues, SelectGLo)),
                           byteBound(selectInt(aValues, SelectBLo))};
        const int hi[3] = {byteBound(selectInt(aValues, SelectRHi)), byteBound(selectInt(aValues, SelectGHi)),
                           byteBound(selectInt(aValues, SelectBHi))};
        r->treshold(copy.get(), lo, hi, nullptr);
    } else {
        // HSL bounds go to channels 0, 1 and 2 in that order; only the hue uses the hue scale.
        const int lo[3] = {hueBound(selectInt(aValues, SelectHLo)), byteBound(selectInt(aValues, SelectSLo)),
                           byteBound(selectInt(aValues, SelectLLo))};
        const int hi[3] = {hueBound(selectInt(aValues, SelectHHi)), byteBound(selectInt(aValues, SelectSHi)),
                           byteBound(selectInt(aValues, SelectLHi))};
        r->treshold(copy.get(), lo, hi, nullptr);
    }

    // A pixel is selected where every channel that counts lies in its bounds. A grey frame has
    // only one channel worth judging; automatic hue and saturation levels say nothing about a
    // colour, so the automatic HSL selection goes by value alone.
    {
        VnImage channel(width, height, 1, nullptr, 4);
        channel.setQRoi(region);
        const int first = model == SelectModelHsl ? 2 : 0;
        // Example: for RGB, channel 0 is OR-ed into the empty mask and channels 2 and 1 are then
        // AND-ed, so a pixel survives only if all three passed.
        r->copyChannel(copy.get(), first, &channel, 0);
        r->orLgc(&channel, mask.get(), nullptr);
        std::vector<int> more;
        if (inputChannels > 1) {
            if (model == SelectModelHsl && !autoThreshold)
                more = {0, 1};
            else if (model == SelectModelRgb)
                more = {2, 1};
        }
        for (int c : more) {
            r->copyChannel(copy.get(), c, &channel, 0);
            r->andLgc(&channel, mask.get(), nullptr);
        }
    }
    // Freed before the four-channel overlay is allocated, so the two are never held at once.
    copy.reset();

    VnImage overlay(width, height, 4, nullptr, 4);
    overlay.fillColor(dest.red(), dest.green(), dest.blue(), true);
    overlay.setQRoi(region);
    // With the background in use, unselected pixels show bkgr; otherwise the original frame shows
    // through them.
    if (useBkgr)
        anImage->fillColor(bkgr.red(), bkgr.green(), bkgr.blue(), false);
    selectOpenAndSmooth(r, mask.get(), openCount, blurSize);
    // The cleaned mask becomes the overlay's alpha, so blurred edges give partial cover.
    r->copyChannel(mask.get(), 0, &overlay, 3);
    r->alphaCombine(anImage, &overlay, VnRastrel::AlphaOver, nullptr);
    return anImage;
}
