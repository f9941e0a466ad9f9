/*
 * Opens the frame in place for a positive count and closes it for a negative one, returning the
 * same image.
 */
#include "SfImageFilterOpen.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnRastrel.h"

#include <limits>

SfImageFilterOpen::SfImageFilterOpen(int aFilterIndex) : SfImageFilterBase(OpenCloseFilterType, aFilterIndex)
{
}

VnImage* SfImageFilterOpen::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    const int count = SfFilterValues::at(aValues, Sievra::MorphCount).toInt();
    // Zero does nothing. The smallest int has no positive negation, so a count of it closes by the
    // largest int instead.
    if (count > 0)
        rastrel()->open(anImage, count, nullptr);
    else if (count < 0)
        rastrel()->close(anImage, count == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -count,
                         nullptr);
    return anImage;
}
