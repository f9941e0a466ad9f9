/*
 * Runs a filter's process on a frame only when its kernel object exists at that frame and its
 * value 0 reads true; otherwise the frame passes unchanged.
 */
#include "SfImageFilterBase.h"

#include "SfFilterValues.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"

VnImage* SfImageFilterBase::processImage(VnImage* anImage, qint64 aFrame)
{
    if (!anImage)
        return nullptr;
    const auto object = VnSFKernelData::getInstance()->getObjectValuesAt(theType, getFilterIndex(), aFrame);
    if (!object || !SfFilterValues::at(object->theValues, 0).toBool())
        return anImage;
    return process(anImage, object->theValues);
}

VnRastrel* SfImageFilterBase::rastrel()
{
    return VnRastrel::getInstance(nullptr);
}
