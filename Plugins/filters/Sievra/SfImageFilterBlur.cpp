#include "SfImageFilterBlur.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnRastrel.h"

using namespace Sievra;

SfImageFilterBlur::SfImageFilterBlur(int aFilterIndex) : SfImageFilterBase(BlurFilterType, aFilterIndex)
{
}

VnImage* SfImageFilterBlur::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    // The maximum first: enhanced details are then spread by the blur, not lost in it.
    if (SfFilterValues::at(aValues, BlurEnhance).toBool())
        rastrel()->maxFilter(anImage, 3, nullptr);
    const int size = SfFilterValues::at(aValues, BlurSize).toInt();
    if (size > 1)
        rastrel()->blur(anImage, size, nullptr);
    return anImage;
}
