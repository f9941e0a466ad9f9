/*
 * Counts the holders of a shared filter; the release that takes the count from one to zero deletes
 * it.
 */
#include "VnImageFilter.h"

void VnImageFilter::retain(const VnImageFilter* aFilter)
{
    if (aFilter)
        aFilter->theHolders.fetch_add(1, std::memory_order_relaxed);
}

void VnImageFilter::release(const VnImageFilter* aFilter)
{
    if (aFilter && aFilter->theHolders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete aFilter;
}
