#pragma once

#include "SfImageFilterBase.h"

// The colour threshold on frames: the pixels whose colour lies in a range (grey, RGB or HSL, or
// found automatically) become a mask, opened or closed and smoothed, that is either returned as a
// black-and-white frame or laid over the frame in the destination colour. Keeps nothing between
// frames, so several workers may run it at once.
class SfImageFilterColorSelect : public SfImageFilterBase
{
public:
    explicit SfImageFilterColorSelect(int aFilterIndex);

    // The 8-bit bound of a stored bound: 0 .. 65535 (hue 0 .. 92160) on QtwColor's scales.
    // Stored values may be anything and a full turn of hue must stay the top of the range, so
    // every bound is clamped to 0 .. 255.
    static int byteBound(int aStored);
    static int hueBound(int aStored);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
