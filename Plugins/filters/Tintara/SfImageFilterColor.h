#pragma once

#include "SfImageFilterBase.h"

// The colour correction of a frame, in place: white moved to a target colour by shifting chroma in
// L*u*v*, then lightness and saturation stretched to their full range on demand and bent by their
// gamma curves in HLS. A grey frame gets the lightness stretch and curve only.
class SfImageFilterColor : public SfImageFilterBase
{
public:
    explicit SfImageFilterColor(int aFilterIndex);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
