/*
 * Applies the signed "Dilate" count to the frame in place through the rastrel's dilate_erode; a
 * count of 0 returns the frame untouched.
 */
#include "SfImageFilterDilate.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnRastrel.h"

SfImageFilterDilate::SfImageFilterDilate(int aFilterIndex) : SfImageFilterBase(DilateErodeFilterType, aFilterIndex)
{
}

VnImage* SfImageFilterDilate::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    const int count = SfFilterValues::at(aValues, Sievra::MorphCount).toInt();
    if (count != 0)
        rastrel()->dilate_erode(anImage, count, nullptr);
    return anImage;
}
