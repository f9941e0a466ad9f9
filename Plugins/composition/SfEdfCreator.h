#pragma once

#include "SfEdfComposer.h"

#include <memory>
#include <vector>

class VnImage;

// Stacks the focus slices of one scan position into one all-in-focus picture on the caller's
// thread: the slices are added as they arrive and composed together once the last is in. The focus
// window is the given side itself (the scan's "Details"), not derived from it.
class SfEdfCreator : public SfEdfComposer
{
public:
    SfEdfCreator(int aWindow, int aSmoothness);
    ~SfEdfCreator() override;

    // Keeps a deep copy of aSlice (three channels; grey or four-channel slices are converted); the
    // caller keeps its picture.
    void addImage(const VnImage* aSlice);
    // Composes every kept slice in the order added; a new picture (the caller's), or null when
    // nothing could be composed. A slice that cannot be composed (another size than the first)
    // ends the composition with what was composed before it.
    VnImage* createEdf();
    // Forgets the kept slices, the transforms, the result and the working buffers.
    void reset();
    int imageCount() const { return int(theImages.size()); }

private:
    std::vector<std::unique_ptr<VnImage>> theImages;
};
