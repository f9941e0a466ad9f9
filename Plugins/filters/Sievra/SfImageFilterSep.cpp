#include "SfImageFilterSep.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnImage.h"
#include "VnRastrel.h"

#include <memory>

using namespace Sievra;

SfImageFilterSep::SfImageFilterSep(int aFilterIndex) : SfImageFilterBase(ChannelSeparationFilterType, aFilterIndex)
{
}

VnImage* SfImageFilterSep::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    VnRastrel* r = rastrel();
    const bool invert = SfFilterValues::at(aValues, SepInvert).toBool();
    if (anImage->getChannelNum() == 1) {
        if (invert)
            r->invert(anImage, nullptr);
        return anImage;
    }
    const int code = SfFilterValues::at(aValues, SepChannel).toInt();
    if (code < ChannelRed || code > ChannelSaturation)
        return anImage;

    // The component goes into a new image and the frame stays as it came until that succeeded: a
    // frame that cannot be separated goes on as the colour frame it is.
    auto result = std::make_unique<VnImage>(anImage->getWidth(), anImage->getHeight(), 1, nullptr, 4);
    if (result->isNull())
        return anImage;
    int status = VnRastrel::StsOk;
    switch (code) {
    case ChannelLightness:
        // The Y of Y'UV, not the L of HLS.
        status = r->RGBtoGrayscale(anImage, result.get());
        break;
    case ChannelHue:
    case ChannelSaturation: {
        VnImage hls(anImage->getWidth(), anImage->getHeight(), anImage->getChannelNum(), nullptr, 4);
        status = hls.isNull() ? int(VnRastrel::StsNoMemory) : r->RGBtoHLS(anImage, &hls);
        if (status == VnRastrel::StsOk)
            status = r->copyChannel(&hls, code == ChannelHue ? 0 : 2, result.get(), 0);
        break;
    }
    default: // red, green, blue: channels 0, 1, 2 of the pipeline's frames
        status = r->copyChannel(anImage, code - ChannelRed, result.get(), 0);
        break;
    }
    if (status != VnRastrel::StsOk)
        return anImage;
    if (invert)
        r->invert(result.get(), nullptr);
    delete anImage;
    return result.release();
}
