// An encoded picture as a camera hands it over, damaged or hostile: decoded from memory with its
// length, as the camera facade decodes every transferred picture.
#include "FuzzSupport.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
// Pictures that decode to more than this are legal up to the loader's own limit, but their run
// goes into filling memory rather than into the decoders' logic; the loader's refusal of larger
// ones has its unit test. Headers that FreeImage cannot read alone go to the loader as they are.
constexpr quint64 FUZZ_PICTURE_LIMIT = quint64(16) << 20;

bool isLargePicture(const uint8_t* aData, size_t aSize)
{
    FIMEMORY* stream = FreeImage_OpenMemory(const_cast<BYTE*>(aData), DWORD(aSize));
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream, 0);
    bool large = false;
    if (format != FIF_UNKNOWN && FreeImage_FIFSupportsNoPixels(format)) {
        if (FIBITMAP* header = FreeImage_LoadFromMemory(format, stream, FIF_LOAD_NOPIXELS)) {
            const quint64 bits = qMax<quint64>(FreeImage_GetBPP(header), 24);
            const quint64 height = FreeImage_GetHeight(header);
            large = height != 0 && quint64(FreeImage_GetWidth(header)) * bits / 8 > FUZZ_PICTURE_LIMIT / height;
            FreeImage_Unload(header);
        }
    }
    FreeImage_CloseMemory(stream);
    return large;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    VnPhotoEditor::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0 || isLargePicture(aData, aSize))
        return 0;
    VnAppError error;
    const std::unique_ptr<VnImage> image(VnPhotoEditor::getInstance()->loadPhoto(aData, qint64(aSize), error));
    return 0;
}
