// Focus series of any small shape through the scan's focus stacker: the first bytes give the size,
// the slice count and channels, the window, the smoothness and per slice a size change; the rest
// fills the pixels. Slices of other sizes or channel counts than the first, windows wider than the
// slices and flat or tiny pictures must end in a picture or none, never outside a buffer.
#include "FuzzBytes.h"
#include "SfEdfCreator.h"
#include "VnImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The channel counts a picture can have.
constexpr int kEdfFuzzChannels[] = {1, 3, 4};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzBytes bytes(aData, aSize);
    const int width = 1 + bytes.take<uint8_t>() % 48;
    const int height = 1 + bytes.take<uint8_t>() % 48;
    const int slices = bytes.take<uint8_t>() % 5;
    const int window = int(int8_t(bytes.take<uint8_t>()));
    const int smoothness = bytes.take<uint8_t>() % 6;
    SfEdfCreator creator(window, smoothness);
    int firstWidth = 0;
    for (int i = 0; i < slices; ++i) {
        const uint8_t shape = bytes.take<uint8_t>();
        const int w = (shape & 1) ? width + (shape >> 4) % 3 : width;
        const int channels = (shape & 2) ? kEdfFuzzChannels[(shape >> 2) % 3] : 3;
        VnImage slice(w, height, channels, nullptr, 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < w * channels; ++x)
                slice.getData()[y * slice.getStep() + x] = bytes.take<uint8_t>();
        if (i == 0)
            firstWidth = w;
        creator.addImage(&slice);
    }
    std::unique_ptr<VnImage> result(creator.createEdf());
    if (result && (result->getWidth() != firstWidth || result->getHeight() != height || result->getChannelNum() != 3))
        __builtin_trap();
    creator.reset();
    return 0;
}
