// Camera sample buffers with hostile descriptions: the first 12 bytes describe the frame (width,
// height, channels, significant bits or 8-bit data, post-processing flags, row step), the rest is
// the sample data as the camera library would hand it over.
#include "VnFrameConversion.h"
#include "VnImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 12)
        return 0;
    auto word = [&](int anAt) { return int(aData[anAt]) | int(aData[anAt + 1]) << 8; };
    VnFrameConversion::Samples samples;
    samples.width = word(0) % 300; // small frames keep each run fast; sizes still go wrong freely
    samples.height = word(2) % 300;
    samples.channels = aData[4] % 5;
    const int bits = aData[5] % 20; // 0..7: 8-bit data
    const unsigned flags = aData[6];
    samples.sourceStep = int(int16_t(word(8)));
    // The data lives in a buffer of exactly its size, so a read past it is caught.
    std::vector<uint8_t> data(aData + 12, aData + aSize);
    samples.data = data.data();
    samples.size = qint64(data.size());
    std::unique_ptr<VnImage> image(bits < 8 ? VnFrameConversion::from8Bit(samples, flags)
                                            : VnFrameConversion::from16Bit(samples, bits, flags));
    return 0;
}
