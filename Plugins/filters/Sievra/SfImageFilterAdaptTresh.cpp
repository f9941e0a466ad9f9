#include "SfImageFilterAdaptTresh.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnImage.h"
#include "VnRastrel.h"

using namespace Sievra;

SfImageFilterAdaptTresh::SfImageFilterAdaptTresh(int aFilterIndex)
    : SfImageFilterBase(AdaptiveThresholdFilterType, aFilterIndex)
{
}

VnImage* SfImageFilterAdaptTresh::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    // Both values are cut to 8 bits, and the minimum is taken to whole units (12.8 thresholds
    // with 13): stored filters rely on these very numbers.
    const int size = SfFilterValues::at(aValues, AdaptSize).toInt() & 0xFF;
    const int minimum = SfFilterValues::roundedInt(SfFilterValues::at(aValues, AdaptMin)) & 0xFF;
    VnRastrel* r = rastrel();
    if (anImage->getChannelNum() != 1)
        r->RGBtoGrayscale(anImage, nullptr);
    r->adaptTreshold(anImage, nullptr, size, double(minimum));
    return anImage;
}
