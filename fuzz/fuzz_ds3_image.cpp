// SniCam's image description and samples as a damaged camera library might hand them to the DS-U3
// driver: the first 28 bytes are the description (colour mode, significant bits, channels, width,
// height, a spare word, data size), byte 28 the driver's post-processing flags, the rest the samples.
#include "SniCam.h"
#include "VnDs3Device.h"
#include "VnImage.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < sizeof(SniCamImageDescription) + 1)
        return 0;
    SniCamImageDescription description;
    std::memcpy(&description, aData, sizeof(description));
    const int post = aData[sizeof(description)];
    // The samples live in a buffer of exactly their size, so a read past it is caught. The library
    // owns that buffer: a size larger than it gave is a lie no reader can see, a smaller one is not.
    std::vector<uint8_t> samples(aData + sizeof(description) + 1, aData + aSize);
    description.dataSize = std::min<qint64>(description.dataSize, qint64(samples.size()));
    const int mode = description.captureColorMode;
    std::unique_ptr<VnImage> image(mode == SniCamGray8 || mode == SniCamColor8
                                       ? VnDs3Device::convert8BitImage(samples.data(), description, post)
                                       : VnDs3Device::convert16BitImage(samples.data(), description, post));
    return 0;
}
