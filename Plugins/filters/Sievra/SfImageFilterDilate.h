#pragma once

#include "SfImageFilterBase.h"

// In place, any channel count: "Dilate" 3 x 3 dilations when negative, erosions when positive.
class SfImageFilterDilate : public SfImageFilterBase
{
public:
    explicit SfImageFilterDilate(int aFilterIndex);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
