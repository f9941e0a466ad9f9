#pragma once

#include "VnImageFilter.h"

class VnParamKeyframeVector;
class VnRastrel;

// The processing half of a plug-in filter. processImage reads the filter's values at the frame
// it processes, as one copy made under the kernel's lock, so the GUI thread may change or remove
// the object meanwhile; a filter that is off or has no object passes the frame on untouched.
class SfImageFilterBase : public VnImageFilter
{
public:
    SfImageFilterBase(int aType, int aFilterIndex) : VnImageFilter(aFilterIndex), theType(aType) {}

    int getFilterType() const override { return theType; }
    VnImage* processImage(VnImage* anImage, qint64 aFrame) override;

protected:
    // The filter's own work on a frame while the filter is on; the contract of processImage.
    virtual VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) = 0;

    static VnRastrel* rastrel();

private:
    const int theType;
};
