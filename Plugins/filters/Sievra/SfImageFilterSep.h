#pragma once

#include "SfImageFilterBase.h"

// One component of a colour frame as a new grey image (optionally inverted); a grey frame is only
// inverted, in place.
class SfImageFilterSep : public SfImageFilterBase
{
public:
    explicit SfImageFilterSep(int aFilterIndex);

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;
};
