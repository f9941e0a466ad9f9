#pragma once

#include "VnImageFilter.h"

// The kernel's own filter, run over every frame before the user's chain: it paints the mask
// objects the user drew over the frame in the mask colour, through a mask image that the kernel
// data store caches between frames.
class SfImageFilterMask : public VnImageFilter
{
public:
    explicit SfImageFilterMask(int aFilterIndex) : VnImageFilter(aFilterIndex) {}
    int getFilterType() const override;
    // Changes the frame in place and returns it; only a null frame gives null.
    VnImage* processImage(VnImage* anImage, qint64 aFrame) override;
};
