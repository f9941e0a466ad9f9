// A picture a camera driver transfers, damaged or hostile, as the camera facade decodes it: the
// document's memory loader first, Qt's own decoders for what it refuses.
#include "FuzzImageLoading.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
// The decoder is the facade's own, reached as its driver-facing code reaches it.
class Decoder : public VnPhotoDevice
{
public:
    using VnPhotoDevice::decodePicture;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzImageLoading::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const std::unique_ptr<VnImage> image(Decoder::decodePicture(aData, unsigned(aSize)));
    // Qt's decoders hand out grey or 32-bit pictures, the memory loader three channels.
    if (image && (image->isNull() || image->getWidth() <= 0 || image->getHeight() <= 0))
        __builtin_trap();
    if (image && image->getChannelNum() != 1 && image->getChannelNum() != 3 && image->getChannelNum() != 4)
        __builtin_trap();
    return 0;
}
