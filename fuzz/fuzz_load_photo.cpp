// An encoded picture as a camera hands it over, damaged or hostile: decoded from memory with its
// length, as the camera facade decodes every transferred picture.
#include "FuzzImageLoading.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzImageLoading::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0)
        return 0;
    VnAppError error;
    const std::unique_ptr<VnImage> image(VnPhotoEditor::getInstance()->loadPhoto(aData, qint64(aSize), error));
    // Every picture the loader hands out is an 8-bit three-channel one, whatever the file held.
    if (image && (image->getChannelNum() != 3 || image->isNull()))
        __builtin_trap();
    return 0;
}
