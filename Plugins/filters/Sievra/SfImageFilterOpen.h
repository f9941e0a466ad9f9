#pragma once

#include "SfImageFilterBase.h"

// In place, any channel count: an opening of "Dilate" passes when positive, a closing of as many
// when negative.
class SfImageFilterOpen : public SfImageFilterBase
{
public:
    explicit SfImageFilterOpen(int aFilterIndex);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
