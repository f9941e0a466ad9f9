#pragma once

#include "SfImageFilterBase.h"

// In place: the 3 x 3 maximum when "Enhance" is on, then the "Blur" x "Blur" box blur.
class SfImageFilterBlur : public SfImageFilterBase
{
public:
    explicit SfImageFilterBlur(int aFilterIndex);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
