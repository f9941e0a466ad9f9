#pragma once

#include "SfImageFilterBase.h"

// In place: the frame turned grey, then 255 where a pixel exceeds its neighbourhood's mean by
// more than the minimum, else 0.
class SfImageFilterAdaptTresh : public SfImageFilterBase
{
public:
    explicit SfImageFilterAdaptTresh(int aFilterIndex);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
