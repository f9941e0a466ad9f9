// MexJCam's image records and samples as a damaged camera library might hand them to the ProgRes
// driver: byte 0 the path (0 live, 1 an 8-bit snapshot, 2 a 16-bit one), byte 1 the driver's
// post-processing flags, bytes 2 and 3 channels and bytes per sample, then width, height, largest
// sample and buffer size as 32-bit words; the rest are the samples (planes back to back).
#include "MexJCam.h"
#include "ProgresImages.h"
#include "VnImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr size_t ProgresFuzzHeader = 20;

qint32 progresFuzzWord(const uint8_t* aData)
{
    qint32 value = 0;
    std::memcpy(&value, aData, sizeof(value));
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < ProgresFuzzHeader)
        return 0;
    MexImage image;
    const int path = aData[0] % 3;
    const int post = aData[1];
    image.channels = aData[2];
    image.bytesPerSample = aData[3];
    image.width = progresFuzzWord(aData + 4);
    image.height = progresFuzzWord(aData + 8);
    image.maxSample = quint32(progresFuzzWord(aData + 12));
    // The samples live in a buffer of exactly their size, so a read past it is caught. The driver
    // made that buffer: a size larger than it is a lie no reader can see, a smaller one is not.
    std::vector<uint8_t> samples(aData + ProgresFuzzHeader, aData + aSize);
    image.bufferSize = std::min(quint32(progresFuzzWord(aData + 16)), quint32(samples.size()));
    image.data = samples.data();
    // Planes as the driver lays them out: three equal parts of the buffer.
    const bool small = image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096 &&
                       image.bytesPerSample > 0 && image.bytesPerSample <= 2;
    const qint64 plane = small ? qint64(image.width) * image.height * image.bytesPerSample : 0;
    if (image.channels == 3 && path != 0 && plane > 0 && 3 * plane <= qint64(samples.size())) {
        image.data = nullptr;
        for (int p = 0; p < 3; ++p)
            image.planes[p] = samples.data() + p * plane;
    }
    std::unique_ptr<VnImage> frame(path == 0   ? progresLiveImage(image, post)
                                   : path == 1 ? progresConvert8Bit(image, post)
                                               : progresConvert16Bit(image, post));
    return 0;
}
