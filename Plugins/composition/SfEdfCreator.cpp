/*
 * Keeps three-channel copies of the slices as they are added. createEdf then runs each copy
 * through the composer's alignment and composition steps in the order added: the first copy
 * restarts the series, and the last releases the working buffers.
 */
#include "SfEdfCreator.h"

#include "VnImage.h"
#include "VnRastrel.h"

SfEdfCreator::SfEdfCreator(int aWindow, int aSmoothness)
{
    setParameters(aWindow, aSmoothness);
}

SfEdfCreator::~SfEdfCreator()
{
    reset();
}

void SfEdfCreator::addImage(const VnImage* aSlice)
{
    if (!aSlice || aSlice->isNull())
        return;
    auto copy = std::make_unique<VnImage>(*aSlice);
    // Grey and four-channel cameras compose as well: the composer takes three channels.
    if (copy->getChannelNum() != 3 && VnRastrel::getInstance()->convertChannelNum(copy.get(), 3) != VnRastrel::StsOk)
        return;
    theImages.push_back(std::move(copy));
}

VnImage* SfEdfCreator::createEdf()
{
    clearTransforms();
    const int last = int(theImages.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const VnImage* slice = theImages[size_t(i)].get();
        // Both steps fail on the first slice that does not fit, which ends the loop; the result
        // keeps what was blended before it.
        if (!imageRestoration(slice, i == 0) || !updateEdf(slice, i == 0, i == last))
            break;
    }
    return last >= 0 ? copyResult() : nullptr;
}

void SfEdfCreator::reset()
{
    // The composer's previous picture points into theImages, so it is forgotten before those
    // copies are freed.
    forgetPrevious();
    theImages.clear();
    clearTransforms();
    clear();
}
